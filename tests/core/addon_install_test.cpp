/*
 * Runs addon installation end to end on temporary game folders, first from ZIP archives built in
 * memory and then through a download from a loopback HTTPS server. The main promise tested is that
 * an install either completes or leaves the addons as they were, so many tests compare a snapshot
 * of the folder taken before with one taken after. Failures are provoked by malformed archives, by
 * a replaced move function and by a folder standing where a file must be written. The download
 * tests add the checks made before and during the transfer: trusted hosts, redirects, size limit
 * and cancelling.
 */
#include "core/addons/archive_install.h"
#include "core/addons/archive_rules.h"

#include "support/folder_link.h"
#include "support/https_server.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

// Has no Version line, so an addon built from it reports the default version handed to the
// installer.
const std::string toc = "## Interface: 30300\n## Title: Test\n";

// Every entry below a folder: files with their content, folders, and links with their targets.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> out;
    // The iterator does not descend into linked folders by default, so a link shows up as one
    // entry and its target's files stay out of the map.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        // Must be tested before is_directory, which follows links and would report a linked folder
        // as a plain one.
        if (it->is_symlink())
            out[relative] = "link -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[relative] = "folder";
        else
            out[relative] = "file: " + test::readFile(it->path());
    }
    return out;
}

// A game folder with one installed addon and one account, as a player's would look.
class AddonInstallTest : public ::testing::Test {
protected:
    // The account folder has no AddOns.txt yet, so the installer has to create it when it enables
    // an addon.
    AddonInstallTest()
    {
        test::writeFile(addons() / "Existing" / "Existing.toc", toc);
        test::writeFile(addons() / "Existing" / "old.lua", "old");
        fs::create_directories(client.path() / "WTF" / "Account" / "PLAYER");
    }

    fs::path addons() const { return client.path() / "Interface" / "AddOns"; }

    // The move function can be replaced, which lets a test fail a chosen rename in the middle of
    // an install.
    Result<InstalledAddons> install(const std::vector<ZipEntry>& entries, const AddonFolderMove& move = moveAddonFolder)
    {
        return installAddonArchive(client.str(), test::buildZip(entries), "3.3.5a", move);
    }

    test::TempDir client;
};

struct RefusedCase {
    std::string title;
    std::vector<ZipEntry> entries;
    std::string error;
};

// The mode carries the file type as well as the permissions: 0120777 is a symbolic link (0120000)
// with 0777, and 0010644 a named pipe (0010000) with 0644.
ZipEntry withMode(std::string name, std::uint32_t mode, std::string data = "x")
{
    ZipEntry e = ZipEntry::file(std::move(name), std::move(data));
    e.unixMode = mode;
    return e;
}

// Sets the size the archive claims for an entry, independently of the data it holds. This builds
// both entries that unpack to more than they claim and huge claims backed by a single byte.
ZipEntry declared(std::string name, std::string data, std::uint64_t size, bool deflate = false)
{
    ZipEntry e = ZipEntry::file(std::move(name), std::move(data));
    e.declaredSize = size;
    e.deflate = deflate;
    return e;
}

// Replaces the computed checksum with a fixed one that does not fit the data, so the entry is well
// formed but fails once its content is read.
ZipEntry badChecksum(std::string name, std::string data, bool deflate)
{
    ZipEntry e = ZipEntry::file(std::move(name), std::move(data));
    e.deflate = deflate;
    e.crc = 0x12345678;
    return e;
}

