/*
 * Checks the cleaning of paths by Windows and by POSIX rules, the conversion between UTF-8 text
 * and paths, and the writing and reading of UTC times. The two cleaning suites share one type of
 * case, run each case as a test of its own, and are not limited to the system whose rules they
 * check.
 */
#include "base/paths.h"
#include "base/time_stamp.h"

#include <gtest/gtest.h>

#include <optional>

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

// A rooted path drops each ".." that would climb above its root, while a relative one keeps it. In
// "C:a\..\..\b" the first ".." cancels "a" and the second has nothing left to cancel, which gives
// "C:..\b". A drive without a root stays relative, hence "C:.", and a server with its share counts
// as the root. Names such as "..." and "a.." are ordinary.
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

// A backslash is an ordinary character here, so "D:\Games\WoW\" comes back whole, its last
// character included. Two leading slashes become one, where the Windows rules keep them for a
// share.
INSTANTIATE_TEST_SUITE_P(Cases, PosixCleanTest,
                         ::testing::Values(CleanCase{"", "."}, CleanCase{"/", "/"}, CleanCase{"//", "/"},
                                           CleanCase{"/home/u/WoW/", "/home/u/WoW"},
                                           CleanCase{"/home//u/./WoW", "/home/u/WoW"}, CleanCase{"/../x", "/x"},
                                           CleanCase{"a/../..", ".."}, CleanCase{"a\\b", "a\\b"},
                                           CleanCase{"D:\\Games\\WoW\\", "D:\\Games\\WoW\\"},
                                           CleanCase{"./a/b/..", "a"}));

TEST(PathText, RoundTripsUtf8)
{
    // The escapes spell an accented letter in UTF-8, whatever encoding the compiler assumes for
    // the source.
    const std::string name = "Jeux/World of Warcraft \xc3\xa9t\xc3\xa9";
    EXPECT_EQ(pathToUtf8(pathFromUtf8(name)), name);
}

TEST(PathText, TextThatIsNotUtf8NeverThrows)
{
    // The bytes ff and fe never occur in UTF-8, and the final c3 begins a sequence that is cut
    // off. The resulting path is left open.
    EXPECT_NO_THROW((void)pathFromUtf8("bad\xff\xfe/name\xc3"));
}

TEST(TimeStamp, FormatsUtcWithAndWithoutNanoseconds)
{
    using namespace std::chrono;
    const sys_days day = year{2025} / January / 2;
    // A whole number of 100-nanosecond ticks, so a clock that counts in those loses nothing.
    const auto when = time_point_cast<system_clock::duration>(day + hours{15} + minutes{4} + seconds{5}) +
                      duration_cast<system_clock::duration>(nanoseconds{123456700});
    EXPECT_EQ(utcStamp(when), "20250102-150405");
    const std::string nanos = utcStampNanos(when);
    // 15 characters of date and time, the dot and nine digits. Only the first three digits are
    // compared below, which a coarser clock also keeps.
    EXPECT_EQ(nanos.size(), 25u);
    EXPECT_EQ(nanos.substr(0, 19), "20250102-150405.123");
    EXPECT_EQ(isoUtcTime(when), "2025-01-02T15:04:05Z");
    EXPECT_EQ(isoUtcTime(when, true), "2025-01-02T15:04:05.123Z");
}

TEST(TimeStamp, ReadsRfc3339AndHttpDates)
{
    using namespace std::chrono;
    const auto at = [](int h, int m, int s) {
        return time_point_cast<system_clock::duration>(sys_days{year{2027} / January / 10} + hours{h} + minutes{m} +
                                                       seconds{s});
    };
    // The offset is taken off to reach UTC: 02:30 at +02:30 is midnight, and 23:00 on the 9th at
    // -01:00 is midnight on the 10th. A small "t" is accepted, but a space in its place is not. A
    // missing offset, a day the month lacks, hour 24 and a dot without digits give no time.
    const struct {
        const char* text;
        std::optional<system_clock::time_point> when;
    } cases[] = {
        {"2027-01-10T00:00:00Z", at(0, 0, 0)},      {"2027-01-10t02:30:00+02:30", at(0, 0, 0)},
        {"2027-01-09T23:00:00-01:00", at(0, 0, 0)}, {"2027-01-10T12:00:00.5Z", at(12, 0, 0) + milliseconds{500}},
        {"2027-01-10T12:00:00", std::nullopt},      {"2027-02-30T00:00:00Z", std::nullopt},
        {"2027-01-10T24:00:00Z", std::nullopt},     {"2027-01-10T12:00:00.Z", std::nullopt},
        {"2027-01-10 12:00:00Z", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRfc3339(c.text), c.when) << c.text;

    EXPECT_EQ(httpDate(at(8, 49, 37)), "Sun, 10 Jan 2027 08:49:37 GMT");
    EXPECT_EQ(parseHttpDate("Sun, 10 Jan 2027 08:49:37 GMT"), at(8, 49, 37));
    // The older HTTP form, with the full weekday and a two-digit year, is refused.
    EXPECT_EQ(parseHttpDate("Sunday, 10-Jan-27 08:49:37 GMT"), std::nullopt);
    // The seconds are cut off, not rounded: 37 seconds past 08:49 still reads 08:49.
    EXPECT_EQ(readableUtcTime(at(8, 49, 37)), "2027-01-10 08:49 UTC");
}

} // namespace
} // namespace orvane
