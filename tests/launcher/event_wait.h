#pragma once

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace orvane::ui::testing {

// Runs the UI thread's events until the condition holds or the deadline passes; returns the condition.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Runs the UI thread's events for a while, long enough for a late delivery that should never come to arrive.
inline void runEventsFor(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace orvane::ui::testing
