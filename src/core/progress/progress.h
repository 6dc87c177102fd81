#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

// One progress report: a status line ready for display and, when TotalBytes > 0, a byte count of the batch.
struct UpdateProgress {
    std::string Message;
    std::int64_t BytesDownloaded = 0;
    std::int64_t TotalBytes = 0;
    // During a download: "42.1 of 100.0 MiB · 8.3 MiB/s · 7 s left", or, while no byte arrives, why and what
    // follows ("The server is not answering · retrying in 4 s (2 of 3)…") until bytes flow again.
    std::string Transfer{};
    // The same, short enough for the INSTALL PATCH row: "42.1/100.0 MiB · 7 s left", "No answer · retry in 4 s
    // (2/3)". Empty when the report has no transfer, or none shorter.
    std::string TransferBrief{};
};

// Receives reports on the worker's thread, synchronously between reads: it must return at once. May be empty.
using ProgressCallback = std::function<void(const UpdateProgress&)>;

// Receives the running byte count of one transfer. May be empty.
using ByteProgress = std::function<void(std::int64_t)>;

inline void report(const ProgressCallback& progress, std::string message, std::int64_t done = 0, std::int64_t total = 0,
                   std::string transfer = {}, std::string transferBrief = {})
{
    if (progress)
        progress(UpdateProgress{std::move(message), done, total, std::move(transfer), std::move(transferBrief)});
}

} // namespace orvane
