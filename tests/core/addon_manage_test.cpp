/*
 * Exercises installing, recording, listing, rolling back, removing and restoring game addons
 * against real files in a temporary folder, so no game is needed. The fixture installs through the
 * archive installer and hands that result to the record; a test then calls the function it is
 * about and compares what is left on disk. State lives in places that have to agree: the addon
 * folders, the record kept beside them, the backup folder, and the settings files of the account
 * and the character. Several tests therefore check more than one of these after a single call, and
 * the order of installs decides which version counts as the previous one.
 */
#include "core/addons/manage.h"

#include "core/addons/archive_install.h"
#include "core/cleanup/cleanup.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <tuple>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

// A game folder with one account and one character, and installations as the Addons tab makes them: the archive
// installed, then recorded.
class AddonManageTest : public ::testing::Test {
protected:
    // Declared first because members are initialised in the order of declaration and the paths
    // below are built from it.
    test::TempDir dir;
    fs::path client = dir / "World of Warcraft";
    fs::path addons = client / "Interface" / "AddOns";
    fs::path accountFile = client / "WTF" / "Account" / "PLAYER" / "AddOns.txt";
    fs::path characterFile = client / "WTF" / "Account" / "PLAYER" / "Realm" / "Hero" / "AddOns.txt";

    // The two settings files start with opposite states for the same addon, so a write that mixed
    // up account and character would show in the comparisons.
    void SetUp() override
    {
        test::writeGameFolder(pathToUtf8(client));
        test::writeFile(accountFile, "Other: enabled\n");
        test::writeFile(characterFile, "Other: disabled\n");
    }

    // Version `version` of an addon of two folders.
    void install(const std::string& version, const std::string& id = "github:a/dbm")
    {
        // Only the toc of DBM-Core carries the title and version; the toc of DBM-Party names
        // neither, yet both folders are expected to count as one addon.
        const std::string toc = "## Interface: 30300\n## Title: DBM\n## Version: " + version + "\n";
        const Result<InstalledAddons> installed =
            installAddonArchive(pathToUtf8(client),
                                test::buildZip({ZipEntry::file("DBM-Core/DBM-Core.toc", toc),
                                                ZipEntry::file("DBM-Core/core.lua", "-- core " + version),
                                                ZipEntry::file("DBM-Party/DBM-Party.toc", "## Interface: 30300\n"),
                                                ZipEntry::file("DBM-Party/party.lua", "-- party " + version)}),
                                version);
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // in the same test may merely follow from this one.
        ASSERT_TRUE(installed.ok()) << installed.error.text();
        // The record is built from what the installer reports, so the archive has to be installed
        // first: the folder names and the backup of the replaced version are known only then.
        ASSERT_TRUE(recordAddonInstall(pathToUtf8(client), {id, "Deadly Boss Mods", "GitHub", ""},
                                       installed.value.Version, installed.value.Names, installed.value.Backup)
                        .ok());
    }

