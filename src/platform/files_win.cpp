#include "platform/files.h"
#include "platform/win/wide.h"

#include "base/paths.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace orvane::platform {

const ErrorKind fileNotFound{"file not found"};
const ErrorKind fileLocked{"file locked"};

namespace {

// The first code means the last name is missing, the second that a folder on the way to it is.
bool missingCode(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool sharingCode(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// A sharing or lock violation is another program holding the file. A denied move or removal is the same where the
// file is a running program's executable, which is how the system reports that case; elsewhere a denial is a plain
// permission failure.
Error systemError(const std::string& operation, DWORD code, bool deniedMeansLocked)
{
    // ERROR_ACCESS_DENIED becomes fileLocked only for callers that pass true, which here is
    // lastMoveError alone. From lastError the same code has no kind.
    const bool locked = sharingCode(code) || (deniedMeansLocked && code == ERROR_ACCESS_DENIED);
    return Error::fromSystem(operation + ": " + systemMessage(code),
                             std::error_code(static_cast<int>(code), std::system_category()),
                             missingCode(code) ? &fileNotFound
                             : locked          ? &fileLocked
                                               : nullptr);
}

Error lastError(const std::string& operation)
{
    return systemError(operation, GetLastError(), false);
}

// The error of a failed move or removal.
Error lastMoveError(const std::string& operation)
{
    return systemError(operation, GetLastError(), true);
}

// A failed step of keeping a file aside; see linkOrCopy for the wording.
Error backupError(const char* operation, const std::filesystem::path& existing, const std::filesystem::path& alias)
{
    // Saved first, because the calls that build the message may overwrite the thread's last error.
    const DWORD code = GetLastError();
    // As on POSIX, a held file is worded "rename" although the copy failed. Passing false keeps a
    // denied copy a plain permission failure.
    return systemError(std::string(sharingCode(code) ? "rename" : operation) + " " + pathToUtf8(existing) + " " +
                           pathToUtf8(alias),
                       code, false);
}

// Removes one entry that is not a real folder: a file, or a link (to a folder or a file) itself.
Error removeEntry(const std::filesystem::path& path, DWORD attributes)
{
    // The caller sends real folders elsewhere, so the directory attribute here means a link to a
    // folder. RemoveDirectoryW deletes such a link and leaves its target alone; DeleteFileW would
    // refuse it.
    const bool folderLink = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    auto remove = [&] { return folderLink ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()); };
    if (remove() || missingCode(GetLastError()))
        return {};
    // A read-only file is removed like any other, as a tree removal means everything in it.
    if (!folderLink && GetLastError() == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) &&
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) &&
        (remove() || missingCode(GetLastError())))
        return {};
    return lastMoveError("remove " + pathToUtf8(path));
}

} // namespace

// Deletes depth first and treats a missing path as success, so entries that vanish during the walk
// do no harm. It recurses by path, one call for each level.
Error removeTree(const std::filesystem::path& path)
{
    // GetFileAttributesW describes a link itself, not its target, which the link test below
    // depends on.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return missingCode(GetLastError()) ? Error() : lastError("remove " + pathToUtf8(path));
    // A junction or a folder symbolic link carries the directory attribute too; it is never entered.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return removeEntry(path, attributes);

    // Names are collected and the search closed before anything is deleted: an open search handle
    // keeps the folder in use, and its removal would not complete.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    // A folder gone by now, or a search without any match, leaves the list empty and goes on to
    // the removal.
    if (search == INVALID_HANDLE_VALUE) {
        if (!missingCode(GetLastError()))
            return lastError("remove " + pathToUtf8(path));
    } else {
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..")
                names.emplace_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Remaining children are still tried after a failure, and the first error is the one returned.
    Error first;
    for (const std::wstring& name : names) {
        Error e = removeTree(path / name);
        if (e.failed() && first.ok())
            first = e;
    }
    // The folder cannot be empty now, so trying to remove it would only replace the cause with a
    // less useful error.
    if (first.failed())
        return first;
    if (!RemoveDirectoryW(path.c_str()) && !missingCode(GetLastError()))
        return lastMoveError("remove " + pathToUtf8(path));
    return {};
}

Result<EntryKind> inspectEntry(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (missingCode(GetLastError()))
            return {EntryKind::missing, {}};
        return Result<EntryKind>::failure(lastError("lstat " + pathToUtf8(path)));
    }
    // Tested before the directory attribute, since a junction carries both and must be reported as
    // a link. Every reparse point counts as one; EntryKind::other is not returned on this
    // platform.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {EntryKind::link, {}};
    return {(attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder : EntryKind::file, {}};
}

Error makePrivateDirectories(const std::filesystem::path& folder)
{
    // Folders under the user's profile already inherit an owner-only access list.
    std::error_code ec;
    // Creates missing parents as well, and a folder that already exists is not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Error::fromSystem("mkdir " + pathToUtf8(folder) + ": " + ec.message(), ec);
    return {};
}

Error makeDirectories(const std::filesystem::path& folder)
{
    // No mode is applied on this platform, so private and ordinary folders are made the same way.
    return makePrivateDirectories(folder);
}

namespace {

// Writes all bytes, flushes them to the disk (when asked) and closes the handle. The write's failure, else the
// flush's, else the close's is returned.
Error writeAndClose(HANDLE h, const std::filesystem::path& file, std::string_view bytes, bool flush)
{
    Error e;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0 && e.ok()) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // is written as 1, 1 and 0.5.
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr))
            e = lastError("write " + pathToUtf8(file));
        // Advances by what was really written; after a failure the error ends the loop, and the
        // handle is still closed below.
        data += written;
        left -= written;
    }
    if (e.ok() && flush && !FlushFileBuffers(h))
        e = lastError("sync " + pathToUtf8(file));
    if (!CloseHandle(h) && e.ok())
        e = lastError("close " + pathToUtf8(file));
    return e;
}

