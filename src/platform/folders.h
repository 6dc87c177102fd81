#pragma once

#include "base/error.h"

#include <string>

namespace orvane::platform {

// The per-user configuration folder: the roaming application-data folder (%AppData%) on Windows,
// $XDG_CONFIG_HOME or ~/.config elsewhere. Fails when it cannot be determined.
Result<std::string> userConfigDir();

// The per-user cache folder: the local application-data folder (%LocalAppData%) on Windows,
// $XDG_CACHE_HOME or ~/.cache elsewhere.
Result<std::string> userCacheDir();

// The per-user state folder, for logs: the local application-data folder (%LocalAppData%) on Windows,
// $XDG_STATE_HOME or ~/.local/state elsewhere.
Result<std::string> userStateDir();

} // namespace orvane::platform
