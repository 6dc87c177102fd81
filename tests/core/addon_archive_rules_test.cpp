/*
 * Pins the rules that decide what an addon archive may contain and which of its folders are
 * addons. Names are first cleaned, then judged for blocked extensions and for names Windows would
 * map elsewhere; TOC texts are parsed for their interface and version. Discovery combines these
 * rules: it takes a list of entries and a callback that reads one entry's text, and returns the
 * addon roots, which archiveDestination then uses to place a path. No real ZIP is needed, because
 * RootsFixture plays the archive and records which entries discovery reads, and in what order.
 */
#include "core/addons/archive_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

TEST(CleanAddonArchivePath, CleansOrRefuses)
{
    // In "a//b/./c/../d/" the empty and "." parts drop out, "c" is cancelled by the ".." after it,
    // and the final slash goes, leaving "a/b/d". A ".." is accepted as long as it stays inside the
    // archive.
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"MyAddon/MyAddon.toc", "MyAddon/MyAddon.toc"},
        {"MyAddon\\Sub\\file.lua", "MyAddon/Sub/file.lua"},
        {"a//b/./c/../d/", "a/b/d"},
        {"a/../b", "b"},
        {"./x", "x"},
    };
    for (const auto& [name, cleaned] : accepted) {
        const Result<std::string> r = cleanAddonArchivePath(name);
        ASSERT_TRUE(r.ok()) << name << ": " << r.error.text();
        EXPECT_EQ(r.value, cleaned) << name;
    }
    // The second text is the path as the error quotes it: backslashes are already slashes, but
    // nothing else is cleaned, so "a/.." appears whole although it would clean to nothing.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "\"\""},
        {".", "\".\""},
        {"a/..", "\"a/..\""},
        {"../evil.lua", "\"../evil.lua\""},
        {"a/../../evil.lua", "\"a/../../evil.lua\""},
        {"/etc/passwd", "\"/etc/passwd\""},
        {"\\Windows\\evil.lua", "\"/Windows/evil.lua\""},
        {"C:\\evil.lua", "\"C:/evil.lua\""},
        {"a/b:stream", "\"a/b:stream\""},
        {"..\\..\\evil.lua", "\"../../evil.lua\""},
    };
    for (const auto& [name, shown] : refused) {
        const Result<std::string> r = cleanAddonArchivePath(name);
        EXPECT_EQ(r.error.text(), "addon archive contains unsafe path " + shown) << name;
    }
}

TEST(UnsafeAddonFile, BlockedExtensionsInAnyCase)
{
    for (const char* blocked : {"a/run.exe", "x.EXE", "lib.Dll", "s.ps1", "a.bat", "b.CMD", "c.com", "d.lnk", "e.msi",
                                "f.scr", "deep/er/evil.Scr"})
        EXPECT_TRUE(unsafeAddonFile(blocked)) << blocked;
    // Only the extension of the last path part counts, so "a.exe.txt" and a file in a folder named
    // "a.exe" pass, as does a bare "exe" without a dot.
    for (const char* fine : {"a.lua", "a.xml", "a.toc", "exe", "a.exe.txt", "a.exe/readme.txt", "dll"})
        EXPECT_FALSE(unsafeAddonFile(fine)) << fine;
}

TEST(PortableAddonPath, RefusesNamesWindowsWouldMapElsewhere)
{
    // These are near misses of the refused names below. Device names take one digit from 1 to 9,
    // so com10 and lpt0 pass. A tilde is fine unless it is followed by digits alone up to the end
    // or the extension, as in a short name; "~1x" and "v1~beta" do not fit that form.
    for (const char* fine :
         {"MyAddon/file.lua", "MyAddon/Sub Dir/a b.tga", "A/console.lua", "A/com10.lua", "A/lpt0.txt", "A/\xC3\xA4.lua",
          "A/.hidden", "A/a~b.lua", "A/~x.lua", "A/~", "A/v1~beta", "A/x~1.tar.gz", "A/~1x"})
        EXPECT_TRUE(portableAddonPath(fine)) << fine;
    // A device name is refused in any case, with any extension, with a space before the dot, and
    // with a superscript digit (\xC2\xB9 is ¹). The rules hold for folders as well as files:
    // "dir." and "PROGRA~1" fail in the middle of a path. \xFF\xFE is not valid UTF-8.
    for (const char* bad : {"A/CON",          "A/con.lua",
                            "A/Nul.tar.gz",   "A/aux .txt",
                            "A/COM1",         "A/lpt9.lua",
                            "A/CONIN$",       "A/com\xC2\xB9.txt",
                            "A/file.",        "A/file ",
                            "A/dir./x.lua",   "A/a<b",
                            "A/a>b",          "A/a\"b",
                            "A/a|b",          "A/a?b",
                            "A/a*b",          "A/tab\there",
                            "A/\xFF\xFE.lua", "A/PROGRA~1/x.lua",
                            "A/LONGFI~1.LUA", "A/long name~12.txt",
                            "A/~1",           "A/x~0"})
        EXPECT_FALSE(portableAddonPath(bad)) << bad;
}

