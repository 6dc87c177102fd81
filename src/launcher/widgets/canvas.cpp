#include "launcher/widgets/canvas.h"

#include "launcher/theme/application_theme.h"
#include "launcher/theme/text.h"
#include "launcher/widgets/svg_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvane::ui {

imageResource fontAwesomeResource(const QString& name, const QByteArray& source, const char* tint)
{
    QByteArray content = source;
    content.replace(QByteArrayLiteral("currentColor"), QByteArray(tint));
    return {name, content};
}

void imageRecord::setResource(const imageResource& resource)
{
    if (resource.Name == m_resource.Name && resource.Content == m_resource.Content && m_svg)
        return;
    m_resource = resource;
    m_svg = std::make_shared<svgDrawing>(m_resource.Content);
    m_svg->setAspectRatioMode(Qt::KeepAspectRatio);
}

QSizeF imageRecord::intrinsicSize() const
{
    if (!m_svg || !m_svg->isValid())
        return {};
    return m_svg->viewBoxF().size();
}

void imageRecord::paint(QPainter& painter) const
{
    if (!m_svg || !m_svg->isValid())
        return;
    m_svg->render(&painter, fitInside(Geometry, intrinsicSize()));
}

QFont textFont(const textRecord& text)
{
    QFont font = installedTheme().font(textStyle{.Bold = text.Bold});
    setTextSize(font, text.PointSize);
    return font;
}

QSizeF textMinSize(const textRecord& text)
{
    const QFontMetricsF metrics(textFont(text));
    return {metrics.horizontalAdvance(text.Text), metrics.height()};
}

QRectF fitInside(const QRectF& box, const QSizeF& imageSize)
{
    if (imageSize.isEmpty() || box.isEmpty())
        return box;
    const QSizeF fitted = imageSize.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
            fitted.width(), fitted.height()};
}

namespace {

void paintRect(QPainter& painter, const rectRecord& rect)
{
    if (rect.StrokeWidth <= 0 || rect.Stroke.alpha() == 0) {
        painter.fillRect(rect.Geometry, rect.Fill);
        return;
    }
    // The outline lies inside the rectangle and is filled as a ring rather than stroked, so that a 1-pixel
    // outline is exactly the outermost ring of pixels, corners included.
    const qreal width = rect.StrokeWidth;
    const QRectF inside = rect.Geometry.adjusted(width, width, -width, -width);
    painter.fillRect(inside, rect.Fill);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(rect.Geometry);
    ring.addRect(inside);
    painter.fillPath(ring, rect.Stroke);
}

// Text longer than its box runs past it rather than being cut.
void paintText(QPainter& painter, const textRecord& text)
{
    painter.setPen(text.Color);
    painter.setFont(textFont(text));
    Qt::Alignment alignment = text.Alignment;
    if ((alignment & Qt::AlignVertical_Mask) == 0)
        alignment |= Qt::AlignVCenter;
    painter.drawText(text.Geometry, static_cast<int>(alignment) | Qt::TextSingleLine | Qt::TextDontClip, text.Text);
}

void paintLine(QPainter& painter, const lineRecord& line)
{
    painter.setPen(QPen(line.Color, line.StrokeWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(line.From, line.To);
}

} // namespace

void paintObjects(QPainter& painter, std::span<const canvasObject> objects)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const canvasObject& object : objects) {
        std::visit(
            [&](const auto* record) {
                if (!record->Visible)
                    return;
                painter.save();
                using record_t = std::decay_t<decltype(*record)>;
                if constexpr (std::is_same_v<record_t, rectRecord>)
                    paintRect(painter, *record);
                else if constexpr (std::is_same_v<record_t, textRecord>)
                    paintText(painter, *record);
                else if constexpr (std::is_same_v<record_t, lineRecord>)
                    paintLine(painter, *record);
                else
                    record->paint(painter);
                painter.restore();
            },
            object);
    }
}

} // namespace orvane::ui
