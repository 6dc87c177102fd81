/*
 * Exercises folderWritable(), which keeps two outcomes apart: true or false for a folder, and an
 * error for a path that is no folder. The tests also look for entries left in the probed folders.
 * Outside Windows, permission bits are tested through a helper that asks the question without
 * root's rights.
 */
#include "platform/writable_folder.h"

#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "support/unprivileged.h"
#endif

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(WritableFolder, AnOwnFolderIsWritableAndTheProbeLeavesNothing)
{
    test::TempDir dir;
    const Result<bool> writable = folderWritable(dir.path());
    ASSERT_TRUE(writable.ok()) << writable.error.text();
    EXPECT_TRUE(writable.value);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WritableFolder, WhatIsNoFolderIsAnError)
{
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    for (const fs::path& path : {dir / "missing", dir / "file"}) {
        const Result<bool> writable = folderWritable(path);
        ASSERT_FALSE(writable.ok()) << pathToUtf8(path);
        // With a start position of 0, rfind() can match only at the beginning, so this is a
        // starts-with test; what follows the prefix is left unchecked.
        EXPECT_EQ(writable.error.text().rfind("probe " + pathToUtf8(path) + ": ", 0), 0u) << writable.error.text();
    }
}

#ifndef _WIN32
// Run without root's rights, to whom permission bits mean nothing. The answer for each folder comes back as text.
TEST(WritableFolder, PermissionBitsDecideForAPlainUser)
{
    test::TempDir dir;
    // The plain user must get through the parent folder, or a case could fail for the parent's
    // bits instead of its own.
    fs::permissions(dir.path(), fs::perms::all);
    struct FolderCase {
        const char* name;
        fs::perms perms;
        const char* expected;
    };
    const FolderCase cases[] = {
        {"open", fs::perms::all, "writable"},
        {"read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec,
         "not writable"},
        // Creating an entry also takes the right to search the folder.
        {"write without search", fs::perms::all & ~fs::perms::others_exec, "not writable"},
    };
    for (const FolderCase& c : cases) {
        fs::create_directory(dir / c.name);
        // Set in a second step because the mode of a newly created folder is cut down by the
        // process's umask.
        fs::permissions(dir / c.name, c.perms);
    }
    for (const FolderCase& c : cases) {
        const std::string answer = test::runUnprivileged([&] {
            const Result<bool> writable = folderWritable(dir / c.name);
            return writable.ok() ? std::string(writable.value ? "writable" : "not writable") : writable.error.text();
        });
        EXPECT_EQ(answer, c.expected) << c.name;
        EXPECT_TRUE(fs::is_empty(dir / c.name)) << c.name;
    }
}
#endif

} // namespace
} // namespace orvane::platform