    // The lines of a settings file, without line ends and blank lines.
    static std::vector<std::string> lines(const fs::path& file)
    {
        std::vector<std::string> out;
        std::string line;
        // The extra line break closes a last line that has none. "A\r\nB" gives A and B, and a
        // file that already ends in a line break only gains an empty line, which is dropped.
        for (char c : test::readFile(file) + "\n") {
            if (c == '\n') {
                if (!line.empty())
                    out.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        return out;
    }

    // The text of core.lua names its version, so it tells which version is really on disk,
    // whatever the record says.
    std::string coreText() const { return test::readFile(addons / "DBM-Core" / "core.lua"); }

    // EXPECT is used because ASSERT cannot stand in a function that returns a value. With no
    // record the test goes on with a default one instead of reading the front of an empty vector.
    AddonRecord record() const
    {
        const AddonRecords records = readAddonRecords(addons);
        EXPECT_EQ(records.Addons.size(), 1u);
        return records.Addons.empty() ? AddonRecord{} : records.Addons.front();
    }

    std::vector<InstalledAddon> listed() const
    {
        Result<std::vector<InstalledAddon>> got = listInstalledAddons(addons);
        EXPECT_TRUE(got.ok()) << got.error.text();
        return got.value;
    }

    // Counts the direct entries of the backup folder. The existence check comes first because a
    // directory_iterator on a missing path throws, and before anything is backed up the folder
    // need not exist.
    std::size_t backupFolders() const
    {
        const fs::path backups = client / ".orvane-backup" / "addons";
        return fs::exists(backups)
                   ? static_cast<std::size_t>(std::distance(fs::directory_iterator(backups), fs::directory_iterator()))
                   : 0;
    }
};

TEST_F(AddonManageTest, AnInstallationIsRecordedWithItsFilesAndTheVersionItReplaced)
{
    install("1.0");
    AddonRecord first = record();
    EXPECT_EQ(first.ID, "github:a/dbm");
    EXPECT_EQ(first.Installed.Version, "1.0");
    EXPECT_EQ(first.Installed.Folders, (std::vector<std::string>{"DBM-Core", "DBM-Party"}));
    // Two files in each of the two folders.
    EXPECT_EQ(first.Installed.Files.size(), 4u);
    EXPECT_EQ(first.Installed.InstalledAt.size(), 20u) << first.Installed.InstalledAt;
    EXPECT_FALSE(first.Previous);
    EXPECT_TRUE(locallyEditedFiles(addons, first.Installed).empty());

    install("2.0");
    const AddonRecord second = record();
    EXPECT_EQ(second.Installed.Version, "2.0");
    // Has to be an ASSERT, since the lines below dereference Previous.
    ASSERT_TRUE(second.Previous);
    EXPECT_EQ(second.Previous->Version, "1.0");
    EXPECT_EQ(second.Previous->Files, first.Installed.Files);
    // rfind with position 0 can match only at the start, so this tests for a prefix. The backup is
    // recorded relative to the game folder, with forward slashes.
    EXPECT_EQ(second.Previous->Backup.rfind(".orvane-backup/addons/", 0), 0u);

    // The two folders show up as a single entry, because the record ties them together.
    const std::vector<InstalledAddon> shown = listed();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Version, "2.0");
    EXPECT_EQ(shown[0].Folders, (std::vector<std::string>{"DBM-Core", "DBM-Party"}));

    // A player's change to a file shows, and so does a file gone.
    test::writeFile(addons / "DBM-Core" / "core.lua", "-- my own fix");
    // One file is edited and one deleted, in different folders; both are reported by the same path
    // form, relative to the AddOns folder.
    fs::remove(addons / "DBM-Party" / "party.lua");
    EXPECT_EQ(locallyEditedFiles(addons, second.Installed),
              (std::vector<std::string>{"DBM-Core/core.lua", "DBM-Party/party.lua"}));
}

TEST_F(AddonManageTest, RollingBackTwiceReturnsToTheNewerVersion)
{
    install("1.0");
    install("2.0");
    // The ID is given in other letter case than it was recorded in, and must still find the addon.
    Result<AddonRecord> back = rollBackAddon(pathToUtf8(client), "GITHUB:a/DBM");
    ASSERT_TRUE(back.ok()) << back.error.text();
    EXPECT_EQ(back.value.Installed.Version, "1.0");
    EXPECT_EQ(coreText(), "-- core 1.0");
    // The record returned to the caller has to be the one written to disk.
    EXPECT_EQ(record(), back.value);
    EXPECT_EQ(lines(accountFile),
              (std::vector<std::string>{"Other: enabled", "DBM-Core: enabled", "DBM-Party: enabled"}));

    // The first roll back made 2.0 the previous version, so the same call now goes forward again:
    // 1.0 and 2.0 swap places each time.
    back = rollBackAddon(pathToUtf8(client), "github:a/dbm");
    ASSERT_TRUE(back.ok()) << back.error.text();
    EXPECT_EQ(back.value.Installed.Version, "2.0");
    EXPECT_EQ(back.value.Previous->Version, "1.0");
    EXPECT_EQ(coreText(), "-- core 2.0");
    EXPECT_TRUE(locallyEditedFiles(addons, back.value.Installed).empty());
    EXPECT_EQ(backupFolders(), 1u) << "each roll back moves the installed version into the backup";
}

TEST_F(AddonManageTest, ARollBackThatCannotFinishLeavesTheFoldersAsTheyWere)
{
    install("1.0");
    install("2.0");
    const AddonRecord before = record();
    // Counts calls across the whole roll back. The first two moves take the two folders of 2.0
    // away, and the third would bring in the first folder of 1.0.
    int moves = 0;
    // The third move (the first folder of the earlier version) fails.
    const AddonFolderMove failing = [&](const fs::path& from, const fs::path& to) {
        // Only the third call fails. Later ones reach the real move, which the roll back needs to
        // put the folders of 2.0 back.
        if (++moves == 3)
            return Error("rename " + pathToUtf8(from) + " " + pathToUtf8(to) + ": permission denied");
        return moveAddonFolder(from, to);
    };
    const Result<AddonRecord> back = rollBackAddon(pathToUtf8(client), "github:a/dbm", failing);
    ASSERT_FALSE(back.ok());
    EXPECT_EQ(back.error.text().rfind("put back the earlier version: rename ", 0), 0u) << back.error.text();
    // Both folders are checked, since both had already been moved away when the failure came.
    EXPECT_EQ(coreText(), "-- core 2.0");
    EXPECT_TRUE(fs::exists(addons / "DBM-Party" / "party.lua"));
    EXPECT_EQ(record(), before);

    // Nothing to go back to.
    fs::remove_all(client / ".orvane-backup");
    fs::remove(addons / ".orvane-addons.json");
    install("3.0", "github:b/other");
    // The ID asked for is not the one just installed, so this covers an addon the record does not
    // know.
    EXPECT_EQ(rollBackAddon(pathToUtf8(client), "github:x/none").error.text(),
              "there is no earlier version of this addon to go back to");
}

TEST_F(AddonManageTest, RemovedAddonsLeaveTheGameAndComeBackWhole)
{
    install("1.0");
    // Written straight to disk without a record, so the test covers a hand-installed addon next to
    // a recorded one.
    test::writeFile(addons / "Bagnon" / "Bagnon.toc", "## Interface: 30300\n## Version: 1.7\n");
    // Enabling leaves the file without a final line break: Bagnon's line starts a line of its own.
    test::writeFile(accountFile, test::readFile(accountFile) + "\r\nBagnon: enabled\r\n");
    test::writeFile(characterFile, "Other: disabled\nDBM-Core: disabled\nBagnon: enabled\n");

    // The list is taken once, before the first removal, so the loop does not depend on folders
    // that disappear while it runs.
    for (const InstalledAddon& addon : listed())
        ASSERT_TRUE(removeAddon(pathToUtf8(client), addon).ok()) << addon.Title;
    EXPECT_FALSE(fs::exists(addons / "DBM-Core"));
    EXPECT_FALSE(fs::exists(addons / "Bagnon"));
    EXPECT_EQ(lines(accountFile), std::vector<std::string>{"Other: enabled"});
    EXPECT_EQ(lines(characterFile), std::vector<std::string>{"Other: disabled"});
    std::vector<InstalledAddon> shown = listed();
    ASSERT_EQ(shown.size(), 2u);
    for (const InstalledAddon& addon : shown)
        EXPECT_TRUE(addon.Removed) << addon.Title;

    // Each waits in the backup until restored; the clean-up leaves it there.
    ASSERT_TRUE(cleanupObsoleteVersionsIn("", "", pathToUtf8(client)).ok());
    // Restoring goes by ID, so a removed addon needs a record even if it was installed by hand and
    // had none before.
    for (const InstalledAddon& addon : shown)
        ASSERT_TRUE(restoreAddon(pathToUtf8(client), addon.Record->ID).ok()) << addon.Title;
    EXPECT_EQ(coreText(), "-- core 1.0");
    EXPECT_EQ(test::readFile(addons / "Bagnon" / "Bagnon.toc"), "## Interface: 30300\n## Version: 1.7\n");
    // A restore moves the folders out of the backup, leaving no copy behind.
    EXPECT_EQ(backupFolders(), 0u);
    shown = listed();
    ASSERT_EQ(shown.size(), 2u);
    // The record Bagnon had while it was away is dropped on its return, whereas DBM keeps the one
    // from its installation.
    EXPECT_FALSE(shown[0].Record) << "installed by hand again";
    EXPECT_FALSE(shown[0].Removed);
    ASSERT_TRUE(shown[1].Record);
    EXPECT_FALSE(shown[1].Removed);
    // The lines are all back, but not in their old order: Bagnon's stood last before the removals
    // and now comes ahead of DBM's.
    EXPECT_EQ(lines(accountFile), (std::vector<std::string>{"Other: enabled", "Bagnon: enabled", "DBM-Core: enabled",
                                                            "DBM-Party: enabled"}));
}

// A restore gives each character back exactly what the removal took: its state, each file's line ends and final
// newline, and no line or file where there was none.
TEST_F(AddonManageTest, ARestorePutsBackExactlyTheLinesTheRemovalTook)
{
    struct SettingsCase {
        std::string title;
        std::optional<std::string> account; // none: no such file
        std::optional<std::string> character;
    };
    // The cases vary the state, the line ends, the final newline and the position of the addon's
    // lines, because a restore could lose any of these separately.
    const std::vector<SettingsCase> cases = {
        {"disabled for the character, LF", "Other: enabled\nDBM-Core: enabled\nDBM-Party: enabled\n",
         "Other: disabled\nDBM-Core: disabled\nDBM-Party: enabled\n"},
        {"CRLF, the addon last without a final newline", "Other: enabled\r\nDBM-Core: enabled",
         "DBM-Core: disabled\r\nOther: enabled\r\nDBM-Party: disabled\r\n"},
        {"no final newline, the addon first", "DBM-Party: disabled\nOther: enabled", "Other: enabled"},
        {"only the addon's lines", "DBM-Core: enabled\r\nDBM-Party: enabled\r\n", "DBM-Core: disabled"},
        {"no line for the addon", "Other: enabled\r\n", "Other: disabled\n"},
        {"no files at all", std::nullopt, std::nullopt},
        {"no account file", std::nullopt, "DBM-Core: disabled\n"},
    };
    // Installed once for all cases: each pass removes the addon and restores it, which leaves it
    // ready for the next pass.
    install("1.0");
    // A second account and character without settings files, to show that a restore creates none
    // for them.
    const fs::path secondAccount = client / "WTF" / "Account" / "SECOND";
    fs::create_directories(secondAccount / "Realm" / "Alt");
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The file of the previous pass is deleted first, so that a case with no text really
        // starts without a file. Removing a missing file is not an error.
        for (const auto& [file, text] : {std::pair{accountFile, c.account}, std::pair{characterFile, c.character}}) {
            fs::remove(file);
            if (text)
                test::writeFile(file, *text);
        }
        std::optional<InstalledAddon> dbm;
        for (const InstalledAddon& addon : listed())
            if (addon.Record)
                dbm = addon;
        ASSERT_TRUE(dbm);
        ASSERT_TRUE(removeAddon(pathToUtf8(client), *dbm).ok());
        // While the addon is away, a file that held only its lines may be gone or remain without
        // them; both are accepted here, and the check after the restore settles the rest.
        for (const fs::path& file : {accountFile, characterFile}) {
            if (!fs::exists(file))
                continue;
            for (const std::string& line : lines(file)) {
                EXPECT_EQ(line.rfind("DBM-", 0), std::string::npos) << line;
            }
        }

        const Error restored = restoreAddon(pathToUtf8(client), dbm->Record->ID);
        ASSERT_TRUE(restored.ok()) << restored.text();
        // Compares the raw text rather than lines(), which would hide differences in line ends and
        // in the final newline. Existence is checked both ways, so a file created where there was
        // none fails too.
        for (const auto& [file, text] : {std::pair{accountFile, c.account}, std::pair{characterFile, c.character}}) {
            ASSERT_EQ(fs::exists(file), text.has_value()) << pathToUtf8(file);
            if (text) {
                EXPECT_EQ(test::readFile(file), *text) << pathToUtf8(file);
            }
        }
        EXPECT_FALSE(fs::exists(secondAccount / "AddOns.txt"));
        EXPECT_FALSE(fs::exists(secondAccount / "Realm" / "Alt" / "AddOns.txt"));
    }
}

