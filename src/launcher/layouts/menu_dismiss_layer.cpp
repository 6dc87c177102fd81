#include "launcher/layouts/menu_dismiss_layer.h"

#include "launcher/theme/palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane::ui {

MenuDismissLayer::MenuDismissLayer(std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), dismiss(std::move(onDismiss))
{
}

MenuDismissLayer* newMenuDismissLayer(std::function<void()> dismiss, QWidget* parent)
{
    return new MenuDismissLayer(std::move(dismiss), parent);
}

void MenuDismissLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), transparentColor);
}

// Presses are taken too: an ignored press would travel on to the window and start a drag or focus change there.
void MenuDismissLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void MenuDismissLayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void MenuDismissLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // A copy, because the callback may replace the layer's own.
    if (const std::function<void()> callback = dismiss)
        callback();
}

} // namespace orvane::ui
