#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace orvane::ui {

// Runs `then` on `watched`'s thread right after `watched` has handled its first paint event, so that work the first
// frame does not show waits until that frame is drawn. `watched` is a window, or the application to wait for the
// first paint of any window. When nothing is shown as the event loop starts, `then` runs at once; when no paint
// comes within `latest` (a window shown minimized is painted once restored), it runs then. It runs once, and not
// at all when `watched` is destroyed first.
void afterFirstPaint(QObject& watched, std::function<void()> then,
                     std::chrono::milliseconds latest = std::chrono::seconds(1));

} // namespace orvane::ui
