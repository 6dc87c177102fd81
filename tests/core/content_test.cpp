/*
 * Runs the content check, the update and the verify calls against a temporary client folder and a
 * test server, then compares the folder, the backup and the server's request counts with what each
 * run should leave. The fixture holds the published files as path and content pairs, and publish
 * serves them and puts out a manifest that names them. A test puts the folder into some state, by
 * hand or through an earlier update, makes one call and reads back the result text and the disk.
 * Whatever a test changes in the list of files reaches the server at the next publish, so the
 * order of those two steps matters.
 */
#include "core/content/content.h"

#include "core/cleanup/cleanup.h"
#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "core/server_fixture.h"

#include "support/folder_link.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "base/time_stamp.h"
#include "platform/files.h"
#include "platform/local_paths.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A valid client folder and a server publishing three managed files.
class ContentTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    // The order here is the manifest order, which the tests rely on for progress messages, for the
    // names in a repair summary and for which download comes first. The sizes are 200000, 20 and
    // 12 bytes, and several expectations below are worked out from them. Tests that need other
    // content change an entry and call publish again.
    std::vector<std::pair<std::string, std::string>> files = {
        {"Data/patch-T.mpq", std::string(200000, 'p')},
        {"Interface/AddOns/Orvane/Orvane.toc", "## Interface: 30300\n"},
        {"Interface/AddOns/OrvaneHeroicUI/core.lua", "print('hi')\n"},
    };

    // Also called from inside a test to bring back a complete client folder and a good manifest
    // after the test has spoiled them.
    void SetUp() override
    {
        test::writeGameFolder(pathToUtf8(client()));
        publish();
    }

    // Serves the present bytes of the files and then publishes a manifest with their paths,
    // addresses and contents. Calling it again replaces both, so it also undoes a wrong answer
    // that a test has put on one of the file routes. The request counts carry on across calls, and
    // tests that update twice add them up.
    void publish(const std::string& version = "2025.12")
    {
        std::vector<std::tuple<std::string, std::string, std::string>> entries;
        for (const auto& [path, bytes] : files)
            entries.emplace_back(path, fixture.serveFile(path, bytes), bytes);
        fixture.publishPayload(test::payloadFor(entries, version));
    }

    fs::path client() const { return dir / "World of Warcraft"; }
    std::string clientText() const { return pathToUtf8(client()); }

    // Writes the published content straight into the client folder without running an update. The
    // content is current afterwards, but there is no record that the launcher installed it, and
    // that decides whether a copy replaced later is kept in the backup.
    void installAllByHand()
    {
        for (const auto& [path, bytes] : files)
            test::writeFile(client() / pathFromUtf8(path), bytes);
    }

    // The client's files, by path relative to the client folder, leaving out the partial downloads.
    std::map<std::string, std::string> clientFiles() const
    {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(client()))
            if (e.is_regular_file() && pathToUtf8(e.path().filename()).rfind(partialPrefix, 0) != 0)
                out[pathToUtf8(fs::relative(e.path(), client()))] = test::readFile(e.path());
        return out;
    }

    // The partial downloads in the client folder, by path relative to it.
    std::vector<std::string> partials() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(client()))
            if (pathToUtf8(e.path().filename()).rfind(partialPrefix, 0) == 0)
                out.push_back(fs::relative(e.path(), client()).generic_string());
        // A directory walk has no defined order, so the list is sorted before tests compare it
        // with a fixed one.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Lists the entries directly below the backup folder, one for each run that kept something.
    // The order is whatever the directory walk gives, so the tests check that there is exactly one
    // before they use the first.
    std::vector<fs::path> backupRoots() const
    {
        std::vector<fs::path> out;
        // A run that keeps nothing makes no backup folder, and iterating over a missing folder
        // would throw.
        if (fs::exists(client() / ".orvane-backup"))
            for (const auto& e : fs::directory_iterator(client() / ".orvane-backup"))
                out.push_back(e.path());
        return out;
    }

    // Runs the ordinary update and, when a list is given, collects its progress messages. Progress
    // can be reported repeatedly under one message, so a message equal to the last one is dropped
    // and the list shows the order of the steps and not the number of reports.
    Result<std::string> update(std::vector<std::string>* messages = nullptr)
    {
        return UpdateWithDetailedProgress(fixture.config, clientText(), [messages](const UpdateProgress& p) {
            if (messages && (messages->empty() || messages->back() != p.Message))
                messages->push_back(p.Message);
        });
    }
};

