/*
 * Turns plain drawing records into QPainter calls. paintObjects takes a list of record pointers,
 * skips the hidden ones and hands each of the others to the painter for its type, so a later
 * record covers an earlier one where they overlap. An ImageRecord parses its SVG when the resource
 * is set, and painting only fits and renders the result. Measuring and painting text both take
 * their font from textFont, so a measured size belongs to the font that is drawn.
 */
#include "launcher/widgets/canvas.h"

#include "launcher/theme/application_theme.h"
#include "launcher/theme/text.h"
#include "launcher/widgets/svg_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvane::ui {

ImageResource fontAwesomeResource(const QString& name, const QByteArray& source, const char* tint)
{
    QByteArray content = source;
    content.replace(QByteArrayLiteral("currentColor"), QByteArray(tint));
    return {name, content};
}

void ImageRecord::setResource(const ImageResource& resource)
{
    // Setting the same name and bytes again keeps the parsed drawing. The m_svg test lets the
    // first call through even when the resource equals the empty default.
    if (resource.Name == m_resource.Name && resource.Content == m_resource.Content && m_svg)
        return;
    m_resource = resource;
    // A new drawing replaces the pointer instead of changing the shared one, so copies of this
    // record go on showing the old image.
    m_svg = std::make_shared<SvgDrawing>(m_resource.Content);
    m_svg->setAspectRatioMode(Qt::KeepAspectRatio);
}

QSizeF ImageRecord::intrinsicSize() const
{
    if (!m_svg || !m_svg->isValid())
        return {};
    return m_svg->viewBoxF().size();
}

void ImageRecord::paint(QPainter& painter) const
{
    if (!m_svg || !m_svg->isValid())
        return;
    m_svg->render(&painter, fitInside(Geometry, intrinsicSize()));
}

QFont textFont(const TextRecord& text)
{
    QFont font = installedTheme().font(TextStyle{.Bold = text.Bold});
    setTextSize(font, text.PointSize);
    return font;
}

QSizeF textMinSize(const TextRecord& text)
{
    const QFontMetricsF metrics(textFont(text));
    return {metrics.horizontalAdvance(text.Text), metrics.height()};
}

QRectF fitInside(const QRectF& box, const QSizeF& imageSize)
{
    // isEmpty is true when either side is zero or less. Such a size has no ratio to keep, so the
    // box comes back unchanged.
    if (imageSize.isEmpty() || box.isEmpty())
        return box;
    const QSizeF fitted = imageSize.scaled(box.size(), Qt::KeepAspectRatio);
    // Half of the spare room goes on each side: a 100 by 50 image in a 40 by 40 box at (0, 0)
    // scales to 40 by 20 and lands at (0, 10).
    return {box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
            fitted.width(), fitted.height()};
}

namespace {

// A fully transparent fill draws nothing: the window's large see-through frames skip it.
void fill(QPainter& painter, const QRectF& area, const QColor& colour)
{
    // Other composition modes, such as Source, change pixels even with a transparent colour, so
    // those fills still go to the painter.
    if (colour.alpha() != 0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        painter.fillRect(area, colour);
}

void paintRect(QPainter& painter, const RectRecord& rect)
{
    if (rect.StrokeWidth <= 0 || rect.Stroke.alpha() == 0) {
        fill(painter, rect.Geometry, rect.Fill);
        return;
    }
    // The outline lies inside the rectangle and is filled as a ring rather than stroked, so that a 1-pixel
    // outline is exactly the outermost ring of pixels, corners included.
    const qreal width = rect.StrokeWidth;
    const QRectF inside = rect.Geometry.adjusted(width, width, -width, -width);
    fill(painter, inside, rect.Fill);
    QPainterPath ring;
    // With the odd-even rule the area covered by both rectangles is left out. A 10 by 10 rectangle
    // with width 1 has an 8 by 8 inside at offset (1, 1), and only the frame between them is
    // filled.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(rect.Geometry);
    ring.addRect(inside);
    painter.fillPath(ring, rect.Stroke);
}

// Text longer than its box runs past it rather than being cut.
void paintText(QPainter& painter, const TextRecord& text)
{
    painter.setPen(text.Color);
    painter.setFont(textFont(text));
    Qt::Alignment alignment = text.Alignment;
    // An alignment that names only a horizontal side, as the record's default does, is centred
    // vertically.
    if ((alignment & Qt::AlignVertical_Mask) == 0)
        alignment |= Qt::AlignVCenter;
    painter.drawText(text.Geometry, static_cast<int>(alignment) | Qt::TextSingleLine | Qt::TextDontClip, text.Text);
}

void paintLine(QPainter& painter, const LineRecord& line)
{
    // The round cap reaches half the stroke width beyond both end points.
    painter.setPen(QPen(line.Color, line.StrokeWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(line.From, line.To);
}

} // namespace

void paintObjects(QPainter& painter, std::span<const CanvasObject> objects)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const CanvasObject& object : objects) {
        std::visit(
            [&](const auto* record) {
                if (!record->Visible)
                    return;
                // Saving and restoring around each record keeps its pen and font from leaking into
                // the next one.
                painter.save();
                using RecordType = std::decay_t<decltype(*record)>;
                // The branch is chosen at compile time because only ImageRecord has a paint
                // method; a new record type without one needs its own branch here.
                if constexpr (std::is_same_v<RecordType, RectRecord>)
                    paintRect(painter, *record);
                else if constexpr (std::is_same_v<RecordType, TextRecord>)
                    paintText(painter, *record);
                else if constexpr (std::is_same_v<RecordType, LineRecord>)
                    paintLine(painter, *record);
                else
                    record->paint(painter);
                painter.restore();
            },
            object);
    }
}

} // namespace orvane::ui
