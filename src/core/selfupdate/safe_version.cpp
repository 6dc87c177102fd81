/*
 * Builds the file name and cache folder for staged launchers. Names pass through safeVersion, so a
 * slash in a version becomes a dash and cannot add a folder.
 */
#include "core/selfupdate/safe_version.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace orvane {

std::string safeVersion(std::string_view version)
{
    std::string out;
    out.reserve(version.size());
    // One dash per replaced character, however many bytes its encoding takes.
    for (std::size_t i = 0; i < version.size();) {
        const DecodedRune d = decodeUtf8(version, i);
        const char c = version[i];
        out += d.length == 1 && ((c >= '0' && c <= '9') || c == '.' || c == '-') ? c : '-';
        i += d.length;
    }
    return out;
}

std::string stagedLauncherName(std::string_view version)
{
    return "OrvaneLauncher-" + safeVersion(version) + platform::executableSuffix();
}

std::string launcherUpdateCacheFolder()
{
    const Result<std::string> cache = platform::userCacheDir();
    // Callers must test for the empty result before joining a file name to it, or the path becomes
    // relative to the working folder.
    return cache.ok() ? pathToUtf8(pathFromUtf8(cache.value) / "Orvane" / "Launcher" / "updates") : std::string();
}

} // namespace orvane
