/*
 * Exercises the launcher's self-replacement, from the helper's argument list down to the swap of
 * the file on disk. The helper tests separate arguments that are not the helper's, where it
 * returns false, from malformed ones that are, where it returns true and does nothing. The
 * ReplaceTest cases run the swap in a temporary folder and check the error text, the content of
 * the target and the files left beside it. Timing and failures come in through SelfUpdateTimings,
 * whose Replace and PausePoint hooks let a test fail the rename or alter a file at a chosen
 * moment.
 */
#include "core/selfupdate/selfupdate.h"

#include "support/temp_dir.h"

#include "base/paths.h"
#include "core/crypto/sha256.h"
#include "platform/files.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Once a larger unit is present the smaller ones are written even when zero, so an hour reads
// 1h0m0s. Fractions lose their trailing zeros: 61010 ms is one minute and 1.010 s, written
// 1m1.01s. Below a second the unit changes to ms, except that zero is plain 0s.
TEST(GoDuration, WritesDurationsAsGoDoes)
{
    using namespace std::chrono;
    const std::pair<milliseconds, const char*> cases[] = {
        {seconds(60), "1m0s"}, {seconds(30), "30s"},    {milliseconds(1500), "1.5s"},    {milliseconds(200), "200ms"},
        {hours(1), "1h0m0s"},  {milliseconds(0), "0s"}, {milliseconds(61010), "1m1.01s"}};
    for (const auto& [duration, text] : cases)
        EXPECT_EQ(goDuration(duration), text);
}

// A false return means the helper does not claim the arguments. The option is matched with its
// case and in first position: the second list differs in capitals alone, the third has another
// argument ahead of it.
TEST(SelfUpdateHelper, OnlyTheExactOptionFirstMeansUpdaterMode)
{
    int reports = 0;
    const TextProgress count = [&](const std::string&) { ++reports; };
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--Orvane-Apply-Update", "1", "/x"}, {"x", "--orvane-apply-update", "1", "/x"}})
        EXPECT_FALSE(RunSelfUpdateHelperWithProgress(args, count));
    EXPECT_EQ(reports, 0);
}

// Each case names a process that does not exist and short waits: an argument list that got through would go
// straight on to the replacement, and report as it went.
TEST(SelfUpdateHelper, MalformedArgumentsEndSilently)
{
    test::TempDir dir;
    const std::string target = pathToUtf8(dir / "Orvane Launcher.exe");
    test::writeFile(target, "old");
    // Stays below 2147483647, the largest signed 32-bit value, so it passes as a process id and a
    // case that uses it fails for its own fault.
    const std::string gone = "2147480000";
    // The faults are a missing or surplus argument, a process id that is zero, negative or not
    // wholly digits, and a digest of the wrong length or alphabet. An empty digest counts as
    // given, so it is refused rather than read as no digest.
    std::vector<std::vector<std::string>> cases = {
        {"--orvane-apply-update"},
        {"--orvane-apply-update", gone},
        {"--orvane-apply-update", gone, target, "extra"},
        {"--orvane-apply-update", "0", target},
        {"--orvane-apply-update", "-5", target},
        {"--orvane-apply-update", "abc", target},
        {"--orvane-apply-update", "12x", target},
        // The fourth argument, when given, is the release's SHA-256: 64 hexadecimal digits.
        {"--orvane-apply-update", gone, target, std::string(63, 'a')},
        {"--orvane-apply-update", gone, target, std::string(65, 'a')},
        {"--orvane-apply-update", gone, target, std::string(63, 'a') + "g"},
        {"--orvane-apply-update", gone, target, ""},
        {"--orvane-apply-update", gone, target, std::string(64, 'a'), "extra"},
    };
    if (platform::runsOnWindows()) {
        // Only an executable is a launcher there, wherever it lies.
        test::writeFile(dir / "update.bat", "old");
        // The file exists, so its extension is what rules it out.
        cases.push_back({"--orvane-apply-update", gone, pathToUtf8(dir / "update.bat")});
    } else {
        // Elsewhere the launcher is an existing regular file named by an absolute path.
        fs::create_directories(dir / "folder");
        cases.push_back({"--orvane-apply-update", gone, pathToUtf8(dir / "missing")});
        cases.push_back({"--orvane-apply-update", gone, pathToUtf8(dir / "folder")});
        cases.push_back({"--orvane-apply-update", gone, "relative/Orvane Launcher.exe"});
    }
    SelfUpdateTimings quick;
    quick.ProcessWait = quick.RetryWindow = quick.CountdownStep = quick.ErrorPause = std::chrono::milliseconds(1);
    // Nor would it get as far as restarting anything.
    quick.Replace = [](const fs::path&, const fs::path&) { return Error("no replacement in this test"); };
    for (const auto& args : cases) {
        std::vector<std::string> reports;
        const TextProgress record = [&](const std::string& text) { reports.push_back(text); };
        // True although nothing is done: the option came first, so the helper claims the call and
        // the malformed list is not taken for an ordinary start.
        EXPECT_TRUE(RunSelfUpdateHelperWithProgress(args, record, quick)) << args.back();
        EXPECT_EQ(reports, std::vector<std::string>{}) << args.back();
    }
    EXPECT_EQ(test::readFile(target), "old");
}