std::vector<RefusedCase> refusedArchives()
{
    // Most cases include this valid TOC, so that the refusal can only come from the entry beside
    // it and not from a lack of addons.
    const ZipEntry addonToc = ZipEntry::file("A/A.toc", toc);
    // Paths and extensions are judged for the whole archive, so an executable outside the addon's
    // folder refuses it too. The two declared sizes of 300 MiB are each under the limit and reach
    // 600 MiB only as a sum. An entry shorter than its declared size gets the same "exceeds"
    // message as a longer one. Duplicates are found by folded path, and the error shows the later
    // spelling.
    std::vector<RefusedCase> cases = {
        {"no entries", {}, "addon archive has an unsafe file count"},
        {"parent folder",
         {addonToc, ZipEntry::file("A/../../evil.lua", "x")},
         "addon archive contains unsafe path \"A/../../evil.lua\""},
        {"leading slash",
         {addonToc, ZipEntry::file("/tmp/evil.lua", "x")},
         "addon archive contains unsafe path \"/tmp/evil.lua\""},
        {"leading backslash",
         {addonToc, ZipEntry::file("\\evil.lua", "x")},
         "addon archive contains unsafe path \"/evil.lua\""},
        {"drive letter",
         {addonToc, ZipEntry::file("C:\\Windows\\evil.lua", "x")},
         "addon archive contains unsafe path \"C:/Windows/evil.lua\""},
        {"colon",
         {addonToc, ZipEntry::file("A/file.lua:stream", "x")},
         "addon archive contains unsafe path \"A/file.lua:stream\""},
        {"symbolic link",
         {addonToc, withMode("A/link", 0120777, "../../../etc")},
         "addon archive contains unsupported file \"A/link\""},
        {"named pipe", {addonToc, withMode("A/pipe", 0010644)}, "addon archive contains unsupported file \"A/pipe\""},
        {"executable outside the addon",
         {addonToc, ZipEntry::file("tools/setup.EXE", "MZ")},
         "addon archive contains blocked executable file \"tools/setup.EXE\""},
        {"library",
         {addonToc, ZipEntry::file("A/lib/helper.Dll", "MZ")},
         "addon archive contains blocked executable file \"A/lib/helper.Dll\""},
        {"script",
         {ZipEntry::file("A/run.ps1", "x"), addonToc},
         "addon archive contains blocked executable file \"A/run.ps1\""},
        {"declared sizes over 512 MiB",
         {addonToc, declared("A/a.blp", "x", 300ull << 20), declared("A/b.blp", "x", 300ull << 20)},
         "addon archive expands beyond the 512 MiB safety limit"},
        {"stored entry longer than declared",
         {addonToc, declared("A/big.lua", "0123456789", 5)},
         "addon file \"A/big.lua\" exceeds its declared size"},
        {"deflated entry longer than declared",
         {addonToc, declared("A/big.lua", std::string(5000, 'a'), 100, true)},
         "addon file \"A/big.lua\" exceeds its declared size"},
        {"deflated entry shorter than declared",
         {addonToc, declared("A/small.lua", "short", 50, true)},
         "addon file \"A/small.lua\" exceeds its declared size"},
        {"stored checksum", {addonToc, badChecksum("A/core.lua", "print('hi')", false)}, "zip: checksum error"},
        {"deflated checksum",
         {addonToc, badChecksum("A/core.lua", std::string(70000, 'q'), true)},
         "zip: checksum error"},
        {"checksum of a TOC", {badChecksum("A/A.toc", toc, false)}, "zip: checksum error"},
        {"same target in two cases",
         {ZipEntry::file("one/X/X.toc", toc), ZipEntry::file("two/x/x.toc", toc)},
         "addon archive contains duplicate target directory \"x\""},
        {"two addon roots in two Cyrillic cases",
         {ZipEntry::file("\xD1\xA0/\xD1\xA0.toc", toc), ZipEntry::file("\xD1\xA0/a.lua", "1"),
          ZipEntry::file("\xD1\xA1/\xD1\xA1.toc", toc), ZipEntry::file("\xD1\xA1/b.lua", "2")},
         "addon archive contains duplicate target directory \"\xD1\xA1\""},
        {"same file in two cases",
         {addonToc, ZipEntry::file("A/File.lua", "1"), ZipEntry::file("A/file.LUA", "2")},
         "addon archive contains duplicate file path \"A/file.LUA\""},
        {"same file in two non-ASCII cases",
         {addonToc, ZipEntry::file("A/\xC3\x84rger.lua", "1"), ZipEntry::file("A/\xC3\xA4rger.lua", "2")},
         "addon archive contains duplicate file path \"A/\xC3\xA4rger.lua\""},
        {"same file in two Armenian cases",
         {addonToc, ZipEntry::file("A/\xD4\xB1.lua", "1"), ZipEntry::file("A/\xD5\xA1.lua", "2")},
         "addon archive contains duplicate file path \"A/\xD5\xA1.lua\""},
        {"same folder in two Cyrillic cases",
         {addonToc, ZipEntry::file("A/\xD1\xA0/x.lua", "1"), ZipEntry::file("A/\xD1\xA1/X.lua", "2")},
         "addon archive contains duplicate file path \"A/\xD1\xA1/X.lua\""},
        {"short name",
         {addonToc, ZipEntry::file("A/LONGFI~1.LUA", "x")},
         "addon archive contains unsafe path \"A/LONGFI~1.LUA\""},
        {"device name",
         {addonToc, ZipEntry::file("A/con.lua", "x")},
         "addon archive contains unsafe path \"A/con.lua\""},
        {"final dot",
         {addonToc, ZipEntry::file("A/core.lua.", "x")},
         "addon archive contains unsafe path \"A/core.lua.\""},
        {"final space in a folder",
         {addonToc, ZipEntry::file("A/media /x.tga", "x")},
         "addon archive contains unsafe path \"A/media /x.tga\""},
        {"reserved addon only",
         {ZipEntry::file("Orvane/ORVANE.toc", toc)},
         "addon archive does not contain a WoW 3.3.5a TOC (Interface 30300)"},
        {"classic addon only",
         {ZipEntry::file("A/A.toc", "## Interface: 11200\n")},
         "addon archive does not contain a WoW 3.3.5a TOC (Interface 30300)"},
        {"no TOC at all",
         {ZipEntry::file("A/core.lua", "x")},
         "addon archive does not contain a WoW 3.3.5a TOC (Interface 30300)"},
    };
    // The TOC and 10,000 files make 10,001 entries, one more than TenThousandEntriesPass shows to
    // be accepted.
    std::vector<ZipEntry> many = {addonToc};
    for (int i = 1; i <= 10000; ++i)
        many.push_back(ZipEntry::file("A/f" + std::to_string(i) + ".lua", ""));
    cases.push_back({"10,001 entries", std::move(many), "addon archive has an unsafe file count"});
    return cases;
}

