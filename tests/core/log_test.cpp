/*
 * Drives RotatingLog and logFolder against real files and environment variables. The tests that
 * look at stamps or sizes pass in a clock that stands still, then read the files back, so the text
 * and its length can be predicted. The folder test swaps variables through a guard object, whose
 * scope decides what logFolder gets to see. Declaration order matters, because guards, logs and
 * temporary folders are undone in reverse.
 */
#include "core/log/log.h"

#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Sets a variable for one scope and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // Copied before setEnv runs, since changing the environment may invalidate the pointer
        // getenv gave.
        if (const char* old = std::getenv(name))
            m_old = old;
        test::setEnv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_old)
            test::setEnv(m_name, *m_old);
        else
            test::unsetEnv(m_name);
    }

private:
    // A bare pointer, so the name must outlive the guard; the tests pass string literals.
    const char* m_name;
    // Empty when the variable was unset, which makes the destructor remove it rather than set it.
    std::optional<std::string> m_old;
};

const auto fixedTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765869601123LL));

TEST(RotatingLog, EachEntryIsOneLineAfterItsUtcTime)
{
    const test::TempDir dir;
    RotatingLog log((dir / "logs").string(), 1024, 3, [] { return fixedTime; });
    log.write("task play started");
    // The line break inside the message must come out as a space, or one entry would span two
    // lines.
    log.write("status: Launch error: get \"https://x\":\ncannot resolve host");
    EXPECT_EQ(test::readFile(dir / "logs" / "launcher.log"),
              "2025-12-16T07:20:01.123Z task play started\n"
              "2025-12-16T07:20:01.123Z status: Launch error: get \"https://x\": cannot resolve host\n");
}

TEST(RotatingLog, KeepsAFewFilesOfAtMostTheLimitAndDropsTheOldest)
{
    const test::TempDir dir;
    const fs::path folder = dir / "logs";
    // A stamped two-digit entry takes 34 bytes (25 for the time and space, 9 for the text), so
    // five fit in 200 bytes and a sixth would make 204.
    RotatingLog log(folder.string(), 200, 3, [] { return fixedTime; });
    for (int i = 0; i < 100; ++i)
        log.write("entry " + std::to_string(i));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        EXPECT_LE(fs::file_size(entry.path()), 200u) << names.back();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"launcher.log", "launcher.log.1", "launcher.log.2"}));
    const std::string newest = test::readFile(folder / "launcher.log");
    EXPECT_NE(newest.find("entry 99\n"), std::string::npos);
    const std::string all =
        newest + test::readFile(folder / "launcher.log.1") + test::readFile(folder / "launcher.log.2");
    EXPECT_EQ(all.find("entry 0\n"), std::string::npos) << "the oldest went";

    // A new log over the same folder goes on where the last one stopped.
    RotatingLog again(folder.string(), 200, 3, [] { return fixedTime; });
    again.write("after a restart");
    EXPECT_LE(fs::file_size(folder / "launcher.log"), 200u);
    EXPECT_NE(test::readFile(folder / "launcher.log").find("after a restart"), std::string::npos);
}

TEST(RotatingLog, AFolderThatCannotBeMadeDropsTheLinesQuietly)
{
    const test::TempDir dir;
    test::writeFile(dir / "file", "x");
    // The parent is a regular file, so creating the folder has to fail on any platform.
    RotatingLog log((dir / "file" / "logs").string());
    log.write("nowhere to go");
    EXPECT_FALSE(fs::exists(dir / "file" / "logs"));
}

TEST(LogFolder, IsInThePerUserStateFolder)
{
    if (platform::runsOnWindows()) {
        const ScopedEnv local("LocalAppData", "C:\\Users\\p\\AppData\\Local");
        EXPECT_EQ(logFolder(), "C:\\Users\\p\\AppData\\Local\\Orvane\\logs");
        return;
    }
    {
        const ScopedEnv state("XDG_STATE_HOME", "/srv/state");
        EXPECT_EQ(logFolder(), "/srv/state/orvane");
    }
    // The inner block has ended, so the first guard is undone before this relative value, which
    // must fall through to HOME, is set.
    const ScopedEnv state("XDG_STATE_HOME", "relative/ignored");
    const ScopedEnv home("HOME", "/home/p");
    EXPECT_EQ(logFolder(), "/home/p/.local/state/orvane");
}

} // namespace
} // namespace orvane
