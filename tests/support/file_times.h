#pragma once

#include <filesystem>

namespace orvane::test {

// Sets a folder's last write time, as the C++ library does for files: on Windows it cannot for folders (it opens no
// handle to one).
void setFolderWriteTime(const std::filesystem::path& folder, std::filesystem::file_time_type time);

} // namespace orvane::test
