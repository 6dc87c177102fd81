/*
 * Paints the backdrop from back to front onto one canvas: sky, stars, moon and clouds first, then
 * four mountain ranges with mist, a citadel and pines between them. Each range is reduced to a
 * skyline, one height per column, and fills everything from there to the bottom edge, so whatever
 * is drawn later hides what lies behind it. Objects that stand on a range take the same skyline
 * and are drawn just before it, which buries their feet. Noise and random generators start from
 * fixed seeds, so repeated runs of one build draw the same picture.
 */
#include "artwork.h"
#include "canvas.h"
#include "noise.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orvane::artwork {

namespace {

// Rows count downwards from the top edge, so a smaller y is higher in the picture.
constexpr int horizonY = 640;
constexpr double glowX = 1040;

// How much of the sunken sun's light reaches a point, 1 at the glow's heart.
double glowAt(double x, double y)
{
    // The glow is wider than it is tall: it falls to about 0.37 at 640 pixels sideways but already
    // at 210 pixels up or down.
    const double dx = (x - glowX) / 640.0;
    const double dy = (y - horizonY) / 210.0;
    return std::exp(-dx * dx - dy * dy);
}

Rgb skyColour(int x, int y)
{
    struct Stop {
        double at;
        Rgb colour;
    };
    static const std::array<Stop, 5> stops{{{0.0, rgb(0x04050b)},
                                            {0.35, rgb(0x090b18)},
                                            {0.62, rgb(0x151527)},
                                            {0.85, rgb(0x2c2230)},
                                            {1.0, rgb(0x553a32)}}};
    // Rows below the horizon clamp to 1 and take the last stop. Row 320 gives t = 0.5, between the
    // stops at 0.35 and 0.62, so local is 0.56 and smoothstep turns that into a mix of 0.58.
    const double t = std::clamp(static_cast<double>(y) / horizonY, 0.0, 1.0);
    Rgb colour = stops.back().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const double local = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            colour = mixRgb(stops[i - 1].colour, stops[i].colour, smoothstep(0, 1, local));
            break;
        }
    }
    const double glow = glowAt(x, y);
    // The glow is added rather than mixed, so it brightens whatever the stops gave: at its heart
    // the last stop's 85, 58, 50 become 205, 120, 72.
    colour.r += 120 * glow;
    colour.g += 62 * glow;
    colour.b += 22 * glow;

    // A faint band of the galaxy across the upper sky.
    const double along = (x * 0.85 + y * 1.6) / 1900.0;
    // The band is centred on y = 480 - 0.18 x, so it climbs from row 480 at the left edge to about
    // row 179 at the right.
    const double band = std::exp(-std::pow((y - 330 + x * 0.18 - 150) / 120.0, 2.0));
    const double dust = fractalNoise(11, x / 140.0, along * 6, 5);
    // The last factor removes the band between rows 352 and 576, before it can reach the bright
    // horizon.
    const double milky = band * smoothstep(0.4, 0.8, dust) * (1 - smoothstep(0.55, 0.9, t));
    colour.r += 13 * milky;
    colour.g += 12 * milky;
    colour.b += 22 * milky;
    return colour;
}

void drawStars(Canvas& canvas)
{
    // Four numbers are drawn per star, in a fixed order. Adding, removing or swapping a draw
    // changes the stars that follow.
    Random random(1672941);
    for (int i = 0; i < 1100; ++i) {
        const double x = random.uniform(0, canvas.width());
        // The exponent crowds the stars towards the top: a draw of 0.5 lands on row 234 instead of
        // 320.
        const double y = horizonY * std::pow(random.uniform(), 1.45);
        const double size = random.uniform();
        const double fadeToHorizon = 1 - smoothstep(0.35, 0.9, y / horizonY);
        // The fourth power keeps large bright stars rare: a size of 0.5 gives only 0.23 before the
        // horizon fade, a size near 1 gives almost full brightness.
        const double brightness = (0.18 + 0.82 * std::pow(size, 4.0)) * fadeToHorizon;
        const double spread = 0.45 + 0.75 * std::pow(size, 6.0);
        const double hue = random.uniform();
        const Rgb colour = hue < 0.2 ? rgb(0xffd9b0) : (hue < 0.55 ? rgb(0xdfe6ff) : rgb(0xf4f1ea));
        // Each star is a soft dot stamped on 7 x 7 pixels around its fractional position. Stars
        // near an edge need no check here because blend drops pixels outside the canvas.
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const int px = static_cast<int>(x) + dx;
                const int py = static_cast<int>(y) + dy;
                const double distance2 = std::pow(px + 0.5 - x, 2.0) + std::pow(py + 0.5 - y, 2.0);
                canvas.blend(px, py, colour, brightness * std::exp(-distance2 / (2 * spread * spread)));
            }
        }
    }
}

