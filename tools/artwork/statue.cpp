/*
 * Draws a hooded stone figure with a sword on a plinth and returns it as an image with a
 * transparent background. The carve functions build paths about the vertical axis cx and hand them
 * to one shared Sculptor, which paints straight onto the image. A later part covers an earlier
 * one, so the order of the calls is the order of depth. Most brushes come from stone(), often
 * through roundForm() or folds(), which fix where the light falls. Once the painter is gone,
 * weather() reworks the finished pixels and finds the figure's outline from their alpha.
 */
#include "artwork.h"
#include "noise.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace orvane::artwork {

namespace {

// The window shows the right-most 445 columns and the top 1403 rows of the canvas; the figure stands in there with
// a small margin.
constexpr double cx = 532;

// Weathered granite from deep shadow (0) to the lit face (1).
QColor stone(double light, int alpha = 255)
{
    // Callers multiply by brightnesses that may exceed 1, hence the clamp. The two ramps meet at
    // 0.5 in (78, 78, 80); above that red climbs furthest and blue least, so lit stone turns warm.
    light = std::clamp(light, 0.0, 1.0);
    const double r = light < 0.5 ? mix(18, 78, light * 2) : mix(78, 170, (light - 0.5) * 2);
    const double g = light < 0.5 ? mix(19, 78, light * 2) : mix(78, 152, (light - 0.5) * 2);
    const double b = light < 0.5 ? mix(23, 80, light * 2) : mix(80, 128, (light - 0.5) * 2);
    return QColor(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), alpha);
}

// Light comes from the upper right: a rounded form is dark on its left, brightest three quarters across and falls
// off again at its right edge.
QLinearGradient roundForm(double left, double right, double brightness = 1.0)
{
    // Outside left and right Qt continues the end colours, so a path may be a little wider than
    // the range given.
    QLinearGradient gradient(left, 0, right, 0);
    gradient.setColorAt(0.0, stone(0.12 * brightness));
    gradient.setColorAt(0.35, stone(0.38 * brightness));
    gradient.setColorAt(0.72, stone(0.72 * brightness));
    gradient.setColorAt(0.9, stone(0.62 * brightness));
    gradient.setColorAt(1.0, stone(0.36 * brightness));
    return gradient;
}

// Cloth falling in folds: alternating light and shadow across the width.
QLinearGradient folds(double left, double right, int count, double brightness)
{
    QLinearGradient gradient(left, 0, right, 0);
    // Even stops are valleys and odd ones ridges, so count folds need count * 2 + 1 stops and both
    // edges end in shadow. count must be at least 1, because t divides by it.
    for (int i = 0; i <= count * 2; ++i) {
        const double t = static_cast<double>(i) / (count * 2);
        // The sine rounds the cloth as a whole: about 0.31 at the left edge, 0.75 near the middle
        // and 0.35 at the right. With count 4 and brightness 1, the middle stop is a valley of
        // 0.75 * 0.55, about 0.41.
        const double across = 0.2 + 0.55 * std::sin(t * 3.14159 * 0.85 + 0.2);
        const double fold = (i % 2 == 0) ? 0.55 : 1.0;
        gradient.setColorAt(t, stone(across * fold * brightness));
    }
    return gradient;
}

