/*
 * Runs the realm setup and the item cache cleanup on a throwaway client folder and compares the
 * files left on disk. Each test first lays out locale folders, a Config.wtf or cache files, then
 * calls the code with the client path as UTF-8 text and reads the result back. The expectations
 * fix an order: input is checked first, then the realm lists are written, and Config.wtf comes
 * last, so an error at one stage leaves the later ones untouched.
 */
#include "core/realm/realm.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The client folder exists only once a test puts something beneath it, so config() names an absent
// file unless the test writes one.
class RealmTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path client() const { return dir / "WoW"; }
    std::string clientText() const { return pathToUtf8(client()); }

    void locales(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            fs::create_directories(client() / "Data" / name);
    }
    fs::path config() const { return client() / "WTF" / "Config.wtf"; }
};

TEST_F(RealmTest, WritesEveryPresentLocaleAndTheRealmName)
{
    locales({"enUS", "deDE"});
    // The blanks around both values must not reach the files, while the port stays part of the
    // host.
    ASSERT_TRUE(configureRealmFiles(clientText(), "  logon.orvane.example:3724 ", " Duskhollow ").ok());
    for (const char* locale : {"enUS", "deDE"})
        EXPECT_EQ(test::readFile(client() / "Data" / locale / "realmlist.wtf"),
                  "set realmlist logon.orvane.example:3724\r\n");
    // There was no Config.wtf, so the setting is added behind a line break: the file begins with
    // an empty line and has no break at its end.
    EXPECT_EQ(test::readFile(config()), "\r\nSET realmName \"Duskhollow\"");
}

TEST_F(RealmTest, OnlyTheLocalesThatExist)
{
    // The itIT folder exists but gets no realm list, so being present is not enough: the locale
    // must also be a supported one.
    locales({"enGB", "itIT"});
    test::writeFile(client() / "Data" / "frFR", "a file, not a locale folder");
    ASSERT_TRUE(configureRealmFiles(clientText(), "logon", "PTR").ok());
    EXPECT_TRUE(fs::exists(client() / "Data" / "enGB" / "realmlist.wtf"));
    EXPECT_FALSE(fs::exists(client() / "Data" / "itIT" / "realmlist.wtf"));
    EXPECT_EQ(test::readFile(client() / "Data" / "frFR"), "a file, not a locale folder");
}

TEST_F(RealmTest, NoKnownLocaleLeavesConfigAlone)
{
    locales({"itIT"});
    test::writeFile(config(), "SET realmName \"Old\"");
    // The missing locale is found out before Config.wtf is touched, so the old realm name
    // survives.
    EXPECT_EQ(configureRealmFiles(clientText(), "logon", "PTR").text(),
              "no supported client locale directory was found");
    EXPECT_EQ(test::readFile(config()), "SET realmName \"Old\"");
}

TEST_F(RealmTest, BadInputWritesNothing)
{
    locales({"enUS"});
    // The cases cover an inner blank, an empty host, a name that is empty once trimmed, a quote
    // that would end the quoted value early, and a line feed that would start a new line in
    // Config.wtf.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"logon orvane", "PTR"}, "invalid realmlist"}, {{"", "PTR"}, "invalid realmlist"},
        {{"logon", "  "}, "invalid realm name"},        {{"logon", "P\"TR"}, "invalid realm name"},
        {{"logon", "P\nTR"}, "invalid realm name"},
    };
    for (const auto& [input, error] : cases)
        EXPECT_EQ(configureRealmFiles(clientText(), input.first, input.second).text(), error) << input.first;
    EXPECT_FALSE(fs::exists(client() / "Data" / "enUS" / "realmlist.wtf"));
    EXPECT_FALSE(fs::exists(client() / "WTF"));
}

