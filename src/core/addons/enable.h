#pragma once

#include "core/addons/installed.h"

#include "base/error.h"

#include <string>
#include <vector>

namespace orvane {

// Marks the addons enabled in the AddOns.txt of every account (created when missing) and of every character
// (only where it exists) below WTF/Account.
Error EnableAddons(const std::string& clientFolder, const std::vector<std::string>& addonNames);

// Takes every line of the addons out of the AddOns.txt of every account and character, as if the game had never
// seen them.
Error RemoveAddonLines(const std::string& clientFolder, const std::vector<std::string>& addonNames);

// Takes every line of the addons out of the AddOns.txt of every account and character, as RemoveAddonLines does,
// keeping each file's line ends and whether it ended with one, and returns what it took from each file. On a
// failure the value still holds what was taken from the files edited before it.
Result<std::vector<AddonSettingsLines>> takeAddonLines(const std::string& clientFolder,
                                                       const std::vector<std::string>& addonNames);

// Puts the lines takeAddonLines took back where they were, in the files that still exist, in place of any line the
// addons have there by now, in each file's own line ends. Only lines of the named addons are put back, and only
// into AddOns.txt files of the accounts; no file is created.
Error putBackAddonLines(const std::string& clientFolder, const std::vector<std::string>& addonNames,
                        const std::vector<AddonSettingsLines>& taken);

// Marks one addon "<name>: enabled" in one AddOns.txt, replacing every line for it or appending one.
Error enableAddonInFile(const std::string& file, const std::string& addonName);

} // namespace orvane