TEST(FoldAddonPath, FoldsLettersWindowsTreatsAsOne)
{
    // Two folded paths are compared with each other rather than with a fixed text, so the tests do
    // not depend on which case the fold produces.
    EXPECT_EQ(foldAddonPath("MyAddon/X.TOC"), foldAddonPath("myaddon/x.toc"));
    EXPECT_EQ(foldAddonPath("A/\xC3\x84.lua"), foldAddonPath("a/\xC3\xA4.lua")); // Ä, ä
    EXPECT_EQ(foldAddonPath("A/\xD0\x96.lua"), foldAddonPath("a/\xD0\xB6.lua")); // Ж, ж
    EXPECT_EQ(foldAddonPath("A/\xC5\x81.lua"), foldAddonPath("a/\xC5\x82.lua")); // Ł, ł
    // Folding joins cases only; it does not strip accents, so ä stays distinct from a.
    EXPECT_NE(foldAddonPath("A/\xC3\x84.lua"), foldAddonPath("a/a.lua"));
    // Beyond the Latin, Greek and basic Cyrillic letters.
    EXPECT_EQ(foldAddonPath("A/\xD4\xB1.lua"), foldAddonPath("A/\xD5\xA1.lua")); // Armenian Ա, ա
    EXPECT_EQ(foldAddonPath("A/\xD1\xA0.lua"), foldAddonPath("A/\xD1\xA1.lua")); // Cyrillic Ѡ, ѡ
}

TEST(ParseAddonTOC, InterfaceAndVersionLines)
{
    struct TocCase {
        std::string text;
        bool declares;
        std::string version;
    };
    // The key ignores case but needs the space after "##". 30300 may stand anywhere in a comma
    // list, yet must be the whole number, so 303000 fails. A later Interface line of 30300 counts
    // after one of 11200, the last Version line wins, and a version of 100 characters is cut to
    // 80.
    const std::vector<TocCase> cases = {
        {"## Interface: 30300\n## Version: 1.2\n", true, "1.2"},
        {"## Interface: 11200\n", false, ""},
        {"## Interface: 30300, 11200\n", true, ""},
        {"## Interface: 11200,30300\n", true, ""},
        {"## interface:30300\n", true, ""},
        {"##Interface: 30300\n", false, ""},
        {"## Interface: 303000\n", false, ""},
        {"\xEF\xBB\xBF## Interface: 30300\r\n## Version: 2.0\r\n", true, "2.0"},
        {"  ## Interface:\t30300  \n", true, ""},
        {"## Version: 1\n## Version: 2\n## Interface: 11200\n## Interface: 30300", true, "2"},
        {"## Version: " + std::string(100, 'v') + "\n", false, std::string(80, 'v')},
        {"", false, ""},
    };
    for (const TocCase& c : cases) {
        const AddonTOC toc = parseAddonTOC(c.text);
        EXPECT_EQ(toc.Declares30300, c.declares) << c.text;
        EXPECT_EQ(toc.Version, c.version) << c.text;
    }
}

// An archive's entries for the discovery rules: names with their TOC texts (folders end in "/").
class RootsFixture {
public:
    // A size of 0 means the text's own length. Passing another size declares a large entry without
    // having to build its content.
    void add(const std::string& name, const std::string& text = {}, std::uint64_t size = 0)
    {
        AddonArchiveEntry e;
        e.Name = name;
        // The error is not looked at here, so tests must add only names that cleanAddonArchivePath
        // accepts.
        e.Cleaned = cleanAddonArchivePath(name).value;
        // Read from the raw name, because cleaning removes the final slash that marks a folder.
        e.Folder = !name.empty() && name.back() == '/';
        e.Size = size != 0 ? size : text.size();
        // The index is the entry's position in the list and also the key under which the callback
        // finds its text.
        e.Index = entries.size();
        entries.push_back(e);
        texts[e.Index] = text;
    }

