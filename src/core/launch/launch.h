#pragma once

#include "base/error.h"

#include <cstdint>
#include <string>

namespace orvane {

// The server's own addon, enabled before every start of the game.
inline constexpr const char* serverAddonName = "Orvane";

// Enables the server addon and starts the game, without waiting for it.
Error Launch(const std::string& clientFolder);

// As Launch, after writing the account name into WTF/Config.wtf so the login screen offers it.
Error LaunchWithAccount(const std::string& clientFolder, const std::string& accountName);

// Validates the folder, clears the item cache and starts Wow.exe there. Returns the new process's ID.
Result<std::int64_t> launchProcess(const std::string& clientFolder);

// Writes the "SET accountName" line (backslashes and double quotes removed) into WTF/Config.wtf.
Error rememberAccountName(const std::string& clientFolder, const std::string& accountName);

} // namespace orvane
