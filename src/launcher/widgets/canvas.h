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

class svgDrawing;

// A named in-memory image: an SVG source ready to draw.
struct imageResource {
    QString Name;
    QByteArray Content;
};

// The source with every "currentColor" replaced by the tint (for example "#e4b148"), under the given name. The
// source itself is left as it is; a source without "currentColor" gives an untinted copy.
imageResource fontAwesomeResource(const QString& name, const QByteArray& source, const char* tint);

struct rectRecord {
    QRectF Geometry;
    QColor Fill;
    QColor Stroke{0, 0, 0, 0};
    qreal StrokeWidth = 0;
    bool Visible = true;
};

struct textRecord {
    QString Text;
    QColor Color;
    qreal PointSize = 14;
    bool Bold = false;
    Qt::Alignment Alignment = Qt::AlignLeading;
    QRectF Geometry;
    bool Visible = true;
};

struct lineRecord {
    QPointF From;
    QPointF To;
    QColor Color;
    qreal StrokeWidth = 1;
    bool Visible = true;
};

// An image scaled to fit inside its box, keeping its aspect ratio, centred.
class imageRecord {
public:
    imageRecord() = default;
    explicit imageRecord(const imageResource& resource) { setResource(resource); }

    void setResource(const imageResource& resource);
    const imageResource& resource() const { return m_resource; }
    // The source's own size (its view box); empty when the source does not parse.
    QSizeF intrinsicSize() const;
    void paint(QPainter& painter) const;

    QRectF Geometry;
    bool Visible = true;

private:
    imageResource m_resource;
    std::shared_ptr<svgDrawing> m_svg;
};

using canvasObject = std::variant<const rectRecord*, const textRecord*, const lineRecord*, const imageRecord*>;

QFont textFont(const textRecord& text);
// The size the text needs on one line in its font.
QSizeF textMinSize(const textRecord& text);
// Where an image of the given size lands when fitted inside the box keeping its aspect ratio, centred.
QRectF fitInside(const QRectF& box, const QSizeF& imageSize);

// Paints the objects in order; invisible ones are skipped.
void paintObjects(QPainter& painter, std::span<const canvasObject> objects);

} // namespace orvane::ui
