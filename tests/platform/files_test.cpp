#include "platform/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
} // namespace orvane::platform