TEST_F(ContentTest, AFreshClientIsOutdatedAndAnUpdateInstallsEverything)
{
    Result<ContentStatus> status = CheckContent(fixture.config, clientText());
    ASSERT_TRUE(status.ok()) << status.error.text();
    EXPECT_EQ(status.value.Version, "2025.12");
    EXPECT_FALSE(status.value.UpToDate);
    // A missing file counts as outdated, so an empty client gives 3.
    EXPECT_EQ(status.value.Outdated, 3);

    std::vector<std::string> messages;
    const Result<std::string> summary = update(&messages);
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_EQ(summary.value, "Installed client content 2025.12 (3 files updated).");
    // The order shows the three passes: every file is verified, then every needed file is
    // downloaded, and only then does the first install start. A download that fails therefore
    // leaves the client as it was. The size is 200000 + 20 + 12 = 200032 bytes, which is 0.19 MiB
    // and is shown as 0.2.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Validating your World of Warcraft installation\u2026",
                            "Checking the signed Orvane content manifest\u2026",
                            "Verifying file 1 of 3: patch-T.mpq",
                            "Verifying file 2 of 3: Orvane.toc",
                            "Verifying file 3 of 3: core.lua",
                            "3 files, 0.2 MiB to download",
                            "Downloading update file 1 of 3: patch-T.mpq",
                            "Downloading update file 2 of 3: Orvane.toc",
                            "Downloading update file 3 of 3: core.lua",
                            "Installing update file 1 of 3: patch-T.mpq",
                            "Installing update file 2 of 3: Orvane.toc",
                            "Installing update file 3 of 3: core.lua",
                            "Installation complete. Your client is ready to play.",
                        }));
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(test::readFile(client() / pathFromUtf8(path)), bytes) << path;
    // Nothing was replaced, so nothing was backed up.
    EXPECT_TRUE(backupRoots().empty());

    // The same check as at the start must now find nothing to do, which shows that the check and
    // the update agree on what is current.
    status = CheckContent(fixture.config, clientText());
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status.value.UpToDate);
    EXPECT_EQ(status.value.Outdated, 0);
}

TEST_F(ContentTest, ACurrentClientIsLeftAlone)
{
    installAllByHand();
    std::vector<std::string> messages;
    const Result<std::string> summary = update(&messages);
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_EQ(summary.value, "Client content 2025.12 is already current.");
    EXPECT_EQ(messages.back(), "Verification complete. Your client is already up to date.");
    EXPECT_TRUE(backupRoots().empty());
    // A current file is not downloaded again.
    EXPECT_EQ(fixture.server.requestCount("/files/Data/patch-T.mpq"), 0u);
}

TEST_F(ContentTest, AnExtraByteMakesAFileOutdatedAndTheUpdateKeepsTheOldOne)
{
    installAllByHand();
    // The file is now 21 bytes where the manifest has 20, with the right content at its start, so
    // a comparison that stopped at the expected length would miss the change.
    test::writeFile(client() / "Interface/AddOns/Orvane/Orvane.toc", files[1].second + "x");
    const Result<ContentStatus> status = CheckContent(fixture.config, clientText());
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status.value.Outdated, 1);

    const Result<std::string> summary = update();
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_EQ(summary.value, "Installed client content 2025.12 (1 file updated).");
    const std::vector<fs::path> roots = backupRoots();
    ASSERT_EQ(roots.size(), 1u);
    // The folder is named after the time of the run in the form 20250102-150405: eight digits, a
    // hyphen and six digits make 15 characters.
    EXPECT_EQ(roots[0].filename().string().size(), 15u);
    // These files were placed by hand, so there is no record of an install and the changed copy is
    // kept with its extra byte.
    EXPECT_EQ(test::readFile(roots[0] / "Interface/AddOns/Orvane/Orvane.toc"), files[1].second + "x");
}

TEST_F(ContentTest, LegacyAddonFoldersAreMovedIntoTheBackup)
{
    installAllByHand();
    // This folder is not in the manifest. The check still reports the client as up to date, while
    // the update moves the folder away and counts it as an updated file, so the two calls differ
    // on purpose in this test.
    test::writeFile(client() / "Interface/AddOns/ToCloud9Client/ToCloud9Client.toc", "legacy");
    const Result<ContentStatus> status = CheckContent(fixture.config, clientText());
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status.value.UpToDate);

    const Result<std::string> summary = update();
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_EQ(summary.value, "Installed client content 2025.12 (1 file updated).");
    EXPECT_FALSE(fs::exists(client() / "Interface/AddOns/ToCloud9Client"));
    const std::vector<fs::path> roots = backupRoots();
    ASSERT_EQ(roots.size(), 1u);
    // The file keeps its path relative to the client folder inside the backup.
    EXPECT_EQ(test::readFile(roots[0] / "Interface/AddOns/ToCloud9Client/ToCloud9Client.toc"), "legacy");
}

TEST_F(ContentTest, AnUpperCaseDigestDoesNotMakeAFileOutdated)
{
    installAllByHand();
    std::vector<std::tuple<std::string, std::string, std::string>> entries;
    for (const auto& [path, bytes] : files)
        entries.emplace_back(path, fixture.fileUrl(path), bytes);
    std::string payload = test::payloadFor(entries);
    for (const auto& [path, bytes] : files) {
        const std::string lower = sha256Hex(bytes);
        std::string upper = lower;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, and a plain char may be negative.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Swaps the digest in the payload for its upper-case form before it is published. This
        // relies on the payload holding the digest in lower case: if find came back empty-handed,
        // replace would throw and the test would stop here.
        payload.replace(payload.find(lower), lower.size(), upper);
    }
    fixture.publishPayload(payload);
    const Result<ContentStatus> status = CheckContent(fixture.config, clientText());
    ASSERT_TRUE(status.ok()) << status.error.text();
    EXPECT_TRUE(status.value.UpToDate);
}

