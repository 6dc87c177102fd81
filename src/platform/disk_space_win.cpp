#include "platform/disk_space.h"
#include "platform/win/wide.h"

#include "base/paths.h"

#include <limits>

namespace orvane::platform {

Result<std::int64_t> freeDiskSpace(const std::filesystem::path& folder)
{
    // The first figure is what the caller may use, quotas included.
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
        const DWORD code = GetLastError();
        return Result<std::int64_t>::failure(
            Error::fromSystem("free space of " + pathToUtf8(folder) + ": " + systemMessage(code),
                              std::error_code(static_cast<int>(code), std::system_category())));
    }
    constexpr auto most = static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max());
    return {static_cast<std::int64_t>(available.QuadPart > most ? most : available.QuadPart), {}};
}

} // namespace orvane::platform
