/*
 * Checks the text helpers against fixed pairs of input and output: quoting, trimming, ASCII case
 * folding and counted nouns. Many inputs are raw UTF-8 bytes, some malformed, which pins what
 * happens beyond ASCII. Quoting runs as a parameterised suite with one test per pair; the rest are
 * plain tests.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct QuoteCase {
    std::string input;
    std::string expected;
};

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, MatchesGoStyleQuoting)
{
    EXPECT_EQ(quote(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTest,
    ::testing::Values(QuoteCase{"", R"("")"}, QuoteCase{"plain", R"("plain")"},
                      QuoteCase{R"(say "hi")", R"("say \"hi\"")"}, QuoteCase{R"(C:\Games)", R"("C:\\Games")"},
                      QuoteCase{"a\nb\tc\rd", R"("a\nb\tc\rd")"}, QuoteCase{"\a\b\f\v", R"("\a\b\f\v")"},
                      QuoteCase{std::string("\x01\x1f\x7f", 3), R"("\x01\x1f\x7f")"},
                      QuoteCase{std::string("nul\0", 4), R"("nul\x00")"},
                      QuoteCase{"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},
                      QuoteCase{"\xc2\xa0", R"("\u00a0")"}, QuoteCase{"\xe2\x80\xae", R"("\u202e")"},
                      QuoteCase{"\xef\xbb\xbf", R"("\ufeff")"}, QuoteCase{"\xf3\xb0\x80\x80", R"("\U000f0000")"},
                      QuoteCase{"\xff\xfe", R"("\xff\xfe")"}, QuoteCase{"\xc3", R"("\xc3")"},
                      QuoteCase{"\xed\xa0\x80", R"("\xed\xa0\x80")"}));

TEST(TrimSpace, RemovesAsciiAndUnicodeSpaceAtBothEnds)
{
    EXPECT_EQ(trimSpace(""), "");
    EXPECT_EQ(trimSpace(" \t\r\n "), "");
    EXPECT_EQ(trimSpace("  D:/Games/WoW  "), "D:/Games/WoW");
    EXPECT_EQ(trimSpace("/srv/wow\n"), "/srv/wow");
    EXPECT_EQ(trimSpace("\xc2\xa0"
                        "a b"
                        "\xe3\x80\x80"),
              "a b");
    EXPECT_EQ(trimSpace("caf\xc3\xa9"), "caf\xc3\xa9");
    // A stray continuation byte is not space and must stop the trim, not be split.
    EXPECT_EQ(trimSpace("x\x80 "), "x\x80");
}

TEST(AsciiCase, FoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(equalsIgnoreAsciiCase("WoW.EXE", "Wow.exe"));
    EXPECT_TRUE(equalsIgnoreAsciiCase("data", "Data"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("Data", "Data2"));
    // É and é end in 0x89 and 0xa9, which differ by 0x20 just as ASCII cases do, so a fold without
    // a letter check would match them.
    EXPECT_FALSE(equalsIgnoreAsciiCase("\xc3\x89", "\xc3\xa9"));
    EXPECT_EQ(asciiLower("AddOns.TXT"), "addons.txt");
}

TEST(CountText, UsesTheSingularForOneOnly)
{
    struct CountCase {
        std::uint64_t count;
        std::string expected;
    };
    // 11, 21 and 101 end in one but still take the plural.
    const CountCase cases[] = {
        {0, "0 files"}, {1, "1 file"}, {2, "2 files"}, {11, "11 files"}, {21, "21 files"}, {101, "101 files"},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(countText(c.count, "file", "files"), c.expected) << c.count;
    EXPECT_EQ(countText(1, "server news item", "server news items"), "1 server news item");
}

} // namespace
} // namespace orvane
