#include "platform/wine_version.h"

#include "support/wine.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

// Only a Windows build under Wine has one; the version names a release ("9.0", "8.0.2", "7.22").
TEST(RunningWine, IsFoundExactlyUnderWine)
{
    const std::optional<WineVersion> wine = runningWine();
    ASSERT_EQ(wine.has_value(), test::runsUnderWine());
    if (!wine)
        return;
    EXPECT_FALSE(wine->Version.empty());
    EXPECT_TRUE(wine->Version[0] >= '1' && wine->Version[0] <= '9') << wine->Version;
    EXPECT_NE(wine->Version.find('.'), std::string::npos) << wine->Version;
    // The machines that run these tests under Wine are Linux ones.
    EXPECT_EQ(wine->HostSystem, "Linux");
    EXPECT_FALSE(wine->HostRelease.empty());
}

} // namespace
} // namespace orvane::platform
