#pragma once

#include <functional>
#include <string>

namespace orvane::test {

// Runs the work in a forked child without the rights of root (tests often run as root, to whom permission bits
// mean nothing) and returns the text the work returned. POSIX only.
std::string runUnprivileged(const std::function<std::string()>& work);

} // namespace orvane::test
