#pragma once

#include "launcher/flows/task_attention.h"

#include "platform/taskbar.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace orvane::ui {

// Told what the window showed outside itself, as it showed it: tests read the decisions here, since no test can look
// at a taskbar or a notification area.
struct AttentionObservers {
    std::function<void(const platform::TaskbarProgress& progress)> taskbarShown;
    std::function<void(const TaskNotice& notice)> notified;
};

// Shows what TaskAttention decides outside the window: the progress on the window's taskbar button, through the
// platform layer on the window's native handle; a notice as a message of a notification area icon (Shell_NotifyIcon
// on Windows; on Linux the desktop's tray, where it has one) and a taskbar button that flashes until the window is
// activated. Where there is no tray, only the button flashes, or nothing happens. A click on the message or the icon
// brings the window forward; the icon goes once the window is in front again. It must go before the window does.
// UI thread only.
class WindowAttention final : public QObject, private AttentionView {
public:
    WindowAttention(QWidget& window, AttentionObservers observers);
    ~WindowAttention() override;

    TaskAttention& flow() { return m_flow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowPlace windowPlace() const override;
    void showTaskbarProgress(const platform::TaskbarProgress& progress) override;
    void notify(const TaskNotice& notice) override;
    void bringWindowForward();

    QWidget& m_window;
    AttentionObservers m_observers;
    TaskAttention m_flow{*this};
    // Made for the window's native handle on first use, and again should the handle change.
    std::optional<platform::TaskbarButton> m_taskbar;
    WId m_taskbarWindow = 0;
    QSystemTrayIcon* m_tray = nullptr;
};

} // namespace orvane::ui