void drawMoon(Canvas& canvas)
{
    const double cx = 1400;
    const double cy = 150;
    const double radius = 27;
    for (int y = 60; y < 240; ++y) {
        for (int x = 1310; x < 1490; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // A second disc, moved 13 pixels left and 7 up, cuts the first one. What stays lit is
            // a crescent on the lower right.
            const double shadow = std::hypot(x + 0.5 - cx + 13, y + 0.5 - cy + 7);
            const double lit =
                (1 - smoothstep(radius - 0.8, radius + 0.8, d)) * smoothstep(radius - 1, radius + 1, shadow);
            // Inside the disc the halo stays at its full 0.13, so the unlit part shows faintly. At
            // the nearest edges of the loop's box it has dropped to about 0.008, which keeps the
            // box from showing as a square.
            const double halo = 0.13 * std::exp(-std::pow(std::max(0.0, d - radius) / 38.0, 2.0));
            canvas.blend(x, y, rgb(0x8a8fa6), halo);
            canvas.blend(x, y, rgb(0xd9d3c1), 0.85 * lit);
        }
    }
}

void drawClouds(Canvas& canvas)
{
    for (int y = 300; y < horizonY; ++y) {
        // Fades the clouds in over rows 300 to 420 and out from 580 to the horizon, so the layer
        // has no hard edge.
        const double inBand = smoothstep(300, 420, y) * (1 - smoothstep(580, horizonY, y));
        for (int x = 0; x < canvas.width(); ++x) {
            // The noise is stretched about 18 times wider than tall, which turns round blobs into
            // flat streaks.
            const double n = fractalNoise(23, x / 460.0, y / 26.0, 5);
            const double cloud = smoothstep(0.52, 0.78, n) * inBand;
            if (cloud <= 0)
                continue;
            const double glow = glowAt(x, y);
            const Rgb colour = mixRgb(rgb(0x17151f), rgb(0x7a4a2e), std::min(1.0, 1.25 * glow));
            canvas.blend(x, y, colour, 0.7 * cloud);
        }
    }
}

// One mountain layer. Peaks rise from baseY by roughly height pixels, scale is the cell width in
// pixels of the broadest peaks, and the mist is centred on baseY. The seed is offset for each kind
// of noise the layer uses, and rim sets how strongly the crest catches the glow.
struct Range {
    int baseY;
    double height;
    double scale;
    std::uint32_t seed;
    Rgb top;
    Rgb bottom;
    Rgb mist;
    double mistStrength;
    double rim;
};

// The skyline of a range: sharp peaks from folded noise over a slow swell.
std::vector<double> ridgeLine(const Range& range, int width)
{
    std::vector<double> ridge(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        double peaks = 0;
        double weight = 1;
        double total = 0;
        double frequency = 1 / range.scale;
        for (int octave = 0; octave < 6; ++octave) {
            const double n = valueNoise(range.seed + static_cast<std::uint32_t>(octave), x * frequency, 0.5);
            // Folding makes a crease where the noise crosses 0.5, and that crease is the peak: n =
            // 0.5 gives 1, while n = 0.25 gives 0.5, which the exponent lowers to 0.33.
            peaks += weight * std::pow(1 - std::abs(2 * n - 1), 1.6);
            total += weight;
            weight *= 0.48;
            frequency *= 2.1;
        }
        const double swell = valueNoise(range.seed + 50, x / (range.scale * 2.5), 3.5);
        // Averages below 0.2 become flat ground and 0.9 counts as a full peak. The max also keeps
        // a negative base out of the fractional power, which would give NaN.
        const double sharp = std::pow(std::max(0.0, (peaks / total - 0.2) / 0.7), 1.3);
        // With baseY 620, height 250, sharp 1 and swell 0.5 the crest lies at 620 - 250 * 0.85 =
        // 407.5. The fraction is kept for a smooth edge.
        ridge[static_cast<std::size_t>(x)] = range.baseY - range.height * (0.7 * sharp + 0.3 * swell);
    }
    return ridge;
}

