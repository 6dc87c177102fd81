#include "platform/files.h"

#include "base/paths.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

// "open /x/y: permission denied": the system's reason, lower-cased like every other message.
Error errnoError(const std::string& operation, int code)
{
    const std::error_code ec(code, std::generic_category());
    std::string reason = ec.message();
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return Error::fromSystem(operation + ": " + reason, ec);
}

Error makeDirectoriesWithMode(const std::filesystem::path& folder, mode_t mode)
{
    std::filesystem::path partial;
    for (const auto& element : folder) {
        partial /= element;
        if (::mkdir(partial.c_str(), mode) == 0 || errno == EEXIST)
            continue;
        return errnoError("mkdir " + pathToUtf8(partial), errno);
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errnoError("mkdir " + pathToUtf8(folder), errno);
    if (!S_ISDIR(st.st_mode))
        return errnoError("mkdir " + pathToUtf8(folder), ENOTDIR);
    return {};
}

// Writes all bytes to an open descriptor, flushes them to the disk and closes it. The write's failure, else the
// flush's, else the close's is returned.
Error writeSyncClose(int fd, const std::filesystem::path& file, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return errnoError("write " + pathToUtf8(file), code);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return errnoError("sync " + pathToUtf8(file), code);
    }
    if (::close(fd) != 0)
        return errnoError("close " + pathToUtf8(file), errno);
    return {};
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

Error writeNewPrivateFile(const std::filesystem::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errnoError("open " + pathToUtf8(file), errno);
    return writeSyncClose(fd, file, bytes);
}

Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& folder, std::string_view prefix,
                                                 std::string_view suffix, std::string_view bytes)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path file =
            folder / pathFromUtf8(std::string(prefix) + std::to_string(random()) + std::string(suffix));
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 10000)
                continue;
            return Result<std::filesystem::path>::failure(errnoError("open " + pathToUtf8(file), errno));
        }
        if (Error e = writeSyncClose(fd, file, bytes)) {
            ::unlink(file.c_str());
            return Result<std::filesystem::path>::failure(e);
        }
        return {file, {}};
    }
}

Error renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errnoError("rename " + pathToUtf8(from) + " " + pathToUtf8(to), errno);
    // Make the new directory entry itself durable.
    const int dir = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace orvane::platform
