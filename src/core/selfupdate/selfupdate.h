#pragma once

#include "base/error.h"
#include "core/config/service_config.h"
#include "core/manifest/manifest.h"
#include "core/progress/cancel.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Receives one line of text for the status line. May be empty.
using TextProgress = std::function<void(const std::string&)>;

// The waits of the update helper. Production uses the defaults; tests shorten them.
struct SelfUpdateTimings {
    std::chrono::milliseconds ProcessWait{std::chrono::seconds(60)};
    std::chrono::milliseconds RetryWindow{std::chrono::seconds(30)};
    std::chrono::milliseconds RetryEvery{200};
    std::chrono::milliseconds CountdownStep{std::chrono::seconds(1)};
    std::chrono::milliseconds ErrorPause{std::chrono::seconds(8)};
    // Puts the new executable in place, replacing the target in one step. Tests make it fail.
    std::function<Error(const std::filesystem::path& from, const std::filesystem::path& to)> Replace;
    // Tests only: called at the named points of the replacement ("copied", "backed-up", "replaced").
    std::function<void(std::string_view point)> PausePoint;
};

// How long the launcher waits for the updater it started to show that it runs.
inline constexpr std::chrono::milliseconds updaterStartLimit{std::chrono::seconds(60)};

// Marks a start of the updater that did not come up: the new executable ended before its helper ran (on Windows,
// typically a library it needs that the launcher's folder lacks), or showed no sign of running within the limit.
extern const ErrorKind updaterNotStartedKind;

// Downloads and verifies a newer launcher release (the one meant for this platform), stages it in the update
// cache, copies it into the running launcher's folder and starts that copy in updater mode for this process, with
// the release's SHA-256 for the helper to check what it installs. The update cache records which release is
// expected back (release_return.h). (false, no error) when no newer release is offered; (true, no error) once the
// updater runs and has said so, after which this process must end soon. A cancel request is honoured until the
// updater starts. An updater that does not come up fails with updaterNotStartedKind and changes nothing: the
// running launcher goes on.
Result<bool> StartLauncherUpdateWithProgress(const ServiceConfig& config, const TextProgress& progress,
                                             const Manifest& manifest, const CancelSignal& cancel = {});

// The same with the running executable, the update cache folder and the wait for the updater given, for tests.
Result<bool> startLauncherUpdateIn(const ServiceConfig& config, const TextProgress& progress, const Manifest& manifest,
                                   const std::string& executablePath, const std::string& cacheFolder,
                                   const CancelSignal& cancel = {},
                                   std::chrono::milliseconds startLimit = updaterStartLimit);

// Whether the automatic update passes over this release: its updater did not come up on this machine before, and
// trying again at every start would download it again and fail again. The on-demand check still installs it; one
// that then comes up clears the mark. The mark lies in the update cache beside the staged file.
bool launcherReleaseHeldBack(const std::string& version);
bool launcherReleaseHeldBackIn(const std::string& cacheFolder, const std::string& version);

// The file by which the update helper tells the launcher with this process ID, in the launcher's folder, that it
// runs: its window is up, so the executable found every library and plugin it needs there.
std::filesystem::path updaterReadyMarker(const std::filesystem::path& launcherFolder, std::int64_t processId);

// Who installs a newer launcher release. A launcher whose folder its user may not write is a system package on
// Linux and elsewhere than Windows: the system's package manager updates it, and the launcher never asks for
// higher rights to do it itself. On Windows the launcher always updates itself, and a folder it cannot write fails
// the update with "launcher directory is not writable: ...".
enum class LauncherUpdater { itself, packageManager };

// The updater of the launcher at `executablePath`. A folder that cannot be probed leaves the update to the launcher,
// whose staging then reports what is wrong.
LauncherUpdater launcherUpdaterFor(const std::string& executablePath);

// The updater of the running launcher.
LauncherUpdater runningLauncherUpdater();

// Updater mode: waits for the old launcher, puts this executable in its place and restarts it. The arguments are
// the updater option, the old launcher's process ID, the launcher's path and the SHA-256 (64 hexadecimal digits)
// that the signed manifest names for this executable, which older launchers do not pass: an executable that does
// not match it is not installed, and the old launcher is restarted. False when the arguments (from the updater
// option on) do not ask for updater mode; true once it is handled, well or not.
bool RunSelfUpdateHelperWithProgress(const std::vector<std::string>& arguments, const TextProgress& progress,
                                     const SelfUpdateTimings& timings = {});

// Waits for a process to end; a process that does not exist has ended.
Error waitForProcessExit(std::int64_t processId, std::chrono::milliseconds limit);

// Copies source over target, keeping the old target as target + ".previous-" + UTC stamp. The target path always
// holds a complete executable, the old one or the new one, whenever the process may die. With `expectedSha256`
// (lower-case hexadecimal), the source as read and the copy about to take the target's place must have that
// digest, and so must the installed file; without it, the installed file must match the source.
Error replaceWhenUnlockedWithProgress(const std::string& source, const std::string& target,
                                      const TextProgress& progress, const SelfUpdateTimings& timings = {},
                                      const std::string& expectedSha256 = {});

// Fails unless both files have the same content.
Error verifySameFile(const std::string& first, const std::string& second);

// A duration written as Go writes it: "1m0s", "30s", "1.5s", "200ms".
std::string goDuration(std::chrono::milliseconds duration);

} // namespace orvane
