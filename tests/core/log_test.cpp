/*
 * Checks the log from both ends: RotatingLog, which writes stamped one-line entries to
 * launcher.log and keeps older ones in numbered files, and readLogTail, which joins those files
 * into one list of lines. A fixed clock makes the length of an entry predictable, and the expected
 * results of the rotation tests follow from those lengths. The last test changes environment
 * variables to check where the log folder lies, and puts them back.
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
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the callers
    // pass string literals.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setEnv runs, because changing the environment may
        // invalidate what getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        test::setEnv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was not set is removed again instead of being left empty; the optional
        // keeps those two cases apart.
        if (m_old)
            test::setEnv(m_name, *m_old);
        else
            test::unsetEnv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Milliseconds since the Unix epoch, which is 2025-12-16T07:20:01.123Z in UTC.
const auto fixedTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765869601123LL));

TEST(RotatingLog, EachEntryIsOneLineAfterItsUtcTime)
{
    const test::TempDir dir;
    RotatingLog log((dir / "logs").string(), 1024, 3, [] { return fixedTime; });
    log.write("task play started");
    // The line break inside the message must come out as a space, or one entry would read back as
    // two lines.
    log.write("status: Launch error: get \"https://x\":\ncannot resolve host");
    EXPECT_EQ(test::readFile(dir / "logs" / "launcher.log"),
              "2025-12-16T07:20:01.123Z task play started\n"
              "2025-12-16T07:20:01.123Z status: Launch error: get \"https://x\": cannot resolve host\n");
}

TEST(RotatingLog, KeepsAFewFilesOfAtMostTheLimitAndDropsTheOldest)
{
    const test::TempDir dir;
    const fs::path folder = dir / "logs";
    RotatingLog log(folder.string(), 200, 3, [] { return fixedTime; });
    // An entry takes 33 bytes with a one-digit number and 34 with two digits, so a file of 200
    // bytes holds at most six (6 * 33 = 198) and three files keep at most 18 of the 100.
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
    // A plain file stands where the parent folder would have to be, so creating the log folder
    // fails on any platform.
    test::writeFile(dir / "file", "x");
    RotatingLog log((dir / "file" / "logs").string());
    log.write("nowhere to go");
    EXPECT_FALSE(fs::exists(dir / "file" / "logs"));
}

// Gives the entries from "from" up to but not including "to": numbered(39, 40) is the single line
// "entry 39".
std::vector<std::string> numbered(int from, int to)
{
    std::vector<std::string> lines;
    for (int i = from; i < to; ++i)
        lines.push_back("entry " + std::to_string(i));
    return lines;
}

// What a log rotated over its files gives back: its last lines, oldest first, across the files.
TEST(ReadLogTail, GivesTheLastLinesOldestFirstAcrossTheFiles)
{
    const test::TempDir dir;
    const std::string folder = pathToUtf8(dir / "logs");
    EXPECT_EQ(logFilePath(folder), pathToUtf8(dir / "logs" / "launcher.log"));
    EXPECT_EQ(logFilePath(""), "");
    const Result<std::vector<std::string>> none = readLogTail(folder, 200);
    EXPECT_TRUE(none.ok()) << none.error.text();
    EXPECT_TRUE(none.value.empty()) << "a log never written";

    // Entries of 24 bytes with their time stamp and line break ("2025-12-16T07:20:01.123Z entry 12\n" is 34): a
    // file of 200 bytes holds five of them.
    RotatingLog log(folder, 200, 3, [] { return fixedTime; });
    for (const std::string& line : numbered(0, 40))
        log.write(line);
    const auto withoutTimes = [](std::vector<std::string> lines) {
        for (std::string& line : lines)
            line.erase(0, line.find(' ') + 1);
        return lines;
    };
    struct Case {
        std::size_t count;
        std::vector<std::string> expected;
    };
    // Counts the entries in the newest file from its size, as the ones left there all have
    // two-digit numbers and take 34 bytes. Asking for two more than this makes the reader go on
    // into launcher.log.1.
    const std::size_t newest = test::readFile(dir / "logs" / "launcher.log").size() / 34;
    // The last case expects two full files of five and the newest one: with 3 entries in the
    // newest, the first line kept is 40 - 15 + (5 - 3) = 27, which gives 27 to 39, or 13 lines.
    const Case cases[] = {
        {1, numbered(39, 40)},
        {newest, numbered(40 - static_cast<int>(newest), 40)},
        {newest + 2, numbered(38 - static_cast<int>(newest), 40)},
        // More than the three files hold: all they hold, the oldest gone.
        {1000, numbered(40 - 3 * 5 + (5 - static_cast<int>(newest)), 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const Result<std::vector<std::string>> tail = readLogTail(folder, c.count);
        ASSERT_TRUE(tail.ok()) << tail.error.text();
        EXPECT_EQ(withoutTimes(tail.value), c.expected);
        EXPECT_TRUE(tail.value.empty() || tail.value.back().starts_with("2025-12-16T07:20:01.123Z "));
    }
}

TEST(ReadLogTail, ReadsTheEndOfAnOversizedFileAndFailsOnOneItCannotRead)
{
    const test::TempDir dir;
    // Not the launcher's doing: a file of many MiB, whose first lines are out of reach.
    std::string big;
    for (int i = 0; big.size() < 6 * logFileLimit; ++i)
        big += "line " + std::to_string(i) + " " + std::string(100, 'x') + "\n";
    test::writeFile(dir / "big" / "launcher.log", big);
    const Result<std::vector<std::string>> tail = readLogTail(pathToUtf8(dir / "big"), 1000000);
    ASSERT_TRUE(tail.ok()) << tail.error.text();
    ASSERT_FALSE(tail.value.empty());
    EXPECT_LT(tail.value.size(), 6 * logFileLimit / 100);
    // Whole lines only, the last one last.
    for (const std::string& line : tail.value)
        EXPECT_TRUE(line.starts_with("line ") && line.ends_with(std::string(100, 'x'))) << line;
    // The expected text starts at the last "line " and leaves out the final line break, hence the
    // - 1.
    EXPECT_EQ(tail.value.back(), big.substr(big.rfind("line "), big.size() - big.rfind("line ") - 1));

    // A folder with the log's name exists but cannot be read as a file, which must give an error
    // and not the empty result of a log never written.
    fs::create_directories(dir / "odd" / "launcher.log");
    const Result<std::vector<std::string>> unreadable = readLogTail(pathToUtf8(dir / "odd"), 10);
    EXPECT_TRUE(unreadable.error.text().starts_with("read " + pathToUtf8(dir / "odd" / "launcher.log") + ": "))
        << unreadable.error.text();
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
    // A relative XDG_STATE_HOME is ignored, so the folder falls back to .local/state under HOME.
    const ScopedEnv state("XDG_STATE_HOME", "relative/ignored");
    const ScopedEnv home("HOME", "/home/p");
    EXPECT_EQ(logFolder(), "/home/p/.local/state/orvane");
}

} // namespace
} // namespace orvane
