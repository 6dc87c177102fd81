#pragma once

#include "core/progress/progress.h"

#include <mutex>
#include <utility>

namespace orvane::ui {

// Progress reports of one task run through a FlowRunner. The worker keeps only the newest and asks the UI thread
// to show it only when no earlier request is still queued, so a download that reports every read costs a few
// redraws, and the last report still reaches the screen before the result does.
class LatestProgress {
public:
    // Worker side: true when the caller must post a request to show the report.
    bool offer(const UpdateProgress& progress)
    {
        std::lock_guard lock(m_mutex);
        m_latest = progress;
        const bool first = !m_queued;
        m_queued = true;
        return first;
    }

    // UI side.
    UpdateProgress take()
    {
        std::lock_guard lock(m_mutex);
        m_queued = false;
        return std::move(m_latest);
    }

private:
    std::mutex m_mutex;
    UpdateProgress m_latest;
    bool m_queued = false;
};

} // namespace orvane::ui
