#include "platform/files.h"
#include "platform/process.h"

#include "support/folder_link.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(Files, MakePrivateDirectoriesCreatesMissingParents)
{
    test::TempDir dir;
    const fs::path deep = dir / "a/b/c";
    ASSERT_TRUE(makePrivateDirectories(deep).ok());
    EXPECT_TRUE(fs::is_directory(deep));
    // Existing folders are fine.
    EXPECT_TRUE(makePrivateDirectories(deep).ok());
}

TEST(Files, MakePrivateDirectoriesFailsOverAFile)
{
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    const Error e = makePrivateDirectories(dir / "file" / "sub");
    EXPECT_FALSE(e.ok());
    EXPECT_FALSE(makePrivateDirectories(dir / "file").ok());
}

TEST(Files, WriteNewPrivateFileRefusesToOverwrite)
{
    test::TempDir dir;
    const fs::path file = dir / "new.txt";
    ASSERT_TRUE(writeNewPrivateFile(file, "first").ok());
    EXPECT_EQ(test::readFile(file), "first");
    const Error again = writeNewPrivateFile(file, "second");
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(test::readFile(file), "first");
}

TEST(Files, RenameReplacingReplacesTheTarget)
{
    test::TempDir dir;
    test::writeFile(dir / "from", "new");
    test::writeFile(dir / "to", "old");
    ASSERT_TRUE(renameReplacing(dir / "from", dir / "to").ok());
    EXPECT_EQ(test::readFile(dir / "to"), "new");
    EXPECT_FALSE(fs::exists(dir / "from"));
}

TEST(Files, RenameErrorNamesBothPaths)
{
    test::TempDir dir;
    const fs::path from = dir / "missing";
    const fs::path to = dir / "to";
    const Error e = renameReplacing(from, to);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.text().rfind("rename " + from.string() + " " + to.string() + ": ", 0), 0u) << e.text();
}

// A backup tree in which a folder is a link to a folder outside, the way a player may have linked an addon into the
// game; nothing outside may change when the tree is removed.
class FolderLinkTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::map<std::string, std::string> outsideBefore;

    fs::path outside() const { return dir / "outside"; }
    fs::path tree() const { return dir / "backup"; }
    fs::path link() const { return tree() / "Interface" / "AddOns" / "Linked"; }

    void SetUp() override
    {
        test::writeFile(outside() / "Linked.toc", "## Interface: 30300\n");
        test::writeFile(outside() / "libs" / "core.lua", "local mine = true\n");
        test::writeFile(tree() / "Data" / "patch-4.MPQ", "old patch");
        fs::create_directories(link().parent_path());
        test::makeFolderLink(outside(), link());
        outsideBefore = test::filesBelow(outside());
    }

    // The removal took the link away; or, where the system cannot delete such a link (Wine 8 shows a link made on
    // its host as a folder with a reparse point but offers no call that deletes one), it left the link and said so.
    void expectLinkGoneOrReported(const Error& removed)
    {
        EXPECT_EQ(test::filesBelow(outside()), outsideBefore);
        if (removed.ok()) {
            EXPECT_EQ(fs::symlink_status(link()).type(), fs::file_type::not_found);
            return;
        }
        EXPECT_TRUE(runsOnWindows()) << removed.text();
        EXPECT_NE(removed.text().find("Linked"), std::string::npos) << removed.text();
    }
};

TEST_F(FolderLinkTest, InspectionSeesTheEntryItself)
{
    const struct {
        fs::path path;
        EntryKind kind;
    } cases[] = {
        {tree(), EntryKind::folder},
        {tree() / "Data" / "patch-4.MPQ", EntryKind::file},
        {link(), EntryKind::link},
        {dir / "absent", EntryKind::missing},
        {dir / "absent" / "deeper", EntryKind::missing},
    };
    for (const auto& c : cases) {
        const Result<EntryKind> kind = inspectEntry(c.path);
        ASSERT_TRUE(kind.ok()) << c.path << ": " << kind.error.text();
        EXPECT_EQ(kind.value, c.kind) << c.path;
    }
}

TEST_F(FolderLinkTest, RemovingATreeNeverEntersALinkInIt)
{
    const Error removed = removeTree(tree());
    expectLinkGoneOrReported(removed);
    EXPECT_FALSE(fs::exists(tree() / "Data"));
    if (removed.ok()) {
        EXPECT_FALSE(fs::exists(tree()));
    }
    EXPECT_TRUE(removeTree(dir / "absent").ok());
}

TEST_F(FolderLinkTest, RemovingALinkLeavesWhatItPointsAt)
{
    expectLinkGoneOrReported(removeTree(link()));
}

} // namespace
} // namespace orvane::platform
