#include "launcher/widgets/custom_widget.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvane::ui {

customWidget::customWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, false);
}

void customWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintObjects(painter, drawingObjects());
}

void customWidget::resizeEvent(QResizeEvent*)
{
    layoutObjects(QSizeF(size()));
}

void customWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press; a release outside it is a cancelled tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tapped(event->position());
}

void customWidget::mouseMoveEvent(QMouseEvent* event)
{
    mouseMoved(event->position());
}

void customWidget::enterEvent(QEnterEvent* event)
{
    mouseIn(event->position());
}

void customWidget::leaveEvent(QEvent*)
{
    mouseOut();
}

} // namespace orvane::ui
