#include "core/selfupdate/release_return.h"
#include "core/selfupdate/safe_version.h"
#include "core/selfupdate/selfupdate.h"

#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "core/server_fixture.h"
#include "support/recorder.h"

#include "platform/process.h"
#include "platform/process_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The lines of a file that another process appends to, once `last` is among them, or what there is after two
// minutes (a program started under Wine on a busy machine may take many seconds).
std::vector<std::string> awaitLine(const fs::path& file, const std::string& last)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        std::vector<std::string> lines;
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (std::find(lines.begin(), lines.end(), last) != lines.end() || std::chrono::steady_clock::now() > deadline)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A whole self-update with real processes: the old launcher running from the path its shortcut names (on Windows a
// running program's file cannot be replaced), the staged new executable running the update helper from the
// launcher's folder, and the new launcher started in the old one's place.
TEST(SelfUpdateRun, ReplacesTheRunningLauncherOnceItEndsAndStartsTheNewOne)
{
    test::TempDir dir;
    const fs::path app = dir / "app";
    const fs::path target = app / ("Orvane Launcher" + platform::executableSuffix());
    const fs::path staged = dir / "cache" / ("OrvaneLauncher-2.6.0" + platform::executableSuffix());
    const fs::path record = dir / "launcher.txt";
    const fs::path reports = dir / "helper.txt";
    fs::create_directories(app);
    fs::create_directories(staged.parent_path());
    fs::copy_file(pathFromUtf8(ORVANE_RECORD_ARGS), target);
    fs::copy_file(pathFromUtf8(ORVANE_SELFUPDATE_CHILD), staged);
    const std::string oldBytes = test::readFile(target);
    const std::string newBytes = test::readFile(staged);
    test::setEnv("ORVANE_RECORD", pathToUtf8(record));
    test::setEnv("ORVANE_RECORD_HOLD", "1");
    test::setEnv("ORVANE_TEST_REPORTS", pathToUtf8(reports));

    const Result<std::int64_t> old = platform::startDetached(pathToUtf8(target), {}, pathToUtf8(app));
    ASSERT_TRUE(old.ok()) << old.error.text();
    ASSERT_FALSE(test::awaitRecord(record).empty()) << "the old launcher did not start";
    const Result<std::int64_t> helper = platform::startDetached(
        pathToUtf8(staged), {"--orvane-apply-update", std::to_string(old.value), pathToUtf8(target)}, pathToUtf8(app));
    ASSERT_TRUE(helper.ok()) << helper.error.text();

    const std::string waiting = "Waiting for the current launcher to finish\u2026";
    ASSERT_EQ(awaitLine(reports, waiting), std::vector<std::string>{waiting});
    EXPECT_EQ(test::readFile(target), oldBytes) << "replaced while the old launcher ran";
    // The old launcher ends; the next record is the new launcher's.
    fs::remove(record);
    test::writeFile(pathToUtf8(record) + ".release", "");

    const std::string restarting = "Restarting Orvane Launcher now\u2026";
    EXPECT_EQ(awaitLine(reports, restarting), (std::vector<std::string>{
                                                  waiting,
                                                  "Preparing the verified launcher update\u2026",
                                                  "Installing the new launcher\u2026",
                                                  "Update installed successfully. Restarting in 3\u2026",
                                                  "Update installed successfully. Restarting in 2\u2026",
                                                  "Update installed successfully. Restarting in 1\u2026",
                                                  restarting,
                                              }));
    EXPECT_EQ(test::awaitRecord(record), std::vector<std::string>{"restarted"});
    EXPECT_EQ(test::readFile(target), newBytes);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(app))
        names.push_back(pathToUtf8(e.path().filename()));
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].rfind(pathToUtf8(target.filename()) + ".previous-", 0), 0u) << names[1];
    EXPECT_EQ(test::readFile(app / pathFromUtf8(names[1])), oldBytes);

    test::unsetEnv("ORVANE_RECORD_HOLD");
    test::unsetEnv("ORVANE_TEST_REPORTS");
}