TEST_F(AddonInstallTest, RefusedArchivesLeaveTheGameFolderAsItWas)
{
    // One snapshot serves all cases, since each must leave nothing behind: no staging folder, no
    // backup folder and no AddOns.txt. A leftover from one case would therefore fail the following
    // ones as well.
    const auto before = snapshot(client.path());
    for (const RefusedCase& c : refusedArchives()) {
        const Result<InstalledAddons> r = install(c.entries);
        EXPECT_EQ(r.error.text(), c.error) << c.title;
        EXPECT_EQ(snapshot(client.path()), before) << c.title;
    }
    // The data starts with the signature of a ZIP entry but has no valid structure behind it.
    EXPECT_EQ(installAddonArchive(client.str(), "PK\x03\x04 not really", "v").error.text(),
              "addon download is not a valid ZIP archive");
    EXPECT_EQ(snapshot(client.path()), before);
}

TEST_F(AddonInstallTest, InstallsTheAddonFolderOfAGitHubArchive)
{
    // Compressed, so that unpacking is tested along with the stored entries.
    ZipEntry core = ZipEntry::file("MyAddon-main/MyAddon/core.lua", std::string(20000, 'c'));
    core.deflate = true;
    // The icon's path mixes both kinds of slash; it must end up inside the media folder and not as
    // a file with backslashes in its name.
    const Result<InstalledAddons> r = install({
        ZipEntry::folder("MyAddon-main/"),
        ZipEntry::file("MyAddon-main/README.md", "read me"),
        ZipEntry::file("MyAddon-main/MyAddon/MyAddon.toc", "\xEF\xBB\xBF## Interface: 30300\r\n## Version: 1.4\r\n"),
        core,
        ZipEntry::folder("MyAddon-main/MyAddon/media/"),
        ZipEntry::file("MyAddon-main/MyAddon\\media\\icon.tga", "tga"),
    });
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.Names, std::vector<std::string>{"MyAddon"});
    EXPECT_EQ(r.value.Version, "1.4");

    // The TOC must arrive byte for byte, with its byte order mark and CRLF line ends, although
    // parsing looks past both.
    const auto after = snapshot(addons() / "MyAddon");
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"MyAddon.toc", "file: \xEF\xBB\xBF## Interface: 30300\r\n"
                                                                         "## Version: 1.4\r\n"},
                                                         {"core.lua", "file: " + std::string(20000, 'c')},
                                                         {"media", "folder"},
                                                         {"media/icon.tga", "file: tga"}}));
    EXPECT_FALSE(fs::exists(addons() / "README.md"));
    // The fixture created no AddOns.txt, so finding the addon there shows that the file was made
    // for the existing account.
    EXPECT_NE(test::readFile(client.path() / "WTF/Account/PLAYER/AddOns.txt").find("MyAddon: enabled"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(client.path() / ".orvane-backup")) << "nothing was replaced";
#ifndef _WIN32
    // Windows keeps no such modes.
    EXPECT_EQ(fs::status(addons() / "MyAddon" / "core.lua").permissions() & fs::perms::all, fs::perms(0644));
#endif
}

