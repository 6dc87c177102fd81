#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace orvane {

// The slowest a transfer may run: on average over the last Window, once it has run that long. No bytes per second
// (or no window) sets no floor.
struct RateFloor {
    std::int64_t BytesPerSecond = 0;
    std::chrono::milliseconds Window{0};

    bool active() const { return BytesPerSecond > 0 && Window.count() > 0; }
};

// "data arrived slower than 1.0 KiB/s for 60 seconds": why a transfer below its floor ended, for the player.
std::string belowFloorText(const RateFloor& floor);

// Judges one transfer against a floor by its average over the last window alone: a short dip in a fast transfer
// passes, a transfer that crawled for a whole window does not, however fast it began. A transfer younger than the
// window always passes; the stall limit watches its start.
class RateFloorCheck {
public:
    using Clock = std::chrono::steady_clock;

    RateFloorCheck(RateFloor floor, Clock::time_point start);

    // The bytes received so far (never fewer than before) at this moment; true when the last window averaged below
    // the floor.
    bool below(std::int64_t received, Clock::time_point now);

private:
    RateFloor m_floor;
    Clock::time_point m_start;
    // The running count at moments a sixteenth of the window apart at least, from the newest one at or before the
    // window's start: curl reports after every read, and a sample for each would only cost memory.
    std::deque<std::pair<Clock::time_point, std::int64_t>> m_samples;
};

} // namespace orvane
