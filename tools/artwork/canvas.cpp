/*
 * Holds the picture as rows of floating-point colours on the 0 to 255 scale. Drawing mixes into
 * these values, which may leave that range for a while; only toImage clamps and rounds them.
 */
#include "canvas.h"

#include "noise.h"

#include <algorithm>
#include <cmath>

namespace orvane::artwork {

Rgb rgb(int hex)
{
    return {static_cast<double>((hex >> 16) & 0xff), static_cast<double>((hex >> 8) & 0xff),
            static_cast<double>(hex & 0xff)};
}

Rgb mixRgb(const Rgb& a, const Rgb& b, double t)
{
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height)
{
}

void Canvas::blend(int x, int y, const Rgb& colour, double alpha)
{
    // Callers may draw across the edges, since pixels outside are skipped.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || alpha <= 0)
        return;
    Rgb& pixel = at(x, y);
    pixel = mixRgb(pixel, colour, std::min(alpha, 1.0));
}

void Canvas::blendMask(const QImage& mask, const Rgb& colour, double opacity)
{
    // In Alpha8 each byte is one pixel's coverage, so the mask's own colour is irrelevant. The
    // loops follow the canvas size, so a smaller mask would be read past its end.
    const QImage coverage = mask.convertToFormat(QImage::Format_Alpha8);
    for (int y = 0; y < m_height; ++y) {
        const uchar* line = coverage.constScanLine(y);
        for (int x = 0; x < m_width; ++x) {
            if (line[x] != 0)
                blend(x, y, colour, opacity * line[x] / 255.0);
        }
    }
}

QImage Canvas::toImage(std::uint32_t ditherSeed) const
{
    QImage image(m_width, m_height, QImage::Format_RGB32);
    Random random(ditherSeed);
    for (int y = 0; y < m_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            const Rgb& pixel = m_pixels[static_cast<std::size_t>(y) * m_width + x];
            // One offset serves all three channels. A value of 10.3 becomes 11 in about 30 % of
            // pixels and 10 in the rest, which keeps the average.
            const double dither = random.uniform() - 0.5;
            const auto channel = [dither](double value) {
                return static_cast<int>(std::clamp(std::lround(value + dither), 0L, 255L));
            };
            line[x] = qRgb(channel(pixel.r), channel(pixel.g), channel(pixel.b));
        }
    }
    return image;
}

QImage newMask(int width, int height)
{
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    return mask;
}

} // namespace orvane::artwork
