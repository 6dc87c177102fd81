/*
 * Pins down how launcher settings are loaded, encoded, decoded and saved, including what happens
 * to files that cannot be decoded. The fixture gives each of its tests a fresh temporary folder,
 * and the tests write the settings file or the older one-line path file there before calling the
 * code. The format tests need no folder and compare encoded text directly. Several tests list the
 * folder afterwards, because a stray temporary file or a second copy would show up nowhere else.
 * Where a copy's name matters, the time is passed in, so the stamp in the name is known
 * beforehand.
 */
#include "core/settings/settings.h"

#include "support/temp_dir.h"

#include "base/time_stamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace orvane {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string folder() const { return (dir / "Orvane").string(); }
    fs::path file() const { return dir / "Orvane" / "launcher-settings.json"; }
    fs::path legacy() const { return dir / "Orvane" / "launcher-path.txt"; }

    // Gives the bare file names in sorted order, since directory iteration has no fixed order and
    // the tests compare whole lists. A missing folder gives an empty list.
    std::vector<fs::path> entries() const
    {
        std::vector<fs::path> out;
        if (fs::exists(dir / "Orvane"))
            for (const auto& e : fs::directory_iterator(dir / "Orvane"))
                out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Nearly every field differs from its default, so a field lost on the way shows up in a
// comparison. The delay of 12 lies within the accepted 3 to 30, so a load returns it unchanged.
// The quotes and backslashes exercise JSON escaping.
Settings sampleSettings()
{
    Settings s;
    s.ClientPath = "D:\\Games\\World of Warcraft";
    s.Accounts = {{"a1", "Main", "hero"}, {"a2", "Alt \"two\"", "alt"}};
    s.DefaultAccount = "a2";
    s.AutoUpdate = false;
    s.CloseAfterLaunch = true;
    s.AutoLoginDelay = 12;
    s.Environment = "orvane";
    return s;
}

TEST_F(SettingsTest, NoFilesGiveTheDefaults)
{
    const Settings s = loadSettings(folder());
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(s.ClientPath, "");
    EXPECT_TRUE(s.AutoUpdate);
    EXPECT_FALSE(s.CloseAfterLaunch);
    EXPECT_EQ(s.AutoLoginDelay, 8);
    EXPECT_EQ(s.Environment, "ptr");
    EXPECT_TRUE(s.Accounts.empty());
    // Loading never writes anything.
    EXPECT_FALSE(fs::exists(dir / "Orvane"));
}

TEST_F(SettingsTest, LegacyFileGivesTheClientFolderWithoutTheLineBreak)
{
    // Both the leading spaces and the CR LF must go, while the backslashes inside the path stay.
    test::writeFile(legacy(), "  D:\\Games\\WoW\r\n");
    Settings expected;
    expected.ClientPath = "D:\\Games\\WoW";
    EXPECT_EQ(loadSettings(folder()), expected);
    // The load took the old path but did not write a settings file; migration waits for a save.
    EXPECT_EQ(entries(), std::vector<fs::path>{"launcher-path.txt"});
}

// One bad field discards the whole file, not just that field. Each text must therefore give the
// legacy path together with defaults for everything else.
TEST_F(SettingsTest, UndecodableFileFallsBackToTheLegacyFile)
{
    const char* broken[] = {
        "{ \"client_path\": ",                                  // not JSON
        "[1, 2]",                                               // not an object
        "{\"auto_update\": \"yes\"}",                           // wrong type
        "{\"auto_login_delay_seconds\": 8.5}",                  // not an integer
        "{\"auto_login_delay_seconds\": 18446744073709551615}", // too large
        "{\"accounts\": [\"x\"]}",                              // account is not an object
        "{\"accounts\": [{\"id\": 5}]}",                        // account field of the wrong type
        "",                                                     // empty file
    };
    test::writeFile(legacy(), "/srv/wow\n");
    for (const char* text : broken) {
        test::writeFile(file(), text);
        const Settings s = loadSettings(folder());
        EXPECT_EQ(s.ClientPath, "/srv/wow") << text;
        EXPECT_EQ(s.AutoUpdate, true) << text;
        EXPECT_TRUE(s.Accounts.empty()) << text;
    }
}

// Both limits are inclusive, and a value outside them is reset to the default, not moved to the
// nearest limit: 30 stays 30, but 31 becomes 8 and 2 becomes 8, not 3.
TEST_F(SettingsTest, DelayOutsideThreeToThirtyBecomesEight)
{
    const std::pair<int, int> cases[] = {{2, 8}, {3, 3}, {30, 30}, {31, 8}, {-5, 8}, {0, 8}, {17, 17}};
    for (const auto& [stored, loaded] : cases) {
        test::writeFile(file(), "{\"auto_login_delay_seconds\": " + std::to_string(stored) + "}");
        EXPECT_EQ(loadSettings(folder()).AutoLoginDelay, loaded) << stored;
    }
}

// A null counts as a missing key and not as a wrong type, so the other fields of the file still
// load. Unknown keys are skipped whatever they contain, which lets a file with extra options load
// here.
TEST_F(SettingsTest, MissingKeysNullsAndUnknownKeysKeepDefaults)
{
    test::writeFile(file(), R"({"client_path": "/games/wow", "environment": null, "accounts": null,
                                "future_option": {"nested": [1, 2]}, "auto_update": false})");
    const Settings s = loadSettings(folder());
    EXPECT_EQ(s.ClientPath, "/games/wow");
    EXPECT_EQ(s.Environment, "ptr");
    EXPECT_FALSE(s.AutoUpdate);
    EXPECT_EQ(s.AutoLoginDelay, 8);
    EXPECT_TRUE(s.Accounts.empty());
}

