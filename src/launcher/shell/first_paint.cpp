/*
 * Hangs a self-deleting event filter on the watched object and lets three triggers compete: a
 * paint event, a check that finds nothing shown, and a time limit. The first to reach runOnce()
 * runs the callback; later ones find it gone.
 */
#include "launcher/shell/first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace orvane::ui {

namespace {

bool anythingShown(const QObject& watched)
{
    if (const auto* widget = qobject_cast<const QWidget*>(&watched))
        return widget->isVisible();
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            return true;
    return false;
}

class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QObject& watched, std::function<void()> then, std::chrono::milliseconds latest)
        : QObject(&watched), m_then(std::move(then))
    {
        watched.installEventFilter(this);
        // A zero timer waits for the event loop, so a caller may ask before it shows its window,
        // as MainWindow's constructor does.
        QTimer::singleShot(0, this, [this, &watched] {
            if (!anythingShown(watched))
                runOnce();
        });
        QTimer::singleShot(latest, this, [this] { runOnce(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The paint is on its way to the screen once this event is handled: a zero timer runs right after it.
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] { runOnce(); });
        }
        return false;
    }

private:
    void runOnce()
    {
        if (!m_then)
            return;
        // The callback is taken out before it runs, so a timer that fires while it is running does
        // nothing.
        std::function<void()> then = std::exchange(m_then, nullptr);
        deleteLater();
        then();
    }

    std::function<void()> m_then;
    bool m_painted = false;
};

} // namespace

void afterFirstPaint(QObject& watched, std::function<void()> then, std::chrono::milliseconds latest)
{
    new FirstPaintWatch(watched, std::move(then), latest);
}

} // namespace orvane::ui
