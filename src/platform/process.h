#pragma once

#include "base/error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::platform {

// The program's arguments as UTF-8, element 0 being the program itself. On Windows they are taken from the
// wide command line, so paths outside the ANSI code page survive; elsewhere they are argv unchanged.
std::vector<std::string> commandLineArguments(int argc, char** argv);

std::int64_t currentProcessId();

// The absolute path of the running executable.
Result<std::string> executablePath();

} // namespace orvane::platform
