/*
 * Hands the time to the standard library, which can set it for folders here.
 */
#include "support/file_times.h"

namespace orvane::test {

void setFolderWriteTime(const std::filesystem::path& folder, std::filesystem::file_time_type time)
{
    std::filesystem::last_write_time(folder, time);
}

} // namespace orvane::test
