#include "core/addons/activate.h"

#include "support/folder_link.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A game whose addon folder holds a real addon and one that the player linked in from a folder outside the game.
class AddonActivateTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::map<std::string, std::string> outsideBefore;

    fs::path client() const { return dir / "WoW"; }
    fs::path addons() const { return client() / "Interface" / "AddOns"; }
    fs::path staging() const { return addons() / ".orvane-addon-stage-0123456789abcdef"; }
    fs::path outside() const { return dir / "outside" / "Linked"; }

    void SetUp() override
    {
        test::writeFile(addons() / "Alpha" / "Alpha.lua", "old alpha");
        test::writeFile(outside() / "Linked.toc", "## Interface: 30300\n");
        test::writeFile(outside() / "libs" / "core.lua", "local mine = true\n");
        test::makeFolderLink(outside(), addons() / "Linked");
        test::writeFile(staging() / "Alpha" / "Alpha.lua", "new alpha");
        test::writeFile(staging() / "Linked" / "Linked.toc", "## Interface: 30300\n## Version: theirs\n");
        outsideBefore = test::filesBelow(outside());
    }
};

// The link is neither followed nor moved aside, and the addon activated before it is put back as it was.
TEST_F(AddonActivateTest, ALinkedAddonFolderIsRefusedAndNeverFollowed)
{
    const Error e = activateAddonFolders(pathToUtf8(client()), addons(), staging(), {"Alpha", "Linked"});
    EXPECT_EQ(e.text(), "refusing to replace symlinked addon directory Linked");
    EXPECT_EQ(test::filesBelow(outside()), outsideBefore);
    EXPECT_EQ(platform::inspectEntry(addons() / "Linked").value, platform::EntryKind::link);
    EXPECT_EQ(test::readFile(addons() / "Alpha" / "Alpha.lua"), "old alpha");
}

} // namespace
} // namespace orvane
