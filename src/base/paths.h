#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// Lexical cleaning by the Windows rules: forward slashes become backslashes, repeated separators collapse,
// "." elements are dropped, ".." removes the element before it (and at the root is dropped), a trailing
// separator is removed, and an empty path becomes ".". A drive ("C:") or UNC share ("\\host\share") prefix
// is kept. Used on every path that comes from outside, on every platform.
std::string cleanWindowsPath(std::string_view path);

// The same rules with "/" as the only separator, for local paths on POSIX systems.
std::string cleanPosixPath(std::string_view path);

// Conversions between UTF-8 text and file-system paths that never go through a narrow code page.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// The file a symbolic link names, or the path itself when it is no link or names nothing.
std::filesystem::path followLink(const std::filesystem::path& path);

} // namespace orvane
