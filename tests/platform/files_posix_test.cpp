/*
 * Checks with stat that folders and files made by the private creation functions carry owner-only
 * mode bits.
 */
#include "platform/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvane::platform {
namespace {

mode_t modeOf(const std::filesystem::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(FilesPosix, NewFoldersAndFilesAreOwnerOnly)
{
    // With no umask the requested modes show unfiltered. Under a umask of 077, a folder asked for
    // with 0777 would also come out as 0700 and pass.
    const mode_t old = ::umask(0);
    test::TempDir dir;
    ASSERT_TRUE(makePrivateDirectories(dir / "x/y").ok());
    ASSERT_TRUE(writeNewPrivateFile(dir / "x/y/f", "data").ok());
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "x"), 0700u);
    EXPECT_EQ(modeOf(dir / "x/y"), 0700u);
    EXPECT_EQ(modeOf(dir / "x/y/f"), 0600u);
}

} // namespace
} // namespace orvane::platform