TEST_F(AddonInstallTest, TopLevelTocMakesOneAddonAndVersionComesFromTheFirstRoot)
{
    Result<InstalledAddons> r = install({ZipEntry::file("Foo.toc", toc), ZipEntry::file("Bar/Bar.toc", toc)});
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.Names, std::vector<std::string>{"Foo"});
    EXPECT_EQ(r.value.Version, "3.3.5a");
    // The nested Bar is not an addon of its own here but an ordinary folder inside Foo.
    EXPECT_TRUE(fs::exists(addons() / "Foo" / "Bar" / "Bar.toc"));

    // The archive order is B, A, C, but the first root is the first by name. A's missing version
    // is filled with the default rather than with B's "b2".
    r = install({ZipEntry::file("pack/B/B.toc", toc + "## Version: b2\n"), ZipEntry::file("pack/A/A.toc", toc),
                 ZipEntry::file("pack/C/C.toc", toc + "## Version: c3\n")});
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.Names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(r.value.Version, "3.3.5a") << "A, the first folder, names no version";
}

// A multi-folder addon carries its main folder's version: the folder named like the addon, else the first.
TEST_F(AddonInstallTest, TheVersionIsTheMainFolders)
{
    struct VersionCase {
        std::vector<std::string> addonNames;
        std::string version;
    };
    // Any of the given names may match a folder, regardless of case: the second one,
    // "TIDYPLATES_THREATPLATES", picks 5.7. When none matches, the first folder by name decides,
    // which is TidyPlates, although it comes second in the archive.
    const std::vector<VersionCase> cases = {
        {{}, "6.5.0"},
        {{"Tidy Plates", "tidyplates"}, "6.5.0"},
        {{"Threat Plates", "TIDYPLATES_THREATPLATES"}, "5.7"},
        {{"Unrelated"}, "6.5.0"},
    };
    for (const VersionCase& c : cases) {
        // Every round after the first installs over the folders left by the one before, so
        // replacing them must not affect the version.
        const Result<InstalledAddons> r = installAddonArchive(
            client.str(),
            test::buildZip(
                {ZipEntry::file("TidyPlates_ThreatPlates/TidyPlates_ThreatPlates.toc", toc + "## Version: 5.7\n"),
                 ZipEntry::file("TidyPlates/TidyPlates.toc", toc + "## Version: 6.5.0\n")}),
            "3.3.5a", moveAddonFolder, c.addonNames);
        ASSERT_TRUE(r.ok()) << r.error.text();
        EXPECT_EQ(r.value.Names, (std::vector<std::string>{"TidyPlates", "TidyPlates_ThreatPlates"}));
        EXPECT_EQ(r.value.Version, c.version) << testing::PrintToString(c.addonNames);
    }
}

