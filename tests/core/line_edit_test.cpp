/*
 * Checks the text editing behind the settings files, with strings only and no file access. A table
 * of cases runs replaceOrAppendLine with one fixed key and line, so each case is just a text and
 * its result. The second part compares replaceOrAppendKeyedLines with that function applied once
 * per key, which makes the single-line function the reference for the other.
 */
#include "core/gamefiles/line_edit.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct LineCase {
    const char* name;
    std::string text;
    std::string expected;
};

// GoogleTest finds this overload by argument type and prints the short name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineEditTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEditTest, ReplacesOrAppendsTheLine)
{
    EXPECT_EQ(replaceOrAppendLine(GetParam().text, "set realmname ", "SET realmName \"PTR\""), GetParam().expected);
}

const std::string line = "SET realmName \"PTR\"";

// The text is split at line breaks and the new line is added after the last piece. "x\r\n" splits
// into "x" and an empty piece, so appending gives "x", an empty line and then the new line; an
// empty file is one empty piece and gives "\r\n" plus the line. A match ignores case and leading
// blanks and replaces the whole line, including trailing blanks, while other lines keep theirs.
// The key ends in a blank, so realmNameX does not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditTest,
    ::testing::Values(LineCase{"EmptyFile", "", "\r\n" + line},
                      LineCase{"AppendAfterFinalBreak", "SET gxWindow \"1\"\r\n", "SET gxWindow \"1\"\r\n\r\n" + line},
                      LineCase{"AppendWithoutFinalBreak", "SET gxWindow \"1\"", "SET gxWindow \"1\"\r\n" + line},
                      LineCase{"ReplaceKeepsFinalBreak", "a\r\nSET realmName \"Old\"\r\n", "a\r\n" + line + "\r\n"},
                      LineCase{"EveryMatchInAnyCase", "SET realmName \"Old\"\r\nb\r\n  set REALMNAME \"Other\"\t\r\nc",
                               line + "\r\nb\r\n" + line + "\r\nc"},
                      LineCase{"LineFeedsBecomeCrLf", "a\nb\n", "a\r\nb\r\n\r\n" + line},
                      LineCase{"KeyWithoutBlankIsAnotherKey", "SET realmNameX \"1\"",
                               "SET realmNameX \"1\"\r\n" + line},
                      LineCase{"LoneCarriageReturnStaysInItsLine", "a\rb\r\nSET realmName \"x\"", "a\rb\r\n" + line},
                      LineCase{"OtherLinesByteForByte", "SET accountName \"hero\"  \r\n\xff\xfe\r\n",
                               "SET accountName \"hero\"  \r\n\xff\xfe\r\n\r\n" + line}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// Many keyed lines in one pass give what one replaceOrAppendLine per key, in turn, gives.
TEST(KeyedLinesTest, SameAsOneReplacementPerKey)
{
    const std::vector<std::string> texts = {
        "",
        "Atlas: disabled\r\nRecount: enabled\r\n",
        "  ATLAS: enabled  \nAtlasLoot: enabled\natlas:\r\nquestie : x\r",
        "no separator\r\n:\r\nrecount:\xff\r\n\r\n",
    };
    // The last list names atlas twice: the later line wins, because in turn it replaces what the
    // first one wrote. A key without a match, such as new, is appended once.
    const std::vector<std::vector<std::pair<std::string, std::string>>> keyLists = {
        {},
        {{"atlas", "Atlas: enabled"}},
        {{"atlasloot", "AtlasLoot: enabled"}, {"new", "New: enabled"}, {"recount", "Recount: enabled"}},
        {{"atlas", "Atlas: enabled"}, {"new", "New: enabled"}, {"atlas", "ATLAS: enabled"}},
    };
    for (const std::string& text : texts) {
        for (const auto& keys : keyLists) {
            // With no keys the loop below does nothing, but the function still turns line feeds
            // into CR LF, so the plain text would be the wrong expectation. The check after the
            // loops fixes that result with a literal value.
            std::string oneByOne = keys.empty() ? replaceOrAppendKeyedLines(text, ':', {}) : text;
            for (const auto& [key, keyedLine] : keys)
                oneByOne = replaceOrAppendLine(oneByOne, key + ":", keyedLine);
            EXPECT_EQ(replaceOrAppendKeyedLines(text, ':', keys), oneByOne) << text;
        }
    }
    EXPECT_EQ(replaceOrAppendKeyedLines("a\nb", ':', {}), "a\r\nb");
}

} // namespace
} // namespace orvane
