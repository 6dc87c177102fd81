#pragma once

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

// Marks one addon "<name>: enabled" in one AddOns.txt, replacing every line for it or appending one.
Error enableAddonInFile(const std::string& file, const std::string& addonName);

} // namespace orvane
