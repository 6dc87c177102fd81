/*
 * Appends time-stamped lines to a log file and shifts full files to numbered names. Each write
 * builds its entry first, then takes the mutex, opens the file if needed, rotates when the entry
 * would pass the limit, and flushes. Failures are silent: an entry that cannot be written is
 * dropped, and the next write tries again.
 */
#include "core/log/log.h"

#include "base/paths.h"
#include "base/time_stamp.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Generation 0 is the live file under the bare name; older ones get ".1", ".2" and so on.
fs::path logFile(const std::string& folder, int generation)
{
    std::string name(logFileName);
    if (generation > 0)
        name += "." + std::to_string(generation);
    return pathFromUtf8(folder) / pathFromUtf8(name);
}

} // namespace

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

// Called with m_mutex held. The size is read from disk, so a file left by an earlier run counts
// towards the limit; a missing file counts as 0.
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

// Works from the oldest file down, so no rename overwrites one still to be moved. With three
// files, ".2" is deleted, ".1" becomes ".2" and the live file becomes ".1". The file is closed
// first because Windows refuses to rename it while open.
void RotatingLog::rotate()
{
    m_file.close();
    std::error_code ec;
    fs::remove(logFile(m_folder, m_files - 1), ec);
    for (int generation = m_files - 2; generation >= 0; --generation)
        fs::rename(logFile(m_folder, generation), logFile(m_folder, generation + 1), ec);
    if (m_files == 1)
        fs::remove(logFile(m_folder, 0), ec);
    m_size = 0;
}

void RotatingLog::write(std::string_view line)
{
    // The clock runs before the lock is taken, so it must tolerate calls from several threads at
    // once.
    std::string entry = isoUtcTime(m_now(), true) + " " + std::string(line);
    // One entry, one line.
    for (char& c : entry)
        if (c == '\n' || c == '\r')
            c = ' ';
    entry += '\n';
    const std::lock_guard lock(m_mutex);
    if (!open())
        return;
    // With a limit of 100 and 90 bytes written, 10 more still fit and 11 rotate. An entry longer
    // than the limit goes whole into an empty file.
    if (m_size > 0 && m_size + entry.size() > m_limit) {
        rotate();
        if (!open())
            return;
    }
    m_file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    m_file.flush();
    // Closing after a failed write makes the next call reopen the file and read its real size
    // again.
    if (m_file)
        m_size += entry.size();
    else
        m_file.close();
}

} // namespace orvane
