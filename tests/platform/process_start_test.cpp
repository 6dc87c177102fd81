#include "platform/process.h"
#include "platform/process_wait.h"

#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

using test::awaitRecord;
using test::setEnv;

TEST(StartDetached, PassesArgumentsAndFolderAndDoesNotWait)
{
    test::TempDir dir;
    const fs::path folder = dir / "work folder";
    fs::create_directories(folder);
    const fs::path record = dir / "record.txt";
    setEnv("ORVANE_RECORD", pathToUtf8(record));
    setEnv("ORVANE_RECORD_HOLD", "1");

    // Each argument strains command-line quoting: a space, inner quotes, an empty string, and a
    // final backslash that could swallow a closing quote on Windows.
    const std::vector<std::string> arguments = {
        "--orvane-apply-update", "4242", "C:\\My Games\\x.exe", "say \"hi\"", "", "trailing\\"};
    const Result<std::int64_t> started = startDetached(ORVANE_RECORD_ARGS, arguments, pathToUtf8(folder));
    ASSERT_TRUE(started.ok()) << started.error.text();
    EXPECT_GT(started.value, 0);

    // The program now waits for its release: had the start waited for it, we would never get here.
    const std::vector<std::string> lines = awaitRecord(record);
    // Released before the assertions, so a failed one does not leave the child holding.
    test::writeFile(dir / "record.txt.release", "");
    // Folder, present/absent line, then six arguments: 8 lines. Stopping here on a mismatch
    // protects the indexing below.
    ASSERT_EQ(lines.size(), 2 + arguments.size());
    // Compares the directories themselves, so a symlinked spelling still matches.
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(lines[0]), folder)) << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), arguments);
    setEnv("ORVANE_RECORD_HOLD", "");
}

TEST(WaitForProcess, TimesOutThenSeesTheEnd)
{
    test::TempDir dir;
    const fs::path record = dir / "record.txt";
    setEnv("ORVANE_RECORD", pathToUtf8(record));
    setEnv("ORVANE_RECORD_HOLD", "1");
    const Result<std::int64_t> started = startDetached(ORVANE_RECORD_ARGS, {}, dir.str());
    ASSERT_TRUE(started.ok()) << started.error.text();
    awaitRecord(record);

    // The child holds for up to 6000 × 10 ms, about a minute, so 200 ms must run out first. A
    // timeout is a successful result, not an error.
    const Result<std::uint32_t> held = waitForProcess(started.value, std::chrono::milliseconds(200));
    ASSERT_TRUE(held.ok()) << held.error.text();
    EXPECT_EQ(held.value, waitTimedOut);

    test::writeFile(dir / "record.txt.release", "");
    const Result<std::uint32_t> ended = waitForProcess(started.value, std::chrono::seconds(30));
    ASSERT_TRUE(ended.ok()) << ended.error.text();
    EXPECT_EQ(ended.value, waitExited);
    setEnv("ORVANE_RECORD_HOLD", "");
}

TEST(WaitForProcess, AnUnknownProcessHasEnded)
{
    // 2147483632 is positive in 32 bits but above Linux's highest possible process id, 4194304.
    const Result<std::uint32_t> gone = waitForProcess(0x7ffffff0, std::chrono::milliseconds(100));
    ASSERT_TRUE(gone.ok()) << gone.error.text();
    EXPECT_EQ(gone.value, waitExited);
}

TEST(StartDetached, FailuresAreReported)
{
    test::TempDir dir;
    const Result<std::int64_t> missing = startDetached(pathToUtf8(dir / "missing.exe"), {}, dir.str());
    EXPECT_FALSE(missing.ok());
    // The program itself is valid here, leaving the folder as the only cause of failure.
    const Result<std::int64_t> badFolder = startDetached(ORVANE_RECORD_ARGS, {}, pathToUtf8(dir / "no such folder"));
    EXPECT_FALSE(badFolder.ok());
}

} // namespace
} // namespace orvane::platform