// A folder holding several TOCs is installed under the name the addon's own files expect.
TEST_F(AddonInstallTest, AFolderWithSeveralTocsIsNamedAsTheAddonExpects)
{
    struct NamingCase {
        std::string title;
        std::vector<std::string> tocs; // in archive order
        std::string code;              // the addon's core.lua
        std::string xml;               // its frames.xml
        std::string name;
    };
    // Four backslashes in these literals become two in core.lua, which is how a Lua string writes
    // one; the [[ ]] form holds single ones. Both spellings have to be recognised as a path.
    const std::vector<NamingCase> cases = {
        {"textures of the plain name",
         {"CleanerChat-WotLK-main", "CleanerChat-WotLK", "CleanerChat"},
         "local icon = \"Interface\\\\AddOns\\\\CleanerChat\\\\media\\\\icon\"\n",
         "",
         "CleanerChat"},
        {"a forward-slash path in another case in the XML",
         {"CleanerChat-WotLK-main", "CleanerChat", "CleanerChat-WotLK"},
         "-- nothing here",
         "<Texture file=\"interface/addons/cleanerchat-wotlk/media/bg\"/>",
         "CleanerChat-WotLK"},
        {"only another addon's path: no branch suffix",
         {"Ab-main", "Abcdefgh"},
         "local t = [[Interface\\AddOns\\Blizzard_Other\\x]]",
         "",
         "Abcdefgh"},
        {"every name a branch: the shortest", {"Foo-develop", "Foo-main", "Foo-master"}, "", "", "Foo-main"},
        {"a path without the final slash names nothing",
         {"Bar-main", "Bar"},
         "x = 'Interface\\\\AddOns\\\\Bar-main'",
         "",
         "Bar"},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<ZipEntry> entries;
        for (const std::string& name : c.tocs)
            entries.push_back(ZipEntry::file("repo-main/" + name + ".toc", toc + "core.lua\nframes.xml\n"));
        entries.push_back(ZipEntry::file("repo-main/core.lua", c.code));
        entries.push_back(ZipEntry::file("repo-main/frames.xml", c.xml));
        const Result<InstalledAddons> r = install(entries);
        // Ends the whole test at the first failed install, as the checks below need the installed
        // folder.
        ASSERT_TRUE(r.ok()) << r.error.text();
        EXPECT_EQ(r.value.Names, std::vector<std::string>{c.name});
        EXPECT_EQ(test::readFile(addons() / c.name / "core.lua"), c.code);
        // The TOC that gave the name is not the only one kept: all of the folder's TOCs are
        // installed beside each other.
        for (const std::string& name : c.tocs)
            EXPECT_TRUE(fs::exists(addons() / c.name / (name + ".toc"))) << name;
        // Clears the result so that no case finds an addon installed by an earlier one.
        fs::remove_all(addons() / c.name);
    }
}

// A repository whose root is the addon brings its version control and editor settings, which stay out.
TEST_F(AddonInstallTest, VersionControlAndEditorEntriesStayOut)
{
    // The ignored names occur as an explicit folder entry, in upper case (.IDEA) and deep below
    // the root, since each path part is checked.
    const Result<InstalledAddons> r = install({
        ZipEntry::folder("Repo-main/"),
        ZipEntry::file("Repo-main/Repo.toc", toc),
        ZipEntry::file("Repo-main/core.lua", "core"),
        ZipEntry::folder("Repo-main/.github/"),
        ZipEntry::file("Repo-main/.github/workflows/release.yml", "on: push"),
        ZipEntry::file("Repo-main/.IDEA/workspace.xml", "<x/>"),
        ZipEntry::file("Repo-main/.vscode/settings.json", "{}"),
        ZipEntry::file("Repo-main/.git/config", "[core]"),
        ZipEntry::file("Repo-main/.gitignore", "*.bak"),
        ZipEntry::file("Repo-main/.gitattributes", "* text=auto"),
        ZipEntry::file("Repo-main/libs/Lib/.gitmodules", "[submodule]"),
        ZipEntry::file("Repo-main/libs/Lib/lib.lua", "lib"),
        ZipEntry::file("Repo-main/.pkgmeta", "package-as: Repo"),
    });
    ASSERT_TRUE(r.ok()) << r.error.text();
    // Comparing the whole folder would also reveal an empty .github left over from its folder
    // entry. libs/Lib remains because lib.lua is in it, and .pkgmeta is not one of the ignored
    // names.
    EXPECT_EQ(snapshot(addons() / "Repo"),
              (std::map<std::string, std::string>{{"Repo.toc", "file: " + toc},
                                                  {"core.lua", "file: core"},
                                                  {"libs", "folder"},
                                                  {"libs/Lib", "folder"},
                                                  {"libs/Lib/lib.lua", "file: lib"},
                                                  {".pkgmeta", "file: package-as: Repo"}}));
}

TEST_F(AddonInstallTest, TenThousandEntriesPass)
{
    // One TOC and 9,999 files give exactly 10,000 entries, so the limit itself is still allowed.
    std::vector<ZipEntry> entries = {ZipEntry::file("A/A.toc", toc)};
    for (int i = 1; i < 10000; ++i)
        entries.push_back(ZipEntry::file("A/f" + std::to_string(i) + ".lua", "x"));
    const Result<InstalledAddons> r = install(entries);
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_TRUE(fs::exists(addons() / "A" / "f9999.lua"));
}