void drawRange(Canvas& canvas, const Range& range, const std::vector<double>& ridge)
{
    for (int x = 0; x < canvas.width(); ++x) {
        const double top = ridge[static_cast<std::size_t>(x)];
        // Measured over up to 24 columns so that small teeth do not flicker between light and
        // dark; the indices are held inside the ridge at both sides of the picture.
        const double slope = ridge[static_cast<std::size_t>(std::min(x + 12, canvas.width() - 1))] -
                             ridge[static_cast<std::size_t>(std::max(x - 12, 0))];
        // Faces turned towards the glow catch a little of it.
        const double facing = std::clamp((x < glowX ? slope : -slope) / 30.0, -1.0, 1.0);
        for (int y = std::max(0, static_cast<int>(top)); y < canvas.height(); ++y) {
            // Smooths the skyline: with a crest at 400.3, row 400 is covered by 0.7 and row 401
            // fully.
            const double coverage = std::clamp(y + 1 - top, 0.0, 1.0);
            const double below = y - top;
            Rgb colour = mixRgb(range.top, range.bottom, smoothstep(0, 240, below));
            // Strata run down the slopes at an angle, so the rock reads as faces rather than curtains.
            const double rock = fractalNoise(range.seed + 9, (x + 0.8 * below) / 40.0, y / 40.0, 4);
            const double shade = 0.88 + 0.24 * rock + 0.1 * facing * (1 - smoothstep(0, 120, below));
            colour = {colour.r * shade, colour.g * shade, colour.b * shade};
            // A thin bright line along the crest, down to 37 % after 2.5 pixels. The glow is taken
            // at the horizon row, so its strength depends on the column alone and not on how high
            // the peak is.
            const double rim = range.rim * glowAt(x, horizonY) * std::exp(-below / 2.5);
            colour.r += 150 * rim;
            colour.g += 80 * rim;
            colour.b += 30 * rim;
            // The mist reaches half its strength at baseY and its full strength 70 pixels lower,
            // then noise thins it to as little as 0.35 of that. It is mixed in after the lighting
            // so that it veils the rim as well.
            const double mist = range.mistStrength * smoothstep(range.baseY - 70, range.baseY + 70, y) *
                                (0.35 + 0.65 * fractalNoise(range.seed + 17, x / 280.0, y / 45.0, 4));
            colour = mixRgb(colour, range.mist, std::min(mist, 1.0));
            canvas.blend(x, y, colour, coverage);
        }
    }
}

double ridgeAt(const std::vector<double>& ridge, double x)
{
    // Fractions are cut off and positions outside the picture use the nearest end column. The
    // ridge must not be empty.
    return ridge[static_cast<std::size_t>(std::clamp(static_cast<int>(x), 0, static_cast<int>(ridge.size()) - 1))];
}