// The helper that a launcher starts with the release's digest installs only the signed release: bytes that reached
// its executable after the download was verified (appended to the staged file, say) install nothing, and the old
// launcher is started again. Started with the three arguments of older launchers, it has nothing to check.
TEST(SelfUpdateRun, TheHelperInstallsOnlyTheSignedRelease)
{
    enum class Outcome { installs, restartsTheOldLauncher, endsSilently };
    struct Case {
        const char* name;
        std::string appended;            // to the helper's own executable, after the release was verified
        std::vector<std::string> digest; // the fourth argument, if any
        Outcome outcome;
    };
    const std::string release = test::readFile(ORVANE_SELFUPDATE_CHILD);
    const std::string oldLauncher = test::readFile(ORVANE_RECORD_ARGS);
    const std::string signedDigest = sha256Hex(release);
    std::string capitals = signedDigest;
    std::transform(capitals.begin(), capitals.end(), capitals.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    const std::vector<Case> cases = {
        {"the signed release", "", {signedDigest}, Outcome::installs},
        {"the digest in capitals", "", {capitals}, Outcome::installs},
        {"three arguments, as older launchers pass", "", {}, Outcome::installs},
        {"another release's digest", "", {sha256Hex("another release")}, Outcome::restartsTheOldLauncher},
        {"bytes appended after staging", "appended", {signedDigest}, Outcome::restartsTheOldLauncher},
        {"no digest in the fourth argument", "", {signedDigest.substr(1)}, Outcome::endsSilently},
    };
    const std::string waiting = "Waiting for the current launcher to finish\u2026";
    const std::string preparing = "Preparing the verified launcher update\u2026";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path app = dir / "app";
        const fs::path target = app / ("Orvane Launcher" + platform::executableSuffix());
        const fs::path updater = app / (".orvane-updater-1" + platform::executableSuffix());
        const fs::path record = dir / "launcher.txt";
        const fs::path reports = dir / "helper.txt";
        fs::create_directories(app);
        fs::copy_file(pathFromUtf8(ORVANE_RECORD_ARGS), target);
        fs::copy_file(pathFromUtf8(ORVANE_SELFUPDATE_CHILD), updater);
        std::ofstream(updater, std::ios::binary | std::ios::app) << c.appended;
        test::setEnv("ORVANE_RECORD", pathToUtf8(record));
        test::setEnv("ORVANE_TEST_REPORTS", pathToUtf8(reports));

        // The old launcher has ended: no process has this ID.
        std::vector<std::string> arguments = {"--orvane-apply-update", std::to_string(0x7ffffff0), pathToUtf8(target)};
        arguments.insert(arguments.end(), c.digest.begin(), c.digest.end());
        const Result<std::int64_t> helper = platform::startDetached(pathToUtf8(updater), arguments, pathToUtf8(app));
        ASSERT_TRUE(helper.ok()) << helper.error.text();

        std::vector<std::string> expected;
        if (c.outcome == Outcome::installs) {
            expected = {waiting,
                        preparing,
                        "Installing the new launcher\u2026",
                        "Update installed successfully. Restarting in 3\u2026",
                        "Update installed successfully. Restarting in 2\u2026",
                        "Update installed successfully. Restarting in 1\u2026",
                        "Restarting Orvane Launcher now\u2026"};
        } else if (c.outcome == Outcome::restartsTheOldLauncher) {
            expected = {waiting, preparing,
                        "Could not replace " + pathToUtf8(target) +
                            ": verify staged launcher: the staged launcher does not match the signed release"};
        }
        // Every restart comes after a report: a helper that ended without one started nothing.
        const Result<std::uint32_t> ended = platform::waitForProcess(helper.value, std::chrono::minutes(2));
        ASSERT_TRUE(ended.ok() && ended.value == platform::waitExited);
        if (expected.empty()) {
            EXPECT_FALSE(fs::exists(reports)) << "it reported";
        } else {
            EXPECT_EQ(awaitLine(reports, expected.back()), expected);
        }

        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(app))
            if (e.path() != updater)
                names.push_back(pathToUtf8(e.path().filename()));
        std::sort(names.begin(), names.end());
        if (c.outcome == Outcome::installs) {
            EXPECT_EQ(test::awaitRecord(record), std::vector<std::string>{"restarted"}) << "the new launcher";
            EXPECT_TRUE(test::readFile(target) == release);
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[1].rfind(pathToUtf8(target.filename()) + ".previous-", 0), 0u) << names[1];
        } else {
            if (c.outcome == Outcome::restartsTheOldLauncher) {
                // The old launcher records its folder and whether a watched file exists; the new one, "restarted".
                const std::vector<std::string> started = test::awaitRecord(record);
                EXPECT_EQ(started.size(), 2u) << "the old launcher did not start again";
            } else {
                EXPECT_FALSE(fs::exists(record));
            }
            EXPECT_TRUE(test::readFile(target) == oldLauncher) << "the old launcher was replaced";
            EXPECT_EQ(names, std::vector<std::string>{pathToUtf8(target.filename())}) << "a copy or backup stayed";
        }
    }
    test::unsetEnv("ORVANE_RECORD");
    test::unsetEnv("ORVANE_TEST_REPORTS");
}

class StartUpdateTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    // The release runs the update helper, which waits a second for this process (it does not end) and gives up.
    std::string release = test::readFile(ORVANE_SELFUPDATE_CHILD);
    std::vector<std::string> reports;
    const std::string gaveUp = "Could not close the old launcher: launcher process " +
                               std::to_string(platform::currentProcessId()) + " did not exit within 1s";

    // A manifest offering this platform's release, or with `otherPlatform` only the other platform's.
    Manifest manifest(const std::string& version, const std::string& digest, bool otherPlatform = false)
    {
        Manifest m;
        const LauncherRelease offered{version, fixture.serveFile("launcher", release), digest,
                                      static_cast<std::int64_t>(release.size())};
        (platform::runsOnWindows() != otherPlatform ? m.Launcher : m.LauncherLinux) = offered;
        return m;
    }
    fs::path executable() const { return dir / "app" / ("Orvane Launcher" + platform::executableSuffix()); }

    Result<bool> start(const Manifest& m, std::chrono::milliseconds limit = updaterStartLimit)
    {
        return startLauncherUpdateIn(
            fixture.config, [&](const std::string& t) { reports.push_back(t); }, m, pathToUtf8(executable()),
            pathToUtf8(dir / "cache" / "updates"), {}, limit);
    }

    // The entries of the launcher's folder besides the launcher.
    std::vector<fs::path> besideTheLauncher() const
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir / "app"))
            if (e.path() != executable())
                found.push_back(e.path());
        return found;
    }

    void SetUp() override
    {
        test::writeFile(executable(), "running launcher");
        test::setEnv("ORVANE_TEST_ARGUMENTS", pathToUtf8(dir / "updater.txt"));
        test::setEnv("ORVANE_TEST_REPORTS", pathToUtf8(dir / "helper.txt"));
        test::setEnv("ORVANE_TEST_WAIT_MS", "1000");
        test::setEnv("ORVANE_RECORD", pathToUtf8(dir / "program.txt"));
    }

    void TearDown() override
    {
        // A helper that was started ends before its folder goes.
        if (fs::exists(dir / "updater.txt")) {
            EXPECT_EQ(awaitLine(dir / "helper.txt", gaveUp).back(), gaveUp);
        }
        for (const char* name : {"ORVANE_TEST_ARGUMENTS", "ORVANE_TEST_REPORTS", "ORVANE_TEST_WAIT_MS", "ORVANE_RECORD",
                                 "ORVANE_RECORD_HOLD"})
            test::unsetEnv(name);
    }
};

