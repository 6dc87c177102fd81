#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::platform {

// Lexical cleaning of a path of this machine: the Windows rules on Windows, the POSIX rules elsewhere.
std::string cleanLocalPath(std::string_view path);

// True for a cleaned path that names no folder a user could have chosen: "." or a bare separator.
bool isBareRoot(std::string_view cleaned);

// The entry `name` inside `folder`. Windows (and Wine, which runs the game elsewhere) find file names without
// regard to letter case, so on other systems an existing entry whose name differs only in case is returned;
// when none exists the path is built with `name` as given.
std::filesystem::path findEntry(const std::filesystem::path& folder, std::string_view name);

// A relative path inside the game folder, written with "/" or "\\" separators (as the server's manifest and
// the game itself write them), cleaned by the Windows rules and joined to the folder element by element, each
// element found as findEntry finds it.
std::filesystem::path resolveGamePath(const std::filesystem::path& root, std::string_view relative);

} // namespace orvane::platform
