#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orvane {

inline constexpr std::string_view logFileName = "launcher.log";
inline constexpr std::uint64_t logFileLimit = 1024 * 1024;
// launcher.log and the older launcher.log.1 and launcher.log.2.
inline constexpr int logFileCount = 3;

// Where the launcher keeps its log: "Orvane\logs" in the per-user state folder on Windows (%LocalAppData%),
// "orvane" in it elsewhere ($XDG_STATE_HOME or ~/.local/state). Empty when that folder is unknown.
std::string logFolder();

// The newest file of the log in `folder` (launcher.log); empty when the folder is.
std::string logFilePath(const std::string& folder);

// The last `count` lines of the log in `folder`, oldest first: from launcher.log and, where it holds fewer, from the
// files before it. A missing file holds no lines, so a log never written gives none; one that cannot be read fails
// ("read <path>: <reason>"). Reads at most the last few MiB of each file, whatever put it there.
Result<std::vector<std::string>> readLogTail(const std::string& folder, std::size_t count, int files = logFileCount);

// A log a player can send to the server's staff: one line per entry, each after its UTC time, in a few files of at
// most `limit` bytes each; when the newest is full, the oldest goes. What goes in is the caller's choice: nothing
// here reads the lines, so callers never hand it a password or a credential. Thread-safe; a line that cannot be
// written is dropped, as logging must never stop the launcher.
class RotatingLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit RotatingLog(std::string folder, std::uint64_t limit = logFileLimit, int files = logFileCount,
                         Clock now = std::chrono::system_clock::now);
    ~RotatingLog();
    RotatingLog(const RotatingLog&) = delete;
    RotatingLog& operator=(const RotatingLog&) = delete;

    void write(std::string_view line);
    const std::string& folder() const { return m_folder; }

private:
    bool open();
    void rotate();

    std::mutex m_mutex;
    std::string m_folder;
    std::uint64_t m_limit;
    int m_files;
    Clock m_now;
    std::ofstream m_file;
    std::uint64_t m_size = 0;
};

} // namespace orvane
