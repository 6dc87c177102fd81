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
    QLinearGradient gradient(25, 8, 78, 92);
    gradient.setColorAt(0, QColor(0xf6, 0xdc, 0x94));
    gradient.setColorAt(0.45, QColor(0xd4, 0xaa, 0x5b));
    gradient.setColorAt(1, QColor(0x9c, 0x72, 0x30));
    return gradient;
}

// A ring crossed by a downward sword, the pommel a four-pointed star.
QPainterPath mark(double weight)
{
    QPainterPath ring;
    const double thickness = 6.5 * weight;
    ring.addEllipse(QPointF(50, 45), 20 + thickness / 2, 20 + thickness / 2);
    ring.addEllipse(QPointF(50, 45), 20 - thickness / 2, 20 - thickness / 2);
    ring.setFillRule(Qt::OddEvenFill);

    const double half = 3.2 * weight;
    QPainterPath sword;
    sword.moveTo(50 - half, 22);
    sword.lineTo(50 + half, 22);
    sword.lineTo(50 + half, 74);
    sword.lineTo(50, 84);
    sword.lineTo(50 - half, 74);
    sword.closeSubpath();
    sword.addRect(QRectF(34, 59.5 - 2 * weight, 32, 4 * weight)); // the cross-guard under the ring

    QPainterPath star;
    const double reach = 7 + 1.5 * weight;
    star.moveTo(50, 17 - reach);
    star.quadTo(51.5, 15.5, 50 + reach, 17);
    star.quadTo(51.5, 18.5, 50, 17 + reach);
    star.quadTo(48.5, 18.5, 50 - reach, 17);
    star.quadTo(48.5, 15.5, 50, 17 - reach);
    star.closeSubpath();

    return ring.united(sword).united(star);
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
    const bool detailed = size >= 64;

    const QPainterPath outline = shield();
    QLinearGradient field(0, 5, 0, 96);
    field.setColorAt(0, QColor(0x1f, 0x21, 0x2c));
    field.setColorAt(1, QColor(0x08, 0x0a, 0x0f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(field);
    painter.drawPath(outline);
    if (detailed) {
        QRadialGradient halo(50, 45, 38);
        halo.setColorAt(0, QColor(0xd4, 0xaa, 0x5b, 46));
        halo.setColorAt(1, QColor(0xd4, 0xaa, 0x5b, 0));
        painter.setBrush(halo);
        painter.drawPath(outline);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(gold()), 4.2 * weight, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.drawPath(outline);
    if (detailed) {
        painter.setPen(QPen(QColor(0xd4, 0xaa, 0x5b, 110), 0.9));
        QTransform inset;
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
