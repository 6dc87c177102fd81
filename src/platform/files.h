#pragma once

#include "base/error.h"

#include <filesystem>
#include <string>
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

// Marks the failure to open a file that does not exist.
extern const ErrorKind fileNotFound;
// Marks a move that failed because the file is in use (on Windows, a running program's executable).
extern const ErrorKind fileLocked;

// The whole content of a file. "open <path>: <reason>" or "read <path>: <reason>" on failure; a missing file
// carries fileNotFound.
Result<std::string> readWholeFile(const std::filesystem::path& file);

// Writes the bytes as the file's whole content, in place: an existing file is truncated and keeps its
// permissions, a new one is created with `mode` where the system has permission bits.
Error writeWholeFile(const std::filesystem::path& file, std::string_view bytes, unsigned mode);

// What the temporary files of replaceWholeFile are called: this prefix, a random number, ".tmp".
inline constexpr std::string_view replaceTempPrefix = ".orvane-replace-";

// Gives the file new content in one step: the bytes go to a temporary file in the same folder, are flushed to the
// disk, and that file then takes the place of the old one, so a crash or a full disk leaves the old content or
// the new, never a truncated file. A link is followed and the file it names replaced. An existing file keeps its
// permission bits, and one the user may not write is refused ("open <path>: <reason>") as a write in place would
// be; a new file gets `mode` where the system has permission bits.
Error replaceWholeFile(const std::filesystem::path& file, std::string_view bytes, unsigned mode);

// Moves `from` to `to`, replacing `to` if it exists, in one step. The error reads "rename <from> <to>: <reason>".
Error renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes `alias` a second name of `existing` (a hard link), or a copy of it where links are impossible. `alias`
// must not exist yet.
Error linkOrCopy(const std::filesystem::path& existing, const std::filesystem::path& alias);

// Gives `target` the permission bits of `model` (nothing to do where files have none).
Error copyPermissions(const std::filesystem::path& model, const std::filesystem::path& target);

// Removes a file when it goes out of scope, whatever way the scope is left; a file already moved away is simply
// not found.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace orvane::platform
