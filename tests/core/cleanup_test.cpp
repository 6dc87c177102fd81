/*
 * Checks which files and folders the launcher's cleanup deletes and, above all, which it leaves.
 * Most tests lay out things that should go beside near misses that differ in one respect, such as
 * the name, the kind, the folder or the age, run the cleanup, and compare what is left. The
 * fixture builds a small game folder in a temporary directory, and clean() runs the whole cleanup
 * on it. Backups are judged by the time stamp in their names, which the first test checks
 * separately; the last test covers the version names used for staged launchers.
 */
#include "core/cleanup/cleanup.h"

#include "core/selfupdate/safe_version.h"

#include "support/file_times.h"
#include "support/folder_link.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Lists one level only. Directory order is unspecified, so the names are sorted; comparing the
// whole list catches a wrong deletion as well as a missing one.
std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Timestamp, ParsesOnlyWholeValidStamps)
{
    std::chrono::system_clock::time_point t;
    EXPECT_TRUE(parseTimestamp("20250102-150405", TimeForm::seconds, t));
    EXPECT_TRUE(parseTimestamp("20240229-235959", TimeForm::seconds, t));
    EXPECT_TRUE(parseTimestamp("20250102-150405.000000001", TimeForm::nanoseconds, t));
    // The stamp must be a real date and time, so 30 February and minute 60 fail. "2025010-1504050"
    // has the right length but its dash in the wrong place.
    for (const char* bad : {"20251302-150405", "20250230-120000", "20250102-240000", "20250102-156005",
                            "2025010-1504050", "20250102150405", "20250102-150405x", "2025o102-150405", ""})
        EXPECT_FALSE(parseTimestamp(bad, TimeForm::seconds, t)) << bad;
    // This form needs a dot and exactly nine digits after the seconds: eight, ten, a comma or no
    // fraction at all are refused.
    for (const char* bad :
         {"20250102-150405", "20250102-150405.12345678", "20250102-150405,123456789", "20250102-150405.1234567890"})
        EXPECT_FALSE(parseTimestamp(bad, TimeForm::nanoseconds, t)) << bad;

    std::chrono::system_clock::time_point a, b;
    ASSERT_TRUE(parseTimestamp("20250102-150405.000000002", TimeForm::nanoseconds, a));
    ASSERT_TRUE(parseTimestamp("20250102-150405.000000001", TimeForm::nanoseconds, b));
    EXPECT_GT(a, b);
}

class CleanupTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path client() const { return dir / "WoW"; }
    fs::path backups() const { return client() / ".orvane-backup"; }

    void SetUp() override
    {
        // Data and Wow.exe make the folder pass as a game folder; without the executable the
        // backups are not touched.
        fs::create_directories(client() / "Data");
        test::writeFile(client() / "Wow.exe", "not even a real executable: no version is read");
    }

    Error clean(const std::string& exe = "", const std::string& cache = "")
    {
        // The path is passed with blanks around it and a slash at its end, so each test that uses
        // clean() also depends on the cleanup trimming it. The defaults name no launcher and no
        // cache.
        return cleanupObsoleteVersionsIn(exe, cache, "  " + pathToUtf8(client()) + "/ ");
    }
};

TEST_F(CleanupTest, KeepsOnlyTheNewestContentBackup)
{
    // The newest stamp is created second, so neither the first nor the last one created is the
    // right one to keep.
    for (const char* stamp : {"20250101-000000", "20250301-000000", "20250201-000000"})
        test::writeFile(backups() / stamp / "Data" / "patch-T.mpq", "old");
    // The oldest stamp of all, but on a file, so it stays. The folder below it has month 13, which
    // is no valid stamp, and "addons" has none; both stay too.
    test::writeFile(backups() / "20240101-000000", "a file, not a backup folder");
    fs::create_directories(backups() / "20251301-000000");
    fs::create_directories(backups() / "addons");

    ASSERT_TRUE(clean().ok());
    EXPECT_EQ(names(backups()),
              (std::vector<std::string>{"20240101-000000", "20250301-000000", "20251301-000000", "addons"}));
    // One left: nothing more goes.
    ASSERT_TRUE(clean().ok());
    EXPECT_TRUE(fs::exists(backups() / "20250301-000000" / "Data" / "patch-T.mpq"));
}

