#include "platform/files.h"

#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {

// ENOENT maps to the first kind, ETXTBSY and EBUSY to the second; any other code yields an Error
// without a kind.
const ErrorKind fileNotFound{"file not found"};
const ErrorKind fileLocked{"file locked"};

namespace {

// Another program holds the file: a running executable, a mounted or busy device.
bool lockedCode(int code)
{
    return code == ETXTBSY || code == EBUSY;
}

// "open /x/y: permission denied": the system's reason, lower-cased like every other message.
Error errnoError(const std::string& operation, int code)
{
    const std::error_code ec(code, std::generic_category());
    const std::string reason = systemReason(ec);
    const ErrorKind* kind = code == ENOENT ? &fileNotFound : lockedCode(code) ? &fileLocked : nullptr;
    return Error::fromSystem(operation + ": " + reason, ec, kind);
}

// A failed step of keeping a file aside; see linkOrCopy for the wording.
Error backupError(const char* operation, const std::filesystem::path& existing, const std::filesystem::path& alias,
                  int code)
{
    // For a busy file the message says "rename" whichever step failed: copying a to b with EBUSY
    // reads "rename a b: ...", while a full disk reads "copy a b: ...".
    return errnoError(std::string(lockedCode(code) ? "rename" : operation) + " " + pathToUtf8(existing) + " " +
                          pathToUtf8(alias),
                      code);
}

// Removes the entry `name` of the folder open as `parent`, shown in messages as `shown`. Folders are opened with
// O_NOFOLLOW and entered through their descriptors, so a link is unlinked itself and a folder swapped for a link
// meanwhile is never entered.
Error removeAt(int parent, const std::string& name, const std::filesystem::path& shown)
{
    // Unlinking comes first because it handles files and links in one call without looking at the
    // type. An entry that is already gone counts as removed.
    if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
        return {};
    // Linux says EISDIR for a folder, POSIX allows EPERM.
    const int unlinkCode = errno;
    if (unlinkCode != EISDIR && unlinkCode != EPERM)
        return errnoError("remove " + pathToUtf8(shown), unlinkCode);
    // O_NOFOLLOW guards only the last component, which suffices below the top since `name` is then
    // a single folder entry.
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        // If, say, unlink gives EPERM for a protected file, opening it as a folder gives ENOTDIR;
        // the message then reports EPERM, the real obstacle.
        if (code == ENOENT)
            return {};
        // Not a folder after all (or a link): the unlink's own reason stands.
        return errnoError("remove " + pathToUtf8(shown), code == ENOTDIR || code == ELOOP ? unlinkCode : code);
    }
    // On success the stream owns fd, and closedir closes it. On failure fd is still ours, and
    // errno is saved before close can overwrite it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int code = errno;
        ::close(fd);
        return errnoError("remove " + pathToUtf8(shown), code);
    }
    // All names are gathered before anything is deleted, because POSIX leaves open what readdir
    // returns for entries removed during the scan.
    std::vector<std::string> names;
    int readCode = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno that was cleared
        // beforehand tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            readCode = errno;
            break;
        }
        const std::string child = entry->d_name;
        if (child != "." && child != "..")
            names.push_back(child);
    }
    // The first failure is kept while the remaining children are still tried, so as much as
    // possible is removed. Names read before a readdir failure are deleted too.
    Error first = readCode != 0 ? errnoError("remove " + pathToUtf8(shown), readCode) : Error();
    for (const std::string& child : names) {
        // The child is found through this folder's open descriptor; `shown / child` serves only
        // for messages. Each level of nesting therefore holds one descriptor open until its
        // children are done.
        Error e = removeAt(::dirfd(dir), child, shown / child);
        if (e.failed() && first.ok())
            first = e;
    }
    ::closedir(dir);
    // With a child left over, removing the folder could only fail as not empty and hide the real
    // cause.
    if (first.failed())
        return first;
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
        const int code = errno;
        if (code != ENOENT)
            return errnoError("remove " + pathToUtf8(shown), code);
    }
    return {};
}

// Creates each missing level from the top: for /a/b it tries /, /a and /a/b. Levels that exist
// keep their permissions, and the umask still narrows `mode` for new ones.
Error makeDirectoriesWithMode(const std::filesystem::path& folder, mode_t mode)
{
    std::filesystem::path partial;
    for (const auto& element : folder) {
        partial /= element;
        if (::mkdir(partial.c_str(), mode) == 0 || errno == EEXIST)
            continue;
        return errnoError("mkdir " + pathToUtf8(partial), errno);
    }
    // EEXIST is also what mkdir gives when a plain file has the name, so the result is checked
    // here. stat follows links, so a link to a folder is accepted.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errnoError("mkdir " + pathToUtf8(folder), errno);
    if (!S_ISDIR(st.st_mode))
        return errnoError("mkdir " + pathToUtf8(folder), ENOTDIR);
    return {};
}

