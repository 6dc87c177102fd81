// Every service that takes the client folder acts on the folder that validation accepts, whatever blanks or
// separators surround the text the user typed: nothing lands below the working folder (a leading blank makes the
// raw text a relative path) or in a look-alike folder whose name ends in a blank.

#include "core/addons/archive_install.h"
#include "core/addons/enable.h"
#include "core/cleanup/cleanup.h"
#include "core/content/content.h"
#include "core/launch/launch.h"
#include "core/realm/realm.h"
#include "core/server_fixture.h"

#include "support/pe_builder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Differs from the "old archive" text in both length and bytes, so finding it on disk proves that
// the update replaced the file.
const std::string freshArchive(4096, 'n');

// Sets up one client folder with its neighbours `work`, `bin` and `record.txt` under a single
// temporary folder. The working folder and PATH belong to the whole process, so SetUp changes them
// and TearDown puts them back for later tests.
class ClientFolderTextTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    fs::path previousFolder = fs::current_path();
    // getenv gives null for an unset variable and a std::string cannot be built from null, so an
    // unset PATH is held as empty text.
    std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    fs::path client() const { return dir / "WoW"; }
    // Becomes the working folder, so a relative path made from the raw text would show up here: "
    // /tmp/x/WoW" read literally starts with a folder named by two blanks.
    fs::path work() const { return dir / "work"; }
    fs::path record() const { return dir / "record.txt"; }
    fs::path accountAddons() const { return client() / "WTF" / "Account" / "HERO" / "AddOns.txt"; }

    void SetUp() override
    {
        test::writeGameFolder(pathToUtf8(client()));
        fs::create_directories(client() / "Data" / "enUS");
        fs::create_directories(client() / "WTF" / "Account" / "HERO");
        fixture.publishPayload(test::payloadFor(
            {{"Data/patch-T.mpq", fixture.serveFile("Data/patch-T.mpq", freshArchive), freshArchive}}));
        // The game's stand-in: a `wine` first on PATH that records its working folder and ends.
        fs::create_directories(dir / "bin");
        fs::create_symlink(ORVANE_RECORD_ARGS, dir / "bin" / "wine");
        test::setEnv("PATH", pathToUtf8(dir / "bin") + ":" + previousPath);
        test::setEnv("ORVANE_RECORD", pathToUtf8(record()));
        ::unsetenv("ORVANE_RECORD_HOLD");
        fs::create_directories(work());
        fs::current_path(work());
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the process has left `work` by the
        // time `dir` goes.
        fs::current_path(previousFolder);
        test::setEnv("PATH", previousPath);
    }

    // Nothing but the client folder itself was touched: the working folder is empty and no look-alike exists.
    void expectNothingElsewhere(const std::string& text) const
    {
        EXPECT_TRUE(fs::is_empty(work())) << "written below the working folder for \"" << text << "\"";
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = pathToUtf8(entry.path().filename());
            // rfind with position 0 is a prefix test: "work" and "bin" pass for not starting with
            // "WoW", the client passes by equality, and "WoW " with its trailing blank fails.
            EXPECT_TRUE(name == "WoW" || name.rfind("WoW", 0) != 0) << name << " made for \"" << text << "\"";
        }
    }
};

// One row of the table. prepare sets the state the service starts from, run gets the raw text and
// hands back the service's error, and check reads the result from paths the test builds itself,
// not from that text.
struct FolderService {
    const char* name;
    std::function<void()> prepare;
    std::function<Error(const std::string& folder)> run;
    std::function<void()> check;
};

