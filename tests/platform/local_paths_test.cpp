/*
 * Checks the parts of entry lookup and root detection whose results are the same on each platform.
 */
#include "platform/local_paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(LocalPaths, FindEntryPrefersTheExactName)
{
    test::TempDir dir;
    test::writeFile(dir / "Wow.exe", "x");
    EXPECT_EQ(findEntry(dir.path(), "Wow.exe"), dir / "Wow.exe");
}

TEST(LocalPaths, MissingEntryKeepsTheGivenSpelling)
{
    test::TempDir dir;
    EXPECT_EQ(findEntry(dir.path(), "Config.wtf"), dir / "Config.wtf");
    // Even a folder that cannot be listed gives a usable path, so a caller can create the entry
    // under the spelling it asked for.
    EXPECT_EQ(findEntry(dir / "missing-folder", "WTF"), dir / "missing-folder" / "WTF");
}

TEST(LocalPaths, BareRoots)
{
    EXPECT_TRUE(isBareRoot("."));
    EXPECT_TRUE(isBareRoot("\\"));
    EXPECT_FALSE(isBareRoot(".."));
    EXPECT_FALSE(isBareRoot("C:\\"));
    EXPECT_FALSE(isBareRoot("games"));
}

} // namespace
} // namespace orvane::platform
