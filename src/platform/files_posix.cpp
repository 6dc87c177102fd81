#include "platform/files.h"

#include "base/paths.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

Error errnoError(const std::string& operation, int code)
{
    const std::error_code ec(code, std::generic_category());
    return Error::fromSystem(operation + ": " + ec.message(), ec);
}

} // namespace

Error makePrivateDirectories(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& element : folder) {
        partial /= element;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST)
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

Error writeNewPrivateFile(const std::filesystem::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errnoError("open " + pathToUtf8(file), errno);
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
