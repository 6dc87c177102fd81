#pragma once

#include <QColor>
#include <QImage>

#include <vector>

// A floating-point RGB picture for soft gradients and layered haze without banding; shapes are drawn with QPainter
// as coverage masks and blended in.
namespace orvane::artwork {

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

Rgb rgb(int hex);
Rgb mixRgb(const Rgb& a, const Rgb& b, double t);

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb& at(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }

    void blend(int x, int y, const Rgb& colour, double alpha);

    // Blends colour wherever the mask (an Alpha8 or ARGB image of the canvas size) covers, scaled by opacity.
    void blendMask(const QImage& mask, const Rgb& colour, double opacity = 1.0);

    // Opaque RGB32 with a little ordered noise so that slow gradients do not band.
    QImage toImage(std::uint32_t ditherSeed) const;

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

// An empty coverage mask of the given size, ready for QPainter.
QImage newMask(int width, int height);

} // namespace orvane::artwork