TEST_F(ContentTest, ADownloadFailureChangesNothingAndKeepsWhatArrivedVerified)
{
    test::writeFile(client() / "Data/patch-T.mpq", "old archive");
    // This answer is 12 bytes long, exactly like the real core.lua, so its length gives nothing
    // away and only the digest can tell them apart. It is the last file in the manifest, so the
    // other two have arrived by the time it fails.
    fixture.server.serveBytes("/files/Interface/AddOns/OrvaneHeroicUI/core.lua", "tampered!!!!");
    const std::map<std::string, std::string> before = clientFiles();
    const Result<std::string> summary = update();
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error.text(), "download Interface/AddOns/OrvaneHeroicUI/core.lua failed SHA-256 verification");
    // The old archive is still in place although its new version was downloaded whole, because
    // installing starts only after the last download has succeeded.
    EXPECT_EQ(clientFiles(), before);
    EXPECT_TRUE(backupRoots().empty());
    // The two files that arrived whole wait beside their targets; the tampered one is gone.
    EXPECT_EQ(partials(), (std::vector<std::string>{
                              "Data/" + pathToUtf8(partialFileFor("", sha256Hex(files[0].second))),
                              "Interface/AddOns/Orvane/" + pathToUtf8(partialFileFor("", sha256Hex(files[1].second))),
                          }));

    // The next try downloads only the file that failed.
    publish();
    const Result<std::string> again = update();
    ASSERT_TRUE(again.ok()) << again.error.text();
    // The counts cover both tries: the archive was requested in the first one and then taken from
    // its partial file, while core.lua was requested once in each.
    EXPECT_EQ(fixture.server.requestCount("/files/Data/patch-T.mpq"), 1u);
    EXPECT_EQ(fixture.server.requestCount("/files/Interface/AddOns/OrvaneHeroicUI/core.lua"), 2u);
    EXPECT_TRUE(partials().empty());
    for (const auto& [path, bytes] : files)
        EXPECT_TRUE(test::readFile(client() / pathFromUtf8(path)) == bytes) << path;
}

TEST_F(ContentTest, PartialDownloadsOfContentTheManifestNoLongerNamesAreRemoved)
{
    installAllByHand();
    test::writeFile(client() / "Data/patch-T.mpq", "old archive");
    // The name comes from the digest of other content, so this partial lies in the same folder as
    // the archive's own partial without being mistaken for it. The archive is outdated here so
    // that the run really downloads into that folder.
    const fs::path stale = partialFileFor(client() / "Data", sha256Hex("an older patch"));
    test::writeFile(stale, "an older pa");
    // The validator file belongs to the partial file and has to go with it.
    test::writeFile(validatorFileFor(stale), "\"7\"");
    // A partial of a file that is current now goes too.
    const fs::path current = partialFileFor(client() / "Interface/AddOns/Orvane", sha256Hex(files[1].second));
    test::writeFile(current, "## Inter");
    const Result<std::string> summary = update();
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_TRUE(partials().empty());
    EXPECT_TRUE(test::readFile(client() / "Data/patch-T.mpq") == files[0].second);
}

TEST_F(ContentTest, VerifyFilesSaysWhatItRepaired)
{
    installAllByHand();
    // The null argument runs the verify without a progress callback.
    Result<std::string> summary = VerifyFiles(fixture.config, clientText(), nullptr);
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_EQ(summary.value, "All 3 files verified");

    test::writeFile(client() / "Interface/AddOns/Orvane/Orvane.toc", "changed by hand");
    // A missing file is repaired just like a changed one. It is removed after the toc was changed,
    // yet the summary names it first, since the names follow the manifest order.
    fs::remove(client() / "Data/patch-T.mpq");
    summary = VerifyFiles(fixture.config, clientText(), nullptr);
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_EQ(summary.value, "Repaired 2 of 3 files: patch-T.mpq, Orvane.toc");
    EXPECT_EQ(test::readFile(client() / "Interface/AddOns/Orvane/Orvane.toc"), files[1].second);
}

