#include "launcher/shell/screen_fit.h"

#include "launcher/shell/identity.h"
#include "launcher/theme/window_scale.h"

#include "platform/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvane::ui {

namespace {

// The units of an application are device-independent pixels divided by the factor a user may set for every Qt
// program; Qt ignores a value that is no number, and so does this.
qreal userScale()
{
    bool ok = false;
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

// The system's frame in the application's units.
QMargins systemFrame()
{
    const platform::WindowFrame frame = platform::normalWindowFrame();
    const qreal scale = userScale();
    const auto units = [scale](int pixels) { return static_cast<int>(std::ceil(pixels / scale)); };
    return {units(frame.Left), units(frame.Top), units(frame.Right), units(frame.Bottom)};
}

std::optional<QRect> freeAreaOf(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    // The offscreen platform's screen when none is configured for it is a stand-in of 800 x 800 units, not a display:
    // the window tests draw the window on it at its full size. A screen configured for the platform
    // (-platform offscreen:configfile=...) has a name, and is fitted into as a display is.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && screen->name().isEmpty())
        return std::nullopt;
    return screen->availableGeometry();
}

} // namespace

qreal windowScaleFor(QSize freeArea, QSize window, QMargins frame)
{
    if (freeArea.isEmpty() || window.isEmpty())
        return 1.0;
    const qreal across = qreal(freeArea.width() - frame.left() - frame.right()) / window.width();
    const qreal down = qreal(freeArea.height() - frame.top() - frame.bottom()) / window.height();
    const qreal fits = std::min(across, down);
    if (fits >= 1.0)
        return 1.0;
    // Rounded down, so that the window fits; the small allowance keeps an exact hundredth from falling to the one
    // below it.
    return std::max(std::floor(fits * 100 + 1e-6) / 100, smallestWindowScale);
}

QPoint windowPositionIn(const QRect& freeArea, QSize window, QMargins frame)
{
    const QSize framed = window.grownBy(frame);
    const int left = freeArea.left() + std::max(0, (freeArea.width() - framed.width()) / 2);
    const int top = freeArea.top() + std::max(0, (freeArea.height() - framed.height()) / 2);
    return {left + frame.left(), top + frame.top()};
}

QSize windowSizeWithin(QSize wanted, QSize freeArea, QMargins frame)
{
    if (freeArea.isEmpty())
        return wanted;
    return wanted.boundedTo(freeArea.shrunkBy(frame)).expandedTo(QSize(1, 1));
}

void fitWindowScaleToScreen()
{
    const std::optional<QRect> free = freeAreaOf(QGuiApplication::primaryScreen());
    setWindowScale(free ? windowScaleFor(free->size(), QSize(windowWidth, windowHeight), systemFrame()) : 1.0);
}

void placeWithinScreen(QWidget& window)
{
    if (windowScale() == 1.0)
        return;
    const std::optional<QRect> free = freeAreaOf(window.screen());
    if (!free)
        return;
    // The position of the content, not of the frame, which is not known before the window system decorates it.
    window.setGeometry(QRect(windowPositionIn(*free, window.size(), systemFrame()), window.size()));
}

QSize sizeWithinScreen(QSize wanted, const QScreen* screen)
{
    const std::optional<QRect> free = freeAreaOf(screen);
    return free ? windowSizeWithin(wanted, free->size(), systemFrame()) : wanted;
}

} // namespace orvane::ui
