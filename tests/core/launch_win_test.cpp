/*
 * Launches a copy of the recording program in place of the game and reads what it noted about its
 * start. The client folder is built by hand, the ORVANE_RECORD variables pass to the new process,
 * and the account name must be in Config.wtf by the end.
 */
#include "core/launch/launch.h"

#include "support/recorder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The stand-in program carries the game's version resource, so it passes for Wow.exe.
TEST(LaunchWindows, StartsWowExeInItsFolderWithoutArguments)
{
    test::TempDir dir;
    const fs::path client = dir / "World of Warcraft";
    fs::create_directories(client / "Data");
    fs::copy_file(pathFromUtf8(ORVANE_RECORD_ARGS), client / "Wow.exe");
    const fs::path cache = client / "Cache" / "WDB" / "enUS" / "itemcache.wdb";
    test::writeFile(cache, "stale");
    const fs::path record = dir / "record.txt";
    test::setEnv("ORVANE_RECORD", pathToUtf8(record));
    test::setEnv("ORVANE_RECORD_ABSENT", pathToUtf8(cache));
    test::setEnv("ORVANE_RECORD_HOLD", "1");

    ASSERT_TRUE(LaunchWithAccount(pathToUtf8(client), "hero").ok());
    const std::vector<std::string> lines = test::awaitRecord(record);
    // Released before the assertions, so a failed one cannot leave the program running. Windows
    // does not delete the file of a running program, so the temporary folder could not be cleared
    // either.
    test::writeFile(dir / "record.txt.release", "");
    test::setEnv("ORVANE_RECORD_HOLD", "");
    // Only the working folder and the cache state; an argument would add a third line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(lines[0]), client)) << lines[0];
    EXPECT_EQ(lines[1], "absent");
    EXPECT_EQ(test::readFile(client / "WTF" / "Config.wtf"), "\r\nSET accountName \"hero\"");
}

} // namespace
} // namespace orvane
