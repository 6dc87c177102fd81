/*
 * Runs the self-update against real processes and real POSIX permissions. The process tests let a
 * sleep stand for the old launcher, start the staged program as the update helper with that
 * process id and the target path, and follow its output line by line before looking at the files.
 * Environment variables steer the helper, so they are set before it starts and the test-specific
 * ones are cleared afterwards. The remaining tests cover what happens before a helper runs:
 * whether the launcher's folder can be written, and who is to update it.
 */
#include "core/selfupdate/selfupdate.h"

#include "core/crypto/sha256.h"
#include "core/selfupdate/safe_version.h"
#include "core/server_fixture.h"
#include "support/recorder.h"

#include "support/child_process.h"
#include "support/unprivileged.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(WaitForProcessExit, WaitsForARealProcess)
{
    const Result<std::int64_t> brief = platform::startDetached("/bin/sleep", {"0.2"}, "");
    ASSERT_TRUE(brief.ok()) << brief.error.text();
    EXPECT_TRUE(waitForProcessExit(brief.value, std::chrono::seconds(20)).ok());

    // This sleep of 30 seconds far outlasts the 200 ms limit, so the wait must give up. The
    // process is killed at the end so that it does not linger.
    const Result<std::int64_t> lasting = platform::startDetached("/bin/sleep", {"30"}, "");
    ASSERT_TRUE(lasting.ok());
    EXPECT_EQ(waitForProcessExit(lasting.value, std::chrono::milliseconds(200)).text(),
              "launcher process " + std::to_string(lasting.value) + " did not exit within 200ms");
    ::kill(static_cast<pid_t>(lasting.value), SIGKILL);
}

// A real self-update: an "old launcher" process, the staged new executable running the helper, and the target
// path that a shortcut would point at.
class SelfUpdateProcessTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path target() const { return dir / "app" / "orvane-launcher"; }
    fs::path staged() const { return dir / "cache" / "OrvaneLauncher-2.6.0"; }
    std::string oldBytes, newBytes;

    void SetUp() override
    {
        fs::create_directories(dir / "app");
        fs::create_directories(dir / "cache");
        fs::copy_file(ORVANE_RECORD_ARGS, target());
        // The mode comes to 0700 + 0040 + 0010 = 0750, which differs from the usual 0755, so a
        // replacement that fell back to default permissions would show.
        fs::permissions(target(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        fs::copy_file(ORVANE_SELFUPDATE_CHILD, staged());
        // Both contents are read now because the update overwrites the target; later checks tell
        // old from new by them.
        oldBytes = test::readFile(target());
        newBytes = test::readFile(staged());
        // The helper and the launcher it restarts inherit this variable, and the restarted one
        // writes its record there.
        test::setEnv("ORVANE_RECORD", pathToUtf8(dir / "restarted.txt"));
    }

    std::vector<std::string> command(std::int64_t pid) const
    {
        return {pathToUtf8(staged()), "--orvane-apply-update", std::to_string(pid), pathToUtf8(target())};
    }
};

TEST_F(SelfUpdateProcessTest, WaitsReplacesAndRestarts)
{
    // Only the process id ties this sleep to the update: the target file is not the program that
    // runs here.
    const Result<std::int64_t> old = platform::startDetached("/bin/sleep", {"0.3"}, "");
    ASSERT_TRUE(old.ok());
    test::ChildProcess helper(command(old.value));
    std::vector<std::string> lines;
    // An empty line is taken as the end of the helper's output.
    for (std::string line = helper.line(); !line.empty(); line = helper.line())
        lines.push_back(line);
    EXPECT_EQ(helper.wait(), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Waiting for the current launcher to finish\u2026",
                         "Preparing the verified launcher update\u2026",
                         "Installing the new launcher\u2026",
                         "Update installed successfully. Restarting in 3\u2026",
                         "Update installed successfully. Restarting in 2\u2026",
                         "Update installed successfully. Restarting in 1\u2026",
                         "Restarting Orvane Launcher now\u2026",
                     }));

    EXPECT_EQ(test::readFile(target()), newBytes);
    struct stat st {};
    // The mask 0777 strips the file type from st_mode, leaving the permission bits alone.
    ASSERT_EQ(::stat(target().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u) << "the new executable keeps the old one's permissions";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "app"))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorted, the plain name comes before the longer one that
    // begins with it, so names[1] is the backup. Exactly two entries also means that no temporary
    // file was left.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].rfind("orvane-launcher.previous-", 0), 0u);
    EXPECT_EQ(test::readFile(dir / "app" / names[1]), oldBytes);
    // The restarted launcher is the new one.
    EXPECT_EQ(test::awaitRecord(dir / "restarted.txt"), std::vector<std::string>{"restarted"});
}

TEST_F(SelfUpdateProcessTest, AnOldLauncherThatDoesNotEndStopsEverything)
{
    const Result<std::int64_t> old = platform::startDetached("/bin/sleep", {"60"}, "");
    ASSERT_TRUE(old.ok());
    // The helper program puts this in place of its 10 second wait, so it gives up after 300 ms
    // while the old process sleeps on for 60 seconds.
    test::setEnv("ORVANE_TEST_WAIT_MS", "300");
    test::ChildProcess helper(command(old.value));
    std::string last;
    for (std::string line = helper.line(); !line.empty(); line = helper.line())
        last = line;
    ::kill(static_cast<pid_t>(old.value), SIGKILL);
    ::unsetenv("ORVANE_TEST_WAIT_MS");
    // Only the last report matters here: the error ends the run, with the target unchanged and
    // nothing restarted.
    EXPECT_EQ(last, "Could not close the old launcher: launcher process " + std::to_string(old.value) +
                        " did not exit within 300ms");
    EXPECT_EQ(test::readFile(target()), oldBytes);
    EXPECT_FALSE(fs::exists(dir / "restarted.txt"));
}

