#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_wait.h"

#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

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

} // namespace
} // namespace orvane::platform
