#include "launcher/widgets/canvas_items.h"

#include "launcher/assets/assets.h"
#include "launcher/theme/window_scale.h"

#include <QPainter>

namespace orvane::ui {

namespace {

void passPointerThrough(QWidget& widget)
{
    widget.setAttribute(Qt::WA_TransparentForMouseEvents);
    widget.setFocusPolicy(Qt::NoFocus);
}

} // namespace

CanvasRectangle::CanvasRectangle(QColor fill, QColor stroke, qreal strokeWidth, QWidget* parent) : QWidget(parent)
{
    passPointerThrough(*this);
    m_rect.Fill = fill;
    m_rect.Stroke = stroke;
    m_rect.StrokeWidth = strokeWidth;
}

void CanvasRectangle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    RectRecord rect = m_rect;
    rect.Geometry = QRectF(QPointF(0, 0), QSizeF(size()));
    // The outline is drawn on whole pixels at any window scale.
    rect.StrokeWidth = scaledPixels(m_rect.StrokeWidth);
    const CanvasObject objects[] = {&rect};
    paintObjects(painter, objects);
}

CanvasImage::CanvasImage(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
{
    passPointerThrough(*this);
}

void CanvasImage::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

void CanvasImage::paintEvent(QPaintEvent*)
{
    // Without an image nothing is painted and whatever lies beneath stays visible.
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}

StatusIcon::StatusIcon(const QString& resourceName, QWidget* parent) : QWidget(parent)
{
    passPointerThrough(*this);
    // The accessible name stays empty until setResource is called with a description.
    setResource(resourceName, {});
}

void StatusIcon::setResource(const QString& resourceName, const QString& description)
{
    m_resourceName = resourceName;
    m_image.setResource({resourceName, assets::namedResource(resourceName)});
    setAccessibleName(description);
    update();
}

QSize StatusIcon::minimumSizeHint() const
{
    return scaledPixels(QSize(20, 20));
}

void StatusIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_image.Geometry = QRectF(QPointF(0, 0), QSizeF(size()));
    m_image.paint(painter);
}

} // namespace orvane::ui