// Unlike null, which gives "ptr", an empty string is a stored value and comes back empty.
TEST_F(SettingsTest, EmptyEnvironmentIsKeptAsStored)
{
    // The fallback to "ptr" belongs to start-up, which then saves it.
    test::writeFile(file(), R"({"environment": ""})");
    EXPECT_EQ(loadSettings(folder()).Environment, "");
}

// The legacy file is a fallback for a missing or undecodable settings file, not for an empty
// field. An empty client_path in a valid file must not bring the old path back.
TEST_F(SettingsTest, ValidFileWinsOverTheLegacyFile)
{
    test::writeFile(legacy(), "/old/path");
    test::writeFile(file(), R"({"client_path": ""})");
    EXPECT_EQ(loadSettings(folder()).ClientPath, "");
}

// The text is compared byte for byte, so key order, two-space indentation and the absence of a
// final line break are all part of the format. The empty account list and default account do not
// appear.
TEST(SettingsFormat, DefaultsHaveTheExactShape)
{
    EXPECT_EQ(encodeSettings(Settings{}), "{\n"
                                          "  \"client_path\": \"\",\n"
                                          "  \"auto_update\": true,\n"
                                          "  \"close_after_launch\": false,\n"
                                          "  \"auto_login_delay_seconds\": 8,\n"
                                          "  \"environment\": \"ptr\"\n"
                                          "}");
}

// Shows where the optional keys go: accounts after client_path, and default_account after
// accounts. Each backslash in the path becomes two in the file, which the C++ literal doubles
// again to four.
TEST(SettingsFormat, FullRecordHasTheExactShape)
{
    EXPECT_EQ(encodeSettings(sampleSettings()), "{\n"
                                                "  \"client_path\": \"D:\\\\Games\\\\World of Warcraft\",\n"
                                                "  \"accounts\": [\n"
                                                "    {\n"
                                                "      \"id\": \"a1\",\n"
                                                "      \"label\": \"Main\",\n"
                                                "      \"username\": \"hero\"\n"
                                                "    },\n"
                                                "    {\n"
                                                "      \"id\": \"a2\",\n"
                                                "      \"label\": \"Alt \\\"two\\\"\",\n"
                                                "      \"username\": \"alt\"\n"
                                                "    }\n"
                                                "  ],\n"
                                                "  \"default_account\": \"a2\",\n"
                                                "  \"auto_update\": false,\n"
                                                "  \"close_after_launch\": true,\n"
                                                "  \"auto_login_delay_seconds\": 12,\n"
                                                "  \"environment\": \"orvane\"\n"
                                                "}");
}

