#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_wait.h"

#include "support/temp_dir.h"

#include "base/paths.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// What the self-update relies on: a running program's executable can get a second name, cannot be replaced while
// it runs (a lock, reported as such), and can be once it has ended.
TEST(FilesWindows, ARunningExecutableIsLockedUntilItEnds)
{
    test::TempDir dir;
    const fs::path target = dir / "Orvane Launcher.exe";
    fs::copy_file(pathFromUtf8(ORVANE_RECORD_ARGS), target);
    test::writeFile(dir / "new.exe", "new launcher");
    const fs::path record = dir / "record.txt";
    _putenv_s("ORVANE_RECORD", pathToUtf8(record).c_str());
    _putenv_s("ORVANE_RECORD_HOLD", "1");
    const Result<std::int64_t> running = startDetached(pathToUtf8(target), {}, dir.str());
    ASSERT_TRUE(running.ok()) << running.error.text();
    for (int i = 0; i < 3000 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    ASSERT_TRUE(linkOrCopy(target, dir / "Orvane Launcher.exe.previous-20250102-150405").ok());
    const Error locked = renameReplacing(dir / "new.exe", target);
    EXPECT_TRUE(locked.is(fileLocked)) << locked.text();
    EXPECT_EQ(locked.text().rfind("rename ", 0), 0u);

    test::writeFile(dir / "record.txt.release", "");
    ASSERT_TRUE(waitForProcess(running.value, std::chrono::seconds(30)).ok());
    _putenv_s("ORVANE_RECORD_HOLD", "");
    Error replaced;
    // The loader may hold the image a moment after the process has ended.
    for (int i = 0; i < 100; ++i) {
        replaced = renameReplacing(dir / "new.exe", target);
        if (replaced.ok())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(replaced.ok()) << replaced.text();
    EXPECT_EQ(test::readFile(target), "new launcher");
}

// A game archive that another program holds open without sharing, as the running game holds its files.
class HeldFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::int64_t holder = 0;

    fs::path held() const { return dir / "Data" / "patch-4.MPQ"; }
    fs::path record() const { return dir / "held.txt"; }

    void SetUp() override
    {
        test::writeFile(held(), "old patch");
        const Result<std::int64_t> started =
            startDetached(ORVANE_HOLD_FILE, {pathToUtf8(held()), pathToUtf8(record())}, dir.str());
        ASSERT_TRUE(started.ok()) << started.error.text();
        holder = started.value;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(record()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(record())) << "the holder never took the file";
    }

    void TearDown() override
    {
        if (holder == 0)
            return;
        test::writeFile(pathToUtf8(record()) + ".release", "");
        EXPECT_TRUE(waitForProcess(holder, std::chrono::seconds(30)).ok());
    }
};

// Whichever step of replacing a game file meets the lock, the caller learns that the file is in use; the steps
// that stand for moving the file also keep the wording by which the window tells the player to close the game.
TEST_F(HeldFileTest, EveryReplacementStepReportsTheLock)
{
    test::writeFile(dir / "Data" / ".orvane-update-1.tmp", "new patch");
    const struct {
        const char* step;
        std::function<Error()> run;
        bool readsAsMove;
    } steps[] = {
        {"copy aside", [&] { return copyAsBackup(held(), dir / "backup-patch-4.MPQ"); }, true},
        {"move into place", [&] { return renameReplacing(dir / "Data" / ".orvane-update-1.tmp", held()); }, true},
        {"remove", [&] { return removeTree(held()); }, false},
        {"rewrite in place", [&] { return writeWholeFile(held(), "new patch", 0644); }, false},
    };
    for (const auto& s : steps) {
        const Error e = s.run();
        EXPECT_TRUE(e.is(fileLocked)) << s.step << ": " << e.text();
        if (s.readsAsMove) {
            EXPECT_NE(asciiLower(e.text()).find("rename "), std::string::npos) << s.step << ": " << e.text();
        }
    }

    test::writeFile(pathToUtf8(record()) + ".release", "");
    ASSERT_TRUE(waitForProcess(std::exchange(holder, 0), std::chrono::seconds(30)).ok());
    EXPECT_EQ(test::readFile(held()), "old patch");
}

} // namespace
} // namespace orvane::platform
