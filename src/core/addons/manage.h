#pragma once

// What the launcher does with the addons it installed: keeps their record, rolls one back to the version before,
// removes one into the backup and restores it, and tells the clean-up which backups the record still needs.

#include "core/addons/activate.h"
#include "core/addons/installed.h"

#include "base/error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvane {

// Where an installation came from.
struct AddonIdentity {
    std::string ID;
    std::string Name;
    std::string Source;
    std::string Origin; // where it was found, see AddonRecord
};

// The identity the record gives an addon installed by hand once it is removed, so it can be restored.
std::string handInstalledAddonID(const std::string& folder);

// Records an installation that just put `folders` (version `version`, the source's `revision`) in place and moved
// what they replaced to `backup` (empty when they replaced nothing): the replaced version becomes the one a roll
// back returns to, and the files' sizes and digests are kept to tell later whether the player changed them. The
// version before the replaced one is no longer kept.
Error recordAddonInstall(const std::string& clientRoot, const AddonIdentity& addon, const std::string& version,
                         const std::vector<std::string>& folders, const std::filesystem::path& backup,
                         const std::string& revision = {});

// The recorded files of the version that are missing or differ from what the launcher wrote.
std::vector<std::string> locallyEditedFiles(const std::filesystem::path& addonFolder,
                                            const AddonVersionRecord& version);

// The files the player changed in the installed version of the addon with this identity (none when the launcher
// did not install it or it was removed).
std::vector<std::string> locallyEditedFilesOf(const std::string& clientFolder, const std::string& id);

// Puts the version before back in place of the installed one, and the installed one into the backup, so a second
// roll back returns to it. Returns the addon's record as it now stands. Any failure leaves the folders as they
// were.
Result<AddonRecord> rollBackAddon(const std::string& clientFolder, const std::string& id,
                                  const AddonFolderMove& move = moveAddonFolder);

// Moves the addon's folders into the backup and takes their lines out of every AddOns.txt. The record keeps the
// addon, removed, so that it can be restored until the clean-up takes its backup. Refuses the server's own folders
// (serverAddonFolder), changing nothing.
Error removeAddon(const std::string& clientFolder, const InstalledAddon& addon,
                  const AddonFolderMove& move = moveAddonFolder);

// Brings a removed addon back from the backup and enables it again.
Error restoreAddon(const std::string& clientFolder, const std::string& id,
                   const AddonFolderMove& move = moveAddonFolder);

} // namespace orvane
