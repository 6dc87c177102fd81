/*
 * Appends time-stamped lines to a log file of limited size and reads the newest lines back across
 * its older generations. The current file is generation 0 and older ones carry a rising number, a
 * naming that writer and reader share through one helper. A write opens the file on demand,
 * rotates the generations when the entry would pass the limit, then appends and flushes under the
 * mutex. An empty folder turns logging off: writes are dropped and reads give no lines.
 */
#include "core/log/log.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// The most of one file that readLogTail reads: four times a file's limit.
constexpr std::uint64_t tailReadLimit = 4 * logFileLimit;

// Generation 0 has the bare name; generation 2 ends in ".2".
fs::path logFile(const std::string& folder, int generation)
{
    std::string name(logFileName);
    if (generation > 0)
        name += "." + std::to_string(generation);
    return pathFromUtf8(folder) / pathFromUtf8(name);
}

// The file's lines, oldest first, from its last tailReadLimit bytes. A missing file holds none.
Result<std::vector<std::string>> fileLines(const fs::path& file)
{
    using R = Result<std::vector<std::string>>;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return {};
    std::ifstream in(file, std::ios::binary);
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!in || ec) {
        const std::error_code reason = ec ? ec : std::error_code(errno, std::generic_category());
        return R::failure(Error::fromSystem("read " + pathToUtf8(file) + ": " + systemReason(reason), reason));
    }
    const std::uint64_t skipped = size > tailReadLimit ? size - tailReadLimit : 0;
    in.seekg(static_cast<std::streamoff>(skipped));
    std::string text(static_cast<std::size_t>(size - skipped), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The file may have shrunk since its size was taken, so only the bytes really read are kept.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    std::vector<std::string> lines;
    std::size_t start = 0;
    if (skipped > 0) {
        // The first line read is only the end of one.
        const std::size_t end = text.find('\n');
        // Without any line break the whole piece is part of one line, and nothing is returned from
        // it.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return {std::move(lines), {}};
}

} // namespace

std::string logFilePath(const std::string& folder)
{
    return folder.empty() ? std::string() : pathToUtf8(logFile(folder, 0));
}

Result<std::vector<std::string>> readLogTail(const std::string& folder, std::size_t count, int files)
{
    using R = Result<std::vector<std::string>>;
    std::vector<std::string> tail;
    if (folder.empty())
        return {};
    // Goes from the newest file to older ones and stops once enough lines are found. With count 5
    // and 3 lines in the current file, the last 2 of generation 1 are put in front of them, which
    // keeps the result oldest first.
    for (int generation = 0; generation < files && tail.size() < count; ++generation) {
        Result<std::vector<std::string>> older = fileLines(logFile(folder, generation));
        if (!older.ok())
            return R::failure(older.error);
        const std::size_t wanted = std::min(count - tail.size(), older.value.size());
        tail.insert(tail.begin(), older.value.end() - static_cast<std::ptrdiff_t>(wanted), older.value.end());
    }
    return {std::move(tail), {}};
}

std::string logFolder()
{
    const Result<std::string> state = platform::userStateDir();
    if (!state.ok())
        return {};
    const fs::path base = pathFromUtf8(state.value);
    return pathToUtf8(platform::runsOnWindows() ? base / "Orvane" / "logs" : base / "orvane");
}

RotatingLog::RotatingLog(std::string folder, std::uint64_t limit, int files, Clock now)
    : m_folder(std::move(folder)), m_limit(limit), m_files(files < 1 ? 1 : files), m_now(std::move(now))
{
}

RotatingLog::~RotatingLog() = default;

// Does nothing while the file is open. Otherwise the size is measured afresh, so a file left by an
// earlier run, or one that a failed rename left in place, counts towards the limit.
bool RotatingLog::open()
{
    if (m_file.is_open())
        return true;
    if (m_folder.empty() || platform::makePrivateDirectories(pathFromUtf8(m_folder)).failed())
        return false;
    const fs::path file = logFile(m_folder, 0);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    m_size = ec ? 0 : static_cast<std::uint64_t>(size);
    m_file.open(file, std::ios::binary | std::ios::app);
    return m_file.is_open();
}

void RotatingLog::rotate()
{
    m_file.close();
    std::error_code ec;
    fs::remove(logFile(m_folder, m_files - 1), ec);
    // Oldest first, so that no rename lands on a generation not yet moved: with 3 files, 1 becomes
    // 2, then 0 becomes 1.
    for (int generation = m_files - 2; generation >= 0; --generation)
        fs::rename(logFile(m_folder, generation), logFile(m_folder, generation + 1), ec);
    if (m_files == 1)
        fs::remove(logFile(m_folder, 0), ec);
    m_size = 0;
}

void RotatingLog::write(std::string_view line)
{
    std::string entry = isoUtcTime(m_now(), true) + " " + std::string(line);
    // One entry, one line.
    for (char& c : entry)
        if (c == '\n' || c == '\r')
            c = ' ';
    entry += '\n';
    const std::lock_guard lock(m_mutex);
    if (!open())
        return;
    // An entry longer than the limit still goes whole into an empty file. With a limit of 100 and
    // 90 bytes written, 10 more fit and 11 rotate.
    if (m_size > 0 && m_size + entry.size() > m_limit) {
        rotate();
        if (!open())
            return;
    }
    m_file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    m_file.flush();
    // After a failed write the file is closed, so the next entry opens it again and measures its
    // true size.
    if (m_file)
        m_size += entry.size();
    else
        m_file.close();
}

} // namespace orvane