TEST_F(StartUpdateTest, StagesTheReleaseAndStartsItFromTheLaunchersFolder)
{
    // It had not come up once; now it does, and start-up may install it again.
    const fs::path cache = dir / "cache" / "updates";
    test::writeFile(cache / ("OrvaneLauncher-2.6.0---1" + platform::executableSuffix() + ".did-not-start"), "");
    ASSERT_TRUE(launcherReleaseHeldBackIn(pathToUtf8(cache), "2.6.0-rc1"));
    const Result<bool> started = start(manifest("2.6.0-rc1", sha256Hex(release)));
    ASSERT_TRUE(started.ok()) << started.error.text();
    EXPECT_TRUE(started.value);
    EXPECT_EQ(reports, (std::vector<std::string>{"Downloading Orvane Launcher 2.6.0-rc1\u2026",
                                                 "Download complete. Verifying the signed update\u2026",
                                                 "Signature verified. Preparing the updater\u2026",
                                                 "Updater ready. Switching to the installation window\u2026"}));
    const fs::path stagedFile = dir / "cache" / "updates" / ("OrvaneLauncher-2.6.0---1" + platform::executableSuffix());
    EXPECT_EQ(test::readFile(stagedFile), release);

    // The updater had said that it runs before the start returned: its arguments are written by then.
    const std::vector<std::string> lines = test::awaitRecord(dir / "updater.txt");
    ASSERT_EQ(lines.size(), 6u);
    // A copy in the launcher's folder runs it, in that folder: there a Windows launcher's libraries and Qt's
    // platform plugin lie.
    const std::vector<fs::path> beside = besideTheLauncher();
    ASSERT_EQ(beside.size(), 1u) << "a write test file or the ready marker stayed";
    const std::string copyName = pathToUtf8(beside[0].filename());
    EXPECT_EQ(copyName.rfind(".orvane-updater-", 0), 0u) << copyName;
    EXPECT_EQ(test::readFile(beside[0]), release);
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(lines[0]), beside[0])) << lines[0];
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(lines[1]), dir / "app")) << lines[1];
    // The helper checks what it installs against the digest the manifest named.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"--orvane-apply-update", std::to_string(platform::currentProcessId()),
                                        pathToUtf8(executable()), sha256Hex(release)}));
    EXPECT_EQ(test::readFile(executable()), "running launcher");
    EXPECT_FALSE(launcherReleaseHeldBackIn(pathToUtf8(cache), "2.6.0-rc1"));
    // The launcher that starts next from this path is expected to be the release.
    EXPECT_EQ(
        checkReleaseReturnIn(pathToUtf8(cache), pathToUtf8(executable()), "2.6.0-rc1", std::chrono::system_clock::now())
            .Kind,
        ReturnKind::returned);
}

