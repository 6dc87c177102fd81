/*
 * Checks path cleaning, the conversion between UTF-8 and native paths, and the formatting of UTC
 * time stamps. Cleaning works on text alone, by Windows or POSIX rules whatever the system the
 * tests run on, so both tables run everywhere. Each table row goes through one parameterized test
 * that prints the input when it fails.
 */
#include "base/paths.h"
#include "base/time_stamp.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct CleanCase {
    std::string input;
    std::string expected;
};

class WindowsCleanTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(WindowsCleanTest, Cleans)
{
    EXPECT_EQ(cleanWindowsPath(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// A ".." removes the folder before it, is dropped at a root and is kept in a relative path:
// "D:\..\..\WoW" gives "D:\WoW", while "a/../.." gives "..". "C:" without a slash is relative to
// the drive's current folder, so in "C:a\..\..\b" the first ".." removes "a" and the second stays,
// giving "C:..\b". Server and share together act as a root that ".." cannot leave.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCleanTest,
    ::testing::Values(CleanCase{"", "."}, CleanCase{".", "."}, CleanCase{"\\", "\\"}, CleanCase{"/", "\\"},
                      CleanCase{"D:\\Games\\WoW\\", "D:\\Games\\WoW"}, CleanCase{"D:/Games/WoW", "D:\\Games\\WoW"},
                      CleanCase{"D:\\\\Games//WoW", "D:\\Games\\WoW"},
                      CleanCase{"D:\\Games\\.\\WoW\\.", "D:\\Games\\WoW"},
                      CleanCase{"D:\\Games\\Old\\..\\WoW", "D:\\Games\\WoW"}, CleanCase{"D:\\..\\..\\WoW", "D:\\WoW"},
                      CleanCase{"\\..", "\\"}, CleanCase{"a/../..", ".."}, CleanCase{"../a/../b", "..\\b"},
                      CleanCase{"a/b/../../..", ".."}, CleanCase{"Interface/AddOns/x", "Interface\\AddOns\\x"},
                      CleanCase{"a/./b/", "a\\b"}, CleanCase{"C:", "C:."}, CleanCase{"C:.", "C:."},
                      CleanCase{"C:..", "C:.."}, CleanCase{"C:\\", "C:\\"}, CleanCase{"c:/", "c:\\"},
                      CleanCase{"C:a\\..\\..\\b", "C:..\\b"}, CleanCase{"\\\\server\\share", "\\\\server\\share"},
                      CleanCase{"//server/share/x/../y", "\\\\server\\share\\y"},
                      CleanCase{"\\\\server\\share\\..", "\\\\server\\share\\"}, CleanCase{"...", "..."},
                      CleanCase{"..a", "..a"}, CleanCase{"a..", "a.."}));

class PosixCleanTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(PosixCleanTest, Cleans)
{
    EXPECT_EQ(cleanPosixPath(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// Here a backslash is an ordinary character: "a\b" is one name, and the Windows path keeps even
// its trailing backslash. "./a/b/.." loses the dot, then "b", and leaves "a".
INSTANTIATE_TEST_SUITE_P(Cases, PosixCleanTest,
                         ::testing::Values(CleanCase{"", "."}, CleanCase{"/", "/"}, CleanCase{"//", "/"},
                                           CleanCase{"/home/u/WoW/", "/home/u/WoW"},
                                           CleanCase{"/home//u/./WoW", "/home/u/WoW"}, CleanCase{"/../x", "/x"},
                                           CleanCase{"a/../..", ".."}, CleanCase{"a\\b", "a\\b"},
                                           CleanCase{"D:\\Games\\WoW\\", "D:\\Games\\WoW\\"},
                                           CleanCase{"./a/b/..", "a"}));

TEST(PathText, RoundTripsUtf8)
{
    // The escapes are the UTF-8 bytes of two accented letters, so a conversion through a narrower
    // code page would show.
    const std::string name = "Jeux/World of Warcraft \xc3\xa9t\xc3\xa9";
    EXPECT_EQ(pathToUtf8(pathFromUtf8(name)), name);
}

TEST(PathText, TextThatIsNotUtf8NeverThrows)
{
    // 0xff and 0xfe cannot occur in UTF-8, and the final 0xc3 lacks its second byte. Only the
    // absence of an exception is required, not a particular path.
    EXPECT_NO_THROW((void)pathFromUtf8("bad\xff\xfe/name\xc3"));
}

TEST(TimeStamp, FormatsUtcWithAndWithoutNanoseconds)
{
    using namespace std::chrono;
    const sys_days day = year{2025} / January / 2;
    // The clock's tick differs between platforms, so the fraction is cast to it. 123456700 ns is a
    // whole number of 100 ns ticks, but a coarser clock cuts it shorter.
    const auto when = time_point_cast<system_clock::duration>(day + hours{15} + minutes{4} + seconds{5}) +
                      duration_cast<system_clock::duration>(nanoseconds{123456700});
    EXPECT_EQ(utcStamp(when), "20250102-150405");
    const std::string nanos = utcStampNanos(when);
    // 15 characters of date and time, a dot and nine digits make 25. Just the first three digits
    // are compared below, since the later ones depend on the clock's tick.
    EXPECT_EQ(nanos.size(), 25u);
    EXPECT_EQ(nanos.substr(0, 19), "20250102-150405.123");
    EXPECT_EQ(isoUtcTime(when), "2025-01-02T15:04:05Z");
    EXPECT_EQ(isoUtcTime(when, true), "2025-01-02T15:04:05.123Z");
}

} // namespace
} // namespace orvane