// What a run does with the copy it replaces, by what the launcher last installed at its path: an older version it
// installed is kept in the backup; a copy that differs from what it installed is damaged and goes, and a run that
// keeps nothing makes no backup folder. Without a record of what was installed, every copy is kept.
TEST_F(ContentTest, OnlyCopiesAsInstalledAreKeptInTheBackup)
{
    // The two versions differ in length as well as in content, 150000 against 200000 bytes.
    const std::string older(150000, 'o');
    const std::string newer(200000, 'n');
    const std::string olderToc = files[1].second;
    struct Case {
        const char* name;
        bool recorded;           // an earlier update installed the older content; else it was copied by hand
        std::string patchOnDisk; // what the player's patch holds before the run ("" for the older one as installed)
        std::string tocOnDisk;   // the same for Orvane.toc
        bool newerPublished;     // the server offers newer content; else the same one again
        bool verify;             // VERIFY FILES; else the ordinary update
        std::map<std::string, std::string> backup;
    };
    // Damage that keeps the length of the installed copy, 150000 bytes, can only be found by its
    // content. The cases that use three bytes cover damage that shows in the length.
    const std::string sameSize(older.size(), 'd');
    // In the first case the launcher installed the older patch, so its untouched copy goes into
    // the backup; the toc is current, is not replaced and does not appear there. In the third the
    // patch has the recorded length but other content, so it is replaced and not kept. The same
    // damaged content is kept in the case without a record, because nothing tells it from a file
    // the player wants.
    const std::vector<Case> cases = {
        {"update over the copy as installed", true, "", "", true, false, {{"Data/patch-T.mpq", older}}},
        {"verify over the copy as installed", true, "", "", true, true, {{"Data/patch-T.mpq", older}}},
        {"update over a damaged copy", true, sameSize, "", true, false, {}},
        {"update over a truncated copy", true, "ooo", "", true, false, {}},
        {"repair by verify", true, sameSize, "", false, true, {}},
        {"repair by update", true, "ooo", "", false, false, {}},
        {"update over a damaged and a good copy", true, sameSize, "## changed\n", true, false, {}},
        {"update over a good patch beside a damaged addon file",
         true,
         "",
         "## changed\n",
         true,
         false,
         {{"Data/patch-T.mpq", older}}},
        {"verify without a record", false, sameSize, "", false, true, {{"Data/patch-T.mpq", sameSize}}},
        {"update without a record", false, "", "", true, false, {{"Data/patch-T.mpq", older}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new client folder, so copies and backups of the case before
        // cannot be counted in this one.
        fs::remove_all(client());
        test::writeGameFolder(clientText());
        // The case before may have left the newer content in the list, so it is put back before
        // the older version is published.
        files[0].second = older;
        files[1].second = olderToc;
        publish("2025.11");
        if (c.recorded)
            ASSERT_TRUE(update().ok());
        else
            installAllByHand();
        // The first install had nothing to replace, so whatever backup is found after the run
        // under test was made by that run.
        ASSERT_TRUE(backupRoots().empty());
        // An empty string means that the copy stays as it was installed, so a case cannot ask for
        // an empty file on disk.
        if (!c.patchOnDisk.empty())
            test::writeFile(client() / "Data/patch-T.mpq", c.patchOnDisk);
        if (!c.tocOnDisk.empty())
            test::writeFile(client() / "Interface/AddOns/Orvane/Orvane.toc", c.tocOnDisk);
        // Without newer content the manifest stays at the older version, and the run can only be a
        // repair.
        if (c.newerPublished) {
            files[0].second = newer;
            publish("2025.12");
        }

        const Result<std::string> summary = c.verify ? VerifyFiles(fixture.config, clientText(), nullptr) : update();
        ASSERT_TRUE(summary.ok()) << summary.error.text();
        for (const auto& [path, bytes] : files)
            EXPECT_TRUE(test::readFile(client() / pathFromUtf8(path)) == bytes) << path;
        const std::vector<fs::path> roots = backupRoots();
        if (c.backup.empty()) {
            EXPECT_TRUE(roots.empty());
        } else {
            ASSERT_EQ(roots.size(), 1u);
            // Comparing the whole folder also catches a copy that was kept but should have gone,
            // as with the changed toc beside a good patch.
            EXPECT_TRUE(test::filesBelow(roots[0]) == c.backup);
        }
    }
}

// What the managed addon folders hold beyond the manifest: counted by the check, and moved into the run's backup
// at its relative path by a whole run only. A link is the player's and is never followed, counted or moved: each
// link here points at a folder outside the client folder holding Inside.lua.
TEST_F(ContentTest, EntriesOfTheManagedAddonFoldersTheManifestDoesNotNameGoIntoTheBackup)
{
    // What is run in a case. The last two are ordinary updates that stop early: one gets wrong
    // bytes for core.lua, the other is given a signal that was raised before the start.
    enum class Run { update, verify, failedDownload, cancelled };
    // Names of a partial file and its validator for content that the manifest does not name. They
    // are made by the same functions the launcher uses, so the cases need not spell out the
    // naming.
    const std::string stalePartial = pathToUtf8(partialFileFor("", sha256Hex("an older toc")));
    const std::string staleValidator = pathToUtf8(validatorFileFor(partialFileFor("", sha256Hex("an older toc"))));
    struct Case {
        const char* name;
        std::map<std::string, std::string> extra; // written into the client folder beside the manifest's files
        std::vector<std::string> links;           // made in the client folder before the manifest's files
        std::string tocOnDisk;                    // where the player's Orvane.toc is, when not at its manifest path
        bool coreLuaMissing;                      // a managed file for the run to download
        Run run;
        int extraneous; // what the check counts
        std::string summary;
        std::map<std::string, std::string> backup; // the files the run moved into its backup
        std::vector<std::string> backupLinks;      // the links it moved there
        std::vector<std::string> gone;             // what no longer exists after the run
    };
    const std::string retired = "Interface/AddOns/Orvane/Retired.lua";
    // Extra entries are counted by file, not by folder: the two files below media give 2, and the
    // folders emptied by moving them go without being counted. The summary leaves out the part
    // whose count is 0, so removing one extra file says nothing about updated files. The cases
    // that stop early have core.lua missing, because without a download there would be nothing to
    // fail.
    const std::vector<Case> cases = {
        {"a retired file in a managed folder",
         {{retired, "old"}},
         {},
         "",
         false,
         Run::update,
         1,
         "Installed client content 2025.12 (1 extra file removed).",
         {{retired, "old"}},
         {},
         {}},
        {"retired files deep in a named folder take their emptied folders along",
         {{"Interface/AddOns/OrvaneHeroicUI/media/old/a.blp", "a"},
          {"Interface/AddOns/OrvaneHeroicUI/media/b.blp", "b"}},
         {},
         "",
         false,
         Run::update,
         2,
         "Installed client content 2025.12 (2 extra files removed).",
         {{"Interface/AddOns/OrvaneHeroicUI/media/old/a.blp", "a"},
          {"Interface/AddOns/OrvaneHeroicUI/media/b.blp", "b"}},
         {},
         {"Interface/AddOns/OrvaneHeroicUI/media"}},
        {"a managed folder the manifest no longer names is emptied and removed",
         {{"Interface/AddOns/OrvaneMultiSpecs/OrvaneMultiSpecs.toc", "## Title"},
          {"Interface/AddOns/OrvaneMultiSpecs/Specs/Specs.lua", "specs"}},
         {},
         "",
         false,
         Run::update,
         2,
         "Installed client content 2025.12 (2 extra files removed).",
         {{"Interface/AddOns/OrvaneMultiSpecs/OrvaneMultiSpecs.toc", "## Title"},
          {"Interface/AddOns/OrvaneMultiSpecs/Specs/Specs.lua", "specs"}},
         {},
         {"Interface/AddOns/OrvaneMultiSpecs"}},
        {"a file named in another letter case is no extra file",
         {},
         {},
         "Interface/AddOns/ORVANE/orvane.TOC",
         false,
         Run::update,
         0,
         "Client content 2025.12 is already current.",
         {},
         {},
         {}},
        {"the player's own addons and the AddOns lists stay, the launcher's own files are no extra files",
         {{"Interface/AddOns/OrvaneExtras/OrvaneExtras.toc", "## Title: mine"},
          {"Interface/AddOns/Orvane.txt", "notes"},
          {"Interface/AddOns/MyBags/MyBags.lua", "bags"},
          {"Interface/AddOns/Orvane/.orvane-update-123.tmp", "half"},
          {"Interface/AddOns/Orvane/" + stalePartial, "## Inter"},
          {"Interface/AddOns/Orvane/" + staleValidator, "\"7\""}},
         {},
         "",
         false,
         Run::update,
         0,
         "Client content 2025.12 is already current.",
         {},
         {},
         // The update's own clean-up of partial files, as before: gone, and not into the backup.
         {"Interface/AddOns/Orvane/" + stalePartial, "Interface/AddOns/Orvane/" + staleValidator}},
        {"a link inside a managed folder is the player's and stays",
         {},
         {"Interface/AddOns/Orvane/Shared"},
         "",
         false,
         Run::update,
         0,
         "Client content 2025.12 is already current.",
         {},
         {},
         {}},
        {"a named managed folder that is a link is written through and not sorted",
         {},
         {"Interface/AddOns/Orvane"},
         "",
         false,
         Run::update,
         0,
         "Client content 2025.12 is already current.",
         {},
         {},
         {}},
        {"a retired managed folder that is a link stays",
         {},
         {"Interface/AddOns/OrvaneMultiSpecs"},
         "",
         false,
         Run::update,
         0,
         "Client content 2025.12 is already current.",
         {},
         {},
         {}},
        {"an update that also installs a file",
         {{retired, "old"}},
         {},
         "",
         true,
         Run::update,
         1,
         "Installed client content 2025.12 (1 file updated, 1 extra file removed).",
         {{retired, "old"}},
         {},
         {}},
        {"verify with nothing to repair",
         {{retired, "old"}},
         {},
         "",
         false,
         Run::verify,
         1,
         "All 3 files verified, 1 extra file removed",
         {{retired, "old"}},
         {},
         {}},
        {"verify that repairs a file",
         {{retired, "old"}},
         {},
         "",
         true,
         Run::verify,
         1,
         "Repaired 1 of 3 files: core.lua; 1 extra file removed",
         {{retired, "old"}},
         {},
         {}},
        {"a failed download moves nothing",
         {{retired, "old"}, {"Interface/AddOns/OrvaneMultiSpecs/OrvaneMultiSpecs.toc", "## Title"}},
         {"Interface/AddOns/Orvane/Shared"},
         "",
         true,
         Run::failedDownload,
         2,
         "",
         {},
         {},
         {}},
        {"a cancelled run moves nothing",
         {{retired, "old"}, {"Interface/AddOns/OrvaneMultiSpecs/OrvaneMultiSpecs.toc", "## Title"}},
         {"Interface/AddOns/Orvane/Shared"},
         "",
         true,
         Run::cancelled,
         2,
         "",
         {},
         {},
         {}},
    };
    // The link targets lie beside the client folder and not in it, so a walk that stays inside the
    // client reaches them only by following a link.
    const fs::path outside = dir / "outside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wine cannot remove a folder symbolic link once made (the next case could not clear the folder); the
        // walk never enters a link on any system, and the POSIX build runs these cases.
        if (platform::runsOnWindows() && !c.links.empty())
            continue;
        ASSERT_TRUE(platform::removeTree(client()).ok());
        ASSERT_TRUE(platform::removeTree(outside).ok());
        test::writeGameFolder(clientText());
        // Serves the right bytes for core.lua again after a case that replaced them.
        publish();
        std::map<std::string, fs::path> targets;
        for (const std::string& link : c.links) {
            // The number of links made so far gives each target its own folder: 0, then 1 and so
            // on.
            const fs::path target = outside / std::to_string(targets.size());
            test::writeFile(target / "Inside.lua", "inside");
            // The links come before the managed files, since a managed folder may itself be the
            // link. Its parent has to exist first, and the files written later then land in the
            // folder it points at.
            fs::create_directories((client() / pathFromUtf8(link)).parent_path());
            test::makeFolderLink(target, client() / pathFromUtf8(link));
            targets[link] = target;
        }
        // When a case gives another place for the toc, its content is written there instead, and
        // nothing is written at the manifest path.
        for (const auto& [path, bytes] : files)
            test::writeFile(
                client() / pathFromUtf8(path == files[1].first && !c.tocOnDisk.empty() ? c.tocOnDisk : path), bytes);
        if (c.coreLuaMissing)
            fs::remove(client() / pathFromUtf8(files[2].first));
        for (const auto& [path, bytes] : c.extra)
            test::writeFile(client() / pathFromUtf8(path), bytes);

        // The state is checked before the run. Missing and extra files are counted apart, and
        // either kind alone is enough to make the client not up to date.
        const Result<ContentStatus> status = CheckContent(fixture.config, clientText());
        ASSERT_TRUE(status.ok()) << status.error.text();
        EXPECT_EQ(status.value.Extraneous, c.extraneous);
        EXPECT_EQ(status.value.Outdated, c.coreLuaMissing ? 1 : 0);
        EXPECT_EQ(status.value.UpToDate, c.extraneous == 0 && !c.coreLuaMissing);

        Result<std::string> summary;
        if (c.run == Run::verify) {
            summary = VerifyFiles(fixture.config, clientText(), nullptr);
        } else if (c.run == Run::cancelled) {
            const CancelSignal cancel;
            // The signal is raised before the update starts, so the outcome does not depend on
            // timing.
            cancel.request();
            summary = UpdateWithDetailedProgress(fixture.config, clientText(), nullptr, cancel);
        } else {
            if (c.run == Run::failedDownload)
                fixture.server.serveBytes("/files/" + files[2].first, "tampered!!!!");
            summary = update();
        }
        // Checked for stopped runs too, so that a walk through a link shows up whatever the
        // outcome of the run was.
        for (const auto& [link, target] : targets)
            EXPECT_EQ(test::readFile(target / "Inside.lua"), "inside") << "the link " << link << " was followed";
        // A stopped run must leave the extra files and the links where they were. Nothing after
        // this applies to it: there is no summary, and core.lua is still missing, so the client
        // would not pass the final check.
        if (c.run == Run::failedDownload || c.run == Run::cancelled) {
            ASSERT_FALSE(summary.ok());
            EXPECT_TRUE(backupRoots().empty());
            for (const auto& [path, bytes] : c.extra)
                EXPECT_EQ(test::readFile(client() / pathFromUtf8(path)), bytes) << path;
            for (const std::string& link : c.links)
                EXPECT_EQ(platform::inspectEntry(client() / pathFromUtf8(link)).value, platform::EntryKind::link);
            continue;
        }
        ASSERT_TRUE(summary.ok()) << summary.error.text();
        EXPECT_EQ(summary.value, c.summary);

        const std::vector<fs::path> roots = backupRoots();
        if (c.backup.empty() && c.backupLinks.empty()) {
            EXPECT_TRUE(roots.empty());
        } else {
            ASSERT_EQ(roots.size(), 1u);
            EXPECT_EQ(test::filesBelow(roots[0]), c.backup);
            for (const std::string& link : c.backupLinks) {
                EXPECT_EQ(platform::inspectEntry(roots[0] / pathFromUtf8(link)).value, platform::EntryKind::link);
                EXPECT_EQ(fs::read_symlink(roots[0] / pathFromUtf8(link)), targets[link]);
                // symlink_status looks at the link itself, whereas exists on the plain path
                // follows it and would report a link with a missing target as absent.
                EXPECT_FALSE(fs::exists(fs::symlink_status(client() / pathFromUtf8(link)))) << link;
            }
        }
        for (const std::string& path : c.gone)
            EXPECT_FALSE(fs::exists(fs::symlink_status(client() / pathFromUtf8(path)))) << path;
        // An extra file has left the client if it is in the backup or is listed as gone, and must
        // still be there otherwise. For example, the stale partial is listed as gone and not in
        // the backup, while MyBags.lua is in neither and has to stay.
        for (const auto& [path, bytes] : c.extra) {
            const bool moved = c.backup.count(path) > 0;
            const bool removed = std::find(c.gone.begin(), c.gone.end(), path) != c.gone.end();
            EXPECT_EQ(fs::exists(client() / pathFromUtf8(path)), !moved && !removed) << path;
        }
        for (const std::string& link : c.links) {
            const bool moved = std::find(c.backupLinks.begin(), c.backupLinks.end(), link) != c.backupLinks.end();
            EXPECT_EQ(platform::inspectEntry(client() / pathFromUtf8(link)).value,
                      moved ? platform::EntryKind::missing : platform::EntryKind::link)
                << link;
        }
        // A completed run must leave nothing for the next one, neither outdated nor extra files.
        const Result<ContentStatus> after = CheckContent(fixture.config, clientText());
        ASSERT_TRUE(after.ok()) << after.error.text();
        EXPECT_TRUE(after.value.UpToDate);
        EXPECT_EQ(after.value.Extraneous, 0);
        for (const auto& [path, bytes] : files)
            EXPECT_EQ(test::readFile(platform::resolveGamePath(client(), path)), bytes) << path;
    }
}

// The start-up clean-up keeps the newest backup; a repair made none, so the good one it would have cost stays.
TEST_F(ContentTest, ARepairNeverCostsTheLastGoodBackup)
{
    const std::string older(150000, 'o');
    // Sets the time that later runs are given. Backup folders are named after it, so runs an hour
    // apart get different names however fast the test runs. The time is captured by value because
    // the clock is called after this lambda has returned.
    const auto at = [this](std::int64_t seconds) {
        const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
        fixture.config.Clock = [when] { return when; };
    };
    files[0].second = older;
    publish("2025.11");
    at(1735830245);
    ASSERT_TRUE(update().ok());
    files[0].second = std::string(200000, 'n');
    publish("2025.12");
    at(1735830245 + 3600);
    ASSERT_TRUE(update().ok());
    ASSERT_EQ(backupRoots().size(), 1u);
    // The first install replaced nothing, so this one backup comes from the second run and holds
    // the older patch as it was installed.
    const fs::path good = backupRoots()[0];

    // The damaged copy has the 200000 bytes of the installed one and differs only in content.
    test::writeFile(client() / "Data/patch-T.mpq", std::string(200000, 'd'));
    at(1735830245 + 7200);
    const Result<std::string> summary = VerifyFiles(fixture.config, clientText(), nullptr);
    ASSERT_TRUE(summary.ok()) << summary.error.text();
    EXPECT_EQ(summary.value, "Repaired 1 of 3 files: patch-T.mpq");
    ASSERT_TRUE(cleanupObsoleteVersionsIn("", "", clientText()).ok());

    EXPECT_EQ(backupRoots(), std::vector<fs::path>{good});
    EXPECT_TRUE(test::readFile(good / "Data/patch-T.mpq") == older);
    EXPECT_TRUE(test::readFile(client() / "Data/patch-T.mpq") == files[0].second);
}

// A cancel while a file's bytes stall ends the update within moments, long before the download's time limit, and
// a cancel before the first file stops it there; neither changes a file of the client.
TEST_F(ContentTest, ACancelledUpdateChangesNothing)
{
    test::writeFile(client() / "Data/patch-T.mpq", "old archive");
    // Sends the 8 bytes of the text given here, out of 20, and then stalls. The archive comes
    // first in the manifest and is complete by then, so the cancel arrives in the middle of an
    // update that already has one whole download.
    fixture.server.serveStalled("/files/Interface/AddOns/Orvane/Orvane.toc", "## Inter", 20);
    const CancelSignal cancel;
    std::thread canceller([&] {
        // The wait has a limit so that the thread ends, and join returns, even if the request
        // never comes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fixture.server.requestCount("/files/Interface/AddOns/Orvane/Orvane.toc") == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.request();
    });
    const auto started = std::chrono::steady_clock::now();
    const Result<std::string> summary = UpdateWithDetailedProgress(fixture.config, clientText(), nullptr, cancel);
    // Joined before the first assertion, because a failed ASSERT returns from the test and
    // destroying a thread that is still joinable ends the program. The thread also uses locals of
    // this test by reference.
    canceller.join();
    ASSERT_FALSE(summary.ok());
    EXPECT_TRUE(summary.error.is(cancelledKind)) << summary.error.text();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "the stall was waited out";
    // The downloads go in manifest order, so a cancel during the second one means that the third
    // is not begun.
    EXPECT_EQ(fixture.server.requestCount("/files/Interface/AddOns/OrvaneHeroicUI/core.lua"), 0u);

    const CancelSignal early;
    early.request();
    const Result<std::string> stopped = UpdateWithDetailedProgress(fixture.config, clientText(), nullptr, early);
    EXPECT_EQ(stopped.error.text(), "cancelled");
    EXPECT_EQ(fixture.server.requestCount("/files/Data/patch-T.mpq"), 1u) << "only the first try downloaded it";

    EXPECT_EQ(test::readFile(client() / "Data/patch-T.mpq"), "old archive");
    EXPECT_FALSE(fs::exists(client() / "Interface/AddOns/Orvane/Orvane.toc"));
    EXPECT_TRUE(backupRoots().empty());
    // What arrived before the cancel (the stalled answer's first bytes, or none when the cancel came first) stays
    // for the next try.
    const std::string kept =
        test::readFile(partialFileFor(client() / "Interface/AddOns/Orvane", sha256Hex(files[1].second)));
    // Asks whether the kept bytes are a beginning of the 8 that were sent. An empty string passes
    // as well, which allows for a cancel that came before the bytes were written.
    EXPECT_EQ(std::string("## Inter").rfind(kept, 0), 0u) << kept;
}

// An update whose download the game folder's disk cannot hold downloads nothing and changes nothing; the bytes that
// partial files already hold need no more room, and the replaced files move into the backup on the same disk.
TEST_F(ContentTest, AnUpdateTheDiskCannotHoldIsRefusedBeforeItDownloads)
{
    test::writeFile(client() / "Data/patch-T.mpq", "old archive");
    const fs::path kept = partialFileFor(client() / "Data", sha256Hex(files[0].second));
    test::writeFile(kept, files[0].second.substr(0, 150000));
    // The partial file already holds 150000 bytes of the archive, so 50000 are left, and the two
    // small files add 20 and 12: 50032 in all.
    const std::int64_t toDownload = 200000 - 150000 + 20 + 12;
    std::int64_t free = 20000;
    std::vector<fs::path> asked;
    // Stands in for the query to the disk. It captures the free space by reference, so changing
    // the variable later changes the answer for the next run, and it notes which folders were
    // asked about.
    fixture.config.FreeDiskSpace = [&](const fs::path& folder) {
        asked.push_back(folder);
        return Result<std::int64_t>{free, {}};
    };

    const Result<ContentStatus> status = CheckContent(fixture.config, clientText());
    ASSERT_TRUE(status.ok()) << status.error.text();
    EXPECT_EQ(status.value.Room, (DiskRoom{toDownload, 20000}));
    // The check asks once, about the client folder itself.
    EXPECT_EQ(asked, std::vector<fs::path>{client()});

    const Result<std::string> refused = update();
    EXPECT_TRUE(refused.error.is(notEnoughSpaceKind)) << refused.error.text();
    // 50032 bytes are 48.9 KiB and 20000 bytes are 19.5 KiB, shown here as 49 and 20.
    EXPECT_EQ(refused.error.text(), "not enough disk space: 49 KiB to download, 20 KiB free in the game folder");
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(fixture.server.requestCount("/files/" + path), 0u) << path;
    EXPECT_EQ(test::readFile(client() / "Data/patch-T.mpq"), "old archive");
    EXPECT_EQ(test::readFile(kept), files[0].second.substr(0, 150000));
    EXPECT_TRUE(backupRoots().empty());

    // Exactly as much room as the download needs is enough. The 11 bytes of the old archive need
    // no more, since it is moved and not copied.
    free = toDownload;
    const Result<std::string> installed = update();
    ASSERT_TRUE(installed.ok()) << installed.error.text();
    EXPECT_EQ(test::readFile(client() / "Data/patch-T.mpq"), files[0].second);
}

TEST(DiskRoom, RefusesOnlyWhatAKnownFreeSpaceCannotHold)
{
    // The pairs are the bytes to download and the bytes free. One byte short is refused and an
    // exact fit is not, and a negative free space stands for unknown and lets the update go on.
    const struct {
        DiskRoom room;
        bool refused;
    } cases[] = {
        {{100, 99}, true},
        {{100, 100}, false},
        {{100, -1}, false}, // the disk could not tell
        {{0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkDiskRoom(c.room).is(notEnoughSpaceKind), c.refused) << c.room.ToDownload << " " << c.room.Free;

    // A partial file longer than its file is started afresh, and a query that fails leaves the free space unknown.
    test::TempDir dir;
    const std::string bytes = "0123456789";
    // The partial has 11 bytes for a file of 10. Subtracting them would give -1, but the result
    // below counts the full 10.
    test::writeFile(partialFileFor(dir / "Data", sha256Hex(bytes)), "0123456789+");
    const DiskRoom room =
        measureDiskRoom(dir.path(), {{"Data/a.mpq", "https://cdn/a", sha256Hex(bytes), 10}},
                        [](const fs::path&) { return Result<std::int64_t>::failure(Error("no such device")); });
    EXPECT_EQ(room, (DiskRoom{10, -1}));
}

TEST_F(ContentTest, AnInvalidClientOrManifestStopsBeforeAnything)
{
    fs::remove(client() / "Wow.exe");
    EXPECT_EQ(CheckContent(fixture.config, clientText()).error.text(), "Wow.exe was not found in the selected folder");
    EXPECT_EQ(update().error.text(), "Wow.exe was not found in the selected folder");
    // The client folder is checked before the manifest is fetched, so neither call has reached the
    // server.
    EXPECT_EQ(fixture.server.requestCount(test::ServerFixture::manifestRoute), 0u);

    // Brings back Wow.exe and the manifest, so that the failing manifest answer is the only thing
    // wrong in the second half.
    SetUp();
    fixture.publishBody("", 503);
    EXPECT_EQ(update().error.text(), "manifest server returned 503 Service Unavailable");
}

TEST_F(ContentTest, AFailedInstallNamesTheFile)
{
    installAllByHand();
    test::writeFile(client() / "Data/patch-T.mpq", "old archive");
    // Block the backup of the archive in the run's backup root, named after the time the run is given.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1735830245));
    // 1735830245 seconds after the epoch is 15:04:05 UTC on 2 January 2025, which gives the folder
    // name used in the next step.
    fixture.config.Clock = [when] { return when; };
    // Makes a folder with a file in it at the very path where the old archive would go, so the
    // move into the backup fails. The archive was placed by hand and has no install record, so the
    // run does try to keep it; a copy known to be damaged would not be moved there.
    test::writeFile(client() / ".orvane-backup" / "20250102-150405" / "Data/patch-T.mpq/blocker", "x");
    const Result<std::string> summary = update();
    ASSERT_FALSE(summary.ok());
    // Only the beginning is compared, because the rest of the text depends on how the failure is
    // reported.
    EXPECT_EQ(summary.error.text().rfind("install Data/patch-T.mpq: ", 0), 0u) << summary.error.text();
    // The copy has to be in the backup before its place is taken, so a failed backup leaves the
    // old archive where it was.
    EXPECT_EQ(test::readFile(client() / "Data/patch-T.mpq"), "old archive");
}

} // namespace
} // namespace orvane