// An archive may hold thousands of addons, each only a TOC: all are found, moved into place and enabled.
TEST_F(AddonInstallTest, ThousandsOfAddonsInOneArchive)
{
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 4000; ++i) {
        const std::string name = "Addon" + std::to_string(i);
        entries.push_back(ZipEntry::file(name + "/" + name + ".toc", toc));
    }
    // The folder is lower case but the TOC says "Existing". The target takes the TOC's name, so
    // this entry replaces the addon that the fixture installed.
    entries.push_back(ZipEntry::file("existing/Existing.toc", toc));
    const Result<InstalledAddons> r = install(entries);
    ASSERT_TRUE(r.ok()) << r.error.text();
    // The 4,000 generated addons plus Existing.
    ASSERT_EQ(r.value.Names.size(), 4001u);
    EXPECT_TRUE(fs::exists(addons() / "Addon3999" / "Addon3999.toc"));
    EXPECT_FALSE(fs::exists(addons() / "Existing" / "old.lua")) << "the installed Existing was backed up";
    const std::string enabled = test::readFile(client.path() / "WTF" / "Account" / "PLAYER" / "AddOns.txt");
    EXPECT_NE(enabled.find("Addon0: enabled\r\n"), std::string::npos);
    // The line break in front shows that the entry starts its own line, and the search above does
    // the same for the end of Addon0's line with CRLF.
    EXPECT_NE(enabled.find("\r\nAddon3999: enabled"), std::string::npos);
}

TEST_F(AddonInstallTest, ReplacedFolderMovesIntoTheBackup)
{
    // Found whatever its letter case, as the game finds it.
    fs::rename(addons() / "Existing", addons() / "existing");
    const Result<InstalledAddons> r =
        install({ZipEntry::file("Existing/Existing.toc", toc), ZipEntry::file("Existing/new.lua", "new")});
    ASSERT_TRUE(r.ok()) << r.error.text();
    // New content must be found under the archive's spelling. The old file is looked for under
    // both spellings, because on a case-sensitive file system they could be two folders side by
    // side.
    EXPECT_EQ(test::readFile(addons() / "Existing" / "new.lua"), "new");
    EXPECT_FALSE(fs::exists(addons() / "Existing" / "old.lua"));
    EXPECT_FALSE(fs::exists(addons() / "existing" / "old.lua"));

    std::vector<fs::path> stamps;
    // Each folder here belongs to one install that replaced something, so a single install must
    // leave exactly one.
    for (const auto& e : fs::directory_iterator(client.path() / ".orvane-backup" / "addons"))
        stamps.push_back(e.path());
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0].filename().string().size(), 25u);
    // The backup is filed under the archive's spelling, "Existing", and not under the "existing"
    // found on disk.
    EXPECT_EQ(test::readFile(stamps[0] / "Existing" / "old.lua"), "old");
}

TEST_F(AddonInstallTest, FailedSecondActivationRestoresTheFirst)
{
    test::writeFile(addons() / "Second" / "Second.toc", toc);
    const auto before = snapshot(client.path());
    // Counts only moves out of the staging folder, that is activations. Moves into the backup and
    // back again do not match the prefix and go through to the real function, so the rollback
    // itself can work.
    int moves = 0;
    auto failSecondActivation = [&](const fs::path& from, const fs::path& to) {
        // The prefix is tested first, so the counter rises for activations alone. Existing is
        // activated as number 1 and Second as number 2, which fails when Existing has already been
        // replaced.
        if (from.parent_path().filename().string().rfind(".orvane-addon-stage-", 0) == 0 && ++moves == 2)
            return Error("rename " + from.string() + " " + to.string() + ": injected");
        return moveAddonFolder(from, to);
    };
    const Result<InstalledAddons> r = install(
        {ZipEntry::file("Existing/Existing.toc", toc), ZipEntry::file("Second/Second.toc", toc)}, failSecondActivation);
    // The installer puts the step and the addon in front of the move's own error.
    EXPECT_EQ(r.error.text().rfind("activate addon Second: rename ", 0), 0u) << r.error.text();
    auto after = snapshot(client.path());
    // The empty backup folder of the attempt stays, like every backup folder; the addons are as they were.
    std::erase_if(after, [](const auto& e) { return e.first.rfind(".orvane-backup", 0) == 0; });
    EXPECT_EQ(after, before);
}

