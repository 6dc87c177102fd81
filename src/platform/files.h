#pragma once

#include "base/error.h"

#include <filesystem>
#include <string_view>

namespace orvane::platform {

// Creates the folder and any missing parents. New folders are private to the user (0700) where the system has
// permission bits; existing folders are left as they are.
Error makePrivateDirectories(const std::filesystem::path& folder);

// Creates a new file that must not exist yet, readable and writable by the user only (0600) where the system has
// permission bits, writes the bytes and flushes them to the disk before closing.
Error writeNewPrivateFile(const std::filesystem::path& file, std::string_view bytes);

// Moves `from` to `to`, replacing `to` if it exists, in one step. The error reads "rename <from> <to>: <reason>".
Error renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace orvane::platform
