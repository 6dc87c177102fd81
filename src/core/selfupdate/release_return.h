#pragma once

#include "base/error.h"
#include "core/manifest/manifest.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The release a launcher expects back when it starts its updater: the next launcher to start from its path should
// be that release. The record lies in the update cache; the start-up reads it and clears it.
struct ExpectedRelease {
    std::string Version;
    // The release's SHA-256 as the manifest names it.
    std::string SHA256;
    // The launcher the updater replaces.
    std::string LauncherPath;
    std::chrono::system_clock::time_point Recorded;
};

Error recordExpectedReleaseIn(const std::string& cacheFolder, const ExpectedRelease& expected);
void forgetExpectedReleaseIn(const std::string& cacheFolder);

// How the launcher that starts compares with the release expected back.
enum class ReturnKind {
    // No record, or one that says nothing about this launcher: for another launcher's path (left for it), older
    // than a day, for a version not above this one, or unreadable (the last three are cleared).
    nothingExpected,
    // This launcher is the release.
    returned,
    // This launcher's program is the release's file, yet it reports another version: installing it again would
    // bring back the same program, and start-up would install it again at every start.
    reportsAnotherVersion,
    // The release did not replace this launcher's program: its updater failed and restarted the old one.
    notInstalled,
};

struct ReleaseReturn {
    ReturnKind Kind = ReturnKind::nothingExpected;
    // The release's version.
    std::string Expected;
    // The version of the launcher that came back.
    std::string Running;

    bool operator==(const ReleaseReturn&) const = default;
};

// Called at start-up by the launcher at `executablePath` that reports `runningVersion`. A release that did not come
// back as itself is marked in the update cache, and start-up passes over it from then on (heldBackReturnIn); one
// that came back clears its mark.
ReleaseReturn checkReleaseReturnIn(const std::string& cacheFolder, const std::string& executablePath,
                                   std::string_view runningVersion, std::chrono::system_clock::time_point now);
// The same for the running launcher, its version and its update cache.
ReleaseReturn checkReleaseReturn();

// How this release (its version with its digest) came back when it was installed here, if it did not come back as
// itself; none otherwise. The on-demand check still installs it.
std::optional<ReleaseReturn> heldBackReturnIn(const std::string& cacheFolder, const LauncherRelease& release);
std::optional<ReleaseReturn> heldBackReturn(const LauncherRelease& release);

} // namespace orvane
