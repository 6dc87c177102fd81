/*
 * Decides whether a transfer's average over its last window fell below a floor, and words the
 * reason for the player. The samples begin with a count of zero at the start time and never run
 * empty, so below() can read both ends; its calls must come in order of time.
 */
#include "core/progress/rate_floor.h"

#include <cstdio>

namespace orvane {

std::string belowFloorText(const RateFloor& floor)
{
    char rate[48];
    const double kib = static_cast<double>(floor.BytesPerSecond) / 1024.0;
    if (kib < 1024.0)
        std::snprintf(rate, sizeof rate, "%.1f KiB/s", kib);
    else
        std::snprintf(rate, sizeof rate, "%.1f MiB/s", kib / 1024.0);
    const auto ms = floor.Window.count();
    std::string window;
    if (ms % 1000 == 0) {
        window = std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    } else {
        char seconds[48];
        std::snprintf(seconds, sizeof seconds, "%.1f seconds", static_cast<double>(ms) / 1000.0);
        window = seconds;
    }
    return "data arrived slower than " + std::string(rate) + " for " + window;
}

RateFloorCheck::RateFloorCheck(RateFloor floor, Clock::time_point start) : m_floor(floor), m_start(start)
{
    m_samples.emplace_back(start, 0);
}

bool RateFloorCheck::below(std::int64_t received, Clock::time_point now)
{
    if (!m_floor.active())
        return false;
    // With a 60 s window, a new sample is kept at most every 3.75 s.
    if (now - m_samples.back().first >= m_floor.Window / 16)
        m_samples.emplace_back(now, received);
    const Clock::time_point windowStart = now - m_floor.Window;
    while (m_samples.size() > 1 && m_samples[1].first <= windowStart)
        m_samples.pop_front();
    if (now - m_start < m_floor.Window)
        return false;
    // The span runs from the newest sample at or before the window's start, so it covers the window whole.
    const auto& [since, before] = m_samples.front();
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    // Multiplied out to stay in whole numbers: for 1024 bytes per second over 60000 ms, 61439
    // bytes are below the floor and 61440 pass.
    return (received - before) * 1000 < m_floor.BytesPerSecond * span;
}

} // namespace orvane