// Holds the one painter the carve functions share. part() relies on the outline pen set in the
// constructor, so methods that change the pen or composition mode save and restore the painter's
// state. The image must outlive this object.
class Sculptor {
public:
    explicit Sculptor(QImage& image) : m_painter(&image)
    {
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(QPen(QColor(14, 14, 16, 150), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }

    void part(const QPainterPath& path, const QBrush& brush)
    {
        m_painter.setBrush(brush);
        m_painter.drawPath(path);
    }

    // A shadow laid over what is already there, clipped to a shape.
    void shade(const QPainterPath& path, const QBrush& brush)
    {
        m_painter.save();
        m_painter.setPen(Qt::NoPen);
        // SourceAtop keeps the alpha already in the image, so a shadow reaching past the figure
        // leaves the background transparent. weather() needs that to find the outline.
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        m_painter.setBrush(brush);
        m_painter.drawPath(path);
        m_painter.restore();
    }

    // The shadow a shape about to be carved casts on what is behind it: light falls from the upper right.
    void castShadow(const QPainterPath& path, double reach)
    {
        // Call this before part() for the same path, so that the shape covers the near part of its
        // shadow. The two copies overlap, darker close by and fainter further out: a reach of 10
        // moves them by (-3.5, 7) and (-7, 14).
        shade(path.translated(-0.35 * reach, 0.7 * reach), QColor(0, 0, 0, 55));
        shade(path.translated(-0.7 * reach, 1.4 * reach), QColor(0, 0, 0, 35));
    }

    void line(const QPainterPath& path, const QColor& colour, double width)
    {
        m_painter.save();
        m_painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // part() leaves its brush set; without this line a closed path such as the plinth's band
        // would be filled with it.
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPath(path);
        m_painter.restore();
    }

private:
    QPainter m_painter;
};

// Two points are enough: closing the path leads back along the same segment, which gives line()
// its straight strokes.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// Turns a bent centre line into a closed outline. The round caps reach half the width past both
// end points, so a limb 62 wide goes 31 beyond its last point.
QPainterPath limb(std::initializer_list<QPointF> points, double width)
{
    QPainterPath spine;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            spine.moveTo(point);
        else
            spine.lineTo(point);
        first = false;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The outline can overlap itself at the bends; merging it keeps part() from drawing those
    // inner edges as lines across the limb.
    return stroker.createStroke(spine).simplified();
}

// Stacks the blocks from the bottom up. Each reaches two rows into the one below, 1360 against
// 1358 and 1320 against 1318, so no gap shows between them.
void carvePlinth(Sculptor& s)
{
    const auto block = [&](double top, double bottom, double halfWidth, double brightness) {
        QPainterPath face;
        face.addRect(QRectF(cx - halfWidth, top, 2 * halfWidth, bottom - top));
        QLinearGradient gradient(cx - halfWidth, 0, cx + halfWidth, 0);
        gradient.setColorAt(0, stone(0.16 * brightness));
        gradient.setColorAt(0.6, stone(0.5 * brightness));
        gradient.setColorAt(0.92, stone(0.7 * brightness));
        gradient.setColorAt(1, stone(0.4 * brightness));
        s.part(face, gradient);
        QPainterPath lip;
        lip.addRect(QRectF(cx - halfWidth, top, 2 * halfWidth, 5));
        // With a light colour, shade() works as a highlight along the block's top edge.
        s.shade(lip, QColor(200, 196, 182, 70));
    };
    block(1358, 1397, 222, 0.8);
    block(1318, 1360, 198, 0.85);
    block(1294, 1320, 214, 1.0);
    // A carved band across the middle block.
    s.line(polygon({{cx - 170, 1333}, {cx + 170, 1333}, {cx + 170, 1346}, {cx - 170, 1346}}), QColor(18, 18, 20, 120),
           2);
}

// Goes down first, as the backdrop for the rest. The plinth is carved next and covers whatever of
// the hem hangs below its top at 1294.
void carveCloak(Sculptor& s)
{
    QPainterPath cloak;
    cloak.moveTo(cx, 300);
    cloak.cubicTo(cx - 120, 300, cx - 175, 330, cx - 185, 420);
    cloak.cubicTo(cx - 200, 640, cx - 205, 980, cx - 212, 1290);
    // The hem rises and falls over the folds.
    for (int i = 0; i < 8; ++i) {
        // Eight steps of 53 make 424, the full width from cx - 212 to cx + 212. They end at 1296
        // and 1290 in turn, so the last lands level with the start and the right side can mirror
        // the left.
        const double x0 = cx - 212 + i * 53;
        cloak.quadTo(x0 + 26, 1300 - (i % 2 == 0 ? 14 : 0), x0 + 53, 1292 + (i % 2 == 0 ? 4 : -2));
    }
    cloak.cubicTo(cx + 205, 980, cx + 200, 640, cx + 185, 420);
    cloak.cubicTo(cx + 175, 330, cx + 120, 300, cx, 300);
    s.part(cloak, folds(cx - 212, cx + 212, 7, 0.85));
    QLinearGradient depth(0, 700, 0, 1300);
    depth.setColorAt(0, QColor(0, 0, 0, 0));
    depth.setColorAt(1, QColor(0, 0, 0, 90));
    s.shade(cloak, depth);
}

// The greaves start at 1150 and the skirt comes after them, so its hem near 1190 hides their tops.
void carveLegsAndSkirt(Sculptor& s)
{
    // Armoured feet either side of the sword's point.
    for (const double side : {-1.0, 1.0}) {
        const double inner = cx + side * 34;
        const double outer = cx + side * 112;
        QPainterPath greave;
        // Mirroring swaps the edges, but a rectangle needs its left one: for side -1 that is cx -
        // 92, and the width of 52 ends at cx - 40.
        greave.addRoundedRect(QRectF(std::min(cx + side * 40, cx + side * 92), 1150, 52, 130), 16, 16);
        s.part(greave, roundForm(std::min(cx + side * 40, cx + side * 92), std::max(cx + side * 40, cx + side * 92)));
        QPainterPath foot;
        foot.moveTo(inner, 1296);
        foot.cubicTo(inner, 1262, cx + side * 60, 1250, cx + side * 80, 1252);
        foot.cubicTo(outer, 1258, outer + side * 6, 1285, outer + side * 4, 1296);
        foot.closeSubpath();
        s.part(foot, roundForm(std::min(inner, outer), std::max(inner, outer) + 6));
    }

    QPainterPath skirt;
    skirt.moveTo(cx - 104, 700);
    skirt.lineTo(cx + 104, 700);
    skirt.cubicTo(cx + 118, 880, cx + 134, 1040, cx + 140, 1190);
    skirt.quadTo(cx + 70, 1206, cx, 1196);
    skirt.quadTo(cx - 70, 1206, cx - 140, 1190);
    skirt.cubicTo(cx - 134, 1040, cx - 118, 880, cx - 104, 700);
    s.part(skirt, folds(cx - 140, cx + 140, 4, 1.0));
    QLinearGradient depth(0, 700, 0, 1200);
    depth.setColorAt(0, QColor(0, 0, 0, 70));
    // The shadow under the belt has faded out a quarter of the way down, at y = 825.
    depth.setColorAt(0.25, QColor(0, 0, 0, 0));
    depth.setColorAt(1, QColor(0, 0, 0, 60));
    s.shade(skirt, depth);
}

// The chest ends at 706, six rows into the skirt that starts at 700; the belt, from 688 to 722,
// goes on last and hides the joint.
void carveTorso(Sculptor& s)
{
    QPainterPath chest;
    chest.moveTo(cx - 128, 360);
    chest.cubicTo(cx - 60, 330, cx + 60, 330, cx + 128, 360);
    chest.cubicTo(cx + 140, 480, cx + 120, 620, cx + 104, 706);
    chest.lineTo(cx - 104, 706);
    chest.cubicTo(cx - 120, 620, cx - 140, 480, cx - 128, 360);
    s.castShadow(chest, 10);
    s.part(chest, roundForm(cx - 135, cx + 135, 1.05));
    // The breastplate's central ridge.
    s.line(polygon({{cx + 2, 420}, {cx + 2, 690}}), QColor(210, 205, 190, 60), 3);
    // With light from the right, a dark line left of the axis beside the pale one on its right
    // reads as a raised edge.
    s.line(polygon({{cx - 2, 420}, {cx - 2, 690}}), QColor(10, 10, 12, 80), 3);

    QPainterPath belt;
    belt.addRoundedRect(QRectF(cx - 112, 688, 224, 34), 6, 6);
    s.part(belt, roundForm(cx - 112, cx + 112, 0.85));
}

void carveArms(Sculptor& s)
{
    for (const double side : {-1.0, 1.0}) {
        const QPainterPath upper = limb({{cx + side * 150, 400}, {cx + side * 168, 520}, {cx + side * 160, 580}}, 74);
        // The centre line runs from 150 to 168 out and half the width is 37, so the arm spans 113
        // to 205, which is 92 across.
        const double left = std::min(cx + side * 113, cx + side * 205);
        s.castShadow(upper, 12);
        s.part(upper, roundForm(left, left + 92, side < 0 ? 0.8 : 1.05));
        const QPainterPath fore = limb({{cx + side * 158, 590}, {cx + side * 100, 620}, {cx + side * 46, 622}}, 62);
        // The forearm lies almost level, so its light changes from top to bottom instead of from
        // left to right.
        QLinearGradient gradient(0, 590, 0, 655);
        gradient.setColorAt(0, stone(side < 0 ? 0.5 : 0.7));
        gradient.setColorAt(0.6, stone(side < 0 ? 0.32 : 0.5));
        gradient.setColorAt(1, stone(0.18));
        s.part(fore, gradient);
    }
}

// The guard comes last because it covers the top of the blade and the end of the grip and casts
// its shadow on the steel. The tip at 1298 overlaps the plinth's top at 1294, so the plinth has to
// be there already.
void carveSword(Sculptor& s)
{
    QPainterPath blade = polygon({{cx - 31, 724},
                                  {cx - 29, 1190},
                                  {cx - 20, 1250},
                                  {cx, 1298},
                                  {cx + 20, 1250},
                                  {cx + 29, 1190},
                                  {cx + 31, 724}});
    QLinearGradient steel(cx - 31, 0, cx + 31, 0);
    steel.setColorAt(0, stone(0.3));
    // These two stops lie 0.02 apart, little more than one unit of the blade's 62, which makes a
    // hard step between a dull face and a bright one.
    steel.setColorAt(0.49, stone(0.5));
    steel.setColorAt(0.51, stone(0.82));
    steel.setColorAt(1, stone(0.6));
    s.part(blade, steel);
    s.line(polygon({{cx, 740}, {cx, 1230}}), QColor(12, 12, 14, 110), 3);

    QPainterPath grip;
    grip.addRoundedRect(QRectF(cx - 14, 540, 28, 160), 8, 8);
    s.part(grip, roundForm(cx - 14, cx + 14, 0.8));
    QPainterPath pommel;
    pommel.addEllipse(QPointF(cx, 530), 25, 25);
    s.part(pommel, roundForm(cx - 25, cx + 25, 1.1));
    QPainterPath jewel;
    jewel.addEllipse(QPointF(cx + 2, 528), 9, 9);
    s.part(jewel, roundForm(cx - 7, cx + 11, 0.7));

    QPainterPath guard;
    guard.moveTo(cx - 132, 690);
    guard.quadTo(cx - 70, 702, cx - 30, 696);
    guard.lineTo(cx + 30, 696);
    guard.quadTo(cx + 70, 702, cx + 132, 690);
    guard.quadTo(cx + 138, 706, cx + 128, 716);
    guard.quadTo(cx + 70, 716, cx + 30, 726);
    guard.lineTo(cx - 30, 726);
    guard.quadTo(cx - 70, 716, cx - 128, 716);
    guard.quadTo(cx - 138, 706, cx - 132, 690);
    QLinearGradient guardShade(0, 690, 0, 726);
    guardShade.setColorAt(0, stone(0.85));
    guardShade.setColorAt(0.5, stone(0.55));
    guardShade.setColorAt(1, stone(0.2));
    s.castShadow(guard, 14);
    s.part(guard, guardShade);
}

// Must follow carveSword() and carveArms(), so that the fists cover the grip and the ends of the
// forearms. The second fist starts at 630 and overlaps the first, which ends at 634.
void carveHands(Sculptor& s)
{
    // Two gauntlets, one over the other, closed round the grip.
    for (const auto& [top, brightness] : {std::pair{584.0, 0.95}, std::pair{630.0, 0.8}}) {
        QPainterPath fist;
        fist.addRoundedRect(QRectF(cx - 40, top, 80, 50), 18, 18);
        s.castShadow(fist, 10);
        s.part(fist, roundForm(cx - 40, cx + 40, brightness));
        for (int finger = 1; finger < 4; ++finger) {
            // Lines at cx - 20, cx and cx + 20 divide the fist into four fingers of 20 each.
            const double x = cx - 40 + finger * 20;
            s.line(polygon({{x, top + 12}, {x, top + 42}}), QColor(14, 14, 16, 80), 1.8);
        }
    }
}

// Comes after the torso and arms because the mantle lies over the chest and the tops of the arms.
// Within it the work goes from back to front: mantle, hood, opening, helm.
void carveHood(Sculptor& s)
{
    // The mantle over the shoulders.
    QPainterPath mantle;
    mantle.moveTo(cx - 62, 290);
    mantle.cubicTo(cx - 130, 300, cx - 186, 340, cx - 196, 420);
    mantle.quadTo(cx - 150, 440, cx - 100, 452);
    mantle.quadTo(cx - 40, 478, cx, 500);
    mantle.quadTo(cx + 40, 478, cx + 100, 452);
    mantle.quadTo(cx + 150, 440, cx + 196, 420);
    mantle.cubicTo(cx + 186, 340, cx + 130, 300, cx + 62, 290);
    // The straight closing edge at y = 290 vanishes behind the hood, which is wider there and
    // reaches down to 352.
    mantle.closeSubpath();
    s.castShadow(mantle, 18);
    s.part(mantle, folds(cx - 196, cx + 196, 5, 1.05));
    QLinearGradient mantleDepth(0, 290, 0, 500);
    mantleDepth.setColorAt(0, QColor(0, 0, 0, 0));
    mantleDepth.setColorAt(1, QColor(0, 0, 0, 70));
    s.shade(mantle, mantleDepth);

    QPainterPath hood;
    hood.moveTo(cx + 6, 70);
    hood.cubicTo(cx + 66, 80, cx + 98, 146, cx + 95, 226);
    hood.cubicTo(cx + 94, 280, cx + 84, 322, cx + 58, 352);
    hood.lineTo(cx - 58, 352);
    hood.cubicTo(cx - 84, 322, cx - 94, 280, cx - 95, 226);
    hood.cubicTo(cx - 98, 150, cx - 60, 84, cx + 6, 70);
    s.castShadow(hood, 16);
    s.part(hood, roundForm(cx - 96, cx + 96, 1.1));
    QRadialGradient crown(cx + 40, 120, 120);
    crown.setColorAt(0, QColor(255, 220, 170, 34));
    crown.setColorAt(1, QColor(255, 220, 170, 0));
    s.shade(hood, crown);
    // The hood's seam from the peak.
    QPainterPath seam;
    seam.moveTo(cx + 8, 76);
    seam.quadTo(cx + 12, 110, cx + 9, 140);
    s.line(seam, QColor(14, 14, 16, 90), 2.5);

    QPainterPath opening;
    opening.moveTo(cx, 138);
    opening.cubicTo(cx + 42, 140, cx + 58, 194, cx + 55, 250);
    opening.cubicTo(cx + 53, 296, cx + 32, 326, cx, 334);
    opening.cubicTo(cx - 32, 326, cx - 53, 296, cx - 55, 250);
    opening.cubicTo(cx - 58, 194, cx - 42, 140, cx, 138);
    QLinearGradient dark(0, 138, 0, 334);
    dark.setColorAt(0, QColor(8, 8, 10));
    dark.setColorAt(1, QColor(30, 30, 33));
    s.part(opening, dark);

    // The helm in the hood's shadow: a brow, an eye slit and a nose guard.
    QPainterPath helm;
    helm.moveTo(cx - 40, 182);
    helm.cubicTo(cx - 28, 168, cx + 28, 168, cx + 40, 182);
    helm.cubicTo(cx + 44, 240, cx + 33, 296, cx, 318);
    helm.cubicTo(cx - 33, 296, cx - 44, 240, cx - 40, 182);
    QLinearGradient helmShade(0, 168, 0, 318);
    helmShade.setColorAt(0, stone(0.16));
    helmShade.setColorAt(0.35, stone(0.34));
    helmShade.setColorAt(1, stone(0.28));
    s.part(helm, helmShade);
    s.shade(helm, roundForm(cx - 44, cx + 44, 0.55));
    QPainterPath slit = polygon({{cx - 36, 206},
                                 {cx - 6, 212},
                                 {cx + 6, 212},
                                 {cx + 36, 206},
                                 {cx + 34, 216},
                                 {cx + 6, 222},
                                 {cx - 6, 222},
                                 {cx - 34, 216}});
    s.part(slit, QColor(6, 6, 8));
    QPainterPath nose;
    nose.addRoundedRect(QRectF(cx - 5, 186, 10, 88), 4, 4);
    // Carved after the slit, so that it crosses the dark gap and splits it into two eyes.
    s.part(nose, roundForm(cx - 6, cx + 6, 0.9));
}

// Grain, weathering and a little light from the right edge: the difference between a drawing and a stone.
void weather(QImage& image)
{
    const QImage coverage = image.copy();
    Random grain(748);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Rows down to 150 get 1.05, then the light falls smoothly to 0.65 at row 1400.
        const double fromAbove = 1.05 - 0.4 * smoothstep(150, 1400, y);
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0) {
                // An empty pixel uses up a number too. As long as uniform() takes one next() per
                // call, the grain at a position then doesn't depend on how much of the image
                // before it is transparent.
                grain.next();
                continue;
            }
            // Broad patches range from 0.88 to 1.10 and the finer pits from 0.92 to 1.08. With
            // speck and fromAbove the product can reach about 1.29, so bright channels may hit the
            // clamp below.
            const double blotch = 0.88 + 0.22 * fractalNoise(5, x / 70.0, y / 70.0, 4);
            const double pits = 0.92 + 0.16 * fractalNoise(6, x / 5.0, y / 5.0, 2);
            const double speck = 1 + 0.07 * (grain.uniform() - 0.5);
            // A nearly clear pixel five columns right and three rows up marks an edge facing the
            // light; five left and two down marks one in shadow. The image's sides count as open
            // and are tested first, so pixel() is never asked for a column outside.
            const bool openRight = x + 5 >= image.width() || qAlpha(coverage.pixel(x + 5, std::max(0, y - 3))) < 40;
            const bool openLeft = x - 5 < 0 || qAlpha(coverage.pixel(x - 5, std::min(image.height() - 1, y + 2))) < 40;
            const double factor = blotch * pits * speck * fromAbove;
            // Pixels are premultiplied: scale the colour, keep it within the alpha.
            auto channel = [&](int value, double warm) {
                double v = value * factor;
                // Scaling by alpha gives a half-covered edge pixel half the light. An opaque red
                // of 150 with factor 1 becomes 150 + 255 * 0.16 = 190.8, stored as 190; if the
                // left is open too, it drops to 133.
                if (openRight)
                    v += alpha * warm;
                if (openLeft)
                    v *= 0.7;
                return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(alpha)));
            };
            line[x] = qRgba(channel(qRed(line[x]), 0.16), channel(qGreen(line[x]), 0.11), channel(qBlue(line[x]), 0.05),
                            alpha);
        }
    }
}

} // namespace

// Works in the premultiplied format whose channels weather() expects and converts to straight
// alpha on return.
QImage drawGuardianStatue()
{
    QImage image(statueWidth, statueHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, while shade() and the edge tests depend on a clear
    // background.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before weather() writes to the pixels directly.
        Sculptor s(image);
        carveCloak(s);
        carvePlinth(s);
        carveLegsAndSkirt(s);
        carveTorso(s);
        carveSword(s);
        carveArms(s);
        carveHands(s);
        carveHood(s);
    }
    weather(image);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace orvane::artwork
