#pragma once

#include "base/error.h"

#include <filesystem>
#include <functional>

namespace orvane {

// Visits every entry below `folder`, depth first, the entries of each folder in name order; folders are visited
// before their content and symbolic links are never followed. A folder or entry that vanished meanwhile is
// skipped, and a missing `folder` is no error; any other failure to list stops the walk with
// "open <folder>: <reason>". An error from the visitor stops the walk and is returned as it is.
using WalkVisitor = std::function<Error(const std::filesystem::path& entry, bool isFolder)>;
Error walkTree(const std::filesystem::path& folder, const WalkVisitor& visit);

// "<operation> <path>: <reason>" for a file-system error code, the reason lower-cased.
Error fileSystemError(const std::string& operation, const std::filesystem::path& path, const std::error_code& ec);

} // namespace orvane
