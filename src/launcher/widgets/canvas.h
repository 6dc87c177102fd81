#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <span>
#include <variant>

class QPainter;

// Drawing records of the custom widgets. A renderer owns a fixed list of them, recomputes their colours, texts,
// geometry and visibility on every refresh, and the widget paints the list in order.
namespace orvane::ui {

class SvgDrawing;

// A named in-memory image: an SVG source ready to draw.
struct ImageResource {
    QString Name;
    QByteArray Content;
};

// The source with every "currentColor" replaced by the tint (for example "#e4b148"), under the given name. The
// source itself is left as it is; a source without "currentColor" gives an untinted copy.
ImageResource fontAwesomeResource(const QString& name, const QByteArray& source, const char* tint);

struct RectRecord {
    QRectF Geometry;
    QColor Fill;
    QColor Stroke{0, 0, 0, 0};
    qreal StrokeWidth = 0;
    bool Visible = true;
};

struct TextRecord {
    QString Text;
    QColor Color;
    qreal PointSize = 14;
    bool Bold = false;
    Qt::Alignment Alignment = Qt::AlignLeading;
    QRectF Geometry;
    bool Visible = true;
};

struct LineRecord {
    QPointF From;
    QPointF To;
    QColor Color;
    qreal StrokeWidth = 1;
    bool Visible = true;
};

// An image scaled to fit inside its box, keeping its aspect ratio, centred.
class ImageRecord {
public:
    ImageRecord() = default;
    explicit ImageRecord(const ImageResource& resource) { setResource(resource); }

    void setResource(const ImageResource& resource);
    const ImageResource& resource() const { return m_resource; }
    // The source's own size (its view box); empty when the source does not parse.
    QSizeF intrinsicSize() const;
    void paint(QPainter& painter) const;

    QRectF Geometry;
    bool Visible = true;

private:
    ImageResource m_resource;
    std::shared_ptr<SvgDrawing> m_svg;
};

using CanvasObject = std::variant<const RectRecord*, const TextRecord*, const LineRecord*, const ImageRecord*>;

QFont textFont(const TextRecord& text);
// The size the text needs on one line in its font.
QSizeF textMinSize(const TextRecord& text);
// Where an image of the given size lands when fitted inside the box keeping its aspect ratio, centred.
QRectF fitInside(const QRectF& box, const QSizeF& imageSize);

// Paints the objects in order; invisible ones are skipped.
void paintObjects(QPainter& painter, std::span<const CanvasObject> objects);

} // namespace orvane::ui