// Sends 5 texts through 8 services, 40 runs on one client folder with no new SetUp in between, so
// a row has to reset in prepare whatever its check must see freshly written.
TEST_F(ClientFolderTextTest, EveryServiceActsOnTheValidatedFolder)
{
    const std::string c = pathToUtf8(client());
    // Used raw, the first, third and fourth would be relative paths, and the second would name the
    // sibling "WoW " with a blank at its end.
    const std::string texts[] = {"  " + c + "  ", c + " ", "\t" + c + "\r\n", " " + c + "/./", c + "//"};
    const fs::path archive = client() / "Data" / "patch-T.mpq";
    const fs::path config = client() / "WTF" / "Config.wtf";

    const FolderService services[] = {
        {"content update", [&] { test::writeFile(archive, "old archive"); },
         [&](const std::string& folder) { return UpdateWithDetailedProgress(fixture.config, folder, nullptr).error; },
         [&] { EXPECT_EQ(test::readFile(archive), freshArchive); }},
        {"content check", [&] { test::writeFile(archive, freshArchive); },
         [&](const std::string& folder) {
             const Result<ContentStatus> status = CheckContent(fixture.config, folder);
             EXPECT_TRUE(!status.ok() || status.value.UpToDate) << "the installed archive was not seen";
             return status.error;
         },
         [] {}},
        {"realm", [&] { fs::remove(config); },
         [&](const std::string& folder) { return ConfigureRealm(folder, "logon.orvane.example", "Orvane"); },
         [&] {
             EXPECT_EQ(test::readFile(client() / "Data" / "enUS" / "realmlist.wtf"),
                       "set realmlist logon.orvane.example\r\n");
             EXPECT_NE(test::readFile(config).find("SET realmName \"Orvane\""), std::string::npos);
         }},
        {"addon enabling", [&] { fs::remove(accountAddons()); },
         [&](const std::string& folder) { return EnableAddons(folder, {"MyAddon"}); },
         [&] { EXPECT_EQ(test::readFile(accountAddons()), "\r\nMyAddon: enabled"); }},
        {"addon install", [&] { fs::remove_all(client() / "Interface"); },
         [&](const std::string& folder) {
             return installAddonArchive(
                        folder, test::buildZip({test::ZipEntry::file("MyAddon/MyAddon.toc", "## Interface: 30300\n")}),
                        "1.0")
                 .error;
         },
         [&] { EXPECT_TRUE(fs::exists(client() / "Interface" / "AddOns" / "MyAddon" / "MyAddon.toc")); }},
        {"launch",
         [&] {
             fs::remove(accountAddons());
             fs::remove(record());
         },
         [&](const std::string& folder) { return Launch(folder); },
         [&] {
             const std::vector<std::string> lines = test::awaitRecord(record());
             // An ASSERT in a lambda returns from that lambda alone; here it keeps lines[0] from
             // being read on an empty record.
             ASSERT_FALSE(lines.empty());
             // equivalent compares the folders themselves, not their spelling, so a temporary
             // folder reached through a symbolic link still matches.
             EXPECT_TRUE(fs::equivalent(pathFromUtf8(lines[0]), client())) << lines[0];
             // prepare removed this file, so its text shows that launching itself enabled the
             // addon.
             EXPECT_EQ(test::readFile(accountAddons()), "\r\nOrvane: enabled");
         }},
        {"launch with an account",
         [&] {
             fs::remove(config);
             fs::remove(record());
         },
         [&](const std::string& folder) { return LaunchWithAccount(folder, "hero"); },
         [&] {
             EXPECT_FALSE(test::awaitRecord(record()).empty());
             EXPECT_EQ(test::readFile(config), "\r\nSET accountName \"hero\"");
         }},
        {"clean-up",
         [&] {
             // An earlier text's run leaves its newer backup behind, so both are made anew; of the
             // two, 20250101-000000 must go and the later 20250102-000000 must stay.
             fs::remove_all(client() / ".orvane-backup");
             for (const char* stamp : {"20250101-000000", "20250102-000000"})
                 fs::create_directories(client() / ".orvane-backup" / stamp);
         },
         [&](const std::string& folder) { return cleanupObsoleteVersionsIn("", "", folder); },
         [&] {
             EXPECT_FALSE(fs::exists(client() / ".orvane-backup" / "20250101-000000"));
             EXPECT_TRUE(fs::exists(client() / ".orvane-backup" / "20250102-000000"));
         }},
    };

    for (const std::string& text : texts) {
        for (const FolderService& service : services) {
            SCOPED_TRACE(std::string(service.name) + " with \"" + text + "\"");
            service.prepare();
            const Error e = service.run(text);
            // Ends the whole test at the first service that fails, so check never judges a failed
            // run.
            ASSERT_TRUE(e.ok()) << e.text();
            service.check();
            expectNothingElsewhere(text);
        }
    }
}

} // namespace
} // namespace orvane
