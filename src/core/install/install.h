#pragma once

#include "base/error.h"

#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view updateTempPrefix = ".orvane-update-";
inline constexpr std::string_view downloadTempPrefix = ".orvane-download-";
inline constexpr std::string_view tempSuffix = ".tmp";

// Installs the bytes at the manifest path inside the client folder: written to a temporary file beside the
// target, flushed, the old file moved to the same path under backupRoot, the new one moved into place (the old one
// moved back if that fails). Returns false, touching nothing, when the file already holds these bytes.
Result<bool> installManagedFile(const std::string& clientFolder, const std::string& manifestPath,
                                const std::string& backupRoot, std::string_view bytes);

// Replaces the file at target with the bytes through a flushed temporary file in the same folder; readers never
// see a partly written target. Creates no folders.
Error writeAtomic(const std::string& target, std::string_view bytes);

} // namespace orvane
