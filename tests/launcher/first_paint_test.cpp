/*
 * Pins down when afterFirstPaint runs its callback: right after a paint, at once for a window that
 * is not shown, at a time limit, or not at all once the watched object is gone. The window and the
 * callback append to one list, so the order of its entries is the order of events. Events run only
 * inside waitUntil and runEventsFor, so nothing is painted or delivered between those calls.
 */
#include "launcher/shell/first_paint.h"

#include "event_wait.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;

// Well below the 60s limit that RunsAtOnceWhenNothingIsShown passes, so a callback that waited for
// that limit fails there.
constexpr auto deadline = 10s;

class PaintedWindow final : public QWidget {
public:
    explicit PaintedWindow(std::vector<std::string>& seen) : m_seen(seen) { resize(200, 100); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        m_seen.push_back("paint");
        QPainter(this).fillRect(rect(), Qt::darkBlue);
    }

private:
    std::vector<std::string>& m_seen;
};

TEST(AfterFirstPaint, RunsOnceRightAfterTheWindowsFirstPaint)
{
    std::vector<std::string> seen;
    PaintedWindow window(seen);
    afterFirstPaint(window, [&] { seen.push_back("then"); });
    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !seen.empty() && seen.back() == "then"; }, deadline));
    EXPECT_EQ(seen.front(), "paint");
    // Asks for a second paint; a callback still attached after the first would bring the count to
    // 2.
    window.update();
    testing::runEventsFor(100ms);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "then"), 1);
}

TEST(AfterFirstPaint, RunsAtOnceWhenNothingIsShown)
{
    std::vector<std::string> seen;
    PaintedWindow window(seen);
    bool ran = false;
    afterFirstPaint(
        window, [&] { ran = true; }, 60s);
    ASSERT_TRUE(testing::waitUntil([&] { return ran; }, deadline));
    EXPECT_TRUE(seen.empty());
}

// Waiting on the application for any window: with a window shown that the application never sees painted, the
// latest moment comes.
TEST(AfterFirstPaint, RunsAtTheLatestWhenNoPaintComes)
{
    std::vector<std::string> seen;
    PaintedWindow window(seen);
    window.show();
    QObject neverPainted;
    bool ran = false;
    afterFirstPaint(
        neverPainted, [&] { ran = true; }, 2s);
    testing::runEventsFor(50ms);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(testing::waitUntil([&] { return ran; }, deadline));
}

TEST(AfterFirstPaint, NeverRunsOnceTheWatchedObjectIsGone)
{
    bool ran = false;
    {
        // Destroyed at the closing brace before any events have run, while ran outlives it and can
        // still record a late call.
        QObject watched;
        afterFirstPaint(watched, [&] { ran = true; });
    }
    testing::runEventsFor(100ms);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace orvane::ui