// Encoding drops empty optional fields but does not check the delay. The range of 3 to 30 is
// applied on loading, so -5 is written as it is.
TEST(SettingsFormat, EmptyOptionalFieldsAreOmitted)
{
    Settings s;
    s.Environment = "";
    s.AutoLoginDelay = -5; // carried through unchanged, whatever its value
    const std::string text = encodeSettings(s);
    EXPECT_EQ(text.find("accounts"), std::string::npos);
    EXPECT_EQ(text.find("default_account"), std::string::npos);
    EXPECT_EQ(text.find("environment"), std::string::npos);
    EXPECT_NE(text.find("\"auto_login_delay_seconds\": -5"), std::string::npos);
}

TEST(SettingsFormat, RoundTripsSpecialCharacters)
{
    Settings s = sampleSettings();
    // Mixes two-byte UTF-8 letters with a quote, a backslash, a line feed, a tab and the control
    // byte 0x01. JSON requires all but the letters to be escaped inside a string.
    s.ClientPath = "/home/u/Jeux \xc3\xa9t\xc3\xa9/\"quoted\"\\\n\t\x01";
    s.Accounts[0].Label = "\xe2\x9a\x94 Main <&>";
    const Result<Settings> back = decodeSettings(encodeSettings(s));
    ASSERT_TRUE(back.ok()) << back.error.text();
    EXPECT_EQ(back.value, s);
}

// JSON text must be valid UTF-8, and the byte 0xFF cannot occur in UTF-8. It becomes U+FFFD, the
// three bytes EF BF BD, so this path does not survive a round trip but the rest of the record
// does.
TEST(SettingsFormat, InvalidUtf8IsReplacedRatherThanLosingTheSave)
{
    Settings s;
    s.ClientPath = "bad\xff";
    const Result<Settings> back = decodeSettings(encodeSettings(s));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value.ClientPath, "bad\xef\xbf\xbd");
}

TEST_F(SettingsTest, SaveWritesTheFileThatLoadReads)
{
    saveSettings(folder(), sampleSettings());
    EXPECT_EQ(test::readFile(file()), encodeSettings(sampleSettings()));
    EXPECT_EQ(loadSettings(folder()), sampleSettings());
    // Nothing but the settings file is left behind.
    EXPECT_EQ(entries(), std::vector<fs::path>{"launcher-settings.json"});
}

TEST_F(SettingsTest, MigratesTheLegacyFileOnFirstSaveAndLeavesItAlone)
{
    test::writeFile(legacy(), "/srv/wow\n");
    Settings s = loadSettings(folder());
    s.AutoUpdate = false;
    saveSettings(folder(), s);
    EXPECT_EQ(test::readFile(legacy()), "/srv/wow\n");
    // Changing the old file after the save shows which one is read: the path now comes from the
    // settings file, so "/elsewhere" has no effect.
    test::writeFile(legacy(), "/elsewhere");
    EXPECT_EQ(loadSettings(folder()).ClientPath, "/srv/wow");
}

// A save replaces the whole record and does not merge it into the file. If old keys were carried
// over, the removed accounts would come back on the next load.
TEST_F(SettingsTest, AnEmptiedAccountListDisappearsFromTheFile)
{
    Settings s = sampleSettings();
    saveSettings(folder(), s);
    s.Accounts.clear();
    s.DefaultAccount.clear();
    saveSettings(folder(), s);
    const std::string text = test::readFile(file());
    EXPECT_EQ(text.find("accounts"), std::string::npos);
    EXPECT_EQ(text.find("default_account"), std::string::npos);
}

