#pragma once

#include <QBrush>
#include <QByteArray>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

#include <vector>

class QPainter;

namespace orvane::ui {

// Draws the small SVG sources the launcher embeds (its icons) where Qt Svg is not available: an `svg` root with a
// view box, `g`, `path`, `rect`, `circle`, `ellipse`, `line`, `polyline` and `polygon` elements, and the
// presentation attributes fill, fill-opacity, fill-rule, stroke, stroke-width, stroke-opacity, stroke-linecap,
// stroke-linejoin, stroke-miterlimit, stroke-dasharray and opacity, and transform. Anything else in a source is
// ignored. Its surface is the part of QSvgRenderer the canvas uses.
class SvgPathDrawing {
public:
    explicit SvgPathDrawing(const QByteArray& source);

    // False when the source is not an SVG document or has no size.
    bool isValid() const { return m_valid; }
    QRectF viewBoxF() const { return m_viewBox; }
    // The root's width and height where it gives them, else the view box's size.
    QSize defaultSize() const { return m_defaultSize; }
    // The drawing is always fitted inside the bounds keeping its aspect ratio, centred.
    void setAspectRatioMode(Qt::AspectRatioMode) {}
    void render(QPainter* painter, const QRectF& bounds) const;

    struct Shape {
        QPainterPath Path;
        QBrush Fill;
        QPen Stroke;
        QTransform Transform;
    };

private:
    bool m_valid = false;
    QRectF m_viewBox;
    QSize m_defaultSize;
    std::vector<Shape> m_shapes;
};

// The outline that SVG path data ("M10 10 L20 20 Z", every command of SVG 1.1) describes; parsing stops at the
// first error, keeping what came before, as SVG renderers do.
QPainterPath svgPathFromData(QStringView data);

} // namespace orvane::ui
