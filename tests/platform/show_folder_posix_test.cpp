// showFolder against stand-in xdg-open programs on PATH, as the desktops' own answer.

#include "platform/show_folder.h"

#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

class ShowFolderTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    fs::path bin() const { return dir / "bin"; }
    fs::path asked() const { return dir / "asked.txt"; }

    void SetUp() override
    {
        fs::create_directories(bin());
        test::setEnv("PATH", pathToUtf8(bin()));
    }
    void TearDown() override { test::setEnv("PATH", oldPath); }

    // An xdg-open that records its argument and then does `body`.
    void standIn(const std::string& body) const
    {
        const fs::path program = bin() / "xdg-open";
        // Its own PATH: the test's holds only the stand-in.
        test::writeFile(program, "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > '" + pathToUtf8(asked()) + "'\n" +
                                     body + "\n");
        fs::permissions(program, fs::perms::owner_all);
    }
};

TEST_F(ShowFolderTest, SaysWhyTheDesktopShowedNothing)
{
    struct Case {
        const char* name;
        const char* body;
        std::string error; // empty: shown
    };
    const Case cases[] = {
        {"shown", "exit 0", ""},
        {"its complaint",
         "echo 'xdg-open: first try failed' >&2\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3",
         "xdg-open: no method available for opening '" + pathToUtf8(dir.path()) + "'"},
        {"no file manager, silently", "exit 3", "no program to show folders was found"},
        {"the file manager failed", "exit 4", "the file manager could not show the folder"},
        {"no such folder", "exit 2", "the folder does not exist"},
        {"another exit code", "exit 9", "xdg-open ended with exit code 9"},
        {"ended by a signal", "kill -KILL $$", "xdg-open was ended by signal 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(asked());
        standIn(c.body);
        const Error shown = showFolder(pathToUtf8(dir.path()));
        EXPECT_EQ(shown.text(), c.error);
        EXPECT_EQ(test::readFile(asked()), pathToUtf8(dir.path()));
    }
}

TEST_F(ShowFolderTest, WithoutXdgOpenSaysItIsMissing)
{
    const Error shown = showFolder(pathToUtf8(dir.path()));
    EXPECT_EQ(shown.text(), "xdg-open, which shows folders in the desktop's file manager, is not installed");
    EXPECT_EQ(shown.systemCode(), std::errc::no_such_file_or_directory);
}

// xdg-open running the file manager itself: still running after the wait, it is taken to show the folder, and it is
// reaped once it ends, leaving no zombie behind.
TEST_F(ShowFolderTest, AnOpenerStillRunningShowsTheFolderAndIsReapedWhenItEnds)
{
    const fs::path gate = dir / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const fs::path pidFile = dir / "pid";
    standIn("echo $$ > '" + pathToUtf8(pidFile) + ".tmp'\nmv '" + pathToUtf8(pidFile) + ".tmp' '" +
            pathToUtf8(pidFile) + "'\nread line < '" + pathToUtf8(gate) + "'");
    EXPECT_EQ(showFolder(pathToUtf8(dir.path()), std::chrono::milliseconds(50)).text(), "");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(pidFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string pid = test::readFile(pidFile);
    ASSERT_FALSE(pid.empty());
    const fs::path process = "/proc/" + pid.substr(0, pid.find('\n'));
    EXPECT_TRUE(fs::exists(process));
    {
        std::ofstream open(gate);
        open << "go\n";
    }
    while (fs::exists(process) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(fs::exists(process)) << "a zombie keeps its /proc entry until it is reaped";
}

} // namespace
} // namespace orvane::platform
