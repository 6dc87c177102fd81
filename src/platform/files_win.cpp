#include "platform/files.h"
#include "platform/win/wide.h"

#include "base/paths.h"

#include <random>

namespace orvane::platform {

namespace {

Error lastError(const std::string& operation)
{
    const DWORD code = GetLastError();
    return Error::fromSystem(operation + ": " + systemMessage(code),
                             std::error_code(static_cast<int>(code), std::system_category()));
}

} // namespace

Error makePrivateDirectories(const std::filesystem::path& folder)
{
    // Folders under the user's profile already inherit an owner-only access list.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Error::fromSystem("mkdir " + pathToUtf8(folder) + ": " + ec.message(), ec);
    return {};
}

Error makeDirectories(const std::filesystem::path& folder)
{
    return makePrivateDirectories(folder);
}

namespace {

// Writes all bytes, flushes them to the disk and closes the handle. The write's failure, else the flush's, else
// the close's is returned.
Error writeFlushClose(HANDLE h, const std::filesystem::path& file, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr)) {
            Error e = lastError("write " + pathToUtf8(file));
            CloseHandle(h);
            return e;
        }
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(h)) {
        Error e = lastError("sync " + pathToUtf8(file));
        CloseHandle(h);
        return e;
    }
    if (!CloseHandle(h))
        return lastError("close " + pathToUtf8(file));
    return {};
}

HANDLE createNew(const std::filesystem::path& file)
{
    return CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

Error writeNewPrivateFile(const std::filesystem::path& file, std::string_view bytes)
{
    HANDLE h = createNew(file);
    if (h == INVALID_HANDLE_VALUE)
        return lastError("open " + pathToUtf8(file));
    return writeFlushClose(h, file, bytes);
}

Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& folder, std::string_view prefix,
                                                 std::string_view suffix, std::string_view bytes)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path file =
            folder / pathFromUtf8(std::string(prefix) + std::to_string(random()) + std::string(suffix));
        HANDLE h = createNew(file);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS && attempt < 10000)
                continue;
            return Result<std::filesystem::path>::failure(lastError("open " + pathToUtf8(file)));
        }
        if (Error e = writeFlushClose(h, file, bytes)) {
            DeleteFileW(file.c_str());
            return Result<std::filesystem::path>::failure(e);
        }
        return {file, {}};
    }
}

Error renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError("rename " + pathToUtf8(from) + " " + pathToUtf8(to));
    return {};
}

} // namespace orvane::platform
