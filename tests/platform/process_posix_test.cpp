#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

// A started program gets none of the launcher's open descriptors (an HTTPS connection, say), only its three
// standard streams, all on /dev/null.
TEST(StartDetachedPosix, OnlyTheStandardStreamsGoAlong)
{
    const int leaked = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(leaked, 3);
    const Result<std::int64_t> started = startDetached("/bin/sleep", {"30"}, "");
    ::close(leaked);
    ASSERT_TRUE(started.ok()) << started.error.text();

    const std::string folder = "/proc/" + std::to_string(started.value) + "/fd";
    std::vector<std::string> fds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        fds.push_back(entry.path().filename().string());
        EXPECT_EQ(std::filesystem::read_symlink(entry.path()), "/dev/null") << entry.path();
    }
    std::sort(fds.begin(), fds.end());
    ::kill(static_cast<pid_t>(started.value), SIGKILL);
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
}

} // namespace
} // namespace orvane::platform
