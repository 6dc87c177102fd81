#pragma once

#include <QByteArray>
#include <QImage>

namespace orvane::ui {

// The statue bitmap as the window draws it, one pixel per unit in StatueOverlayLayout's 206 x 650 box: the whole
// PNG fitted to 346 x 690 (aspect not kept) with the Catmull-Rom kernel, of which the right-most 206 columns and the
// top 650 rows are kept. Bytes that do not decode as PNG give a fully transparent bitmap of the same size, so the
// window still opens. The result is 8-bit RGBA, not premultiplied.
QImage clippedGuardianImage(const QByteArray& pngBytes);

inline constexpr int guardianScaledWidth = 346;
inline constexpr int guardianScaledHeight = 690;
inline constexpr int guardianClipLeft = 140;
inline constexpr int guardianImageWidth = 206;
inline constexpr int guardianImageHeight = 650;

} // namespace orvane::ui
