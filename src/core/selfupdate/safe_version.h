#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Temporary files beside the running launcher: the probe that its folder is writable (+ digits + ".tmp"), the
// copy of the new executable before it replaces the old one (+ digits + ".new"), the copy of the new executable
// that runs the update helper (+ digits + the executable suffix), and the helper's sign that it runs (+ the old
// launcher's process ID + ".ready").
inline constexpr std::string_view writeTestPrefix = ".orvane-write-test-";
inline constexpr std::string_view launcherCopyPrefix = ".orvane-launcher-";
inline constexpr std::string_view updaterCopyPrefix = ".orvane-updater-";
inline constexpr std::string_view updaterReadySuffix = ".ready";

// A release version fit for a file name: every character other than a digit, "." or "-" becomes "-"
// ("2.6.0-rc1" gives "2.6.0---1").
std::string safeVersion(std::string_view version);

// The staged launcher file of a release: "OrvaneLauncher-" + safe version + the platform's executable suffix
// (".exe" on Windows, none elsewhere).
std::string stagedLauncherName(std::string_view version);

// The update cache: the folders "Orvane", "Launcher" and "updates" in the per-user cache folder. Empty when that
// folder cannot be found.
std::string launcherUpdateCacheFolder();

} // namespace orvane
