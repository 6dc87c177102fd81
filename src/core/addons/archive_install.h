#pragma once

// Installing an addon from its ZIP archive: downloaded from a trusted host, proven to be a 3.3.5a addon and
// nothing else, unpacked into a private staging folder, and moved into place with a backup of what it replaces.

#include "core/addons/activate.h"
#include "core/addons/catalogue_rules.h"
#include "core/addons/updates.h"
#include "core/config/service_config.h"
#include "core/progress/cancel.h"

#include "base/error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Progress of a download: a message, the bytes so far and the announced total (-1 when unknown). Called on the
// installing thread; it must return at once.
using AddonProgress = std::function<void(const std::string& message, std::int64_t done, std::int64_t total)>;

struct InstalledAddons {
    std::vector<std::string> Names; // the folders installed, in install order
    std::string Version;
    std::filesystem::path Backup{}; // where the folders they replaced went; empty when they replaced none
};

// Validates the client folder, downloads the addon's archive and installs it (see installAddonArchive), and records
// the installation. A GitHub addon is installed as its latest release, else as the newest commit of its branch; a
// repository that names neither (no release, no such branch) as the address found. A cancel request is honoured
// until the archive is downloaded, and leaves the addon folders as they were.
Result<InstalledAddons> InstallAddon(const std::string& clientFolder, const AddonProgress& progress, const Addon& addon,
                                     const ServiceConfig& config, const CancelSignal& cancel = {});

// Installs exactly the version a check found (AddonUpdateState::Update) as InstallAddon installs, and records it.
Result<InstalledAddons> installAddonUpdate(const std::string& clientFolder, const AddonProgress& progress,
                                           const AddonUpdateState& update, const ServiceConfig& config,
                                           const CancelSignal& cancel = {});

struct AddonArchive {
    std::string Bytes;
    std::string Validator; // the answer's ETag, else its Last-Modified; empty when it had neither
};

// The archive, at most 256 MiB, from an https address on a trusted host.
Result<AddonArchive> downloadAddonArchive(const AddonProgress& progress, const Addon& addon,
                                          const ServiceConfig& config, const CancelSignal& cancel = {});

// Checks the archive, unpacks its addon folders into a staging folder inside Interface/AddOns and moves them into
// place; an existing folder of the same name goes to .orvane-backup/addons/<stamp>. Any failure leaves the addon
// folders as they were and no staging folder behind. Last, the installed addons are enabled for every character.
// Version-control and editor entries (versionControlAddonEntry) are left out. The version is the main folder's:
// the one named like one of `addonNames` (the addon's name, its repository's), else the first.
Result<InstalledAddons> installAddonArchive(const std::string& clientFolder, std::string_view archive,
                                            const std::string& defaultVersion,
                                            const AddonFolderMove& move = moveAddonFolder,
                                            const std::vector<std::string>& addonNames = {});

} // namespace orvane
