#pragma once

#include "base/error.h"
#include "core/config/service_config.h"
#include "core/progress/cancel.h"
#include "core/progress/progress.h"

#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view backupFolderName = ".orvane-backup";
// Obsolete addon folders in Interface/AddOns, moved into the run's backup by every update.
inline constexpr std::string_view legacyAddonFolders[] = {"ToCloud9Client", "OrvaneClient"};

struct ContentStatus {
    std::string Version; // the manifest's content version
    bool UpToDate = false;
    int Outdated = 0; // managed files that are missing or differ
};

// Compares every managed file with the signed manifest; writes nothing.
Result<ContentStatus> CheckContent(const ServiceConfig& config, const std::string& clientFolder);

// Downloads and verifies every managed file, then installs those that differ (keeping the replaced ones in a
// time-stamped backup folder) and moves the obsolete addon folders into it. Returns the summary for the status
// line. A cancel request is honoured until the installation begins, and changes no file of the client.
Result<std::string> UpdateWithDetailedProgress(const ServiceConfig& config, const std::string& clientFolder,
                                               const ProgressCallback& progress, const CancelSignal& cancel = {});

} // namespace orvane