// The helper is killed at three points of the replacement. At each one the target must exist and
// be entirely the old or entirely the new program, or a shortcut to it would stop working.
TEST_F(SelfUpdateProcessTest, AKilledHelperAlwaysLeavesAWholeExecutable)
{
    for (const char* point : {"copied", "backed-up", "replaced"}) {
        // Each round starts again from the old program, whatever the round before left at the
        // target.
        fs::remove(target());
        fs::copy_file(ORVANE_RECORD_ARGS, target());
        test::setEnv("ORVANE_TEST_PAUSE", point);
        // No process has so high an id, so the helper finds nothing to wait for and goes straight
        // on to the replacement.
        test::ChildProcess helper(command(0x7ffffff0));
        const std::string paused = std::string("PAUSED ") + point;
        std::string line;
        // The loop also ends on an empty line, so a helper that quits before the pause fails the
        // check below instead of hanging the test.
        do
            line = helper.line();
        while (!line.empty() && line != paused);
        ASSERT_EQ(line, paused);
        // The helper sleeps for a minute at the pause, which makes sure the kill lands at this
        // very point.
        helper.kill();
        ASSERT_TRUE(fs::exists(target())) << point;
        const std::string content = test::readFile(target());
        EXPECT_TRUE(content == oldBytes || content == newBytes) << "killed at " << point;
    }
    ::unsetenv("ORVANE_TEST_PAUSE");
}

TEST(StartUpdate, ALauncherFolderThatCannotBeWrittenStartsNothing)
{
    test::ServerFixture fixture;
    test::TempDir dir;
    const std::string release = test::readFile(ORVANE_RECORD_ARGS);
    Manifest manifest;
    // The digest and size match the served file, so the folder is the only thing that can make the
    // update fail.
    manifest.LauncherLinux = LauncherRelease{"2.6.0", fixture.serveFile("launcher", release), sha256Hex(release),
                                             static_cast<std::int64_t>(release.size())};
    // A folder no one can write to, root included: one that does not exist.
    const fs::path gone = dir / "removed" / "orvane-launcher";
    test::setEnv("ORVANE_RECORD", pathToUtf8(dir / "updater.txt"));
    const Result<bool> r =
        startLauncherUpdateIn(fixture.config, {}, manifest, pathToUtf8(gone), pathToUtf8(dir / "cache" / "updates"));
    ASSERT_FALSE(r.ok());
    // Only the beginning is compared, up to the fixed part of the probe file's name; the reason
    // follows in a separate check.
    EXPECT_EQ(r.error.text().rfind("launcher directory is not writable: open " + pathToUtf8(dir / "removed") +
                                       "/.orvane-write-test-",
                                   0),
              0u)
        << r.error.text();
    EXPECT_NE(r.error.text().find(": no such file or directory"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "updater.txt"));
}

// A launcher its user may not replace (a system package) leaves newer releases to the package manager; one in a
// folder the user may write (a portable or per-user install) updates itself. The user is not root, to whom
// permission bits mean nothing.
TEST(LauncherUpdater, FollowsWhetherTheUserMayWriteTheLaunchersFolder)
{
    test::TempDir dir;
    // This adds up to 0555: everyone may list and enter the folder, but no one may create or
    // rename files in it.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const fs::path portable = dir / "portable" / "bin";
    const fs::path packaged = dir / "usr" / "bin";
    for (const fs::path& folder : {portable, packaged}) {
        fs::create_directories(folder);
        test::writeFile(folder / "orvane-launcher", "program");
        fs::permissions(folder.parent_path(), readOnly);
    }
    fs::permissions(dir.path(), readOnly);
    // Only this folder becomes writable while those above it stay read-only, so the answer must
    // depend on the launcher's own folder. The permission covers everyone because the probing user
    // is not the owner.
    fs::permissions(portable, fs::perms::all);
    fs::permissions(packaged, readOnly);

    const std::string answer = test::runUnprivileged([&] {
        std::string out;
        for (const fs::path& launcher :
             {portable / "orvane-launcher", packaged / "orvane-launcher", dir / "gone" / "orvane-launcher"}) {
            const LauncherUpdater updater = launcherUpdaterFor(pathToUtf8(launcher));
            out += updater == LauncherUpdater::itself ? "itself;" : "package manager;";
        }
        return out;
    });
    // A folder that cannot be probed is left to the staging, which reports what is wrong.
    EXPECT_EQ(answer, "itself;package manager;itself;");
    // Write permission is given back so that the tree can be deleted; the portable bin folder
    // still has it.
    for (const fs::path& folder : {dir.path(), portable.parent_path(), packaged.parent_path(), packaged})
        fs::permissions(folder, fs::perms::owner_all);
}

} // namespace
} // namespace orvane
