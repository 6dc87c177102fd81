#include "platform/writable_folder.h"

#include "base/paths.h"
#include "base/text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {

Result<bool> folderWritable(const std::filesystem::path& folder)
{
    const auto failure = [&](int code) {
        const std::error_code ec(code, std::generic_category());
        return Result<bool>::failure(Error::fromSystem("probe " + pathToUtf8(folder) + ": " + systemReason(ec), ec));
    };
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return failure(errno);
    if (!S_ISDIR(info.st_mode))
        return failure(ENOTDIR);
    // Creating an entry takes write and search rights on the folder, judged for the effective user.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return {true, {}};
    if (errno == EACCES || errno == EPERM || errno == EROFS)
        return {false, {}};
    return failure(errno);
}

} // namespace orvane::platform
