#pragma once

// For the UI stall benchmarks: an event loop run until a condition holds, and a heartbeat timer on the UI thread
// that records the longest gap between its ticks.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace orvane::bench {

// Runs the event loop until `reached` holds (true) or `limit` passes (false).
inline bool runUntil(std::chrono::milliseconds limit, const std::function<bool()>& reached)
{
    const QDeadlineTimer deadline(limit);
    while (!reached()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Ticks every millisecond while started; longest() is the longest time between two ticks so far.
class UiHeartbeat {
public:
    using Clock = std::chrono::steady_clock;

    UiHeartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }

    void start()
    {
        m_last = Clock::now();
        m_timer.start(1);
    }
    void stop() { m_timer.stop(); }
    Clock::duration longest() const { return m_longest; }

private:
    QTimer m_timer;
    Clock::time_point m_last{};
    Clock::duration m_longest{};
};

} // namespace orvane::bench