// A settings file the game rewrote while the addon was away keeps its order; the lines return at its end, in its
// line ends, and a line the game wrote for the addon meanwhile gives way to the one the removal took.
TEST_F(AddonManageTest, ARestoreIntoAChangedSettingsFileAppendsTheLines)
{
    install("1.0");
    test::writeFile(characterFile, "DBM-Core: disabled\r\nOther: disabled\r\n");
    const std::vector<InstalledAddon> shown = listed();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(removeAddon(pathToUtf8(client), shown[0]).ok());
    // While the addon is away the file changes fully: Other switches state, New appears, and
    // DBM-Core is enabled on a last line without a line break.
    test::writeFile(characterFile, "Other: enabled\r\nNew: enabled\r\nDBM-Core: enabled");
    ASSERT_TRUE(restoreAddon(pathToUtf8(client), shown[0].Record->ID).ok());
    // DBM-Core is disabled again, as it was at the removal, and stands only once. DBM-Party had no
    // line in this file and gains none.
    EXPECT_EQ(test::readFile(characterFile), "Other: enabled\r\nNew: enabled\r\nDBM-Core: disabled");
}

// The clean-up keeps the two versions of each addon the record knows, and drops what no version needs any more.
TEST_F(AddonManageTest, TheCleanUpKeepsTheVersionBeforeEachAddon)
{
    install("1.0");
    install("2.0");
    install("3.0");
    // Each install over an earlier one adds a backup: 2.0 set aside 1.0, and 3.0 set aside 2.0.
    EXPECT_EQ(backupFolders(), 2u);
    ASSERT_TRUE(cleanupObsoleteVersionsIn("", "", pathToUtf8(client)).ok());
    EXPECT_EQ(backupFolders(), 1u);
    // The count alone does not say which backup survived; rolling back from 3.0 to 2.0 does.
    const Result<AddonRecord> back = rollBackAddon(pathToUtf8(client), "github:a/dbm");
    ASSERT_TRUE(back.ok()) << back.error.text();
    EXPECT_EQ(coreText(), "-- core 2.0");
}

