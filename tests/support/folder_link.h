#pragma once

#include <filesystem>

namespace orvane::test {

// Makes `link` a link to the folder `target`, the kind a user or a tool would leave in a game folder: a symbolic
// link on POSIX, a folder symbolic link on Windows. Throws when the system offers no way to make one.
void makeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link);

} // namespace orvane::test