TEST_F(CleanupTest, LinksAreNeverCandidates)
{
    fs::create_directories(backups() / "20250301-000000");
    test::writeFile(dir / "elsewhere" / "keep" / "mine.txt", "mine");
    // The link has the older stamp and would be the one to go if it counted as a backup.
    test::makeFolderLink(dir / "elsewhere", backups() / "20230101-000000");
    ASSERT_TRUE(clean().ok());
    EXPECT_EQ(names(backups()), (std::vector<std::string>{"20230101-000000", "20250301-000000"}));
    EXPECT_EQ(test::filesBelow(dir / "elsewhere"), (std::map<std::string, std::string>{{"keep/mine.txt", "mine"}}));
}

TEST_F(CleanupTest, AnOldBackupHoldingALinkedFolderLeavesWhatItPointsAt)
{
    test::writeFile(backups() / "20250101-000000" / "Data" / "patch-T.mpq", "old");
    // The old backup itself must go, but it contains a link to a folder outside it. The deletion
    // may remove the link, not follow it.
    fs::create_directories(backups() / "20250101-000000" / "Interface" / "AddOns");
    fs::create_directories(backups() / "20250301-000000");
    test::writeFile(dir / "elsewhere" / "MyAddon.toc", "## Interface: 30300\n");
    test::writeFile(dir / "elsewhere" / "libs" / "core.lua", "local mine = true\n");
    test::makeFolderLink(dir / "elsewhere", backups() / "20250101-000000" / "Interface" / "AddOns" / "MyAddon");
    const auto before = test::filesBelow(dir / "elsewhere");

    const Error cleaned = clean();
    // This holds whether or not the cleanup reports an error. The rest of the old backup is gone
    // in both cases, so one link that cannot be deleted does not stop the work.
    EXPECT_EQ(test::filesBelow(dir / "elsewhere"), before);
    EXPECT_FALSE(fs::exists(backups() / "20250101-000000" / "Data"));
    if (cleaned.ok()) {
        EXPECT_EQ(names(backups()), (std::vector<std::string>{"20250301-000000"}));
    } else {
        // Wine 8 shows a link made on its host as a folder with a reparse point but has no call that deletes one:
        // the link stays, named in the error, and the next start tries again.
        EXPECT_TRUE(platform::runsOnWindows()) << cleaned.text();
        EXPECT_NE(cleaned.text().find("MyAddon"), std::string::npos) << cleaned.text();
    }
}

TEST_F(CleanupTest, AddonBackupsAreOrderedByTheirFractions)
{
    // The first two differ by eight nanoseconds, and the later one stays. The third has no
    // fraction, which an addon backup's stamp requires, so it is not a candidate and stays as
    // well.
    fs::create_directories(backups() / "addons" / "20250102-150405.000000002");
    fs::create_directories(backups() / "addons" / "20250102-150405.000000010");
    fs::create_directories(backups() / "addons" / "20250102-150405");
    ASSERT_TRUE(clean().ok());
    EXPECT_EQ(names(backups() / "addons"), (std::vector<std::string>{"20250102-150405", "20250102-150405.000000010"}));
}

TEST_F(CleanupTest, NoSafeClientRootNoBackupPass)
{
    fs::create_directories(backups() / "20250101-000000");
    fs::create_directories(backups() / "20250201-000000");
    // Without the executable the folder no longer passes as a game folder. The pass is skipped
    // without an error, and both backups stay where otherwise the older would go.
    fs::remove(client() / "Wow.exe");
    EXPECT_TRUE(clean().ok());
    EXPECT_EQ(names(backups()).size(), 2u);
    EXPECT_FALSE(safeClientRootForCleanup(""));
    EXPECT_FALSE(safeClientRootForCleanup("."));
    EXPECT_FALSE(safeClientRootForCleanup("/"));
}