    Result<std::vector<AddonArchiveRoot>> discover(const std::string& defaultVersion = "3.3.5a")
    {
        return discoverAddonRoots(
            entries,
            [this](const AddonArchiveEntry& e, std::uint64_t limit) {
                // The order of reads is part of what the tests check, and each read must ask for
                // no more than the TOC limit, even when the file is code or XML.
                reads.push_back(e.Name);
                EXPECT_EQ(limit, addonTocSizeLimit);
                return Result<std::string>{texts[e.Index], {}};
            },
            defaultVersion);
    }

    std::vector<AddonArchiveEntry> entries;
    std::map<std::size_t, std::string> texts;
    std::vector<std::string> reads;
};

// Ends with a line break so that a Version line can be appended directly.
const std::string toc30300 = "## Interface: 30300\n";

TEST(DiscoverAddonRoots, FolderInsideAGitHubArchive)
{
    RootsFixture f;
    f.add("MyAddon-main/");
    f.add("MyAddon-main/README.md", "read me");
    f.add("MyAddon-main/MyAddon/MyAddon.toc", toc30300 + "## Version: 1.4\n");
    f.add("MyAddon-main/MyAddon/core.lua", "x");
    const auto roots = f.discover();
    ASSERT_TRUE(roots.ok()) << roots.error.text();
    EXPECT_EQ(roots.value, (std::vector<AddonArchiveRoot>{{"MyAddon-main/MyAddon", "MyAddon", "1.4"}}));
    // With a single TOC in the folder its name is settled, so neither README.md nor core.lua is
    // read.
    EXPECT_EQ(f.reads, std::vector<std::string>{"MyAddon-main/MyAddon/MyAddon.toc"});
}

TEST(DiscoverAddonRoots, TopLevelTocSwallowsNestedOnes)
{
    RootsFixture f;
    f.add("Bar/Bar.toc", toc30300);
    // The top-level TOC comes after the nested one, so the result cannot rest on archive order.
    // Its root has an empty source path, which covers the whole archive and therefore Bar too.
    f.add("Foo.toc", toc30300);
    const auto roots = f.discover();
    ASSERT_TRUE(roots.ok());
    EXPECT_EQ(roots.value, (std::vector<AddonArchiveRoot>{{"", "Foo", "3.3.5a"}}));
}

TEST(DiscoverAddonRoots, NestedFolderDroppedAndRootsSortedByName)
{
    RootsFixture f;
    f.add("pack/Zeta/Zeta.toc", toc30300);
    f.add("pack/Zeta/Inner/Inner.toc", toc30300);
    f.add("pack/alpha/alpha.toc", toc30300);
    const auto roots = f.discover();
    ASSERT_TRUE(roots.ok());
    ASSERT_EQ(roots.value.size(), 2u);
    // The sort ignores case: by plain byte value "Zeta" (0x5A) would come before "alpha" (0x61).
    EXPECT_EQ(roots.value[0].targetDir, "alpha");
    EXPECT_EQ(roots.value[1].targetDir, "Zeta");
}

TEST(DiscoverAddonRoots, FirstTocOfAFolderNamesIt)
{
    RootsFixture f;
    f.add("X/A.toc", toc30300);
    f.add("X/B.toc", toc30300 + "## Version: 9\n");
    // Without a default version the folder takes the first version any of its TOCs gives.
    auto roots = f.discover("");
    ASSERT_TRUE(roots.ok());
    EXPECT_EQ(roots.value, (std::vector<AddonArchiveRoot>{{"X", "A", "9"}}));
    // The default fills in for A.toc, which has no version, before B.toc is considered, so the 9
    // found above is not used.
    roots = f.discover("3.3.5a");
    ASSERT_TRUE(roots.ok());
    EXPECT_EQ(roots.value, (std::vector<AddonArchiveRoot>{{"X", "A", "3.3.5a"}}));
}

TEST(AddonArchiveRules, VersionControlAndEditorEntries)
{
    // Each part of the path is compared whole and without regard to case. That is why
    // "libs/Lib/.gitmodules" matches while ".github.lua" and "media/.gitignore.tga", which only
    // begin like listed names, do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {".git/config", true},
        {".github/workflows/build.yml", true},
        {".gitignore", true},
        {".GitAttributes", true},
        {"libs/Lib/.gitmodules", true},
        {".idea/workspace.xml", true},
        {".vscode/settings.json", true},
        {".svn/entries", true},
        {"media/.editorconfig", true},
        {"core.lua", false},
        {".pkgmeta", false},
        {".github.lua", false},
        {"git/config", false},
        {"media/.gitignore.tga", false},
    };
    for (const auto& [path, left] : cases)
        EXPECT_EQ(versionControlAddonEntry(path), left) << path;
}

