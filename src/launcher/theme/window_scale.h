#pragma once

#include <QSize>
#include <QSizeF>

// The share of their designed size the launcher's windows are drawn at.
//
// The window is designed in units of one device-independent pixel. On a screen too small for it (shell/screen_fit.h)
// the launcher draws it smaller as a whole: every length in units becomes fewer pixels on its way to Qt, in the
// layouts, the drawn widgets, the fonts, the style sheet, the style's metrics and the few fixed sizes. Qt's own
// high-DPI scale cannot do this: it draws nothing at less than one pixel a unit (QPainter takes a device pixel ratio
// below 1 as 1). Everywhere else the scale is 1 and every length is what it was designed as.
namespace orvane::ui {

// 1 unless the launcher chose less; set once, before the look is applied and the first widget is made.
qreal windowScale();
void setWindowScale(qreal scale);

// A length in units as whole pixels, rounded; one that is at least a unit keeps at least a pixel, so that lines
// and borders stay.
int scaledPixels(qreal units);
QSize scaledPixels(QSize units);
// A minimum size in units as the whole pixels that hold it.
QSize scaledMinimum(QSizeF units);
// Pixels back to units: what a widget of this many pixels is in the units its contents are laid out in.
QSizeF unitsOf(QSizeF pixels);

} // namespace orvane::ui