TEST_F(AddonInstallTest, FailedEnablingRollsBack)
{
    // A folder in place of AddOns.txt makes writing that file fail. Enabling comes after the new
    // addon is in place, so the rollback has to remove new.lua and bring old.lua back.
    fs::create_directories(client.path() / "WTF/Account/PLAYER/AddOns.txt");
    const auto before = snapshot(client.path());
    const Result<InstalledAddons> r =
        install({ZipEntry::file("Existing/Existing.toc", toc), ZipEntry::file("Existing/new.lua", "new")});
    EXPECT_FALSE(r.ok());
    auto after = snapshot(client.path());
    // As above, the attempt's backup folder may stay and is left out of the comparison.
    std::erase_if(after, [](const auto& e) { return e.first.rfind(".orvane-backup", 0) == 0; });
    EXPECT_EQ(after, before);
}

TEST_F(AddonInstallTest, SymlinkedAddonFolderIsNeverReplacedOrFollowed)
{
    // Lies outside the game folder, so a followed link would change files the installer has no
    // business with.
    test::TempDir elsewhere;
    test::writeFile(elsewhere / "keep.lua", "mine");
    test::makeFolderLink(elsewhere.path(), addons() / "Linked");
    const auto before = snapshot(client.path());
    const Result<InstalledAddons> r =
        install({ZipEntry::file("Linked/Linked.toc", toc), ZipEntry::file("Linked/keep.lua", "theirs")});
    EXPECT_EQ(r.error.text(), "refusing to replace symlinked addon directory Linked");
    // The snapshot records the link with its target, so this also shows that the link was not
    // replaced by a folder. The next check covers the files behind it.
    EXPECT_EQ(snapshot(client.path()), before);
    EXPECT_EQ(snapshot(elsewhere.path()), (std::map<std::string, std::string>{{"keep.lua", "file: mine"}}));
}

// The whole installation from a download on a loopback server standing in for GitHub.
class AddonDownloadTest : public ::testing::Test {
protected:
    // The server answers for two trusted hosts and for evil.example, which is not on the trusted
    // list. A request that wrongly went there would thus arrive and be recorded.
    AddonDownloadTest() : server({"codeload.github.com", "api.github.com", "evil.example"})
    {
        config.AddonTrustedHosts = builtInTrustedAddonHosts();
        config.AddonTimeout = std::chrono::seconds(60);
        // The client has to accept the test server's certificate authority and resolve these host
        // names to it; otherwise the requests would not reach the loopback server.
        config.TestTrust.CaPem = server.caPem();
        config.TestTrust.Resolve = server.resolveEntries();
        // Installation checks the game folder before it downloads, so it has to look like a real
        // one.
        test::writeGameFolder(game.str());
        addon.Name = "Atlas";
        // Serves as the default version when the archive's TOC gives none.
        addon.Version = "main";
        addon.DownloadURL = server.url("codeload.github.com", "/atlas.zip");
    }

    // Starts the server and keeps the progress reports in order, so that tests can look at the
    // first and the last ones.
    Result<InstalledAddons> installWithProgress()
    {
        server.start();
        return InstallAddon(
            game.str(),
            [this](const std::string& m, std::int64_t d, std::int64_t t) {
                reports.push_back({m, d, t});
            },
            addon, config);
    }

    struct Report {
        std::string message;
        std::int64_t done;
        std::int64_t total;
    };

    test::HttpsServer server;
    ServiceConfig config;
    test::TempDir game;
    Addon addon;
    std::vector<Report> reports;
};

TEST_F(AddonDownloadTest, DownloadsChecksAndInstalls)
{
    const std::string zip = test::buildZip({ZipEntry::file("Atlas-main/Atlas/Atlas.toc", toc),
                                            ZipEntry::file("Atlas-main/Atlas/Atlas.lua", std::string(300000, 'a'))});
    // Sent in two chunks, split at byte 1,000, so no total length is known while the download
    // runs.
    server.serveChunked("/atlas.zip", {zip.substr(0, 1000), zip.substr(1000)});
    const Result<InstalledAddons> r = installWithProgress();
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.Names, std::vector<std::string>{"Atlas"});
    EXPECT_EQ(r.value.Version, "main");
    EXPECT_TRUE(fs::exists(game / "Interface" / "AddOns" / "Atlas" / "Atlas.lua"));

    // At least the opening report, one with the finished download and the one for validation are
    // needed for the checks below to index the list.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().message, "Downloading Atlas\u2026");
    EXPECT_EQ(reports.front().done, 0);
    EXPECT_EQ(reports.front().total, -1) << "a chunked answer announces no length";
    // The report just before validation is the last one of the download and must have counted
    // every byte.
    EXPECT_EQ(reports[reports.size() - 2].done, static_cast<std::int64_t>(zip.size()));
    EXPECT_EQ(reports.back().message, "Validating 3.3.5a addon files\u2026");
    EXPECT_EQ(reports.back().done, static_cast<std::int64_t>(zip.size()));
    // By now the size is known from the data itself, so the total is no longer -1.
    EXPECT_EQ(reports.back().total, static_cast<std::int64_t>(zip.size()));

    const test::RecordedRequest request = server.requestsTo("/atlas.zip").at(0);
    EXPECT_EQ(request.header("Accept"), "application/octet-stream");
    EXPECT_EQ(request.header("User-Agent"), std::string("OrvaneLauncher/") + build::launcherVersion);
}

