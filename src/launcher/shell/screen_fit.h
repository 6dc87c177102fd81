#pragma once

// The main window on a screen too small for it.
//
// The window is laid out for 1180 x 760 device-independent units. Where the free area of the screen (without the
// taskbars and panels) cannot hold it and its frame, the launcher draws the window smaller as a whole, at a window
// scale (theme/window_scale.h) that makes it fit, and places it inside the free area. Everywhere else the scale is
// 1 and the window system places the window, as before.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace orvane::ui {

// The smallest share of its size the window is drawn at: below it the smallest texts could no longer be read. On a
// still smaller screen the window keeps its title bar on the screen and runs off to the right and the bottom.
inline constexpr qreal smallestWindowScale = 0.6;

// How much a window of `window` units must shrink for it and its `frame` to fit `freeArea`, all in the screen's
// units: 1 where it fits as it is (or the area is empty, which tells nothing), else the largest scale in hundredths
// that fits, but never below smallestWindowScale.
qreal windowScaleFor(QSize freeArea, QSize window, QMargins frame);

// Where the window's content goes for it and its frame to lie centred in the free area; where they are larger than
// the area, from its top-left corner on, so that the title bar stays on the screen.
QPoint windowPositionIn(const QRect& freeArea, QSize window, QMargins frame);

// A resizable window's first size: as wanted, but no larger than the free area leaves beside the frame.
QSize windowSizeWithin(QSize wanted, QSize freeArea, QMargins frame);

// Sets the window scale for the main window and its frame to fit the free area of the screen it opens on (the
// primary screen). Once the application exists, before the look is applied and the first widget is made.
void fitWindowScaleToScreen();

// Before `window` is first shown: where the window is drawn smaller, places it whole inside the free area of its
// screen. Elsewhere the window system places it, as it places any window.
void placeWithinScreen(QWidget& window);

// windowSizeWithin for the free area of `screen`, with the frame of this system's windows.
QSize sizeWithinScreen(QSize wanted, const QScreen* screen);

} // namespace orvane::ui
