#include "platform/disk_space.h"

#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// What the system says a user may write; a file written there takes its bytes from it.
TEST(DiskSpace, IsWhatTheDiskOfTheFolderHasFreeForThisUser)
{
    test::TempDir dir;
    const Result<std::int64_t> free = freeDiskSpace(dir.path());
    ASSERT_TRUE(free.ok()) << free.error.text();
    EXPECT_GT(free.value, 0);
    const fs::space_info disk = fs::space(dir.path());
    EXPECT_LE(static_cast<std::uintmax_t>(free.value), disk.capacity);

    // A subfolder lies on the same disk.
    fs::create_directories(dir / "Data");
    const Result<std::int64_t> inside = freeDiskSpace(dir / "Data");
    ASSERT_TRUE(inside.ok()) << inside.error.text();
    EXPECT_LE(static_cast<std::uintmax_t>(inside.value), disk.capacity);
}

TEST(DiskSpace, AMissingFolderIsAnError)
{
    test::TempDir dir;
    const fs::path missing = dir / "missing";
    const Result<std::int64_t> free = freeDiskSpace(missing);
    ASSERT_FALSE(free.ok());
    EXPECT_EQ(free.error.text().rfind("free space of " + pathToUtf8(missing) + ": ", 0), 0u) << free.error.text();
    EXPECT_TRUE(free.error.systemCode()) << free.error.text();
}

} // namespace
} // namespace orvane::platform