// Write may take fewer bytes than asked, so the loop advances by what was accepted: 10 bytes with
// 4 taken leaves 6 for the next round. A signal before anything was written just repeats the call.
// Empty input makes no call at all.
Error writeAll(int fd, const std::filesystem::path& file, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errnoError("write " + pathToUtf8(file), errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// Writes all bytes to an open descriptor, flushes them to the disk (when asked) and closes it. The write's failure,
// else the flush's, else the close's is returned.
Error writeAndClose(int fd, const std::filesystem::path& file, std::string_view bytes, bool sync)
{
    Error e = writeAll(fd, file, bytes);
    if (e.ok() && sync && ::fsync(fd) != 0)
        e = errnoError("sync " + pathToUtf8(file), errno);
    // The descriptor is closed even after an earlier failure, whose error is then kept.
    if (::close(fd) != 0 && e.ok())
        e = errnoError("close " + pathToUtf8(file), errno);
    return e;
}

} // namespace

Error makePrivateDirectories(const std::filesystem::path& folder)
{
    return makeDirectoriesWithMode(folder, 0700);
}

Error makeDirectories(const std::filesystem::path& folder)
{
    return makeDirectoriesWithMode(folder, 0755);
}

// O_EXCL makes an existing name, even a dangling link, fail with EEXIST. Passing 0600 to open
// means the file has no moment with wider permissions.
Error writeNewPrivateFile(const std::filesystem::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errnoError("open " + pathToUtf8(file), errno);
    return writeAndClose(fd, file, bytes, true);
}

Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& folder, std::string_view prefix,
                                                 std::string_view suffix, std::string_view bytes)
{
    // One generator for each thread needs no lock. Its numbers only make clashes rare; O_EXCL is
    // what guarantees a new file.
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path file =
            folder / pathFromUtf8(std::string(prefix) + std::to_string(random()) + std::string(suffix));
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name is retried: attempts 0 to 9999 may continue, and the next clash is
            // reported. Any other failure, such as a missing folder, returns at once.
            if (errno == EEXIST && attempt < 10000)
                continue;
            return Result<std::filesystem::path>::failure(errnoError("open " + pathToUtf8(file), errno));
        }
        if (Error e = writeAndClose(fd, file, bytes, true); e.failed()) {
            ::unlink(file.c_str());
            return Result<std::filesystem::path>::failure(e);
        }
        return {file, {}};
    }
}

Result<std::string> readWholeFile(const std::filesystem::path& file, std::size_t limit)
{
    using R = Result<std::string>;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return R::failure(errnoError("open " + pathToUtf8(file), errno));
    std::string out;
    char buffer[65536];
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return R::failure(errnoError("read " + pathToUtf8(file), code));
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {std::move(out), {}};
}

// Overwrites in place: the old content is gone once open succeeds, and nothing is synced. `mode`
// applies, less the umask, only when the file is created. Use replaceWholeFile where a
// half-written file must not be seen.
Error writeWholeFile(const std::filesystem::path& file, std::string_view bytes, unsigned mode)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return errnoError("open " + pathToUtf8(file), errno);
    return writeAndClose(fd, file, bytes, false);
}

Error renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errnoError("rename " + pathToUtf8(from) + " " + pathToUtf8(to), errno);
    // Make the new directory entry itself durable.
    const int dir = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // The rename has already happened, so a folder that cannot be opened or synced is not reported
    // as a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// A hard link is a second name for the same data: it keeps the old content when `existing` is
// replaced by a rename, but not when it is written in place.
Error linkOrCopy(const std::filesystem::path& existing, const std::filesystem::path& alias)
{
    if (::link(existing.c_str(), alias.c_str()) == 0)
        return {};
    // These codes mean that this link cannot be made here: another file system, links refused or
    // unsupported, or too many on the file. Others, such as EEXIST, are final.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
        return backupError("link", existing, alias, errno);
    return copyAsBackup(existing, alias);
}

Error copyAsBackup(const std::filesystem::path& existing, const std::filesystem::path& alias)
{
    std::error_code ec;
    // Without options copy_file refuses to overwrite, so an existing alias is an error and stays
    // untouched.
    std::filesystem::copy_file(existing, alias, ec);
    if (ec)
        return backupError("copy", existing, alias, ec.value());
    return {};
}