// CREATE_NEW fails if the name exists, and share mode 0 keeps everyone else from opening the file
// until the handle is closed. On failure the caller must read GetLastError before any other call.
HANDLE createNew(const std::filesystem::path& file)
{
    return CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// No access list is passed, so the file gets the one inherited from its folder; its privacy
// depends on where it is created. An existing file is an error and is not touched.
Error writeNewPrivateFile(const std::filesystem::path& file, std::string_view bytes)
{
    HANDLE h = createNew(file);
    if (h == INVALID_HANDLE_VALUE)
        return lastError("open " + pathToUtf8(file));
    return writeAndClose(h, file, bytes, true);
}

// Creates a file named prefix, random number, suffix, such as a42.tmp for "a" and ".tmp", and
// returns its path with the data flushed and the handle closed. From then on the caller has to
// move or delete it.
Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& folder, std::string_view prefix,
                                                 std::string_view suffix, std::string_view bytes)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path file =
            folder / pathFromUtf8(std::string(prefix) + std::to_string(random()) + std::string(suffix));
        HANDLE h = createNew(file);
        if (h == INVALID_HANDLE_VALUE) {
            // Only a name clash is retried, at most 10000 times; a missing folder or a denial is
            // returned at once.
            if (GetLastError() == ERROR_FILE_EXISTS && attempt < 10000)
                continue;
            return Result<std::filesystem::path>::failure(lastError("open " + pathToUtf8(file)));
        }
        if (Error e = writeAndClose(h, file, bytes, true); e.failed()) {
            // Possible only because writeAndClose has closed the handle even on failure; the file
            // was opened without sharing, so deletion would be refused before that.
            DeleteFileW(file.c_str());
            return Result<std::filesystem::path>::failure(e);
        }
        return {file, {}};
    }
}

Result<std::string> readWholeFile(const std::filesystem::path& file, std::size_t limit)
{
    using R = Result<std::string>;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return R::failure(lastError("open " + pathToUtf8(file)));
    std::string out;
    char buffer[65536];
    while (out.size() < limit) {
        DWORD n = 0;
        const auto wanted = static_cast<DWORD>(std::min(sizeof buffer, limit - out.size()));
        if (!ReadFile(h, buffer, wanted, &n, nullptr)) {
            Error e = lastError("read " + pathToUtf8(file));
            CloseHandle(h);
            return R::failure(e);
        }
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    CloseHandle(h);
    return {std::move(out), {}};
}

Error writeWholeFile(const std::filesystem::path& file, std::string_view bytes, unsigned)
{
    // OPEN_ALWAYS keeps an existing file and its attributes. CREATE_ALWAYS would be denied on a
    // hidden or system file unless the same attributes were passed.
    HANDLE h =
        CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError("open " + pathToUtf8(file));
    // The file pointer is at 0 after opening, so this empties the file. Without it, writing 3
    // bytes over 10 would leave the last 7 old ones.
    if (!SetEndOfFile(h)) {
        Error e = lastError("truncate " + pathToUtf8(file));
        CloseHandle(h);
        return e;
    }
    return writeAndClose(h, file, bytes, false);
}

Error renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Write-through returns only once the move is on the disk, the counterpart of the POSIX folder
    // sync. Copying is not allowed as a fallback, so both paths must be on the same volume.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastMoveError("rename " + pathToUtf8(from) + " " + pathToUtf8(to));
    return {};
}

Error linkOrCopy(const std::filesystem::path& existing, const std::filesystem::path& alias)
{
    // The new name comes first here, the reverse of POSIX link.
    if (CreateHardLinkW(alias.c_str(), existing.c_str(), nullptr))
        return {};
    // Any volume without hard links (FAT, many network shares) gets a copy; a failure for another reason fails the
    // copy the same way.
    return copyAsBackup(existing, alias);
}

