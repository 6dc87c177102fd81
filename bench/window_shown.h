#pragma once

// For the probes of the window start benchmark: once a window is on the screen and painted, prints the moment as
// nanoseconds of the system's monotonic clock (std::chrono::steady_clock: CLOCK_MONOTONIC on Linux, the performance
// counter on Windows) on standard output and ends the event loop. The benchmark compares that moment with the one at
// which it started the probe; both read the same clock.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace orvane::bench {

// A probe whose window never shows gives up after this long, so that it cannot hang the benchmark.
inline constexpr std::chrono::seconds windowShownDeadline{60};

class WindowShownReporter final : public QObject {
public:
    // Call after show(): it watches the native window that show() made.
    explicit WindowShownReporter(QWidget& window) : QObject(&window)
    {
        QTimer::singleShot(windowShownDeadline, this, [] {
            std::fprintf(stderr, "the window was not shown within %lld s\n",
                         static_cast<long long>(windowShownDeadline.count()));
            std::exit(1);
        });
        QWindow* native = window.windowHandle();
        if (native && native->isExposed())
            reportAfterPaint();
        else if (native)
            native->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_reported)
            reportAfterPaint();
        return false;
    }

private:
    // The window paints while it handles its first expose; a zero timer started now runs once that is done.
    void reportAfterPaint()
    {
        m_reported = true;
        QTimer::singleShot(0, this, [] {
            std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                             std::chrono::steady_clock::now().time_since_epoch())
                                                             .count()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

    bool m_reported = false;
};

} // namespace orvane::bench
