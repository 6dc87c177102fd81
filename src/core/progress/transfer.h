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

// Sizes as a player reads them: "100.0 MiB", or "1.25 GiB" from 1000 MiB on and "12.5 GiB" from 10 GiB on, so that
// no figure grows past five characters; "12 KiB" (rounded up) below 0.1 MiB.
std::string sizeText(std::int64_t bytes);

// "7 s left", "4 min left" (whole minutes, rounded up), "2 h 10 min left", "over a day left".
std::string timeLeftText(std::int64_t seconds);

// "42.1 of 100.0 MiB · 8.3 MiB/s · 7 s left": the speed (in KiB/s below 0.1 MiB/s) and the time left only once a
// speed is known. Both figures are in the unit of the total (MiB, or GiB from 1000 MiB on).
std::string transferText(std::int64_t done, std::int64_t total, double bytesPerSecond);

// The same without the speed and with the time left in its largest unit (rounded up), short enough for the
// INSTALL PATCH row: "42.1/100.0 MiB · 7 s left", "1.25/4.50 GiB · 2 h left".
std::string transferBriefText(std::int64_t done, std::int64_t total, double bytesPerSecond);

// "1 file, 2.0 MiB to download", "2 files, 100.0 MiB to download".
std::string downloadSizeText(std::size_t files, std::int64_t bytes);

// Why a download waits instead of receiving bytes.
enum class DownloadHoldReason {
    noAnswer,       // no byte for a while, or a time-out
    busy,           // the server answered 5xx
    connectionLost, // the connection broke off
};

// A download that waits: for the server's first byte after a quiet spell (retry 0), or for try `retry` of
// `retries`, `secondsToRetry` from now (none once the try is under way).
struct DownloadHold {
    DownloadHoldReason Reason = DownloadHoldReason::noAnswer;
    int retry = 0;
    int retries = 0;
    std::int64_t secondsToRetry = -1; // below 0 while the try runs
};

// "The server is not answering · waiting…", "The server is not answering · retrying in 4 s (2 of 3)…",
// "The server is busy · retrying (2 of 3)…".
std::string holdText(const DownloadHold& hold);
// The same for the INSTALL PATCH row: "No answer · waiting…", "No answer · retry in 4 s (2/3)",
// "Server busy · retrying (2/3)…".
std::string holdBriefText(const DownloadHold& hold);

} // namespace orvane
