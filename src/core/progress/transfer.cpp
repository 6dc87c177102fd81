#include "core/progress/transfer.h"

#include "base/text.h"

#include <cmath>
#include <cstdio>

namespace orvane {

void TransferMeter::add(std::int64_t received, Clock::time_point now)
{
    m_samples.emplace_back(now, received);
    // One sample older than the window stays, so the window is always spanned whole.
    while (m_samples.size() > 2 && now - m_samples[1].first >= m_window)
        m_samples.pop_front();
}

double TransferMeter::bytesPerSecond() const
{
    if (m_samples.size() < 2)
        return 0;
    const double seconds = std::chrono::duration<double>(m_samples.back().first - m_samples.front().first).count();
    if (seconds < 1.0)
        return 0;
    return static_cast<double>(m_samples.back().second - m_samples.front().second) / seconds;
}

std::string mibText(std::int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string timeLeftText(std::int64_t seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " s left";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s left";
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min left";
}

std::string transferText(std::int64_t done, std::int64_t total, double bytesPerSecond)
{
    char text[96];
    const double mib = 1024.0 * 1024.0;
    std::snprintf(text, sizeof text, "%.1f of %.1f MiB", static_cast<double>(done) / mib,
                  static_cast<double>(total) / mib);
    std::string out = text;
    if (bytesPerSecond > 0) {
        // A slow line reads in KiB: "0.0 MiB/s" would say nothing arrives.
        if (bytesPerSecond < 0.1 * mib)
            std::snprintf(text, sizeof text, " \u00b7 %.0f KiB/s", bytesPerSecond / 1024);
        else
            std::snprintf(text, sizeof text, " \u00b7 %.1f MiB/s", bytesPerSecond / mib);
        out += text;
        const double left = static_cast<double>(std::max<std::int64_t>(0, total - done)) / bytesPerSecond;
        out += " \u00b7 " + timeLeftText(static_cast<std::int64_t>(std::ceil(std::min(left, 360000.0))));
    }
    return out;
}

std::string downloadSizeText(std::size_t files, std::int64_t bytes)
{
    return countText(files, "file", "files") + ", " + mibText(bytes) + " to download";
}

} // namespace orvane
