#pragma once

#include "base/error.h"
#include "core/config/service_config.h"
#include "core/content/disk_room.h"
#include "core/progress/cancel.h"
#include "core/progress/progress.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view backupFolderName = ".orvane-backup";
// Obsolete addon folders in Interface/AddOns, moved into the run's backup by every update.
inline constexpr std::string_view legacyAddonFolders[] = {"ToCloud9Client", "OrvaneClient"};

struct ContentStatus {
    std::string Version; // the manifest's content version
    bool UpToDate = false;
    int Outdated = 0;               // managed files that are missing or differ
    std::int64_t OutdatedBytes = 0; // their size by the manifest: what an update downloads
    int Extraneous = 0;             // entries in the managed addon folders that the manifest does not name
    // What an update still downloads, after what partial files hold, and the free space of the folder's disk.
    DiskRoom Room{};
};

// Compares every managed file with the signed manifest and counts the entries of the managed addon folders that it
// does not name, and measures the room an update needs; writes nothing. Up to date when no file differs and no entry
// is extra.
Result<ContentStatus> CheckContent(const ServiceConfig& config, const std::string& clientFolder);

// Compares every managed file with the manifest, downloads and verifies those that differ (each into a partial
// file beside its target, resuming what an earlier try kept), then installs them (keeping the replaced ones in a
// time-stamped backup folder) and moves into that backup the obsolete addon folders and the entries of the managed
// addon folders that the manifest does not name, at their relative paths; the folders this leaves empty go. A
// replaced copy that differs from what the content record says the launcher installed there is damaged: it is kept
// nowhere, so a run that replaced only such copies makes no backup folder and never pushes a good backup out at the
// next start-up clean-up. A copy the record does not know is kept. A whole run records the manifest's files as the
// game folder's content. Before the first download it says how much it downloads ("2 files, 100.0 MiB to
// download") and refuses (notEnoughSpaceKind) when the game folder's disk cannot hold it. Returns the summary for
// the status line. A cancel request is honoured until the
// installation begins, keeps the partial files, and changes no file of the client; a failed or cancelled run moves
// nothing out of the addon folders.
Result<std::string> UpdateWithDetailedProgress(const ServiceConfig& config, const std::string& clientFolder,
                                               const ProgressCallback& progress, const CancelSignal& cancel = {});

// The same run, asked for by a player who wants every file checked: "All N files verified", or "Repaired K of N
// files: " and the names of the first few; either followed by the count of extra files removed, when there were
// any.
Result<std::string> VerifyFiles(const ServiceConfig& config, const std::string& clientFolder,
                                const ProgressCallback& progress, const CancelSignal& cancel = {});

} // namespace orvane