// A blank or bare client path names no folder the user chose, even when the working folder (or a folder named by
// a lone backslash in it) looks like a game folder with backups.
TEST_F(CleanupTest, ABarePathIsNeverCleaned)
{
    const fs::path work = dir / "work";
    for (const fs::path& folder : {work, work / "\\"}) {
        fs::create_directories(folder / "Data");
        test::writeFile(folder / "Wow.exe", "x");
        for (const char* stamp : {"20250101-000000", "20250201-000000"})
            fs::create_directories(folder / ".orvane-backup" / stamp);
    }
    // The working folder belongs to the whole process, so it has to be put back before other tests
    // run and before the temporary folder is deleted.
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    // EXPECT rather than ASSERT: a failure here must not leave the test before the working folder
    // is restored.
    for (const char* path : {"", "   ", ".", "./", "\\"})
        EXPECT_TRUE(cleanupObsoleteVersionsIn("", "", path).ok()) << path;
    fs::current_path(previous);
    for (const fs::path& folder : {work, work / "\\"})
        EXPECT_EQ(names(folder / ".orvane-backup").size(), 2u) << folder;
}

// What a killed launcher left behind: its own temporary files, once an hour old, go from the folders it writes
// them in; younger ones (a write in progress), other names and other folders stay.
TEST_F(CleanupTest, StaleTemporariesOfTheLauncherGo)
{
    const fs::path launcher = dir / "launcher";
    const fs::path cache = dir / "cache";
    const fs::path settings = dir / "settings";
    test::writeFile(launcher / "orvane-launcher", "running");
    const fs::path addon = client() / "Interface" / "AddOns" / "Orvane";
    // Each kind of name belongs to certain folders: the launcher's own, the cache, the settings,
    // and the parts of the game folder that the launcher writes to, subfolders included.
    const std::vector<fs::path> stale = {
        launcher / ".orvane-write-test-123.tmp",
        launcher / ".orvane-launcher-4567.new",
        launcher / (".orvane-updater-8910" + platform::executableSuffix()),
        launcher / ".orvane-updater-4242.ready",
        cache / ".orvane-download-89.tmp",
        settings / ".orvane-settings-0123456789ab.tmp",
        client() / "Data" / ".orvane-update-42.tmp",
        addon / "Libs" / ".orvane-update-43.tmp",
        client() / "Data" / "enUS" / ".orvane-replace-44.tmp",
        client() / "WTF" / "Account" / "HERO" / ".orvane-replace-45.tmp",
    };
    // Each of these misses in one respect: another extension, a letter where digits belong, no
    // number at all, a settings name in the cache folder, another addon's folder, or the client's
    // root. They are made as old as the stale ones, so age cannot be what saves them.
    const std::vector<fs::path> kept = {
        launcher / ".orvane-write-test-123.txt",
        launcher / ".orvane-launcher-x1.new",
        launcher / ".orvane-updater-notes.txt",
        cache / ".orvane-settings-0123456789ab.tmp",
        settings / "launcher-settings.json",
        client() / "Data" / ".orvane-update-.tmp",
        client() / "Interface" / "AddOns" / "Other" / ".orvane-update-46.tmp",
        client() / ".orvane-update-47.tmp",
        client() / "Data" / "enUS" / "realmlist.wtf",
    };
    const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const std::vector<fs::path>* files : {&stale, &kept}) {
        for (const fs::path& file : *files) {
            // Writing renews the time, so the file has to be written before it is dated back.
            test::writeFile(file, "x");
            fs::last_write_time(file, twoHoursAgo);
        }
    }
    // Name and folder match the stale ones; only its age protects this file.
    const fs::path fresh = client() / "Data" / ".orvane-update-48.tmp";
    test::writeFile(fresh, "a write in progress");
    // An addon installation's staging folder, with what it had unpacked; one of an installation in progress stays.
    const fs::path addons = client() / "Interface" / "AddOns";
    const fs::path staleStaging = addons / ".orvane-addon-stage-0123456789abcdef";
    const fs::path freshStaging = addons / ".orvane-addon-stage-fedcba9876543210";
    for (const fs::path& staging : {staleStaging, freshStaging})
        test::writeFile(staging / "Atlas" / "Atlas.toc", "## Interface: 30300\n");
    // Set after the contents are written, since adding an entry renews the folder's time. The file
    // inside stays new, so it is the folder's own time that decides.
    test::setFolderWriteTime(staleStaging, twoHoursAgo);

    // Called directly because clean() does not pass a settings folder.
    const Error e = cleanupObsoleteVersionsIn(pathToUtf8(launcher / "orvane-launcher"), pathToUtf8(cache),
                                              pathToUtf8(client()), pathToUtf8(settings));
    ASSERT_TRUE(e.ok()) << e.text();
    for (const fs::path& file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(staleStaging));
    EXPECT_TRUE(fs::exists(freshStaging / "Atlas" / "Atlas.toc"));
}

