#pragma once

// Moving unpacked addon folders into the game's addon folder, with a backup of what they replace and a way back.

#include "base/error.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// An installation unpacks into a folder of this name and random hexadecimal digits inside the addon folder.
inline constexpr std::string_view addonStagingPrefix = ".orvane-addon-stage-";

// Moves a folder; the error reads "rename <from> <to>: <reason>". Tests replace it to fail a chosen move.
using AddonFolderMove = std::function<Error(const std::filesystem::path& from, const std::filesystem::path& to)>;
Error moveAddonFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves each folder `name` of the staging folder to the addon folder, in the given order. An existing folder of
// that name (in any letter case) goes to .orvane-backup/addons/<stamp>/<name> in the client folder first; one that
// is a link is refused and never followed. Then the addons are enabled for every character. On any failure the
// folders moved so far are removed and what they replaced is moved back. `backup`, when given, receives the
// backup folder when something went into it (else it is left empty).
Error activateAddonFolders(const std::string& clientFolder, const std::filesystem::path& addonFolder,
                           const std::filesystem::path& staging, const std::vector<std::string>& names,
                           const AddonFolderMove& move = moveAddonFolder, std::filesystem::path* backup = nullptr);

} // namespace orvane
