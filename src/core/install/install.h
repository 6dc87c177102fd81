#pragma once

#include "base/error.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view updateTempPrefix = ".orvane-update-";
inline constexpr std::string_view downloadTempPrefix = ".orvane-download-";
inline constexpr std::string_view tempSuffix = ".tmp";

// What becomes of the file an installation replaces: kept in the backup, or (a damaged copy, worth nothing to
// restore) gone once the new one is in its place.
enum class ReplacedFile { keep, discard };

// Installs the bytes at the manifest path inside the client folder: written to a temporary file beside the
// target and flushed, the old file kept at the same path under backupRoot, the new one moved into place in one
// step (the backup dropped again if that fails). Returns false, touching nothing, when the file already holds
// these bytes.
Result<bool> installManagedFile(const std::string& clientFolder, const std::string& manifestPath,
                                const std::string& backupRoot, std::string_view bytes);

// installManagedFile with the move operation given, so tests can make a move fail.
using RenameFunction = std::function<Error(const std::filesystem::path& from, const std::filesystem::path& to)>;
Result<bool> installManagedFileWith(const RenameFunction& rename, const std::string& clientFolder,
                                    const std::string& manifestPath, const std::string& backupRoot,
                                    std::string_view bytes);

// Installs a verified download, `verified` (a file in the target's folder holding content with this SHA-256), at
// the manifest path as installManagedFile does, moving it into place instead of writing the bytes again. When the
// target already holds that content the download is removed and false returned. On failure `verified` stays, so
// a later try installs it without downloading it again. A plain file discarded is replaced in the same one step
// and kept nowhere; a folder or link at the target is always moved into the backup.
Result<bool> installVerifiedFile(const std::string& clientFolder, const std::string& manifestPath,
                                 const std::string& backupRoot, const std::filesystem::path& verified,
                                 std::string_view sha256, ReplacedFile replaced = ReplacedFile::keep);
Result<bool> installVerifiedFileWith(const RenameFunction& rename, const std::string& clientFolder,
                                     const std::string& manifestPath, const std::string& backupRoot,
                                     const std::filesystem::path& verified, std::string_view sha256,
                                     ReplacedFile replaced = ReplacedFile::keep);

// Replaces the file at target with the bytes through a flushed temporary file in the same folder; readers never
// see a partly written target. Creates no folders.
Error writeAtomic(const std::string& target, std::string_view bytes);

} // namespace orvane