TEST(WaitForProcessExit, AProcessThatDoesNotExistHasEnded)
{
    // 0x7ffffff0 is 2147483632, still positive as a signed 32-bit id. A missing process counts as
    // success, which also covers a launcher that ended before the helper looked.
    EXPECT_TRUE(waitForProcessExit(0x7ffffff0, std::chrono::milliseconds(100)).ok());
}

// A scratch folder with an old launcher and the verified new one.
class ReplaceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Source and target lie in separate folders, so entries(), which lists the app folder alone,
    // shows what a swap leaves beside the target.
    fs::path source() const { return dir / "cache" / "OrvaneLauncher-2.6.0"; }
    fs::path target() const { return dir / "app" / "Orvane Launcher.exe"; }
    SelfUpdateTimings timings;
    std::vector<std::string> reports;

    // The two contents differ, so reading the target tells which launcher is installed. Retrying
    // ends after 300 ms with 20 ms between tries, room for about 15 attempts. The hooks stay
    // unset, which leaves the real rename in use.
    void SetUp() override
    {
        test::writeFile(source(), "new launcher");
        test::writeFile(target(), "old launcher");
        timings.RetryWindow = std::chrono::milliseconds(300);
        timings.RetryEvery = std::chrono::milliseconds(20);
    }

    // Passes no digest, so the installed file is judged against the source alone. It uses timings
    // as they stand at the call, so a test has to set its hooks first.
    Error replace()
    {
        return replaceWhenUnlockedWithProgress(
            pathToUtf8(source()), pathToUtf8(target()), [&](const std::string& text) { reports.push_back(text); },
            timings);
    }

    // Sorted because directory order is unspecified. The launcher's name is a prefix of its
    // backup's name and therefore comes first.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir / "app"))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ReplaceTest, InstallsTheNewFileAndKeepsTheOldOneAsBackup)
{
    ASSERT_TRUE(replace().ok());
    EXPECT_EQ(reports, (std::vector<std::string>{"Preparing the verified launcher update\u2026",
                                                 "Installing the new launcher\u2026"}));
    EXPECT_EQ(test::readFile(target()), "new launcher");
    const std::vector<std::string> names = entries();
    ASSERT_EQ(names.size(), 2u);
    const std::string prefix = "Orvane Launcher.exe.previous-";
    // Searching with rfind from position 0 can match at the start alone, which makes this a
    // starts-with check. The rest of the backup's name is checked by its length of 15, not by its
    // text.
    ASSERT_EQ(names[1].rfind(prefix, 0), 0u) << names[1];
    EXPECT_EQ(names[1].size(), prefix.size() + 15);
    EXPECT_EQ(test::readFile(dir / "app" / names[1]), "old launcher");
}

