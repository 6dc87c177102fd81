#include "core/selfupdate/selfupdate.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "build_config.h"
#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "core/install/install.h"
#include "core/selfupdate/release_return.h"
#include "core/selfupdate/safe_version.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/process_wait.h"
#include "platform/writable_folder.h"

#include <thread>

namespace orvane {

namespace fs = std::filesystem;

const ErrorKind updaterNotStartedKind{"updater not started"};

namespace {

// An installed launcher passes this option to the newer release it starts, so two versions have to
// agree on it. Changing the text or the arguments after it would stop existing installations from
// handing over to a new release.
inline constexpr std::string_view updaterOption = "--orvane-apply-update";

void say(const TextProgress& progress, const std::string& text)
{
    // Calling an empty std::function throws, so a missing callback is skipped here and callers
    // need no test of their own.
    if (progress)
        progress(text);
}

// Strict decimal: an optional sign and digits, nothing else, within 64 bits.
bool parseProcessId(std::string_view text, std::int64_t& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    // The first test refuses an empty text and a lone sign. The limit of 18 digits, leading zeros
    // included, keeps the value below 10^18, so the multiplication below cannot overflow 64 bits.
    if (i == text.size() || text.size() - i > 18)
        return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = negative ? -value : value;
    return true;
}

// Windows takes only an ".exe" (any case) as the launcher; elsewhere the launcher is any regular file, named by an
// absolute path.
bool acceptableTarget(const std::string& given, fs::path& absolute)
{
    std::error_code ec;
    const fs::path path = pathFromUtf8(given);
    if (platform::runsOnWindows()) {
        // A relative path is completed from the current folder, and the file need not exist for
        // the name to be accepted.
        absolute = fs::absolute(path, ec);
        if (ec)
            return false;
        const std::size_t separator = given.find_last_of("/\\");
        // The text from the last dot to the end has to be the whole extension: "a.EXE" passes,
        // while "a.exe.bak" ends in ".bak" and is refused.
        const std::size_t dot = given.rfind('.');
        return dot != std::string::npos && (separator == std::string::npos || dot > separator) &&
               equalsIgnoreAsciiCase(std::string_view(given).substr(dot), ".exe");
    }
    absolute = path;
    return path.is_absolute() && fs::is_regular_file(path, ec);
}

void pause(std::chrono::milliseconds d)
{
    std::this_thread::sleep_for(d);
}

// Beside the staged file: its updater did not come up here; the text says why.
fs::path heldBackMark(const fs::path& cacheFolder, const std::string& version)
{
    return cacheFolder / pathFromUtf8(stagedLauncherName(version) + ".did-not-start");
}

const std::string stagedMismatch = "the staged launcher does not match the signed release";

// The installed file against the digest the signed manifest named.
Error matchesSha256(const fs::path& file, const std::string& expectedSha256)
{
    const Result<std::string> digest = sha256FileHex(file);
    if (!digest.ok())
        return digest.error;
    if (digest.value != expectedSha256)
        return Error("installed executable does not match the verified download");
    return {};
}

// A copy of the staged release beside the running launcher, allowed to run as the staged file is. The bytes
// copied are the signed release's: the staged file may have changed since its download was verified.
Result<fs::path> copyUpdater(const fs::path& staged, const fs::path& launcher, const std::string& sha256)
{
    const Result<std::string> bytes = platform::readWholeFile(staged);
    if (!bytes.ok())
        return Result<fs::path>::failure(bytes.error);
    if (sha256Hex(bytes.value) != sha256)
        return Result<fs::path>::failure(Error::wrap("verify staged launcher", Error(stagedMismatch)));
    Result<fs::path> copy = platform::writeTemporaryFile(launcher.parent_path(), updaterCopyPrefix,
                                                         platform::executableSuffix(), bytes.value);
    if (!copy.ok())
        return copy;
    if (Error e = platform::copyPermissions(staged, copy.value); e.failed()) {
        std::error_code ignored;
        fs::remove(copy.value, ignored);
        return Result<fs::path>::failure(e);
    }
    return copy;
}

// Waits until the updater has left its ready marker, or has ended, or the limit has passed.
Error awaitUpdater(std::int64_t processId, const fs::path& ready, const std::string& version,
                   std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    std::error_code ec;
    for (;;) {
        if (fs::exists(ready, ec)) {
            fs::remove(ready, ec);
            return {};
        }
        const Result<std::uint32_t> waited = platform::waitForProcess(processId, std::chrono::milliseconds(100));
        // A marker left just before the end still counts: the helper may have finished quickly.
        if (fs::exists(ready, ec)) {
            fs::remove(ready, ec);
            return {};
        }
        if (waited.ok() && waited.value == platform::waitExited)
            return Error("launcher " + version + " ended before its window opened", &updaterNotStartedKind);
        if (Clock::now() >= deadline)
            return Error("launcher " + version + " did not open its window within " + goDuration(limit),
                         &updaterNotStartedKind);
        if (!waited.ok())
            pause(std::chrono::milliseconds(100));
    }
}

} // namespace

// Splits the count into hours, minutes, seconds and a fraction without trailing zeros: 90,500 ms
// gives 1 minute, 30 seconds and "5", so "1m30.5s". Below a second the milliseconds are written
// whole.
std::string goDuration(std::chrono::milliseconds duration)
{
    std::int64_t ms = duration.count();
    if (ms == 0)
        return "0s";
    std::string sign;
    if (ms < 0) {
        sign = "-";
        ms = -ms;
    }
    if (ms < 1000)
        return sign + std::to_string(ms) + "ms";
    const std::int64_t hours = ms / 3600000;
    const std::int64_t minutes = ms / 60000 % 60;
    const std::int64_t seconds = ms / 1000 % 60;
    // Adding 1000 and dropping the first digit keeps leading zeros: for 1,050 ms the rest of 50
    // becomes "1050", then "050", and trimming leaves "05", so the result is "1.05s".
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = sign;
    if (hours > 0)
        out += std::to_string(hours) + "h";
    // Minutes are written even when zero once there are hours, so one hour reads "1h0m0s".
    if (hours > 0 || minutes > 0)
        out += std::to_string(minutes) + "m";
    out += std::to_string(seconds);
    if (!fraction.empty())
        out += "." + fraction;
    return out + "s";
}

Result<bool> StartLauncherUpdateWithProgress(const ServiceConfig& config, const TextProgress& progress,
                                             const Manifest& manifest, const CancelSignal& cancel)
{
    const Result<std::string> executable = platform::executablePath();
    return startLauncherUpdateIn(config, progress, manifest, executable.ok() ? executable.value : "",
                                 launcherUpdateCacheFolder(), cancel);
}

Result<bool> startLauncherUpdateIn(const ServiceConfig& config, const TextProgress& progress, const Manifest& manifest,
                                   const std::string& executablePath, const std::string& cacheFolder,
                                   const CancelSignal& cancel, std::chrono::milliseconds startLimit)
{
    using R = Result<bool>;
    const std::optional<LauncherRelease>& release = launcherReleaseFor(manifest);
    if (!release || compareVersions(release->Version, build::launcherVersion) <= 0)
        return {false, {}};

    if (cacheFolder.empty()) {
        const Result<std::string> located = platform::userCacheDir();
        return R::failure(Error::wrap("locate update cache", located.ok() ? Error("unknown") : located.error));
    }
    const std::string label = "launcher " + release->Version;
    if (Error e = checkDownloadDigest(label, release->SHA256); e.failed())
        return R::failure(e);
    if (Error e = platform::makeDirectories(pathFromUtf8(cacheFolder)); e.failed())
        return R::failure(Error::wrap("create update cache", e));
    // The release gathers in a partial file of the cache, so a dropped line or a closed launcher resumes it.
    say(progress, "Downloading Orvane Launcher " + release->Version + "\u2026");
    const fs::path partial = partialFileFor(pathFromUtf8(cacheFolder), release->SHA256);
    // What an earlier try kept of another release can never be resumed.
    std::error_code listed;
    for (fs::directory_iterator it(pathFromUtf8(cacheFolder), listed), end; !listed && it != end;
         it.increment(listed)) {
        const std::string name = pathToUtf8(it->path().filename());
        if (name.rfind(partialPrefix, 0) == 0 && it->path() != partial && it->path() != validatorFileFor(partial)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
    DownloadEvents events;
    events.Retrying = [&](int retry, int retries, const Error&) {
        say(progress, "Downloading Orvane Launcher " + release->Version + "\u2026 Retrying (" + std::to_string(retry) +
                          " of " + std::to_string(retries) + ")\u2026");
    };
    if (Error e = downloadVerifiedWithProgress(config, {release->URL, release->SHA256, release->Size, label, partial},
                                               events, cancel);
        e.failed())
        return R::failure(e);
    say(progress, "Download complete. Verifying the signed update\u2026");

    // The last moment to stop: what follows stages the release and starts the updater.
    if (Error e = cancel.check(); e.failed())
        return R::failure(e);
    const fs::path staged = pathFromUtf8(cacheFolder) / pathFromUtf8(stagedLauncherName(release->Version));
    if (Error e = platform::renameReplacing(partial, staged); e.failed())
        return R::failure(Error::wrap("stage launcher update", e));
    removePartial(partial);
    // It is a program: where files have permission bits, it must be allowed to run.
    std::error_code ec;
    fs::permissions(staged,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);
    if (ec && !platform::runsOnWindows())
        return R::failure(Error::wrap("stage launcher update", Error::fromSystem(ec)));
    say(progress, "Signature verified. Preparing the updater\u2026");

    if (executablePath.empty())
        return R::failure(Error::wrap("locate current launcher", platform::executablePath().error));
    const fs::path current = fs::absolute(pathFromUtf8(executablePath), ec);
    if (ec)
        return R::failure(Error::wrap("resolve current launcher", Error::fromSystem(ec)));

    const Result<fs::path> probe = platform::writeTemporaryFile(current.parent_path(), writeTestPrefix, ".tmp", "");
    if (!probe.ok())
        return R::failure(Error::wrap("launcher directory is not writable", probe.error));
    fs::remove(probe.value, ec);

    // The updater runs from a copy in the launcher's own folder, not from the update cache: there the new
    // executable finds what the launcher finds, on Windows the libraries installed beside it (the program's own
    // folder comes first where Windows looks for them) and Qt's platform plugin in its "platforms" folder. The
    // start-up clean-up removes the copy once it is an hour old.
    const std::string sha256 = asciiLower(release->SHA256);
    const Result<fs::path> updater = copyUpdater(staged, current, sha256);
    if (!updater.ok())
        return R::failure(Error::wrap("prepare launcher updater", updater.error));
    // The launcher that starts next from this path should be this release; start-up tells when it is not, and
    // stops installing a release that would come back as the same program again at every start.
    if (Error e = recordExpectedReleaseIn(
            cacheFolder, {release->Version, sha256, pathToUtf8(current), std::chrono::system_clock::now()});
        e.failed()) {
        fs::remove(updater.value, ec);
        return R::failure(Error::wrap("prepare launcher updater", e));
    }
    const fs::path ready = updaterReadyMarker(current.parent_path(), platform::currentProcessId());
    fs::remove(ready, ec);
    const Result<std::int64_t> started = platform::startDetached(
        pathToUtf8(updater.value),
        {std::string(updaterOption), std::to_string(platform::currentProcessId()), pathToUtf8(current), sha256},
        pathToUtf8(current.parent_path()));
    if (!started.ok()) {
        fs::remove(updater.value, ec);
        forgetExpectedReleaseIn(cacheFolder);
        return R::failure(Error::wrap("start launcher updater", started.error));
    }
    // This launcher ends only once the updater shows that it runs: an updater that cannot start (a library missing
    // beside the launcher, a program the system refuses) would otherwise leave the player with no launcher open.
    const fs::path heldBack = heldBackMark(pathFromUtf8(cacheFolder), release->Version);
    if (Error e = awaitUpdater(started.value, ready, release->Version, startLimit); e.failed()) {
        fs::remove(updater.value, ec);
        forgetExpectedReleaseIn(cacheFolder);
        (void)platform::writeWholeFile(heldBack, e.text() + "\n", 0644);
        return R::failure(Error::wrap("start launcher updater", e));
    }
    fs::remove(heldBack, ec);
    say(progress, "Updater ready. Switching to the installation window\u2026");
    return {true, {}};
}

bool launcherReleaseHeldBack(const std::string& version)
{
    return launcherReleaseHeldBackIn(launcherUpdateCacheFolder(), version);
}

bool launcherReleaseHeldBackIn(const std::string& cacheFolder, const std::string& version)
{
    std::error_code ec;
    return !cacheFolder.empty() && fs::exists(heldBackMark(pathFromUtf8(cacheFolder), version), ec);
}

fs::path updaterReadyMarker(const fs::path& launcherFolder, std::int64_t processId)
{
    return launcherFolder /
           pathFromUtf8(std::string(updaterCopyPrefix) + std::to_string(processId) + std::string(updaterReadySuffix));
}

LauncherUpdater launcherUpdaterFor(const std::string& executablePath)
{
    if (platform::runsOnWindows() || executablePath.empty())
        return LauncherUpdater::itself;
    const Result<bool> writable = platform::folderWritable(pathFromUtf8(executablePath).parent_path());
    // Just a probe that succeeded and said "not writable" hands the update to the package manager.
    return writable.ok() && !writable.value ? LauncherUpdater::packageManager : LauncherUpdater::itself;
}

LauncherUpdater runningLauncherUpdater()
{
    const Result<std::string> executable = platform::executablePath();
    // An unknown path goes in as empty text, which leaves the update to the launcher itself.
    return launcherUpdaterFor(executable.ok() ? executable.value : "");
}

bool RunSelfUpdateHelperWithProgress(const std::vector<std::string>& arguments, const TextProgress& progress,
                                     const SelfUpdateTimings& timings)
{
    if (arguments.empty() || arguments[0] != updaterOption)
        return false;
    std::int64_t processId = 0;
    fs::path target;
    if ((arguments.size() != 3 && arguments.size() != 4) || !parseProcessId(arguments[1], processId) ||
        processId <= 0 || !acceptableTarget(arguments[2], target))
        return true;
    // Launchers before the digest was passed give three arguments: their helper cannot check what it installs.
    std::string expectedSha256;
    if (arguments.size() == 4) {
        if (!isHexSha256(arguments[3]))
            return true;
        expectedSha256 = asciiLower(arguments[3]);
    }
    const Result<std::string> source = platform::executablePath();
    if (!source.ok())
        return true;
    // The launcher that started this helper waits for this sign before it ends: the helper runs, so the program
    // found its libraries and its window is up. (One that started it from elsewhere does not look for it; the
    // clean-up removes it.)
    const fs::path ready = updaterReadyMarker(target.parent_path(), processId);
    (void)platform::writeWholeFile(ready, "", 0644);

    say(progress, "Waiting for the current launcher to finish\u2026");
    const Error waited = waitForProcessExit(processId, timings.ProcessWait);
    std::error_code ignored;
    fs::remove(ready, ignored);
    if (waited.failed()) {
        say(progress, "Could not close the old launcher: " + waited.text());
        pause(timings.ErrorPause);
        return true;
    }

    const std::string targetText = pathToUtf8(target);
    if (Error e = replaceWhenUnlockedWithProgress(source.value, targetText, progress, timings, expectedSha256);
        e.failed()) {
        say(progress, "Could not replace " + targetText + ": " + e.text());
        pause(timings.ErrorPause);
        (void)platform::startDetached(targetText, {}, "");
        return true;
    }
    for (int n = 3; n >= 1; --n) {
        say(progress, "Update installed successfully. Restarting in " + std::to_string(n) + "\u2026");
        pause(timings.CountdownStep);
    }
    say(progress, "Restarting Orvane Launcher now\u2026");
    (void)platform::startDetached(targetText, {}, "");
    return true;
}

Error waitForProcessExit(std::int64_t processId, std::chrono::milliseconds limit)
{
    const Result<std::uint32_t> waited = platform::waitForProcess(processId, limit);
    // A wait that could not be made, one that ran out and a result of unknown meaning each give an
    // error, so the caller replaces files only after a reported exit.
    if (!waited.ok())
        return waited.error;
    // The default limit of 60 seconds appears in this message as "1m0s".
    if (waited.value == platform::waitTimedOut)
        return Error("launcher process " + std::to_string(processId) + " did not exit within " + goDuration(limit));
    if (waited.value != platform::waitExited)
        return Error("unexpected process wait result " + std::to_string(waited.value));
    return {};
}

Error replaceWhenUnlockedWithProgress(const std::string& sourceText, const std::string& targetText,
                                      const TextProgress& progress, const SelfUpdateTimings& timings,
                                      const std::string& expectedSha256)
{
    using Clock = std::chrono::steady_clock;
    const auto replace = timings.Replace ? timings.Replace : platform::renameReplacing;
    const auto pausePoint = [&](std::string_view point) {
        if (timings.PausePoint)
            timings.PausePoint(point);
    };
    const fs::path source = pathFromUtf8(sourceText);
    const fs::path target = pathFromUtf8(targetText);
    say(progress, "Preparing the verified launcher update\u2026");

    // The helper's own executable may have changed since the launcher verified it (bytes appended to the staged
    // file, say): what is installed must be the signed release, read now.
    const Result<std::string> bytes = platform::readWholeFile(source);
    if (!bytes.ok())
        return bytes.error;
    if (!expectedSha256.empty() && sha256Hex(bytes.value) != expectedSha256)
        return Error::wrap("verify staged launcher", Error(stagedMismatch));
    const Result<fs::path> written =
        platform::writeTemporaryFile(target.parent_path(), launcherCopyPrefix, ".new", bytes.value);
    if (!written.ok())
        return written.error;
    const platform::TemporaryFile temporary(written.value);
    // The new executable runs with the permissions the old one had.
    if (Error e = platform::copyPermissions(target, temporary.path()); e.failed())
        return e;
    pausePoint("copied");
    // The copy is what the rename puts in place: it is checked as it lies on the disk.
    if (!expectedSha256.empty()) {
        const Result<std::string> copied = sha256FileHex(temporary.path());
        if (!copied.ok())
            return Error::wrap("verify copied launcher", copied.error);
        if (copied.value != expectedSha256)
            return Error::wrap("verify copied launcher", Error("the copy does not match the signed release"));
    }

    const fs::path backup = pathFromUtf8(targetText + ".previous-" + utcStamp(std::chrono::system_clock::now()));
    const auto deadline = Clock::now() + timings.RetryWindow;
    say(progress, "Installing the new launcher\u2026");

    // The old executable stays reachable under its backup name (a second link, or a copy), and the new one then
    // replaces it in one step, so the target path is never empty. A target still in use is retried until the
    // deadline.
    std::error_code ec;
    // A backup of this very second (an attempt that was cut short) makes way for the new one.
    if (platform::inspectEntry(backup).value == platform::EntryKind::file)
        fs::remove(backup, ec);
    if (Error e = platform::linkOrCopy(target, backup); e.failed())
        return e;
    pausePoint("backed-up");
    // Only the replacement is retried: on Windows a second name of a running executable cannot be removed, so
    // the backup is made once.
    for (;;) {
        Error failure = replace(temporary.path(), target);
        if (failure.ok())
            break;
        if (!failure.is(platform::fileLocked) || Clock::now() >= deadline) {
            fs::remove(backup, ec);
            return failure.is(platform::fileLocked) ? Error::wrap("old launcher did not exit", failure) : failure;
        }
        pause(timings.RetryEvery);
    }
    pausePoint("replaced");

    const Error installed =
        expectedSha256.empty() ? verifySameFile(sourceText, targetText) : matchesSha256(target, expectedSha256);
    if (installed.failed()) {
        (void)platform::renameReplacing(backup, target);
        return Error::wrap("verify installed launcher", installed);
    }
    return {};
}

Error verifySameFile(const std::string& first, const std::string& second)
{
    const Result<std::string> a = sha256FileHex(pathFromUtf8(first));
    if (!a.ok())
        return a.error;
    const Result<std::string> b = sha256FileHex(pathFromUtf8(second));
    if (!b.ok())
        return b.error;
    // Equal hashes stand for equal content. A file that cannot be read has already returned its
    // own error above, so this message means a real difference.
    if (a.value != b.value)
        return Error("installed executable does not match the verified download");
    return {};
}

} // namespace orvane
