/*
 * Builds the emblem from vector paths on a fixed grid and lets the painter scale them to the
 * requested size. Fills go down first, then the border, then the mark, each covering part of the
 * one before. The size picks a line weight and decides whether the fine details are drawn at all.
 */
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orvane::artwork {

namespace {

// The emblem is drawn on a 100 x 100 grid.
QPainterPath shield()
{
    // The outline mirrors around x = 50. Its tip at 96 leaves room for the thickest border, which
    // reaches about 99.3, so a lower tip would be cut off in small icons.
    QPainterPath path;
    path.moveTo(20, 5);
    path.lineTo(80, 5);
    path.quadTo(91, 5, 91, 16);
    path.lineTo(91, 48);
    path.cubicTo(91, 72, 70, 87, 50, 96);
    path.cubicTo(30, 87, 9, 72, 9, 48);
    path.lineTo(9, 16);
    path.quadTo(9, 5, 20, 5);
    path.closeSubpath();
    return path;
}

QLinearGradient gold()
{
    // The ends are grid positions, so border and mark share one run of light from top left to
    // bottom right.
    QLinearGradient gradient(25, 8, 78, 92);
    gradient.setColorAt(0, QColor(0xf6, 0xdc, 0x94));
    gradient.setColorAt(0.45, QColor(0xd4, 0xaa, 0x5b));
    gradient.setColorAt(1, QColor(0x9c, 0x72, 0x30));
    return gradient;
}

// A ring pierced by a downward sword whose pommel is a four-pointed star.
QPainterPath mark(double weight)
{
    // Weight thickens the ring both ways around radius 19: from 15.75 to 22.25 at weight 1.
    const double thickness = 6.5 * weight;
    QPainterPath outer;
    outer.addEllipse(QPointF(50, 52), 19 + thickness / 2, 19 + thickness / 2);
    QPainterPath inner;
    inner.addEllipse(QPointF(50, 52), 19 - thickness / 2, 19 - thickness / 2);
    const QPainterPath ring = outer.subtracted(inner);

    const double half = 3.2 * weight;
    QPainterPath blade;
    blade.moveTo(50 - half, 24);
    blade.lineTo(50 + half, 24);
    blade.lineTo(50 + half, 78);
    blade.lineTo(50, 88);
    blade.lineTo(50 - half, 78);
    blade.closeSubpath();
    QPainterPath guard;
    guard.addRoundedRect(QRectF(36, 25 - 2.2 * weight, 28, 4.4 * weight), 1.5, 1.5);

    QPainterPath star;
    const double reach = 6 + 1.5 * weight;
    const double top = 15;
    star.moveTo(50, top - reach);
    // Control points close to the centre pull the sides inwards and leave four sharp tips.
    star.quadTo(51.5, top - 1.5, 50 + reach, top);
    star.quadTo(51.5, top + 1.5, 50, top + reach);
    star.quadTo(48.5, top + 1.5, 50 - reach, top);
    star.quadTo(48.5, top - 1.5, 50, top - reach);
    star.closeSubpath();

    // Merged into one outline so that the translucent shadow does not darken where parts overlap.
    return ring.united(blade).united(guard).united(star);
}

} // namespace

QImage drawLauncherIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);
    // Lines get relatively heavier as the icon shrinks, so that 16 and 24 pixel icons keep their shape.
    const double weight = size <= 24 ? 1.55 : (size <= 48 ? 1.25 : 1.0);
    // Below this size the inner line, 0.9 grid units wide, would be little more than half a pixel.
    const bool detailed = size >= 64;

    const QPainterPath outline = shield();
    QLinearGradient field(0, 5, 0, 96);
    field.setColorAt(0, QColor(0x1f, 0x21, 0x2c));
    field.setColorAt(1, QColor(0x08, 0x0a, 0x0f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(field);
    painter.drawPath(outline);
    if (detailed) {
        QRadialGradient halo(50, 52, 38);
        halo.setColorAt(0, QColor(0xd4, 0xaa, 0x5b, 46));
        halo.setColorAt(1, QColor(0xd4, 0xaa, 0x5b, 0));
        painter.setBrush(halo);
        painter.drawPath(outline);
    }

    painter.setBrush(Qt::NoBrush);
    // At 16 pixels the border is 4.2 * 1.55 * 0.16 = 1.04 pixels wide; without the weight it would
    // be 0.67 and blur.
    painter.setPen(QPen(QBrush(gold()), 4.2 * weight, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.drawPath(outline);
    if (detailed) {
        painter.setPen(QPen(QColor(0xd4, 0xaa, 0x5b, 110), 0.9));
        QTransform inset;
        // Shrinks around the centre (50, 50): the left side moves from x = 9 to 14.74.
        inset.translate(50, 50);
        inset.scale(0.86, 0.87);
        inset.translate(-50, -50);
        painter.drawPath(inset.map(outline));
    }

    const QPainterPath emblem = mark(weight);
    painter.setPen(Qt::NoPen);
    if (detailed) {
        painter.setBrush(QColor(0, 0, 0, 120));
        painter.drawPath(emblem.translated(0.9, 1.3));
    }
    painter.setBrush(gold());
    painter.drawPath(emblem);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace orvane::artwork