TEST_F(RealmTest, ReplacesEveryRealmNameLine)
{
    locales({"enUS"});
    // The third line differs in case and still counts as the same setting. Both matches are
    // rewritten in place with one spelling, the line between keeps its text, and each "\n" becomes
    // "\r\n".
    test::writeFile(config(), "SET realmName \"Old\"\nSET gxWindow \"1\"\nset REALMNAME \"Other\"\n");
    ASSERT_TRUE(configureRealmFiles(clientText(), "logon", "PTR").ok());
    EXPECT_EQ(test::readFile(config()), "SET realmName \"PTR\"\r\nSET gxWindow \"1\"\r\nSET realmName \"PTR\"\r\n");
}

TEST_F(RealmTest, FileSystemFailuresComeThroughAndStopTheRest)
{
    locales({"enUS", "deDE"});
    // deDE's realm list cannot be written: a folder stands in its place.
    fs::create_directories(client() / "Data" / "deDE" / "realmlist.wtf");
    // The enUS list is written before deDE fails and is not taken back, but Config.wtf is not
    // reached.
    const Error e = configureRealmFiles(clientText(), "logon", "PTR");
    EXPECT_EQ(e.text().rfind("write deDE realmlist: open ", 0), 0u) << e.text();
    EXPECT_TRUE(fs::exists(client() / "Data" / "enUS" / "realmlist.wtf"));
    EXPECT_FALSE(fs::exists(config()));

    // With the obstacle gone the realm lists can be written, so the next failure has to come from
    // the WTF folder.
    fs::remove(client() / "Data" / "deDE" / "realmlist.wtf");
    test::writeFile(client() / "WTF", "a file where the folder belongs");
    EXPECT_FALSE(configureRealmFiles(clientText(), "logon", "PTR").ok());
    EXPECT_EQ(test::readFile(client() / "WTF"), "a file where the folder belongs");

    fs::remove(client() / "WTF");
    // A Config.wtf that cannot be read is an error, not an empty file to rewrite.
    fs::create_directories(config());
    const Error unreadable = configureRealmFiles(clientText(), "logon", "PTR");
    EXPECT_NE(unreadable.text().find(pathToUtf8(config())), std::string::npos) << unreadable.text();
    EXPECT_TRUE(fs::is_directory(config()));
}

TEST_F(RealmTest, ConfigureRealmValidatesFirst)
{
    locales({"enUS"});
    // Without Wow.exe even valid input is refused, and no realm list appears. The same call
    // succeeds once an image with version 3.3.5.12340 lies there.
    EXPECT_EQ(ConfigureRealm(clientText(), "logon", "PTR").text(), "Wow.exe was not found in the selected folder");
    EXPECT_FALSE(fs::exists(client() / "Data" / "enUS" / "realmlist.wtf"));
    test::PeImageOptions exe;
    exe.version = {3, 3, 5, 12340};
    test::writeImageFile(pathToUtf8(client() / "Wow.exe"), test::buildPeImage(exe).bytes);
    EXPECT_TRUE(ConfigureRealm(clientText(), "logon", "PTR").ok());
}

TEST_F(RealmTest, ClearsOnlyItemCaches)
{
    // The name matches in either case and in each locale folder, but a folder that bears it must
    // stay.
    const fs::path wdb = client() / "Cache" / "WDB";
    test::writeFile(wdb / "enUS" / "itemcache.wdb", "x");
    test::writeFile(wdb / "enUS" / "creaturecache.wdb", "x");
    test::writeFile(wdb / "deDE" / "ITEMCACHE.WDB", "x");
    fs::create_directories(wdb / "itemcache.wdb");
    ASSERT_TRUE(clearItemQueryCache(clientText()).ok());
    EXPECT_FALSE(fs::exists(wdb / "enUS" / "itemcache.wdb"));
    EXPECT_FALSE(fs::exists(wdb / "deDE" / "ITEMCACHE.WDB"));
    EXPECT_TRUE(fs::exists(wdb / "enUS" / "creaturecache.wdb"));
    EXPECT_TRUE(fs::is_directory(wdb / "itemcache.wdb"));
    // No cache at all is fine.
    EXPECT_TRUE(clearItemQueryCache(pathToUtf8(dir / "elsewhere")).ok());
}

} // namespace
} // namespace orvane
