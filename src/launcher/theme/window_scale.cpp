/*
 * Holds one scale factor for the process and turns design units into whole pixels, or pixels back
 * into units.
 */
#include "launcher/theme/window_scale.h"

#include <cmath>

namespace orvane::ui {

namespace {

qreal scale = 1.0;

} // namespace

qreal windowScale()
{
    return scale;
}

void setWindowScale(qreal chosen)
{
    // Zero, negative and NaN values fall back to 1, so unitsOf() never divides by zero.
    scale = chosen > 0 ? chosen : 1.0;
}

int scaledPixels(qreal units)
{
    const int pixels = static_cast<int>(std::lround(units * scale));
    return units >= 1 && pixels < 1 ? 1 : pixels;
}

QSize scaledPixels(QSize units)
{
    return {scaledPixels(units.width()), scaledPixels(units.height())};
}

QSize scaledMinimum(QSizeF units)
{
    return {static_cast<int>(std::ceil(units.width() * scale)), static_cast<int>(std::ceil(units.height() * scale))};
}

QSizeF unitsOf(QSizeF pixels)
{
    return pixels / scale;
}

} // namespace orvane::ui