// The server's own addon folders, whatever their letter case and whatever the record claims of them, are listed each
// on its own as the server's, and a removal leaves them and the record as they are.
TEST_F(AddonManageTest, TheServersAddonsAreListedAsItsOwnAndNeverRemoved)
{
    install("1.0");
    test::writeFile(addons / "orvane" / "Orvane.toc", "## Interface: 30300\n## Title: Orvane\n## Version: 7\n");
    test::writeFile(addons / "ORVANEHEROICUI" / "OrvaneHeroicUI.toc", "## Interface: 30300\n");
    // Shares the start of its name with the server's folders but is not one of them, so matching
    // by prefix would be wrong.
    test::writeFile(addons / "OrvaneExtra" / "OrvaneExtra.toc", "## Interface: 30300\n");
    AddonRecords records = readAddonRecords(addons);
    // Makes the record of DBM claim a server folder, in other letter case than the folder has on
    // disk.
    records.Addons.at(0).Installed.Folders.push_back("OrvaneHeroicUI");
    ASSERT_TRUE(writeAddonRecords(addons, records).ok());

    const std::vector<InstalledAddon> shown = listed();
    std::vector<std::tuple<std::vector<std::string>, bool, bool>> seen; // folders, server's, recorded
    for (const InstalledAddon& addon : shown)
        seen.emplace_back(addon.Folders, addon.Server, addon.Record.has_value());
    // DBM is listed without the folder it falsely claims. The order ignores letter case: by plain
    // character values ORVANEHEROICUI would come before orvane.
    EXPECT_EQ(seen, (std::vector<std::tuple<std::vector<std::string>, bool, bool>>{
                        {{"DBM-Core", "DBM-Party"}, false, true},
                        {{"orvane"}, true, false},
                        {{"OrvaneExtra"}, false, false},
                        {{"ORVANEHEROICUI"}, true, false},
                    }));

    const Error refused = removeAddon(pathToUtf8(client), shown.at(1));
    EXPECT_EQ(refused.text(), "remove Orvane: the server's addons are kept by the launcher's content update");
    EXPECT_TRUE(fs::exists(addons / "orvane" / "Orvane.toc"));
    // The record is compared with the altered one, so the refusal must not even correct the false
    // claim.
    EXPECT_EQ(readAddonRecords(addons).Addons, records.Addons);
    EXPECT_EQ(backupFolders(), 0u);
}

// Installing over an addon put in by hand keeps the hand-installed folders for a roll back.
TEST_F(AddonManageTest, AnAddonInstalledByHandCanBeReturnedTo)
{
    // Only one of the two folders exists before the install, so the earlier version and the
    // archive differ in their sets of folders.
    test::writeFile(addons / "DBM-Core" / "DBM-Core.toc", "## Interface: 30300\n## Version: hand\n");
    test::writeFile(addons / "DBM-Core" / "core.lua", "-- by hand");
    install("1.0");
    const AddonRecord installed = record();
    // A previous version is noted although the replaced folder was never recorded.
    ASSERT_TRUE(installed.Previous);
    EXPECT_EQ(installed.Previous->Folders, std::vector<std::string>{"DBM-Core"});
    const Result<AddonRecord> back = rollBackAddon(pathToUtf8(client), "github:a/dbm");
    ASSERT_TRUE(back.ok()) << back.error.text();
    EXPECT_EQ(coreText(), "-- by hand");
    // Rolling back has to take away every folder of the installed version, not just overwrite
    // those the earlier one also had.
    EXPECT_FALSE(fs::exists(addons / "DBM-Party")) << "the hand-installed version had no such folder";
}

} // namespace
} // namespace orvane
