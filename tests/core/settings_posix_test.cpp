/*
 * Checks where the settings live on a POSIX system and which permissions they get, by changing the
 * process environment. An EnvGuard records a variable before a test changes it and puts it back at
 * the end of the test, even after a failed assertion. The environment belongs to the whole
 * process, so these tests must not run on parallel threads.
 */
#include "core/settings/settings.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <sys/stat.h>

namespace orvane {
namespace {

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : m_name(name)
    {
        if (const char* v = std::getenv(name))
            m_old = v;
    }
    ~EnvGuard()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Held as a bare pointer, so the name must outlive the guard, as a string literal does.
    const char* m_name;
    // Empty means the variable was not set, which is not the same as set to "". The value is
    // copied because a later setenv may invalidate what getenv returned.
    std::optional<std::string> m_old;
};

TEST(SettingsPaths, LiveInOrvaneUnderTheConfigurationFolder)
{
    EnvGuard xdg("XDG_CONFIG_HOME");
    EnvGuard home("HOME");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(settingsPath(), "/cfg/Orvane/launcher-settings.json");
    EXPECT_EQ(legacySettingsPath(), "/cfg/Orvane/launcher-path.txt");

    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(settingsPath(), "/home/player/.config/Orvane/launcher-settings.json");

    // With no configuration folder at all, the paths are relative to the working folder.
    ::unsetenv("HOME");
    EXPECT_EQ(settingsPath(), "Orvane/launcher-settings.json");
    EXPECT_EQ(legacySettingsPath(), "Orvane/launcher-path.txt");
}

TEST(SettingsPaths, DefaultLoadAndSaveUseTheConfigurationFolder)
{
    test::TempDir dir;
    EnvGuard xdg("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
    Settings s;
    s.ClientPath = "/srv/wow";
    saveSettings(s);
    EXPECT_EQ(loadSettings(), s);

    struct stat st {};
    ASSERT_EQ(::stat((dir / "Orvane").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / "Orvane" / "launcher-settings.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
} // namespace orvane
