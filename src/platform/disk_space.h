#pragma once

#include "base/error.h"

#include <cstdint>
#include <filesystem>

namespace orvane::platform {

// The bytes this process may still write on the disk that holds the folder: what the system grants an
// unprivileged user (space reserved for the administrator and quotas left out). A missing folder is an error
// ("free space of <folder>: <reason>").
Result<std::int64_t> freeDiskSpace(const std::filesystem::path& folder);

} // namespace orvane::platform