TEST_F(ReplaceTest, ALockedTargetIsRetriedUntilItIsFree)
{
    int attempts = 0;
    // Attempts 1 to 3 fail as locked and the fourth does the real rename. Three pauses of 20 ms
    // make about 60 ms, well inside the 300 ms window.
    timings.Replace = [&](const fs::path& from, const fs::path& to) {
        if (++attempts < 4)
            return Error("rename: in use", &platform::fileLocked);
        return platform::renameReplacing(from, to);
    };
    ASSERT_TRUE(replace().ok());
    EXPECT_EQ(attempts, 4);
    EXPECT_EQ(test::readFile(target()), "new launcher");
    // The launcher and one backup: the failed attempts leave no copies or further backups behind.
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(ReplaceTest, ATargetLockedPastTheWindowStaysAsItWas)
{
    // Reports a lock for as long as it is asked, so the retry window runs out. The rename's own
    // text then follows the words about the old launcher, and the single entry shows that neither
    // a copy nor a backup remains.
    timings.Replace = [](const fs::path&, const fs::path&) { return Error("rename: in use", &platform::fileLocked); };
    EXPECT_EQ(replace().text(), "old launcher did not exit: rename: in use");
    EXPECT_EQ(test::readFile(target()), "old launcher");
    EXPECT_EQ(entries(), std::vector<std::string>{"Orvane Launcher.exe"});
}

TEST_F(ReplaceTest, ANewFileThatCannotBeMovedInLeavesTheOldOne)
{
    // Without the fileLocked marker the error comes back as it is, with no words about an old
    // launcher that did not exit.
    timings.Replace = [](const fs::path&, const fs::path&) { return Error("rename: no space left on device"); };
    EXPECT_EQ(replace().text(), "rename: no space left on device");
    EXPECT_EQ(test::readFile(target()), "old launcher");
    EXPECT_EQ(entries(), std::vector<std::string>{"Orvane Launcher.exe"});
}

TEST_F(ReplaceTest, AnInstalledFileThatDiffersIsRolledBack)
{
    // Lets the real rename succeed and then overwrites the target, so the comparison after the
    // install fails. The rollback has to restore the old content and use up the backup, which is
    // why one entry is left.
    timings.Replace = [](const fs::path& from, const fs::path& to) {
        Error e = platform::renameReplacing(from, to);
        test::writeFile(to, "damaged on the way");
        return e;
    };
    EXPECT_EQ(replace().text(), "verify installed launcher: installed executable does not match the verified download");
    EXPECT_EQ(test::readFile(target()), "old launcher");
    EXPECT_EQ(entries(), std::vector<std::string>{"Orvane Launcher.exe"});
}

TEST_F(ReplaceTest, ASourceThatCannotBeReadStopsBeforeAnything)
{
    fs::remove(source());
    // Just the start of the message is compared, since the rest depends on the path and the
    // system.
    EXPECT_EQ(replace().text().rfind("open ", 0), 0u);
    EXPECT_EQ(entries(), std::vector<std::string>{"Orvane Launcher.exe"});
}

// With the digest the signed manifest named, only those bytes reach the target: the source as the helper reads it,
// and the copy that the rename puts in place, which may change between the two reads.
TEST_F(ReplaceTest, WithTheSignedDigestOnlyTheSignedReleaseIsInstalled)
{
    // An empty function means no interference: without meanwhile the copy is left alone, and
    // without replace the default rename runs. An empty error stands for a swap that must succeed.
    struct Case {
        const char* name;
        std::string digest;
        // At "copied": what happens to the copy before the rename.
        std::function<void(const fs::path& copy)> meanwhile;
        // The rename, and what happens to the target after it.
        std::function<Error(const fs::path&, const fs::path&)> replace;
        std::string error;
    };
    // Digest of the exact bytes SetUp writes to the source. The source file is the same in all
    // cases; the second case asks for another digest instead of altering the file.
    const std::string signedDigest = sha256Hex("new launcher");
    const auto damageTarget = [](const fs::path& from, const fs::path& to) {
        Error e = platform::renameReplacing(from, to);
        test::writeFile(to, "damaged on the way");
        return e;
    };
    const std::vector<Case> cases = {
        {"the signed release", signedDigest, {}, {}, ""},
        {"another release",
         sha256Hex("another launcher"),
         {},
         {},
         "verify staged launcher: the staged launcher does not match the signed release"},
        {"a copy changed before the rename",
         signedDigest,
         [](const fs::path& copy) { std::ofstream(copy, std::ios::binary | std::ios::app) << "appended"; },
         {},
         "verify copied launcher: the copy does not match the signed release"},
        {"a target changed after the rename",
         signedDigest,
         {},
         damageTarget,
         "verify installed launcher: installed executable does not match the verified download"},
    };
    // The cases share one folder. The source is not rewritten, because the swap installs a copy
    // and leaves the source in place. The target is reset and a backup from an earlier case
    // removed, or the entry checks below would count it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(target(), "old launcher");
        for (const std::string& name : entries())
            if (name != "Orvane Launcher.exe")
                fs::remove(dir / "app" / name);
        timings.Replace = c.replace;
        // The "copied" point falls after the copy is written and before it is checked and renamed,
        // so a change made here has to be noticed. The copy's full name is not known to the test,
        // so it is found by its prefix in the target's folder.
        timings.PausePoint = [&](std::string_view point) {
            if (point != "copied" || !c.meanwhile)
                return;
            for (const auto& e : fs::directory_iterator(dir / "app"))
                if (e.path().filename().string().rfind(".orvane-launcher-", 0) == 0)
                    c.meanwhile(e.path());
        };
        // The empty progress callback is accepted. The digest as last argument adds the checks
        // against the signed release.
        const Error e =
            replaceWhenUnlockedWithProgress(pathToUtf8(source()), pathToUtf8(target()), {}, timings, c.digest);
        EXPECT_EQ(e.text(), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(test::readFile(target()), "new launcher");
            EXPECT_EQ(entries().size(), 2u);
        } else {
            // The outcome is the same whichever check fails. The second and third case stop before
            // the rename, while the last one gets here by a rollback.
            EXPECT_EQ(test::readFile(target()), "old launcher");
            EXPECT_EQ(entries(), std::vector<std::string>{"Orvane Launcher.exe"}) << "a copy or backup stayed";
        }
    }
}

TEST(VerifySameFile, ComparesContent)
{
    test::TempDir dir;
    test::writeFile(dir / "a", "same");
    test::writeFile(dir / "b", "same");
    test::writeFile(dir / "c", "other");
    EXPECT_TRUE(verifySameFile(pathToUtf8(dir / "a"), pathToUtf8(dir / "b")).ok());
    EXPECT_EQ(verifySameFile(pathToUtf8(dir / "a"), pathToUtf8(dir / "c")).text(),
              "installed executable does not match the verified download");
    // A file that cannot be opened is an error, not a match; its wording is left open here.
    EXPECT_FALSE(verifySameFile(pathToUtf8(dir / "a"), pathToUtf8(dir / "missing")).ok());
}

} // namespace
} // namespace orvane
