/*
 * Runs the title stripping, the record file and the folder listing against a temporary AddOns
 * folder. Records go through writeAddonRecords into .orvane-addons.json and come back by
 * readAddonRecords, while listInstalledAddons joins that record with the TOC files it finds on
 * disk. The fixture writes TOC files and builds records in memory, and the two stay independent,
 * so a test can leave one without the other. Each test starts from an empty folder, since the
 * fixture's TempDir is made anew for it.
 */
#include "core/addons/installed.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A colour code is "|c" with eight more characters, so "|cff00ff00Deadly|r" leaves "Deadly". A
// cut-off colour code stays as text, but an unclosed "|T" takes the rest of the title with it,
// which can leave an empty string.
TEST(PlainAddonTitle, LeavesOutWhatTheGameDrawsAsColourOrPicture)
{
    const struct {
        const char* toc;
        const char* shown;
    } cases[] = {
        {"|cff00ff00Deadly|r Boss Mods", "Deadly Boss Mods"},
        {"|CFFFF0000Red|R", "Red"},
        {"|TInterface\\Icons\\INV_Misc_Bag_08:16|t Bagnon", "Bagnon"},
        {"Pipe || Bar", "Pipe | Bar"},
        {"Cut short |c12", "Cut short |c12"},
        {"|TNo end", ""},
        {"  Plain  ", "Plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainAddonTitle(c.toc), c.shown) << c.toc;
}

class InstalledAddonsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path addons = dir / "Interface" / "AddOns";

    // With tocName left empty the TOC carries the folder's name; a given name lets the two differ
    // in letter case.
    void addFolder(const std::string& folder, const std::string& toc, const std::string& tocName = "")
    {
        test::writeFile(addons / folder / ((tocName.empty() ? folder : tocName) + ".toc"), toc);
    }

    // The list of folders must not be empty, because its first element names the one file of the
    // record.
    static AddonRecord record(const std::string& id, std::vector<std::string> folders)
    {
        AddonRecord r;
        r.ID = id;
        r.Name = id;
        r.Source = "GitHub";
        r.Installed.Version = "v2";
        r.Installed.InstalledAt = "2026-12-16T09:41:00Z";
        r.Installed.Folders = std::move(folders);
        // Reads the folder from the record and not from the parameter, which was moved from on the
        // line before.
        r.Installed.Files = {{r.Installed.Folders[0] + "/core.lua", 12, std::string(64, 'a')}};
        return r;
    }
};

TEST_F(InstalledAddonsTest, TheRecordIsWrittenWholeAndReadBack)
{
    AddonRecords records;
    records.Addons = {record("github:a/dbm", {"DBM-Core", "DBM-Party"}), record("maddons:bagnon.zip", {"Bagnon"})};
    // The earlier version starts as a copy, so it differs from the installed one in version and
    // backup alone. This covers a record with the optional part and, in the second addon, one
    // without it.
    records.Addons[0].Previous = records.Addons[0].Installed;
    records.Addons[0].Previous->Version = "v1";
    records.Addons[0].Previous->Backup = ".orvane-backup/addons/20261216-094100.000000000";
    fs::create_directories(addons);
    ASSERT_TRUE(writeAddonRecords(addons, records).ok());
    const AddonRecords read = readAddonRecords(addons);
    EXPECT_FALSE(read.Damaged);
    EXPECT_EQ(read.Addons, records.Addons);
}

// Nothing of the addons depends on the record: one that is missing or no record at all lists every folder as
// installed by hand, and a damaged one says so.
TEST_F(InstalledAddonsTest, AMissingOrDamagedRecordLeavesTheFoldersListedByHand)
{
    addFolder("Bagnon", "## Interface: 30300\n## Title: Bagnon\n");
    const struct {
        const char* name;
        std::optional<std::string> text;
        bool damaged;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"garbage", "{\"addons\": [{\"id\": 7", true},
        {"not a record", "[1, 2, 3]", true},
        {"a folder outside", R"({"addons":[{"id":"x","name":"x","source":"GitHub","installed":{"version":"1",
           "installed_at":"","folders":["../../Wow.exe"],"files":[]}}]})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must start without the record of the one before; removing a file that does not
        // exist is no error here.
        fs::remove(addons / ".orvane-addons.json");
        if (c.text)
            test::writeFile(addons / ".orvane-addons.json", *c.text);
        const AddonRecords read = readAddonRecords(addons);
        EXPECT_EQ(read.Damaged, c.damaged);
        // One bad entry discards the whole record: the last case is well-formed JSON, but its
        // folder climbs out of AddOns.
        EXPECT_TRUE(read.Addons.empty());
        const Result<std::vector<InstalledAddon>> listed = listInstalledAddons(addons);
        ASSERT_TRUE(listed.ok()) << listed.error.text();
        ASSERT_EQ(listed.value.size(), 1u);
        EXPECT_EQ(listed.value[0].Folders, std::vector<std::string>{"Bagnon"});
        EXPECT_FALSE(listed.value[0].Record);
    }
}

