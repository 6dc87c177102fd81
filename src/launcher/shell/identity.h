#pragma once

#include "build_config.h"

#include <string>

namespace orvane::ui {

inline constexpr const char* applicationId = "org.orvane.launcher";
inline constexpr const char* launcherName = "Orvane Launcher";
inline constexpr int windowWidth = 1180;
inline constexpr int windowHeight = 760;
// The server environment selected when the settings name none.
inline constexpr const char* defaultEnvironmentId = "ptr";

inline std::string launcherWindowTitle()
{
    return std::string(launcherName) + " " + build::launcherVersion;
}

} // namespace orvane::ui