// An updater that cannot start (on Windows a library missing beside the launcher) must not take the launcher with
// it: the launcher waits for the helper's sign, and without it stays, unchanged and told why.
TEST_F(StartUpdateTest, AnUpdaterThatDoesNotComeUpLeavesTheLauncherRunning)
{
    struct Case {
        const char* name;
        bool holds; // the program keeps running (as one stuck on a system error box would) instead of ending
        std::chrono::milliseconds limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ends at once", false, updaterStartLimit,
         "start launcher updater: launcher 2.6.0 ended before its window opened"},
        {"never says it runs", true, std::chrono::milliseconds(1500),
         "start launcher updater: launcher 2.6.0 did not open its window within 1.5s"},
    };
    // A program that is no update helper: it records its start and never leaves the sign.
    release = test::readFile(ORVANE_RECORD_ARGS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::setEnv("ORVANE_RECORD_HOLD", c.holds ? "1" : "");
        fs::remove(dir / "program.txt");
        fs::remove(pathToUtf8(dir / "program.txt") + ".release");
        const Result<bool> r = start(manifest("2.6.0", sha256Hex(release)), c.limit);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error.is(updaterNotStartedKind)) << r.error.text();
        EXPECT_EQ(r.error.text(), c.expected);
        // Start-up passes over it from now on.
        EXPECT_TRUE(launcherReleaseHeldBackIn(pathToUtf8(dir / "cache" / "updates"), "2.6.0"));
        EXPECT_FALSE(launcherReleaseHeldBackIn(pathToUtf8(dir / "cache" / "updates"), "2.6.1"));
        EXPECT_FALSE(test::awaitRecord(dir / "program.txt").empty()) << "the release never ran";
        test::writeFile(pathToUtf8(dir / "program.txt") + ".release", "");
        EXPECT_EQ(test::readFile(executable()), "running launcher");
        // No release is expected back: the launcher that stays is no sign of a release that came back wrong.
        EXPECT_EQ(checkReleaseReturnIn(pathToUtf8(dir / "cache" / "updates"), pathToUtf8(executable()), "2.5.2",
                                       std::chrono::system_clock::now()),
                  ReleaseReturn{});
    }
    // The held program ends once released; its copy can go then (Windows keeps a running program's file).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::vector<fs::path> left = besideTheLauncher();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const fs::path& p : left) {
            std::error_code ignored;
            fs::remove(p, ignored);
        }
        left = besideTheLauncher();
    }
    EXPECT_TRUE(left.empty());
}

// The release gathers in the update cache as a content file does: a dropped line resumes, and a try that gave up
// leaves its bytes for the next one.
TEST_F(StartUpdateTest, ADroppedLineResumesTheRelease)
{
    Manifest m = manifest("2.6.0", sha256Hex(release));
    const std::size_t half = release.size() / 2;
    fixture.server.serveFile("/files/launcher", {.body = release, .dropAt = half});
    const fs::path older = partialFileFor(dir / "cache" / "updates", sha256Hex("an older release"));
    test::writeFile(older, "an older rel");
    fixture.config.DownloadRetryWaits = {};
    const Result<bool> failed = start(m);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.is(httpConnectionLostKind)) << failed.error.text();
    EXPECT_FALSE(fs::exists(older)) << "a partial file of another release stayed";

    const Result<bool> started = start(m);
    ASSERT_TRUE(started.ok()) << started.error.text();
    EXPECT_TRUE(started.value);
    EXPECT_EQ(fixture.server.bytesServed("/files/launcher"), release.size());
    EXPECT_TRUE(test::readFile(dir / "cache" / "updates" / pathFromUtf8(stagedLauncherName("2.6.0"))) == release);
    EXPECT_EQ(test::awaitRecord(dir / "updater.txt").size(), 6u);
}

TEST_F(StartUpdateTest, NothingNewerNothingDone)
{
    for (const char* version : {"2.5.2", "2.5.1", "v2.5.2"}) {
        const Result<bool> r = start(manifest(version, sha256Hex(release)));
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(r.value);
    }
    const Result<bool> none = start(Manifest{});
    EXPECT_TRUE(none.ok() && !none.value);
    // The other platform's release is not this build's.
    EXPECT_FALSE(start(manifest("9.0.0", sha256Hex(release), true)).value);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(fixture.server.requestCount("/files/launcher"), 0u);
}

TEST_F(StartUpdateTest, ABadDownloadStartsNothing)
{
    const Result<bool> r = start(manifest("2.6.0", sha256Hex("something else")));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.text(), "download launcher 2.6.0 failed SHA-256 verification");
    // Nothing staged, and nothing of the bad download kept.
    EXPECT_TRUE(fs::is_empty(dir / "cache" / "updates"));
    EXPECT_FALSE(fs::exists(dir / "updater.txt"));
}

} // namespace
} // namespace orvane
