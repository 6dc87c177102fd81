/*
 * Checks how addons are switched on in the text files under WTF/Account. An account's AddOns.txt
 * is created when it is absent, while a character's file is changed only where one exists. The
 * tests build the folders, call the function and compare files byte for byte, so line ends and
 * blank lines count. Failures are checked by the beginning of their text, which names the step and
 * the place.
 */
#include "core/addons/enable.h"

#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

class EnableAddonsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path account(const char* name) const { return dir / "WTF" / "Account" / name; }
    std::string client() const { return dir.str(); }
};

TEST_F(EnableAddonsTest, CreatesTheAccountFileAndUpdatesCharacterFiles)
{
    fs::create_directories(account("HERO"));
    const fs::path character = account("HERO") / "Duskhollow" / "Arthas";
    // The addon is listed twice in different case and with plain line feeds. Both lines become
    // enabled in the caller's spelling, the foreign line keeps its text, and all line ends turn
    // into CRLF.
    test::writeFile(character / "addons.txt", "MyAddon: disabled\nOther: enabled\nmyaddon: disabled\n");
    fs::create_directories(account("HERO") / "Duskhollow" / "NoFile");
    test::writeFile(dir / "WTF" / "Account" / "SavedVariables.lua", "a file among the accounts");

    ASSERT_TRUE(EnableAddons(client(), {"MyAddon"}).ok());
    // A missing file counts as one empty line, and the new entry is appended after it. Hence the
    // line break in front.
    EXPECT_EQ(test::readFile(account("HERO") / "AddOns.txt"), "\r\nMyAddon: enabled");
    EXPECT_EQ(test::readFile(character / "addons.txt"), "MyAddon: enabled\r\nOther: enabled\r\nMyAddon: enabled\r\n");
    EXPECT_FALSE(fs::exists(account("HERO") / "Duskhollow" / "NoFile" / "AddOns.txt"));
    EXPECT_EQ(test::readFile(dir / "WTF" / "Account" / "SavedVariables.lua"), "a file among the accounts");
}

TEST_F(EnableAddonsTest, ThePrefixIncludesTheColon)
{
    // "MyAddonExtra: disabled" begins with "MyAddon" but not with "MyAddon:", so it is left alone
    // and a new line is added.
    test::writeFile(account("A") / "AddOns.txt", "MyAddonExtra: disabled");
    ASSERT_TRUE(EnableAddons(client(), {"MyAddon"}).ok());
    EXPECT_EQ(test::readFile(account("A") / "AddOns.txt"), "MyAddonExtra: disabled\r\nMyAddon: enabled");
}

TEST_F(EnableAddonsTest, SeveralNamesAndRepeatedCalls)
{
    test::writeFile(account("A") / "AddOns.txt", "Orvane: disabled\n");
    ASSERT_TRUE(EnableAddons(client(), {"Orvane", "OrvaneHeroicUI"}).ok());
    const std::string once = test::readFile(account("A") / "AddOns.txt");
    // The closing line feed leaves an empty last line, and the second addon is appended after
    // that, which gives the blank line in between.
    EXPECT_EQ(once, "Orvane: enabled\r\n\r\nOrvaneHeroicUI: enabled");
    // The second call finds both entries and adds nothing; otherwise the file would grow with each
    // call.
    ASSERT_TRUE(EnableAddons(client(), {"Orvane", "OrvaneHeroicUI"}).ok());
    EXPECT_EQ(test::readFile(account("A") / "AddOns.txt"), once);
}

TEST_F(EnableAddonsTest, NothingToDo)
{
    EXPECT_TRUE(EnableAddons(client(), {"Orvane"}).ok());
    EXPECT_FALSE(fs::exists(dir / "WTF"));
    fs::create_directories(account("A"));
    // With no names to enable, not even the account's file is created.
    EXPECT_TRUE(EnableAddons(client(), {}).ok());
    EXPECT_FALSE(fs::exists(account("A") / "AddOns.txt"));
}

TEST_F(EnableAddonsTest, FailuresNameTheirPlace)
{
    // The account's file cannot be read: a folder stands in its place.
    fs::create_directories(account("A") / "AddOns.txt");
    const std::string accountFile = pathToUtf8(account("A") / "AddOns.txt");
    EXPECT_EQ(EnableAddons(client(), {"Orvane"}).text().rfind("read " + accountFile + ": ", 0), 0u);
    fs::remove(account("A") / "AddOns.txt");

    // The folder has to go first, since a file cannot take its name while it exists.
    fs::remove_all(dir / "WTF" / "Account");
    test::writeFile(dir / "WTF" / "Account", "a file where the folder belongs");
    EXPECT_EQ(EnableAddons(client(), {"Orvane"}).text().rfind("read account addon settings: ", 0), 0u);
}

TEST_F(EnableAddonsTest, ACharacterFileThatCannotBeReadNamesTheAccount)
{
    // A link to a folder, named like a character's file.
    fs::create_directories(account("A") / "Realm" / "Char");
    std::error_code ec;
    // Making links may need a special right on Windows, so a refusal skips the test instead of
    // failing it.
    fs::create_directory_symlink(account("A") / "Realm", account("A") / "Realm" / "Char" / "AddOns.txt", ec);
    if (ec)
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    const Error character = EnableAddons(client(), {"Orvane"});
    EXPECT_EQ(character.text().rfind("update character addon settings for A: read ", 0), 0u) << character.text();
    // The account's own file was written before the walk failed, and stays.
    EXPECT_EQ(test::readFile(account("A") / "AddOns.txt"), "\r\nOrvane: enabled");
}

TEST(EnableAddonInFile, CreatesMissingFoldersAndReplacesInPlace)
{
    test::TempDir dir;
    const fs::path file = dir / "a" / "b" / "AddOns.txt";
    ASSERT_TRUE(enableAddonInFile(pathToUtf8(file), "Orvane").ok());
    EXPECT_EQ(test::readFile(file), "\r\nOrvane: enabled");
}

} // namespace
} // namespace orvane
