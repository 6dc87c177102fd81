/*
 * Converts the time to a FILETIME and sets it through a handle opened on the folder itself,
 * throwing if either step fails.
 */
#include "support/file_times.h"

#include <windows.h>

#include <chrono>
#include <stdexcept>

namespace orvane::test {

void setFolderWriteTime(const std::filesystem::path& folder, std::filesystem::file_time_type time)
{
    using namespace std::chrono;
    // FILETIME counts 100-nanosecond steps from 1601-01-01.
    const auto sinceUnixEpoch = duration_cast<nanoseconds>(file_clock::to_sys(time).time_since_epoch());
    // The constant is the distance from 1601 to 1970 in these steps, so the Unix epoch itself
    // yields exactly that number.
    const ULONGLONG steps = static_cast<ULONGLONG>(sinceUnixEpoch.count() / 100) + 116444736000000000ULL;
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(steps & 0xffffffffULL);
    written.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE handle =
        CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("open folder to set its time");
    // The null pointers leave the creation and access times as they are.
    const BOOL set = SetFileTime(handle, nullptr, nullptr, &written);
    CloseHandle(handle);
    if (!set)
        throw std::runtime_error("set folder time");
}

} // namespace orvane::test
