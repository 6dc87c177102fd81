#include "platform/disk_space.h"

#include "base/paths.h"
#include "base/text.h"

#include <cerrno>
#include <limits>
#include <sys/statvfs.h>

namespace orvane::platform {

Result<std::int64_t> freeDiskSpace(const std::filesystem::path& folder)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        const std::error_code ec(errno, std::generic_category());
        return Result<std::int64_t>::failure(
            Error::fromSystem("free space of " + pathToUtf8(folder) + ": " + systemReason(ec), ec));
    }
    // f_bavail leaves out the blocks kept for root.
    const auto blocks = static_cast<unsigned long long>(info.f_bavail);
    const auto blockSize = static_cast<unsigned long long>(info.f_frsize ? info.f_frsize : info.f_bsize);
    constexpr auto most = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    const unsigned long long bytes = blockSize != 0 && blocks > most / blockSize ? most : blocks * blockSize;
    return {static_cast<std::int64_t>(bytes), {}};
}

} // namespace orvane::platform