TEST_F(InstalledAddonsTest, FoldersAreListedFromTheirTOCsAndGroupedByTheirInstallation)
{
    // The byte order mark before the first "##" and the CRLF line ends must not end up in a field
    // or hide one.
    addFolder("DBM-Core",
              "\xEF\xBB\xBF## Interface: 30300\r\n## Title: |cffff7d0aDBM|r - Core\r\n## Version: 4.52\r\n");
    addFolder("DBM-Party", "## Interface: 30300\n## Title: DBM - Party\n");
    addFolder("Bagnon", "## Interface: 30300\n## Version: 1.7\n", "bagnon");
    addFolder("Modern", "## Interface: 90200\n## Title: Modern\n");
    // This folder, the hidden staging folder and the loose TOC below must all stay out of the
    // list, which is why three entries are expected from seven.
    test::writeFile(addons / "NoToc" / "x.lua", "");
    addFolder(".orvane-addon-stage-1a2b", "## Interface: 30300\n");
    test::writeFile(addons / "Loose.toc", "## Interface: 30300\n");
    AddonRecords records;
    // The second record names a folder that is not on disk, and it yields no entry.
    records.Addons = {record("github:a/dbm", {"DBM-Core", "DBM-Party"}), record("github:a/gone", {"RemovedByHand"})};
    ASSERT_TRUE(writeAddonRecords(addons, records).ok());

    const Result<std::vector<InstalledAddon>> listed = listInstalledAddons(addons);
    ASSERT_TRUE(listed.ok()) << listed.error.text();
    ASSERT_EQ(listed.value.size(), 3u);
    const InstalledAddon& bagnon = listed.value[0];
    EXPECT_EQ(bagnon.Title, "Bagnon") << "no title: the folder's name";
    EXPECT_EQ(bagnon.Version, "1.7");
    EXPECT_TRUE(bagnon.for335a());
    EXPECT_FALSE(bagnon.Record);
    const InstalledAddon& dbm = listed.value[1];
    EXPECT_EQ(dbm.Title, "DBM - Core");
    // The version shown comes from the TOC, while the record keeps its own "v2" for the same
    // addon.
    EXPECT_EQ(dbm.Version, "4.52");
    EXPECT_EQ(dbm.Folders, (std::vector<std::string>{"DBM-Core", "DBM-Party"}));
    ASSERT_TRUE(dbm.Record);
    EXPECT_EQ(dbm.Record->Installed.Version, "v2");
    const InstalledAddon& modern = listed.value[2];
    EXPECT_EQ(modern.Interface, "90200");
    EXPECT_FALSE(modern.for335a());

    EXPECT_TRUE(listInstalledAddons(dir / "nowhere").value.empty());
}

} // namespace
} // namespace orvane