// The trailing comma after "a1" makes the file invalid JSON. The first save must copy those bytes
// aside before replacing the file; the second finds a valid file and has nothing to keep, so
// exactly one copy exists.
TEST_F(SettingsTest, UndecodableFileIsKeptAsideBeforeTheFirstSave)
{
    const std::string typo = "{\"client_path\": \"/srv/wow\", \"accounts\": [{\"id\": \"a1\",}]}";
    test::writeFile(file(), typo);
    saveSettings(folder(), Settings{});
    saveSettings(folder(), Settings{});

    std::vector<fs::path> copies;
    for (const fs::path& name : entries())
        if (name.string().rfind("launcher-settings.json.unreadable-", 0) == 0)
            copies.push_back(name);
    ASSERT_EQ(copies.size(), 1u);
    // The stamp is UTC, year to second: 20250102-150405.
    const std::string stamp = copies[0].string().substr(std::string("launcher-settings.json.unreadable-").size());
    // Eight digits of date, a dash at index 8 and six digits of time make 15 characters. A longer
    // stamp would mean a number had been added for a name already taken.
    ASSERT_EQ(stamp.size(), 15u);
    EXPECT_EQ(stamp[8], '-');
    EXPECT_EQ(test::readFile(dir / "Orvane" / copies[0]), typo);
    EXPECT_EQ(test::readFile(file()), encodeSettings(Settings{}));
}

TEST_F(SettingsTest, ALoadReportsTheKeptCopyOfAnUndecodableFileAndTheSaveMakesNoSecond)
{
    const std::string typo = "{\"client_path\": \"/srv/wow\", \"environment\": \"orvane\",}";
    test::writeFile(file(), typo);
    // These seconds since 1970 are 2025-01-02 15:04:05 UTC, which gives the stamp 20250102-150405
    // expected below.
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1735830245));
    const SettingsLoad load = loadSettingsReporting(folder(), at);
    EXPECT_EQ(load.Record, Settings{});
    // The text names an environment, but nothing from an undecodable file is used, so it does not
    // count as chosen.
    EXPECT_FALSE(load.EnvironmentStored);
    const fs::path copy = dir / "Orvane" / "launcher-settings.json.unreadable-20250102-150405";
    EXPECT_EQ(load.UnreadableCopy, copy.string());
    EXPECT_EQ(test::readFile(copy), typo);
    EXPECT_EQ(test::readFile(file()), typo) << "the file itself stays until a save replaces it";
    // The same bytes at the next start and at the save: still the one copy.
    EXPECT_EQ(loadSettingsReporting(folder(), at + std::chrono::hours(1)).UnreadableCopy, copy.string());
    // The later times would give other stamps, so a single copy proves that an existing copy with
    // the same bytes is found and used again.
    saveSettings(folder(), Settings{}, at + std::chrono::hours(2));
    EXPECT_EQ(entries(), (std::vector<fs::path>{"launcher-settings.json", copy.filename()}));
    // The save has replaced the file with a valid one, so there is nothing to report, even though
    // the old copy is still in the folder.
    EXPECT_EQ(loadSettingsReporting(folder(), at + std::chrono::hours(3)).UnreadableCopy, "");
}

// The flag tells a stored "ptr" from the default "ptr", which the loaded value alone cannot do. A
// missing key, null and an empty string all count as no choice.
TEST_F(SettingsTest, ALoadTellsWhetherTheFileChoseAnEnvironment)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"client_path": "/srv/wow"})", false}, {R"({"environment": null})", false},
        {R"({"environment": ""})", false},         {R"({"environment": "ptr"})", true},
        {R"({"environment": "orvane"})", true},
    };
    for (const auto& [text, stored] : cases) {
        test::writeFile(file(), text);
        const SettingsLoad load = loadSettingsReporting(folder(), std::chrono::system_clock::now());
        EXPECT_EQ(load.EnvironmentStored, stored) << text;
        EXPECT_EQ(load.UnreadableCopy, "") << text;
    }
    fs::remove(file());
    EXPECT_FALSE(loadSettingsReporting(folder(), std::chrono::system_clock::now()).EnvironmentStored);
}

