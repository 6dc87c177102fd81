#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace orvane {

// The speed of a transfer over its last few seconds, from the running count of bytes received.
class TransferMeter {
public:
    using Clock = std::chrono::steady_clock;

    explicit TransferMeter(std::chrono::milliseconds window = std::chrono::seconds(5)) : m_window(window) {}

    // The bytes received so far (never fewer than before) at this moment.
    void add(std::int64_t received, Clock::time_point now);
    // Bytes per second over the window; 0 until a second has been measured.
    double bytesPerSecond() const;

private:
    std::chrono::milliseconds m_window;
    std::deque<std::pair<Clock::time_point, std::int64_t>> m_samples;
};

// "100.0 MiB": sizes as a player reads them, in MiB with one decimal.
std::string mibText(std::int64_t bytes);

// "7 s left", "3 min 5 s left", "2 h 10 min left".
std::string timeLeftText(std::int64_t seconds);

// "42.1 of 100.0 MiB · 8.3 MiB/s · 7 s left": the speed (in KiB/s below 0.1 MiB/s) and the time left only once a
// speed is known.
std::string transferText(std::int64_t done, std::int64_t total, double bytesPerSecond);

// "1 file, 2.0 MiB to download", "2 files, 100.0 MiB to download".
std::string downloadSizeText(std::size_t files, std::int64_t bytes);

} // namespace orvane
