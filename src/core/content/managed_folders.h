#pragma once

#include "base/error.h"
#include "core/manifest/manifest.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvane {

// An entry inside a managed addon folder that the manifest does not name.
struct ExtraneousEntry {
    std::filesystem::path Path; // as found on the disk
    std::string Relative;       // relative to the client folder, "/" separators, the names as on the disk
};

// The entries inside the managed addon folders that the manifest does not name, compared by managedFileKey so that
// letter case and separators do not matter, in name order. Links are entries like files and are never followed: a
// link inside a managed folder is one entry, whatever it points at. A managed folder that is itself a link is not
// entered either: while the manifest names files in it, the installation writes through it as it always has and
// nothing in it counts; once the manifest names none, the link itself is the entry. The launcher's own partial
// downloads and installation temporaries are left to the update and the start-up clean-up. A folder that cannot be
// listed fails the whole look: "open <folder>: <reason>".
Result<std::vector<ExtraneousEntry>> findExtraneousEntries(const std::filesystem::path& clientRoot,
                                                           const std::vector<ManifestFile>& files);

// Moves each entry into the backup folder at its path relative to the client folder, then removes the folders in
// Interface/AddOns that this left empty (a managed folder too, once nothing is left in it). Stops at the first
// move that fails: "remove extra file <relative>: <reason>".
Error moveIntoBackup(const std::filesystem::path& clientRoot, const std::vector<ExtraneousEntry>& entries,
                     const std::filesystem::path& backupRoot);

} // namespace orvane
