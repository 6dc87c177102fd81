#include "platform/process.h"
#include "platform/process_wait.h"

#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

// A started program gets none of the launcher's open descriptors (an HTTPS connection, say), only its three
// standard streams, all on /dev/null. The descriptors are listed once the stand-in program has finished starting
// (its record written and closed) and is waiting: before that, its loader and libraries open files of their own.
TEST(StartDetachedPosix, OnlyTheStandardStreamsGoAlong)
{
    test::TempDir dir;
    const std::filesystem::path record = dir / "record.txt";
    test::setEnv("ORVANE_RECORD", pathToUtf8(record));
    test::setEnv("ORVANE_RECORD_HOLD", "1");
    const int leaked = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(leaked, 3);
    const Result<std::int64_t> started = startDetached(ORVANE_RECORD_ARGS, {}, dir.str());
    ::close(leaked);
    ::unsetenv("ORVANE_RECORD_HOLD");
    ASSERT_TRUE(started.ok()) << started.error.text();
    ASSERT_FALSE(test::awaitRecord(record).empty()) << "the stand-in program did not start";

    const std::string folder = "/proc/" + std::to_string(started.value) + "/fd";
    std::vector<std::string> fds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        fds.push_back(entry.path().filename().string());
        EXPECT_EQ(std::filesystem::read_symlink(entry.path()), "/dev/null") << entry.path();
    }
    std::sort(fds.begin(), fds.end());
    test::writeFile(dir / "record.txt.release", "");
    EXPECT_TRUE(waitForProcess(started.value, std::chrono::seconds(30)).ok());
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
}

} // namespace
} // namespace orvane::platform
