/*
 * Checks entry lookup and path cleaning where names differing in case can be separate entries.
 */
#include "platform/local_paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(LocalPathsPosix, FindsEntriesWhateverTheirCase)
{
    test::TempDir dir;
    test::writeFile(dir / "WOW.EXE", "x");
    std::filesystem::create_directory(dir / "data");
    EXPECT_EQ(findEntry(dir.path(), "Wow.exe"), dir / "WOW.EXE");
    EXPECT_EQ(findEntry(dir.path(), "Data"), dir / "data");
}

TEST(LocalPathsPosix, SeveralCaseVariantsPickOneStably)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "wtf");
    std::filesystem::create_directory(dir / "WTf");
    // Neither folder matches "WTF" exactly. The expected one comes first in byte order, 'W' being
    // 0x57 and 'w' 0x77, so the result doesn't depend on directory listing order.
    EXPECT_EQ(findEntry(dir.path(), "WTF"), dir / "WTf");
}

TEST(LocalPathsPosix, UsesNativeCleaning)
{
    EXPECT_EQ(cleanLocalPath("/home/u//WoW/"), "/home/u/WoW");
    EXPECT_EQ(cleanLocalPath(""), ".");
    EXPECT_TRUE(isBareRoot(cleanLocalPath("/")));
    EXPECT_TRUE(isBareRoot(cleanLocalPath("//")));
}

} // namespace
} // namespace orvane::platform