TEST_F(CleanupTest, PreviousLauncherExecutables)
{
    const fs::path folder = dir / "launcher";
    const fs::path exe = folder / "Orvane Launcher.exe";
    test::writeFile(exe, "running");
    // Of the backups of this executable only the newest stays. A name without a valid stamp is
    // left alone, and so is another program's backup, although it has the oldest stamp.
    for (const char* name :
         {"Orvane Launcher.exe.previous-20250101-000000", "Orvane Launcher.exe.previous-20250201-000000",
          "Orvane Launcher.exe.previous-garbage", "Other.exe.previous-20240101-000000"})
        test::writeFile(folder / name, "old");
    ASSERT_TRUE(clean(pathToUtf8(exe)).ok());
    EXPECT_EQ(names(folder),
              (std::vector<std::string>{"Orvane Launcher.exe", "Orvane Launcher.exe.previous-20250201-000000",
                                        "Orvane Launcher.exe.previous-garbage", "Other.exe.previous-20240101-000000"}));
}

TEST_F(CleanupTest, UpdateCacheKeepsTheRunningVersion)
{
    const fs::path cache = dir / "cache";
    // Staged launchers carry the platform's executable suffix: ".exe" on Windows, none elsewhere.
    const std::string suffix = platform::executableSuffix();
    const std::string upperSuffix = suffix.empty() ? "" : ".EXE";
    // The 2.5.2 file stays even when its suffix is in upper case, while 2.4.0 and "2.6.0---1" go.
    // The prefix is matched with its letter case, so the all-lower-case name is not taken for a
    // staged launcher.
    for (const std::string& name :
         {"OrvaneLauncher-2.4.0" + suffix, "OrvaneLauncher-2.6.0---1" + suffix, "OrvaneLauncher-2.5.2" + upperSuffix,
          std::string("OrvaneLauncher-notes.txt"), std::string("OrvaneLauncher-"), "orvanelauncher-2.3.0" + suffix})
        test::writeFile(cache / name, "x");
    // A folder stays even when its name has the form of a staged launcher.
    fs::create_directories(cache / ("OrvaneLauncher-folder" + suffix));
    ASSERT_TRUE(cleanupLauncherUpdateCache(pathToUtf8(cache)).ok());
    // Only staged launchers of other versions go; notes and other files whatever their names stay.
    std::vector<std::string> expected = {"OrvaneLauncher-", "OrvaneLauncher-2.5.2" + upperSuffix,
                                         "OrvaneLauncher-folder" + suffix, "OrvaneLauncher-notes.txt",
                                         "orvanelauncher-2.3.0" + suffix};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(cache), expected);
    // A missing cache folder is nothing to clean, not an error.
    EXPECT_TRUE(cleanupLauncherUpdateCache(pathToUtf8(dir / "missing")).ok());
    EXPECT_TRUE(clean("", pathToUtf8(dir / "missing")).ok());
}

TEST(SafeVersion, ReplacesEveryOtherCharacter)
{
    EXPECT_EQ(safeVersion("2.6.0"), "2.6.0");
    // Digits and dots stay and each other character becomes a dash, so "-rc1" turns into "---1".
    // No slash survives, which keeps the result a single file name even though dots remain.
    EXPECT_EQ(safeVersion("2.6.0-rc1"), "2.6.0---1");
    EXPECT_EQ(safeVersion("v2/../x"), "-2-..--");
    // The two bytes are one UTF-8 character and give one dash, not two.
    EXPECT_EQ(safeVersion("2.6\xc3\xa9"), "2.6-");
    EXPECT_EQ(stagedLauncherName("2.5.2"), "OrvaneLauncher-2.5.2" + platform::executableSuffix());
}

} // namespace
} // namespace orvane
