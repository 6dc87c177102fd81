#pragma once

#include "base/error.h"

#include <chrono>
#include <set>
#include <string>
#include <string_view>

namespace orvane {

// A candidate for removal: its name and the UTC time its name carries.
struct TimestampedEntry {
    std::string name;
    std::chrono::system_clock::time_point time;
};

enum class TimeForm {
    seconds,     // "20250102-150405"
    nanoseconds, // "20250102-150405.123456789"
};

// Parses a whole text as a UTC time of the given form; false for anything else (a 13th month included).
bool parseTimestamp(std::string_view text, TimeForm form, std::chrono::system_clock::time_point& out);

// Keeps the newest `keep` entries of one kind in a folder, and those named in `alsoKeep`, and removes the rest,
// each with everything inside. Candidates are entries (never symbolic links) of the wanted type whose name is the
// prefix followed by a time of the form. Every removal is tried; the failures are joined, one per line.
Error cleanupTimestampedEntries(const std::string& folder, std::string_view prefix, TimeForm form, bool folders,
                                int keep, const std::set<std::string>& alsoKeep = {});

// Deletes staged launcher executables of every version but the running one from the update cache folder.
Error cleanupLauncherUpdateCache(const std::string& folder);

// A lighter check than validation: Wow.exe present (not a folder) and a Data folder, without reading the version.
bool safeClientRootForCleanup(const std::string& cleanedPath);

// At every start: previous launcher executables, staged launcher files, content and addon backups; all but the
// newest of each kind go. Of the addon backups, where the addon folder has a record of installed addons, exactly
// those it still needs stay (the version before each installed one, and removed addons). The launcher's temporary
// files older than an hour go too, from the folders it writes them in: beside the executable, in the update cache
// and the settings folder, and in the game folder's Data, managed addon, locale and WTF folders. Failures are joined
// and returned; nothing stops the clean-up.
Error CleanupObsoleteVersions(const std::string& clientPath);

// The same with the places given, for tests: the running executable's path, the update cache folder and the
// settings folder (each may be empty to skip that pass).
Error cleanupObsoleteVersionsIn(const std::string& executablePath, const std::string& updateCacheFolder,
                                const std::string& clientPath, const std::string& settingsFolder = {});

// The launcher's own temporary files are named prefix + random hexadecimal digits + suffix. One that a killed
// launcher left behind is removed by the start-up clean-up once it is this old (a write in progress is younger).
struct TemporaryName {
    std::string_view Prefix;
    std::string_view Suffix;
};
inline constexpr std::chrono::hours staleTemporaryAge{1};

} // namespace orvane