TEST_F(AddonDownloadTest, UntrustedAddressesAreNeverContacted)
{
    // In turn: HTTPS to a host that is not trusted, a trusted host without HTTPS, text that is not
    // an address, and an empty one.
    for (const std::string& url : {server.url("evil.example", "/atlas.zip"),
                                   "http://codeload.github.com:" + std::to_string(server.port()) + "/atlas.zip",
                                   std::string("not a url"), std::string()}) {
        addon.DownloadURL = url;
        // The server is not running yet, so an attempt to connect would end in a different error
        // than this one.
        EXPECT_EQ(downloadAddonArchive(nullptr, addon, config).error.text(),
                  "addon download URL is not from a trusted repository")
            << url;
    }
    server.start();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AddonDownloadTest, ServerRefusalsAndSizeLimit)
{
    // A length over the limit is refused from the headers, before any of the body is read.
    server.routes().Get("/huge.zip", [](const httplib::Request&, httplib::Response& response) {
        // One byte over the limit of 256 MiB.
        response.set_content_provider((256u << 20) + 1, "application/zip",
                                      [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          const std::string piece(64 * 1024, '\0');
                                          return sink.write(piece.data(), piece.size());
                                      });
    });
    server.serveBytes("/atlas.zip", "gone", 404);
    // Any status that is not a success ends the install, with the code and its text in the
    // message.
    EXPECT_EQ(installWithProgress().error.text(), "download Atlas: repository returned 404 Not Found");

    addon.DownloadURL = server.url("codeload.github.com", "/huge.zip");
    EXPECT_EQ(downloadAddonArchive(nullptr, addon, config).error.text(),
              "addon archive exceeds the 256 MiB safety limit");

    // The first address is trusted and only the redirect leads outside, so checking the initial
    // address alone would not be enough.
    server.redirect("/moved.zip", server.url("evil.example", "/atlas.zip"));
    addon.DownloadURL = server.url("codeload.github.com", "/moved.zip");
    const std::string moved = downloadAddonArchive(nullptr, addon, config).error.text();
    // The refusal arrives as a failed download, hence the addon's name in front and a search for
    // the reason behind it.
    EXPECT_EQ(moved.rfind("download Atlas: ", 0), 0u) << moved;
    EXPECT_NE(moved.find("addon download redirected outside trusted repositories"), std::string::npos) << moved;
}

TEST_F(AddonDownloadTest, ACancelStopsAStalledDownloadAndInstallsNothing)
{
    server.serveStalled("/atlas.zip", "PK\x03\x04", 4096);
    server.start();
    const CancelSignal cancel;
    std::thread canceller([&] {
        // Cancelling waits until the request has reached the server, so that it interrupts a
        // running download and not one still to begin. The deadline lets the thread finish even if
        // no request comes, as the join below would otherwise hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (server.requestCount("/atlas.zip") == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.request();
    });
    const Result<InstalledAddons> r = InstallAddon(game.str(), nullptr, addon, config, cancel);
    // Must happen before the thread object and the signal it refers to go out of scope; destroying
    // a joinable std::thread ends the program.
    canceller.join();
    // Checked by kind, so that a cancel can be told apart from a network failure.
    EXPECT_TRUE(r.error.is(cancelledKind)) << r.error.text();
    EXPECT_FALSE(fs::exists(game / "Interface" / "AddOns")) << "nothing staged, nothing installed";
}

TEST_F(AddonDownloadTest, GameFolderIsValidatedFirst)
{
    // Without Wow.exe the folder no longer counts as a game.
    fs::remove(game / "Wow.exe");
    EXPECT_FALSE(installWithProgress().ok());
    // The server was running, so an empty list means that the folder check came before any
    // download.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace orvane
