/*
 * Carries the state of running tasks out of the window to its taskbar button and to a notification
 * area icon. The decisions are made by m_flow, which calls this object as its view; in the other
 * direction, an event filter tells the flow when the window is in front again. The taskbar button
 * and the tray icon are made on first use and then kept.
 */
#include "launcher/shell/window_attention.h"

#include "launcher/shell/identity.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QWindow>

#include <cstdint>
#include <utility>

namespace orvane::ui {

WindowAttention::WindowAttention(QWidget& window, AttentionObservers observers)
    : m_window(window), m_observers(std::move(observers))
{
    m_window.installEventFilter(this);
}

WindowAttention::~WindowAttention() = default;

bool WindowAttention::eventFilter(QObject* watched, QEvent* event)
{
    // Both events also arrive when the window loses focus or is minimized, so the place is asked
    // for afterwards. The event is only observed and goes on to the window.
    if (watched == &m_window &&
        (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) &&
        windowPlace() == WindowPlace::front) {
        m_flow.windowCameToFront();
        if (m_tray)
            m_tray->hide();
    }
    return QObject::eventFilter(watched, event);
}

// The order decides: a window that is not visible is closed whatever its other states, and a
// visible one that lacks activation counts as behind even when nothing covers it.
WindowPlace WindowAttention::windowPlace() const
{
    if (!m_window.isVisible())
        return WindowPlace::closed;
    if (m_window.isMinimized() || !m_window.isActiveWindow())
        return WindowPlace::behind;
    return WindowPlace::front;
}

void WindowAttention::showTaskbarProgress(const platform::TaskbarProgress& progress)
{
    // A window that the system has not made yet has no button; asking for its handle would make it.
    if (m_window.windowHandle()) {
        const WId window = m_window.winId();
        if (!m_taskbar || window != m_taskbarWindow) {
            m_taskbar.emplace(static_cast<std::uintptr_t>(window));
            m_taskbarWindow = window;
        }
        // The button only repeats what the window shows: a system without it, or a call it refuses, costs the
        // player nothing.
        (void)m_taskbar->show(progress);
    }
    if (m_observers.taskbarShown)
        m_observers.taskbarShown(progress);
}

void WindowAttention::notify(const TaskNotice& notice)
{
    if (m_observers.notified)
        m_observers.notified(notice);
    QApplication::alert(&m_window);
    const QIcon icon = m_window.windowIcon();
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages() || icon.isNull())
        return;
    // The clicks are connected only when the icon is made; connecting at every notice would run
    // bringWindowForward() several times for one click.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(icon, this);
        m_tray->setToolTip(QString::fromUtf8(launcherName));
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &WindowAttention::bringWindowForward);
        connect(m_tray, &QSystemTrayIcon::activated, this, &WindowAttention::bringWindowForward);
    }
    m_tray->setIcon(icon);
    // The event filter may have hidden the icon since the last notice, and Qt shows no message for
    // a hidden icon.
    m_tray->show();
    m_tray->showMessage(QString::fromStdString(notice.Title), QString::fromStdString(notice.Message),
                        notice.Failed ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

void WindowAttention::bringWindowForward()
{
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

} // namespace orvane::ui
