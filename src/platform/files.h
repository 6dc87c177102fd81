#pragma once

#include "base/error.h"

#include <filesystem>
#include <string_view>

namespace orvane::platform {

// Creates the folder and any missing parents. New folders are private to the user (0700) where the system has
// permission bits; existing folders are left as they are.
Error makePrivateDirectories(const std::filesystem::path& folder);

// Creates the folder and any missing parents with ordinary permissions (0755 where the system has permission bits).
Error makeDirectories(const std::filesystem::path& folder);

// Creates a file named prefix + random decimal number + suffix in the folder, exclusively (an existing file is
// never reused), writes the bytes, flushes them to the disk and closes it. Returns the file's path. On failure no
// file is left behind.
Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& folder, std::string_view prefix,
                                                 std::string_view suffix, std::string_view bytes);

// Creates a new file that must not exist yet, readable and writable by the user only (0600) where the system has
// permission bits, writes the bytes and flushes them to the disk before closing.
Error writeNewPrivateFile(const std::filesystem::path& file, std::string_view bytes);

// Moves `from` to `to`, replacing `to` if it exists, in one step. The error reads "rename <from> <to>: <reason>".
Error renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace orvane::platform
