#pragma once

#include "base/error.h"

#include <filesystem>

namespace orvane::platform {

// Whether this process may create files in the folder, as the system would decide for it: permission bits and
// access lists, a read-only file system, and on POSIX systems the rights of root. Leaves nothing behind. A
// missing folder, or a path that is no folder, is an error ("probe <folder>: <reason>").
Result<bool> folderWritable(const std::filesystem::path& folder);

} // namespace orvane::platform