void drawCitadel(Canvas& canvas, const std::vector<double>& ridge, const Rgb& colour)
{
    const double x0 = 1090;
    // The largest y is the lowest ground under the building, and starting there keeps the walls
    // from floating over a dip.
    double base = 0;
    for (double x = x0 - 70; x <= x0 + 90; x += 1)
        base = std::max(base, ridgeAt(ridge, x));
    base -= 6;
    const double peak = std::min(ridgeAt(ridge, x0 - 60), ridgeAt(ridge, x0 + 80));
    // Limits how deep the building may sink. With the lowest ground at 560 and the two end points
    // at 500 and 530, base goes from 554 to 540, 40 below the higher end.
    base = std::min(base, peak + 40);

    // All the stonework goes into one mask that is blended once, so overlapping towers and walls
    // form a single silhouette.
    QImage mask = newMask(canvas.width(), canvas.height());
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const auto tower = [&](double left, double width, double height, double roof) {
        // Walls reach 60 pixels below base. The range drawn afterwards covers these feet, so the
        // citadel has to come before it.
        painter.drawRect(QRectF(left, base - height, width, height + 60));
        QPainterPath cone;
        cone.moveTo(left - 2.5, base - height);
        cone.lineTo(left + width / 2, base - height - roof);
        cone.lineTo(left + width + 2.5, base - height);
        cone.closeSubpath();
        painter.drawPath(cone);
    };
    // Curtain wall with battlements between the towers.
    painter.drawRect(QRectF(x0 - 62, base - 44, 150, 104));
    // Merlons 5 pixels wide with gaps of 4. They reach one pixel into the wall, so no seam shows
    // between them.
    for (double x = x0 - 62; x < x0 + 88; x += 9)
        painter.drawRect(QRectF(x, base - 50, 5, 7));
    tower(x0 - 70, 16, 70, 26);
    tower(x0 - 28, 20, 96, 30);
    tower(x0 - 4, 30, 132, 58); // the keep
    tower(x0 + 34, 18, 88, 28);
    tower(x0 + 72, 11, 118, 34); // a lone spire
    tower(x0 + 84, 15, 62, 20);
    painter.end();
    canvas.blendMask(mask, colour);

    // A few lit windows: the only warm points in the cold valley.
    const std::array<QPointF, 9> windows{{{x0 + 7, base - 112},
                                          {x0 + 17, base - 112},
                                          {x0 + 11, base - 88},
                                          {x0 - 19, base - 76},
                                          {x0 + 42, base - 64},
                                          {x0 + 76, base - 98},
                                          {x0 - 64, base - 52},
                                          {x0 + 23, base - 30},
                                          {x0 - 40, base - 26}}};
    for (const QPointF& window : windows) {
        for (int y = static_cast<int>(window.y()) - 8; y <= static_cast<int>(window.y()) + 8; ++y) {
            for (int x = static_cast<int>(window.x()) - 8; x <= static_cast<int>(window.x()) + 8; ++x) {
                const double dx = x + 0.5 - window.x();
                // Dividing by 1.5 makes each light taller than it is wide.
                const double dy = (y + 0.5 - window.y()) / 1.5;
                const double d2 = dx * dx + dy * dy;
                // A wide faint halo goes down first, then a small bright core over it.
                canvas.blend(x, y, rgb(0xb8742f), 0.16 * std::exp(-d2 / 12.0));
                canvas.blend(x, y, rgb(0xf0b25a), 0.9 * std::exp(-d2 / 0.9));
            }
        }
    }
}

void drawPines(Canvas& canvas, const std::vector<double>& ridge, const Rgb& colour)
{
    QImage mask = newMask(canvas.width(), canvas.height());
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    Random random(941);
    for (double x = 0; x < canvas.width(); x += random.uniform(10, 24)) {
        const double forest = valueNoise(71, x / 160.0, 0.3);
        // Noise below 0.4 leaves a clearing, so the trees stand in groups.
        if (forest < 0.4)
            continue;
        // Trees grow taller towards the middle of a group: a forest value of 0.6 adds 22 pixels to
        // the random 38 to 60.
        const double height = random.uniform(38, 60) + 110 * (forest - 0.4);
        const double width = height * random.uniform(0.3, 0.38);
        // The foot sits 8 pixels below the skyline, where the foreground range, drawn later, hides
        // it.
        const double foot = ridgeAt(ridge, x) + 8;
        QPainterPath pine;
        for (int tier = 0; tier < 5; ++tier) {
            const double tierTop = foot - height + tier * height * 0.15;
            const double tierBottom = tierTop + height * 0.3;
            // Lower tiers are wider: the half width grows from 0.22 to 0.90 of width.
            const double half = width * (0.22 + 0.17 * tier);
            pine.moveTo(x, tierTop);
            pine.quadTo(x + half * 0.5, tierBottom - height * 0.08, x + half, tierBottom);
            pine.lineTo(x - half, tierBottom);
            pine.quadTo(x - half * 0.5, tierBottom - height * 0.08, x, tierTop);
            pine.closeSubpath();
        }
        pine.addRect(QRectF(x - 1.5, foot - height * 0.2, 3, height * 0.2 + 4));
        painter.drawPath(pine);
    }
    painter.end();
    canvas.blendMask(mask, colour);
}

