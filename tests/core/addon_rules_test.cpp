/*
 * Checks the text and list rules behind the addon catalogue: which words may name an addon folder,
 * which hosts are accepted, and how addons are searched and sorted. Everything runs in memory,
 * without files or network. The longer tests are tables walked by a loop, and a failing row prints
 * its own input. Searching is tested as a whole, and its splitting and matching of words are
 * tested on their own as well.
 */
#include "core/addons/catalogue_rules.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SafeAddonComponent, AcceptsOnlyOneWindowsFolderName)
{
    // Blanks in front are accepted. com10 and lpt0 lie outside COM1 to COM9 and LPT1 to LPT9, and
    // Con-Tool merely begins like a device name. 120 characters is the longest length that passes,
    // since 121 is refused below.
    const std::string accepted[] = {"Orvane", "DBM-Core", "  Questie",      "Auctionator.v2",     "com10",
                                    "lpt0",   "Con-Tool", "nul.backup.old", std::string(120, 'a')};
    for (const std::string& ok : accepted)
        EXPECT_TRUE(safeAddonComponent(ok)) << ok;
    // Windows drops dots and spaces at the end of a name, so "name." and "name" would become one
    // folder. The literal with \x7f is cut in two because a following b would be read as one more
    // hex digit.
    const std::string refused[] = {"",
                                   "   ",
                                   ".",
                                   "..",
                                   "name.",
                                   "name. ",
                                   "name ",
                                   "  Questie  ",
                                   "a/b",
                                   "a\\b",
                                   "a<b",
                                   "a>b",
                                   "a:b",
                                   "a\"b",
                                   "a|b",
                                   "a?b",
                                   "a*b",
                                   "a\tb",
                                   "a\x7f"
                                   "b",
                                   "CON",
                                   "con.txt",
                                   "Aux.lua",
                                   "NUL",
                                   "prn",
                                   "COM1",
                                   "lpt9.x",
                                   std::string(121, 'a')};
    for (const std::string& bad : refused)
        EXPECT_FALSE(safeAddonComponent(bad)) << bad;
}

TEST(TrustedAddonHost, ExactHostsWhateverTheirCase)
{
    EXPECT_TRUE(trustedAddonHost("api.github.com", builtInTrustedAddonHosts()));
    EXPECT_TRUE(trustedAddonHost("CodeLoad.GitHub.com", builtInTrustedAddonHosts()));
    EXPECT_TRUE(trustedAddonHost("raw.githubusercontent.com", builtInTrustedAddonHosts()));
    EXPECT_TRUE(trustedAddonHost("objects.githubusercontent.com", builtInTrustedAddonHosts()));
    // The whole host must match: a parent domain, a label more on either side or a port is enough
    // to fail.
    for (const char* bad : {"github.com", "evil.api.github.com", "api.github.com.evil", "api.github.com:443", ""})
        EXPECT_FALSE(trustedAddonHost(bad, builtInTrustedAddonHosts())) << bad;
}

TEST(ContainsFold, TrimsAndIgnoresCase)
{
    EXPECT_TRUE(containsFold({"Classic", " LICHKING "}, "Lichking"));
    EXPECT_FALSE(containsFold({"Classic", "Cata"}, "Lichking"));
    EXPECT_FALSE(containsFold({}, "Lichking"));
}

// The braces initialise from left to right, so the id copies the name before the name is moved
// away. Swapping those two would leave the id without it.
Addon addon(std::string name, std::string description, std::string source)
{
    return Addon{"id:" + name, std::move(name), "3.3.5a", std::move(source), std::move(description), "", ""};
}

TEST(FilterAddons, EveryWordSomewhere)
{
    const std::vector<Addon> all = {addon("Questie", "Quest helper", "GitHub"),
                                    addon("DBM", "Boss mods for raids", "Maddons Manager"),
                                    addon("Atlas", "Maps of dungeons", "GitHub")};
    EXPECT_EQ(filterAddons(all, "  "), all);
    EXPECT_EQ(filterAddons(all, "QUEST"), std::vector<Addon>{all[0]});
    // The words may match in different fields: "github" in the source, "maps" in the description.
    // Questie is from GitHub too but has no "maps".
    EXPECT_EQ(filterAddons(all, "github  maps"), std::vector<Addon>{all[2]});
    EXPECT_EQ(filterAddons(all, "maddons boss"), std::vector<Addon>{all[1]});
    // "quest" fits the first addon and "raids" the second; no single addon has both.
    EXPECT_TRUE(filterAddons(all, "quest raids").empty());
}

TEST(QueryWords, TrimmedLowerCasedAndSplitAtWhiteSpace)
{
    const struct {
        std::string query;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"DBM", {"dbm"}},
        {"  Boss\tMods  3.3.5A ", {"boss", "mods", "3.3.5a"}},
        {"a\r\nb", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(queryWords(c.query), c.words) << c.query;
}

TEST(ContainsEveryWord, SubstringsInAnyOrderIgnoringCase)
{
    // An empty word list matches any text, even an empty one, while a single missing word fails
    // the whole.
    const struct {
        std::string text;
        std::vector<std::string> words;
        bool matches;
    } cases[] = {
        {"Deadly Boss Mods", {}, true},
        {"", {}, true},
        {"Deadly Boss Mods", {"mods", "deadly"}, true},
        {"Deadly Boss Mods", {"oss"}, true},
        {"Deadly Boss Mods", {"boss", "raid"}, false},
        {"", {"a"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(containsEveryWord(c.text, c.words), c.matches) << c.text;
}

TEST(SortAddons, ByNameThenSourceAndOtherwiseStable)
{
    // The descriptions number the input. Both Atlas entries tie on name and source and keep their
    // order, 2 before 4; GitHub sorts before Maddons Manager, which puts 3 before 1.
    std::vector<Addon> list = {addon("questie", "1", "Maddons Manager"), addon("Atlas", "2", "GitHub"),
                               addon("Questie", "3", "GitHub"), addon("atlas", "4", "GitHub")};
    sortAddons(list);
    std::vector<std::string> order;
    for (const Addon& a : list)
        order.push_back(a.Description);
    EXPECT_EQ(order, (std::vector<std::string>{"2", "4", "3", "1"}));
}

} // namespace
} // namespace orvane
