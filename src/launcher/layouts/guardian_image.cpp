/*
 * Decodes a PNG, scales it and copies a fixed window of the result into a new image.
 */
#include "launcher/layouts/guardian_image.h"

#include "launcher/layouts/catmull_rom.h"

#include <cstring>

namespace orvane::ui {

QImage clippedGuardianImage(const QByteArray& pngBytes)
{
    QImage clipped(guardianImageWidth, guardianImageHeight, QImage::Format_RGBA8888);
    // QImage leaves new pixels uninitialised, so this must precede the early return.
    clipped.fill(Qt::transparent);
    QImage decoded;
    if (!decoded.loadFromData(pngBytes, "PNG"))
        return clipped;
    // The scaler reads four bytes per pixel in RGBA order.
    decoded.convertTo(QImage::Format_RGBA8888);

    const RgbaImage scaled = scaleCatmullRom(decoded.constBits(), decoded.width(), decoded.height(),
                                             decoded.bytesPerLine(), guardianScaledWidth, guardianScaledHeight);
    const std::size_t scaledStride = static_cast<std::size_t>(scaled.width) * 4;
    // Skipping 140 columns and copying 206 ends exactly at the scaled row's 346; scanLine supplies
    // the target's own row start.
    for (int y = 0; y < guardianImageHeight; ++y)
        std::memcpy(clipped.scanLine(y), scaled.pixels.data() + scaledStride * y + guardianClipLeft * 4,
                    static_cast<std::size_t>(guardianImageWidth) * 4);
    return clipped;
}

} // namespace orvane::ui
