#pragma once

#include "base/error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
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
// Marks any operation here that failed because another program holds the file: on Windows a sharing or lock
// violation, and for a move or a removal also the access denial with which the system guards a running program's
// executable. A game that is running holds its files this way.
extern const ErrorKind fileLocked;

// What an entry is, seen without following links.
enum class EntryKind { missing, file, folder, link, other };

// Inspects the entry itself, never what it points at. A symbolic link is a link, and so on Windows is every other
// reparse point (a junction, a mount point), which the C++ library there reports as a plain folder. A missing
// entry is no error. "lstat <path>: <reason>" on failure.
Result<EntryKind> inspectEntry(const std::filesystem::path& path);

// Removes the entry and, when it is a real folder, everything in it. A link met anywhere, the entry itself
// included, is removed as a link: what it points at is never entered or changed. A missing entry is no error.
// Every entry that can go is removed; the first failure is returned, "remove <path>: <reason>" naming the entry
// that stayed.
Error removeTree(const std::filesystem::path& path);

// The whole content of a file. "open <path>: <reason>" or "read <path>: <reason>" on failure; a missing file
// carries fileNotFound. Reading stops after `limit` bytes, without an error: a caller that bounds what it accepts
// asks for one byte more and so tells a file at the bound from a longer one.
Result<std::string> readWholeFile(const std::filesystem::path& file, std::size_t limit = SIZE_MAX);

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

// Keeps a file that a rename is about to replace: makes `alias` a second name of `existing` (a hard link), or a
// copy of it where links are impossible, and leaves `existing` in place. `alias` must not exist yet. The step
// stands for moving the file aside, so a failure because another program holds the file reads like that failed
// move, "rename <existing> <alias>: <reason>" (callers recognise a locked game file by it); other failures read
// "link ..." or "copy ...".
Error linkOrCopy(const std::filesystem::path& existing, const std::filesystem::path& alias);

// The copy that linkOrCopy falls back to where the file system has no hard links, with the same error wording.
Error copyAsBackup(const std::filesystem::path& existing, const std::filesystem::path& alias);

// Gives `target` the permission bits of `model` (nothing to do where files have none).
Error copyPermissions(const std::filesystem::path& model, const std::filesystem::path& target);

// A file that grows piece by piece and stays open between pieces, as a download's partial file does: it can be
// read from the start (to hash what an earlier try kept), appended to, emptied, and flushed to the disk. Errors read
// "<operation> <path>: <reason>".
class GrowingFile {
public:
    // Opens the file for reading and appending, creating it (0644 where the system has permission bits) when it is
    // missing; `empty` truncates it.
    static Result<std::unique_ptr<GrowingFile>> open(const std::filesystem::path& file, bool empty);
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Reads on from the start of the file (or from where the last read ended); 0 at the end.
    Result<std::size_t> read(char* buffer, std::size_t size);
    // Writes all bytes at the end of the file.
    Error append(std::string_view bytes);
    // Empties the file.
    Error truncate();
    Error flushToDisk();
    // Asks the system to start writing what the file holds to the disk now, without waiting for it, so that the
    // flush at the end of a long write finds little left to do. Does nothing where the system offers no such call.
    void startWriteback();
    // Closes it; the first failure of the close is returned. Closing twice does nothing.
    Error close();

private:
    struct Native;
    GrowingFile() = default;

    std::filesystem::path m_file;
    std::unique_ptr<Native> m_native;
};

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