TEST(AddonArchiveRules, ReferencedAddonNames)
{
    // Either slash separates, and a doubled backslash, as written in a Lua string, counts as one.
    // A name is taken only if a separator follows it, so "NoSlash", which ends at the quote, gives
    // nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"(f:SetTexture("Interface\\AddOns\\CleanerChat\\media\\bg"))", {"CleanerChat"}},
        {R"(<Texture file="interface/addons/Cleaner-Main/x"/>)", {"Cleaner-Main"}},
        {R"(path = [[INTERFACE\ADDONS\One\a]] .. "Interface/AddOns/Two/b")", {"One", "Two"}},
        {R"(x = "Interface\AddOns\NoSlash")", {}},
        {R"(x = "Interface\Icons\Spell_Nature_Heal")", {}},
        {R"(Interface\AddOns\)", {}},
        {"", {}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(referencedAddonNames(text), names) << text;
}

TEST(AddonArchiveRules, PreferredAddonName)
{
    struct NameCase {
        std::vector<std::string> tocs;
        std::vector<std::string> referenced;
        std::string name;
    };
    // A TOC name that the files refer to wins, in the TOC's spelling, even if it ends in a branch
    // such as "-main". Otherwise names with a branch suffix lose to those without: "Abcdefgh"
    // beats the shorter "Ab-main". Among what is left the shortest wins, and on a tie the first,
    // as with "AA" and "BB".
    const std::vector<NameCase> cases = {
        {{"CleanerChat-WotLK-main", "CleanerChat-WotLK", "CleanerChat"}, {"CLEANERCHAT"}, "CleanerChat"},
        {{"CleanerChat-WotLK-main", "CleanerChat-WotLK", "CleanerChat"}, {"cleanerchat-wotlk"}, "CleanerChat-WotLK"},
        {{"CleanerChat-WotLK-main", "CleanerChat"}, {"CleanerChat-WotLK-main"}, "CleanerChat-WotLK-main"},
        {{"CleanerChat-WotLK-main", "CleanerChat-WotLK", "CleanerChat"}, {}, "CleanerChat"},
        {{"Ab-main", "Abcdefgh"}, {"Blizzard_Other"}, "Abcdefgh"},
        {{"Ab-MASTER", "Ab-dev", "Abcdefgh"}, {}, "Abcdefgh"},
        {{"Foo-develop", "Foo-main", "Foo-master"}, {}, "Foo-main"},
        {{"Two-main", "One-main", "Three-main"}, {"One-main", "Three-main"}, "One-main"},
        {{"AA", "BB"}, {}, "AA"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(preferredAddonName(c.tocs, c.referenced), c.name) << testing::PrintToString(c.tocs);
}

// Only a folder of several TOCs has its files read for the name, and then only its code, frames and TOCs.
TEST(DiscoverAddonRoots, SeveralTocsAreNamedFromTheFilesBelowThem)
{
    RootsFixture f;
    f.add("repo-main/CleanerChat-WotLK-main.toc", toc30300 + "## Version: 2\n");
    f.add("repo-main/CleanerChat.toc", toc30300);
    f.add("repo-main/media/readme.txt", "Interface\\AddOns\\CleanerChat-WotLK-main\\");
    f.add("repo-main/core/frames.XML", "<Texture file=\"Interface\\AddOns\\CleanerChat\\bg\"/>");
    f.add("Single/Single.toc", toc30300);
    f.add("Single/code.lua", "Interface\\AddOns\\Other\\");
    const auto roots = f.discover("");
    ASSERT_TRUE(roots.ok()) << roots.error.text();
    // Name and version may come from different TOCs of a folder: here the name is that of the
    // second, while the version 2 stands only in the first.
    EXPECT_EQ(roots.value,
              (std::vector<AddonArchiveRoot>{{"repo-main", "CleanerChat", "2"}, {"Single", "Single", ""}}));
    // The first pass reads the TOCs of both folders for their interface; the second reads the
    // files of repo-main again for references. readme.txt is passed over for its extension and
    // Single/code.lua because its folder has only one TOC.
    EXPECT_EQ(f.reads, (std::vector<std::string>{"repo-main/CleanerChat-WotLK-main.toc", "repo-main/CleanerChat.toc",
                                                 "Single/Single.toc", "repo-main/CleanerChat-WotLK-main.toc",
                                                 "repo-main/CleanerChat.toc", "repo-main/core/frames.XML"}));
}

TEST(DiscoverAddonRoots, TocsThatDoNotCount)
{
    // Each entry fails for its own reason: the wrong interface, a declared size one byte over the
    // limit, two reserved names (in any case), a device name, and a folder that is merely called
    // like a TOC.
    RootsFixture f;
    f.add("Old/Old.toc", "## Interface: 11200\n");
    f.add("Big/Big.toc", toc30300, addonTocSizeLimit + 1);
    f.add("Orvane/Orvane.toc", toc30300);
    f.add("OrvaneHeroicUI/ORVANEHEROICUI.toc", toc30300);
    f.add("Dev/CON.toc", toc30300);
    f.add("Folder.toc/", "");
    const auto roots = f.discover();
    EXPECT_EQ(roots.error.text(), "addon archive does not contain a WoW 3.3.5a TOC (Interface 30300)");
    // The declared size alone rules the file out, so its text is not requested.
    EXPECT_EQ(std::count(f.reads.begin(), f.reads.end(), "Big/Big.toc"), 0);
}

TEST(DiscoverAddonRoots, SameNameInTwoFoldersIsRefused)
{
    // Names that differ only in case, in any script, are one folder on Windows.
    const std::pair<std::string, std::string> pairs[] = {{"X", "x"}, {"\u0531", "\u0561"}, {"\u0460", "\u0461"}};
    for (const auto& [first, second] : pairs) {
        RootsFixture f;
        f.add("one/" + first + "/" + first + ".toc", toc30300);
        f.add("two/" + second + "/" + second + ".toc", toc30300);
        // The error names the folder that comes later in the archive, in its own spelling.
        EXPECT_EQ(f.discover().error.text(), "addon archive contains duplicate target directory \"" + second + "\"");
    }
    // Two folders of one parent whose names differ only in case: the second must not be merged into the first
    // (its files were dropped).
    for (const auto& [first, second] : pairs) {
        RootsFixture f;
        f.add(first + "/" + first + ".toc", toc30300);
        f.add(second + "/" + second + ".toc", toc30300);
        EXPECT_EQ(f.discover().error.text(), "addon archive contains duplicate target directory \"" + second + "\"")
            << second;
        // Folders like these that name different addons are two addons.
        RootsFixture g;
        g.add("pack/" + first + "/A.toc", toc30300);
        g.add("pack/" + second + "/B.toc", toc30300);
        const auto roots = g.discover();
        ASSERT_TRUE(roots.ok()) << roots.error.text();
        EXPECT_EQ(roots.value,
                  (std::vector<AddonArchiveRoot>{{"pack/" + first, "A", "3.3.5a"}, {"pack/" + second, "B", "3.3.5a"}}));
    }
}

TEST(DiscoverAddonRoots, ReadErrorEndsDiscovery)
{
    AddonArchiveEntry e{"A/A.toc", "A/A.toc", false, 10, 0};
    // The callback's error must come back unchanged, with no prefix, and not be taken for an
    // archive without a TOC.
    const auto roots = discoverAddonRoots(
        {e}, [](const AddonArchiveEntry&, std::uint64_t) { return Result<std::string>::failure(Error("zip: boom")); },
        "v");
    EXPECT_EQ(roots.error.text(), "zip: boom");
}

TEST(ArchiveDestination, FirstMatchingRoot)
{
    // "pack/A" is also the start of "pack/AB" and is listed first, so a plain prefix test would
    // send "pack/AB/y/z.lua" to A. A match has to end at a slash or at the end of the path, and
    // case counts.
    const std::vector<AddonArchiveRoot> roots = {{"pack/A", "A", "1"}, {"pack/AB", "AB", "1"}};
    struct DestinationCase {
        std::string path;
        std::optional<std::string> target;
        std::string remaining;
    };
    const std::vector<DestinationCase> cases = {
        {"pack/A/x.lua", "A", "x.lua"},       {"pack/A", "A", ""},
        {"pack/AB/y/z.lua", "AB", "y/z.lua"}, {"pack/ABC/z.lua", std::nullopt, ""},
        {"pack/a/x.lua", std::nullopt, ""},   {"README.md", std::nullopt, ""},
    };
    for (const DestinationCase& c : cases) {
        const auto d = archiveDestination(c.path, roots);
        // Stops the test on a mismatch, because the target is dereferenced below whenever a
        // destination was found.
        ASSERT_EQ(d.has_value(), c.target.has_value()) << c.path;
        if (d) {
            EXPECT_EQ(d->root.targetDir, *c.target) << c.path;
            EXPECT_EQ(d->remaining, c.remaining) << c.path;
        }
    }
    // An empty source path matches everything and leaves the path whole.
    const auto top = archiveDestination("any/where.lua", {{"", "Top", ""}});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->remaining, "any/where.lua");
}

} // namespace
} // namespace orvane
