/*
 * Checks what the process functions and the per-user folder lookups report in the real environment
 * of the running test program.
 */
#include "platform/folders.h"
#include "platform/process.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::platform {
namespace {

TEST(Process, ExecutablePathIsThisTestProgram)
{
    const Result<std::string> path = executablePath();
    ASSERT_TRUE(path.ok()) << path.error.text();
    const std::filesystem::path p = pathFromUtf8(path.value);
    EXPECT_TRUE(p.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(p));
    // A substring is enough here because a platform may add a suffix such as ".exe".
    EXPECT_NE(p.filename().string().find("platform_tests"), std::string::npos) << path.value;
}

TEST(Process, ProcessIdIsPositive)
{
    EXPECT_GT(currentProcessId(), 0);
}

TEST(Folders, PerUserFoldersAreAbsolute)
{
    // Nothing is set up first, so this needs an environment in which both folders can be
    // determined.
    const Result<std::string> config = userConfigDir();
    const Result<std::string> cache = userCacheDir();
    ASSERT_TRUE(config.ok()) << config.error.text();
    ASSERT_TRUE(cache.ok()) << cache.error.text();
    EXPECT_TRUE(pathFromUtf8(config.value).is_absolute()) << config.value;
    EXPECT_TRUE(pathFromUtf8(cache.value).is_absolute()) << cache.value;
}

} // namespace
} // namespace orvane::platform