// Saving must not destroy bytes it could not keep. When no copy can be made, the save gives up and
// the undecodable file stays, at the cost of losing the new settings.
TEST_F(SettingsTest, AnUndecodableFileStaysWhenItCannotBeKeptAside)
{
    const std::string typo = "{\"client_path\": }";
    test::writeFile(file(), typo);
    // Every name the copy could take is already in use.
    const std::string name = "launcher-settings.json.unreadable-20250102-150405";
    test::writeFile(dir / "Orvane" / name, "taken");
    // With the plain name these make ten taken names, ending in -10. Their content differs from
    // the undecodable text, so none of them can pass for an earlier copy of it.
    for (int n = 2; n <= 10; ++n)
        test::writeFile(dir / "Orvane" / (name + "-" + std::to_string(n)), "taken");
    saveSettings(folder(), Settings{}, std::chrono::system_clock::time_point(std::chrono::seconds(1735830245)));
    EXPECT_EQ(test::readFile(file()), typo);
}

// A save that cannot create its folder returns without an exception and leaves the obstacle alone.
// Loading from the same place then gives the defaults.
TEST_F(SettingsTest, SaveFailuresAreSilent)
{
    // The settings folder cannot be created because a file stands in its place.
    test::writeFile(dir / "Orvane", "not a folder");
    saveSettings(folder(), sampleSettings());
    EXPECT_EQ(test::readFile(dir / "Orvane"), "not a folder");
    EXPECT_EQ(loadSettings(folder()), Settings{});
}

TEST_F(SettingsTest, ConcurrentSavesNeverTearTheFile)
{
    std::vector<Settings> records;
    for (int i = 0; i < 4; ++i) {
        Settings s = sampleSettings();
        // The records have paths of 1000 to 4000 bytes, each of one repeated letter, so a mix of
        // two writes would match none of them. The delays 3 to 6 lie in the accepted range and
        // load unchanged.
        s.ClientPath = std::string(1000 * (i + 1), static_cast<char>('a' + i));
        s.AutoLoginDelay = 3 + i;
        records.push_back(s);
    }
    // Saved before the threads start, so the reader finds a complete file from its first pass.
    saveSettings(folder(), records[0]);
    // Set to the full count before any thread starts; counting up as threads began could let the
    // reading loop end too early.
    std::atomic<int> running{static_cast<int>(records.size())};
    std::vector<std::thread> threads;
    for (const Settings& s : records)
        threads.emplace_back([&, s] {
            for (int n = 0; n < 25; ++n)
                saveSettings(folder(), s);
            --running;
        });
    // Reads during the saves always see one complete record, never a mix or a partly written file.
    int reads = 0;
    while (running > 0) {
        std::string text;
        try {
            text = test::readFile(file());
        } catch (const std::runtime_error&) {
            continue; // Windows refuses to open a file while it is being replaced
        }
        const Result<Settings> seen = decodeSettings(text);
        ASSERT_TRUE(seen.ok()) << seen.error.text();
        EXPECT_NE(std::find(records.begin(), records.end(), seen.value), records.end());
        ++reads;
    }
    for (auto& t : threads)
        t.join();
    // Without at least one successful read the loop would have checked nothing, and the test would
    // pass without proving anything.
    EXPECT_GT(reads, 0);
    const Settings last = loadSettings(folder());
    // Which thread saves last is not fixed, so any one complete record is right.
    EXPECT_NE(std::find(records.begin(), records.end(), last), records.end());
    EXPECT_EQ(entries(), std::vector<fs::path>{"launcher-settings.json"});
}

} // namespace
} // namespace orvane
