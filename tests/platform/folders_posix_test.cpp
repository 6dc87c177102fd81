/*
 * Drives the per-user folder lookup through combinations of environment variables and checks that
 * arguments pass through untouched. Each parameterised case sets its three variables through one
 * ScopedEnv before the lookups run, and the destructor restores them even when an ASSERT leaves
 * the test early.
 */
#include "platform/folders.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orvane::platform {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
public:
    // A null value removes the variable, which differs from setting it to an empty string. The
    // names and values belong to the process, so no other thread should read the environment
    // meanwhile.
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied before setenv or unsetenv runs, since either may invalidate the
        // pointer getenv returned.
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // Newest first, so that a name set twice ends with its oldest value. After A=1 is set to 2
        // and then 3, undoing gives 2, then 1.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

struct XdgCase {
    const char* home;
    const char* xdgConfig;
    const char* xdgCache;
    const char* config; // nullptr: fails
    const char* cache;
};

void PrintTo(const XdgCase& c, std::ostream* os)
{
    *os << "HOME=" << (c.home ? c.home : "(unset)") << " XDG_CONFIG_HOME=" << (c.xdgConfig ? c.xdgConfig : "(unset)");
}

class XdgTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgTest, FollowsTheBaseDirectoryRules)
{
    const XdgCase& c = GetParam();
    ScopedEnv env;
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.xdgConfig);
    env.set("XDG_CACHE_HOME", c.xdgCache);

    const Result<std::string> config = userConfigDir();
    const Result<std::string> cache = userCacheDir();
    if (c.config) {
        ASSERT_TRUE(config.ok()) << config.error.text();
        EXPECT_EQ(config.value, c.config);
    } else {
        EXPECT_FALSE(config.ok());
    }
    if (c.cache) {
        ASSERT_TRUE(cache.ok()) << cache.error.text();
        EXPECT_EQ(cache.value, c.cache);
    } else {
        EXPECT_FALSE(cache.ok());
    }
}

// The "/home/u/" case shows that a trailing slash adds no second one before ".config". The last
// case shows that the two lookups are independent: with HOME unset, an absolute XDG_CONFIG_HOME
// still yields a config folder while the cache lookup fails.
INSTANTIATE_TEST_SUITE_P(Cases, XdgTest,
                         ::testing::Values(XdgCase{"/home/u", nullptr, nullptr, "/home/u/.config", "/home/u/.cache"},
                                           XdgCase{"/home/u/", nullptr, nullptr, "/home/u/.config", "/home/u/.cache"},
                                           XdgCase{"/home/u", "/xdg/config", "/xdg/cache", "/xdg/config", "/xdg/cache"},
                                           // Relative values are invalid and ignored.
                                           XdgCase{"/home/u", "relative", "", "/home/u/.config", "/home/u/.cache"},
                                           XdgCase{nullptr, nullptr, nullptr, nullptr, nullptr},
                                           XdgCase{"", nullptr, nullptr, nullptr, nullptr},
                                           XdgCase{nullptr, "/xdg/config", nullptr, "/xdg/config", nullptr}));

TEST(CommandLine, PosixArgumentsAreArgvUnchanged)
{
    char a0[] = "launcher";
    char a1[] = "--orvane-apply-update";
    char a2[] = "caf\xc3\xa9";
    char* argv[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(commandLineArguments(3, argv),
              (std::vector<std::string>{"launcher", "--orvane-apply-update", "caf\xc3\xa9"}));
}

} // namespace
} // namespace orvane::platform