Error copyAsBackup(const std::filesystem::path& existing, const std::filesystem::path& alias)
{
    // TRUE makes an existing alias a failure instead of overwriting it.
    if (CopyFileW(existing.c_str(), alias.c_str(), TRUE))
        return {};
    return backupError("copy", existing, alias);
}

Error replaceWholeFile(const std::filesystem::path& file, std::string_view bytes, unsigned)
{
    const std::filesystem::path target = followLink(file);

    // A read-only file, or one another program holds without sharing, stays as it is.
    HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The probe only tests access, so its handle is closed before the move. Only a missing file
    // may go on: a missing folder gives ERROR_PATH_NOT_FOUND and is reported here, before a
    // temporary is tried.
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    else if (const DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND)
        return lastError("open " + pathToUtf8(target));

    // The same folder means the same volume, which renameReplacing needs. A bare file name has no
    // parent, hence ".".
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const Result<std::filesystem::path> written = writeTemporaryFile(folder, replaceTempPrefix, ".tmp", bytes);
    if (!written.ok())
        return written.error;
    const TemporaryFile temporary(written.value);
    return renameReplacing(temporary.path(), target);
}

// Does nothing and reports success, so shared callers need no platform check.
Error copyPermissions(const std::filesystem::path&, const std::filesystem::path&)
{
    return {};
}

struct GrowingFile::Native {
    // INVALID_HANDLE_VALUE marks the file as closed; close relies on it.
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Offset of the next read, kept apart from the handle's file pointer, which both reads and
    // writes move.
    std::uint64_t readAt = 0;
};

GrowingFile::~GrowingFile()
{
    (void)close();
}

Result<std::unique_ptr<GrowingFile>> GrowingFile::open(const std::filesystem::path& file, bool empty)
{
    using R = Result<std::unique_ptr<GrowingFile>>;
    // Others may read it and it may be deleted or renamed while open; nobody else writes it.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           empty ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return R::failure(lastError("open " + pathToUtf8(file)));
    auto native = std::make_unique<Native>();
    native->handle = h;
    std::unique_ptr<GrowingFile> opened(new GrowingFile());
    opened->m_file = file;
    opened->m_native = std::move(native);
    return {std::move(opened), {}};
}

Result<std::size_t> GrowingFile::read(char* buffer, std::size_t size)
{
    OVERLAPPED at{};
    // The 64-bit offset is split into halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(m_native->readAt);
    at.OffsetHigh = static_cast<DWORD>(m_native->readAt >> 32);
    DWORD got = 0;
    const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    // With an explicit offset, reading at the end fails with ERROR_HANDLE_EOF. That is no error
    // here: `got` stays 0, and the caller sees zero bytes, as on POSIX. A request above 1 GiB is
    // cut, so fewer bytes than asked does not mean the end.
    if (!ReadFile(m_native->handle, buffer, ask, &got, &at) && GetLastError() != ERROR_HANDLE_EOF)
        return Result<std::size_t>::failure(lastError("read " + pathToUtf8(m_file)));
    m_native->readAt += got;
    return {static_cast<std::size_t>(got), {}};
}

Error GrowingFile::append(std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // An offset of all ones writes at the end of the file.
        OVERLAPPED end{};
        // Needed because an earlier read leaves the file pointer in the middle, where a plain
        // write would overwrite data.
        end.Offset = 0xFFFFFFFF;
        end.OffsetHigh = 0xFFFFFFFF;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(m_native->handle, data, chunk, &written, &end))
            return lastError("write " + pathToUtf8(m_file));
        data += written;
        left -= written;
    }
    return {};
}

Error GrowingFile::truncate()
{
    LARGE_INTEGER zero{};
    // SetEndOfFile cuts at the file pointer, which reads and appends have moved, so it must go
    // back to 0 first.
    if (!SetFilePointerEx(m_native->handle, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(m_native->handle))
        return lastError("truncate " + pathToUtf8(m_file));
    // Reading restarts with the new content; the old offset would lie beyond the end.
    m_native->readAt = 0;
    return {};
}

// Waits until the file's buffered data has reached the disk; append alone does not give that.
Error GrowingFile::flushToDisk()
{
    if (!FlushFileBuffers(m_native->handle))
        return lastError("sync " + pathToUtf8(m_file));
    return {};
}

void GrowingFile::startWriteback()
{
    // Windows writes a file's cached pages out by itself soon enough; the final flush waits for the rest.
}

Error GrowingFile::close()
{
    if (m_native->handle == INVALID_HANDLE_VALUE)
        return {};
    // The member is cleared before closing, so a repeated call or the destructor cannot close the
    // same handle value twice, even if this close fails.
    HANDLE h = std::exchange(m_native->handle, INVALID_HANDLE_VALUE);
    if (!CloseHandle(h))
        return lastError("close " + pathToUtf8(m_file));
    return {};
}

} // namespace orvane::platform
