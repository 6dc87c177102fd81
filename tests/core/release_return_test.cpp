#include "core/selfupdate/release_return.h"

#include "core/crypto/sha256.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "base/time_stamp.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An update cache and the launcher that starts after an update, which is the 2.7.0 release's program.
class ReleaseReturnTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string releaseBytes = "the program of release 2.7.0";
    const std::string releaseDigest = sha256Hex(releaseBytes);
    const std::chrono::system_clock::time_point now = *parseRfc3339("2027-01-10T12:00:00Z");

    std::string cache() const { return pathToUtf8(dir / "cache"); }
    std::string launcher() const
    {
        return pathToUtf8(dir / "app" / ("Orvane Launcher" + platform::executableSuffix()));
    }
    LauncherRelease release(const std::string& version, const std::string& digest) const
    {
        return {version, "https://downloads.test/launcher", digest, 1024, {}};
    }

    void SetUp() override
    {
        fs::create_directories(pathFromUtf8(cache()));
        test::writeFile(pathFromUtf8(launcher()), releaseBytes);
    }
};

// The start-up after an update: the release came back, or its program says it is another version (installing it
// again would change nothing), or the old program is still there; anything else says nothing and clears the record.
TEST_F(ReleaseReturnTest, TheLauncherThatStartsIsTheReleaseExpectedOrItIsHeldBack)
{
    struct Case {
        const char* name;
        std::optional<ExpectedRelease> recorded;
        std::string running;
        ReleaseReturn returned;
        // What start-up later makes of the recorded release.
        std::optional<ReleaseReturn> heldBack;
    };
    const std::string other = sha256Hex("the old program");
    const std::string elsewhere = pathToUtf8(dir / "portable" / ("Orvane Launcher" + platform::executableSuffix()));
    const ReleaseReturn nothing{};
    const ReleaseReturn wrongVersion{ReturnKind::reportsAnotherVersion, "2.7.0", "2.5.2"};
    const ReleaseReturn notInstalled{ReturnKind::notInstalled, "2.7.0", "2.5.2"};
    const std::vector<Case> cases = {
        {"nothing recorded", std::nullopt, "2.5.2", nothing, std::nullopt},
        {"the release came back",
         ExpectedRelease{"2.7.0", releaseDigest, launcher(), now - 1h},
         "2.7.0",
         {ReturnKind::returned, "2.7.0", "2.7.0"},
         std::nullopt},
        {"the same version spelt otherwise",
         ExpectedRelease{"v2.7.0", releaseDigest, launcher(), now - 1h},
         "2.7.0",
         {ReturnKind::returned, "v2.7.0", "2.7.0"},
         std::nullopt},
        {"the release reports the old version", ExpectedRelease{"2.7.0", releaseDigest, launcher(), now - 1h}, "2.5.2",
         wrongVersion, wrongVersion},
        {"the release reports another version",
         ExpectedRelease{"2.7.0", releaseDigest, launcher(), now - 1h},
         "2.6.9",
         {ReturnKind::reportsAnotherVersion, "2.7.0", "2.6.9"},
         ReleaseReturn{ReturnKind::reportsAnotherVersion, "2.7.0", "2.6.9"}},
        {"the old program is still there", ExpectedRelease{"2.7.0", other, launcher(), now - 1h}, "2.5.2", notInstalled,
         notInstalled},
        {"a day old", ExpectedRelease{"2.7.0", releaseDigest, launcher(), now - 25h}, "2.5.2", nothing, std::nullopt},
        {"a day ahead (a clock set back)", ExpectedRelease{"2.7.0", releaseDigest, launcher(), now + 25h}, "2.5.2",
         nothing, std::nullopt},
        {"a version below the running one", ExpectedRelease{"2.5.0", releaseDigest, launcher(), now - 1h}, "2.5.2",
         nothing, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetExpectedReleaseIn(cache());
        if (c.recorded) {
            ASSERT_TRUE(recordExpectedReleaseIn(cache(), *c.recorded).ok());
        }
        EXPECT_EQ(checkReleaseReturnIn(cache(), launcher(), c.running, now), c.returned);
        // Said once: the record is gone.
        EXPECT_EQ(checkReleaseReturnIn(cache(), launcher(), c.running, now), nothing);
        if (c.recorded) {
            EXPECT_EQ(heldBackReturnIn(cache(), release(c.recorded->Version, c.recorded->SHA256)), c.heldBack);
        }
    }

    // Another installation sharing the cache leaves the record to the launcher it names.
    ASSERT_TRUE(recordExpectedReleaseIn(cache(), {"2.8.0", releaseDigest, elsewhere, now - 1h}).ok());
    EXPECT_EQ(checkReleaseReturnIn(cache(), launcher(), "2.5.2", now), nothing);
    EXPECT_FALSE(heldBackReturnIn(cache(), release("2.8.0", releaseDigest)));
    test::writeFile(pathFromUtf8(elsewhere), "the old program");
    EXPECT_EQ(checkReleaseReturnIn(cache(), elsewhere, "2.5.2", now),
              (ReleaseReturn{ReturnKind::notInstalled, "2.8.0", "2.5.2"}));

    // A damaged record says nothing, and goes.
    test::writeFile(dir / "cache" / "expected-launcher.json", "{\"version\": \"2.7");
    EXPECT_EQ(checkReleaseReturnIn(cache(), launcher(), "2.5.2", now), nothing);
    EXPECT_FALSE(fs::exists(dir / "cache" / "expected-launcher.json"));
}

// The mark holds back exactly the release that came back wrong (its version with its digest), until that release
// comes back as itself.
TEST_F(ReleaseReturnTest, AMarkHoldsBackThatReleaseUntilItComesBack)
{
    ASSERT_TRUE(recordExpectedReleaseIn(cache(), {"2.7.0", releaseDigest, launcher(), now - 1min}).ok());
    ASSERT_EQ(checkReleaseReturnIn(cache(), launcher(), "2.5.2", now).Kind, ReturnKind::reportsAnotherVersion);
    EXPECT_TRUE(heldBackReturnIn(cache(), release("2.7.0", releaseDigest)));
    EXPECT_FALSE(heldBackReturnIn(cache(), release("2.7.1", releaseDigest)));
    // The same version published again with other bytes is tried.
    EXPECT_FALSE(heldBackReturnIn(cache(), release("2.7.0", sha256Hex("a corrected 2.7.0"))));
    EXPECT_FALSE(heldBackReturnIn("", release("2.7.0", releaseDigest)));

    // The on-demand check installs it again, and this time it is 2.7.0 that starts.
    ASSERT_TRUE(recordExpectedReleaseIn(cache(), {"2.7.0", releaseDigest, launcher(), now - 1min}).ok());
    ASSERT_EQ(checkReleaseReturnIn(cache(), launcher(), "2.7.0", now).Kind, ReturnKind::returned);
    EXPECT_FALSE(heldBackReturnIn(cache(), release("2.7.0", releaseDigest)));
}

} // namespace
} // namespace orvane