void drawValleyMist(Canvas& canvas, int from, int to, const Rgb& colour, double strength, std::uint32_t seed)
{
    for (int y = from; y < to; ++y) {
        // Strength rises from zero at the first row to full in the middle and back to zero at the
        // end, so for rows 640 to 760 the mist is thickest at 700.
        const double band = smoothstep(from, (from + to) / 2.0, y) * (1 - smoothstep((from + to) / 2.0, to, y));
        for (int x = 0; x < canvas.width(); ++x) {
            const double n = fractalNoise(seed, x / 380.0, y / 34.0, 5);
            const double warm = glowAt(x, horizonY);
            canvas.blend(x, y, mixRgb(colour, rgb(0x4a3a36), 0.5 * warm), strength * band * smoothstep(0.3, 0.8, n));
        }
    }
}

void darkenEdges(Canvas& canvas)
{
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            // The bright centre lies right of and below the middle, near (970, 518). The top left
            // corner is farthest out and keeps half its light, while the top right keeps about
            // 0.6.
            const double dx = (x - canvas.width() * 0.58) / (canvas.width() * 0.62);
            const double dy = (y - canvas.height() * 0.55) / (canvas.height() * 0.75);
            const double keep = 1 - 0.5 * smoothstep(0.35, 1.25, dx * dx + dy * dy);
            Rgb& pixel = canvas.at(x, y);
            pixel = {pixel.r * keep, pixel.g * keep, pixel.b * keep};
        }
    }
}

} // namespace

QImage drawBackdrop()
{
    Canvas canvas(backdropWidth, backdropHeight);
    // Every pixel gets a sky colour first, because the later steps mix into what is already there.
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            canvas.at(x, y) = skyColour(x, y);
    }
    drawStars(canvas);
    drawMoon(canvas);
    drawClouds(canvas);

    const Range far{620, 250, 330, 101, rgb(0x1e1b27), rgb(0x2c2735), rgb(0x332c3a), 0.6, 0.6};
    const Range middle{700, 190, 260, 202, rgb(0x17161f), rgb(0x201e29), rgb(0x27232f), 0.6, 0.35};
    const Range near{790, 150, 220, 303, rgb(0x0f0f15), rgb(0x13131a), rgb(0x1d1c26), 0.45, 0.15};
    const Range foreground{900, 110, 170, 404, rgb(0x08080c), rgb(0x060609), rgb(0x101017), 0.2, 0.05};

    drawRange(canvas, far, ridgeLine(far, canvas.width()));
    // The citadel and the range must share this ridge, otherwise the walls would not meet the
    // ground.
    const std::vector<double> middleRidge = ridgeLine(middle, canvas.width());
    drawCitadel(canvas, middleRidge, rgb(0x17161f));
    drawRange(canvas, middle, middleRidge);
    drawValleyMist(canvas, 640, 760, rgb(0x2b2935), 0.45, 61);
    drawRange(canvas, near, ridgeLine(near, canvas.width()));
    drawValleyMist(canvas, 730, 860, rgb(0x1f1e29), 0.35, 62);
    const std::vector<double> foregroundRidge = ridgeLine(foreground, canvas.width());
    drawPines(canvas, foregroundRidge, foreground.top);
    drawRange(canvas, foreground, foregroundRidge);
    // Comes last so that it shades all layers alike, before the values are rounded.
    darkenEdges(canvas);
    return canvas.toImage(2024);
}

} // namespace orvane::artwork
