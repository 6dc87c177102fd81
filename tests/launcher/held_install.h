#pragma once

#include "core/progress/cancel.h"
#include "core/progress/progress.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace orvane::ui::testing {

// An installation that waits at its first report with a byte count until `seen` says the window has shown it (at
// most 30 seconds, or until it is cancelled). Reports come faster than frames and only the latest is drawn: held
// there, a test sees the progress whatever the machine's speed.
template <typename Install> Install holdAtFirstByteCount(Install real, std::function<bool()> seen)
{
    return [real = std::move(real), seen = std::move(seen)](const std::string& folder, const ProgressCallback& progress,
                                                            const CancelSignal& cancel) {
        bool held = false;
        return real(
            folder,
            [&](const UpdateProgress& report) {
                progress(report);
                if (held || report.TotalBytes <= 0 || report.BytesDownloaded <= 0)
                    return;
                held = true;
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!seen() && !cancel.requested() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            cancel);
    };
}

} // namespace orvane::ui::testing