Error replaceWholeFile(const std::filesystem::path& file, std::string_view bytes, unsigned mode)
{
    // Working on the link's target keeps the link; renaming over `file` itself would replace the
    // link with a plain file.
    const std::filesystem::path target = followLink(file);

    mode_t keep = static_cast<mode_t>(mode);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // Replacing needs only the folder's permission: ask the file's own first.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return errnoError("open " + pathToUtf8(target), errno);
        ::close(fd);
        // The mask drops the file type bits: 0100640 becomes 0640.
        keep = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return errnoError("open " + pathToUtf8(target), errno);
    }

    // The temporary must lie in the target's folder, since rename cannot cross file systems.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const Result<std::filesystem::path> written = writeTemporaryFile(folder, replaceTempPrefix, ".tmp", bytes);
    if (!written.ok())
        return written.error;
    const TemporaryFile temporary(written.value);
    // Done before the rename, so the target's name is not seen with the temporary's permissions.
    // Unlike open, chmod ignores the umask, so a new file gets exactly `mode`.
    if (::chmod(temporary.path().c_str(), keep) != 0)
        return errnoError("chmod " + pathToUtf8(temporary.path()), errno);
    return renameReplacing(temporary.path(), target);
}

Result<EntryKind> inspectEntry(const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // ENOTDIR arises when a parent is a plain file, as in a.txt/b; nothing can exist there, so
        // it counts as missing.
        if (errno == ENOENT || errno == ENOTDIR)
            return {EntryKind::missing, {}};
        return Result<EntryKind>::failure(errnoError("lstat " + pathToUtf8(path), errno));
    }
    if (S_ISLNK(st.st_mode))
        return {EntryKind::link, {}};
    if (S_ISDIR(st.st_mode))
        return {EntryKind::folder, {}};
    return {S_ISREG(st.st_mode) ? EntryKind::file : EntryKind::other, {}};
}

Error removeTree(const std::filesystem::path& path)
{
    // With AT_FDCWD a relative path starts at the working directory, and an absolute one is used
    // as it is.
    return removeAt(AT_FDCWD, path.native(), path);
}

Error copyPermissions(const std::filesystem::path& model, const std::filesystem::path& target)
{
    struct stat st {};
    if (::stat(model.c_str(), &st) != 0)
        return errnoError("stat " + pathToUtf8(model), errno);
    if (::chmod(target.c_str(), st.st_mode & 07777) != 0)
        return errnoError("chmod " + pathToUtf8(target), errno);
    return {};
}

struct GrowingFile::Native {
    // -1 marks the file as closed; close relies on it.
    int fd = -1;
    // Offset of the next read. It is separate from the descriptor's own offset, so appending does
    // not disturb reading.
    off_t readAt = 0;
};

GrowingFile::~GrowingFile()
{
    (void)close();
}

Result<std::unique_ptr<GrowingFile>> GrowingFile::open(const std::filesystem::path& file, bool empty)
{
    using R = Result<std::unique_ptr<GrowingFile>>;
    // O_APPEND places each write at the current end, which also makes appending right after
    // truncate.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (empty ? O_TRUNC : 0), 0644);
    if (fd < 0)
        return R::failure(errnoError("open " + pathToUtf8(file), errno));
    auto native = std::make_unique<Native>();
    native->fd = fd;
    std::unique_ptr<GrowingFile> opened(new GrowingFile());
    opened->m_file = file;
    opened->m_native = std::move(native);
    return {std::move(opened), {}};
}

// Returns up to `size` bytes from readAt and moves past them. Zero means no more data for now;
// bytes appended later are found by the next call.
Result<std::size_t> GrowingFile::read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::pread(m_native->fd, buffer, size, m_native->readAt);
        if (n >= 0) {
            m_native->readAt += n;
            return {static_cast<std::size_t>(n), {}};
        }
        if (errno != EINTR)
            return Result<std::size_t>::failure(errnoError("read " + pathToUtf8(m_file), errno));
    }
}

Error GrowingFile::append(std::string_view bytes)
{
    return writeAll(m_native->fd, m_file, bytes);
}

Error GrowingFile::truncate()
{
    if (::ftruncate(m_native->fd, 0) != 0)
        return errnoError("truncate " + pathToUtf8(m_file), errno);
    // An old position beyond the new end would read nothing until the file outgrew it.
    m_native->readAt = 0;
    return {};
}

Error GrowingFile::flushToDisk()
{
    if (::fsync(m_native->fd) != 0)
        return errnoError("sync " + pathToUtf8(m_file), errno);
    return {};
}

// On Linux, offset 0 with length 0 covers the whole file and starts writing its dirty pages
// without waiting for them to finish. It gives no durability; flushToDisk does that.
void GrowingFile::startWriteback()
{
#if defined(__linux__)
    (void)::sync_file_range(m_native->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

Error GrowingFile::close()
{
    if (m_native->fd < 0)
        return {};
    // Cleared before closing, so a second call or the destructor does nothing, even after a failed
    // close. Closing the number again could hit a descriptor opened meanwhile.
    const int fd = std::exchange(m_native->fd, -1);
    if (::close(fd) != 0)
        return errnoError("close " + pathToUtf8(m_file), errno);
    return {};
}

} // namespace orvane::platform
