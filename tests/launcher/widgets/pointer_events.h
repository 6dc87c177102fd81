/*
 * Builds mouse, enter and leave events on the stack and passes them to one widget with sendEvent,
 * so its handlers have run by the time a helper returns.
 */
#pragma once

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

// Synthetic pointer events delivered straight to a widget, as the window system would.
namespace orvane::ui::testing {

inline void pressAndRelease(QWidget& widget, QPointF position, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF global = widget.mapToGlobal(position);
    QMouseEvent press(QEvent::MouseButtonPress, position, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    // The buttons argument is the state after the event, so the released button is gone from it,
    // while the press lists it as held.
    QMouseEvent release(QEvent::MouseButtonRelease, position, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

inline void enter(QWidget& widget, QPointF position)
{
    QEnterEvent event(position, position, widget.mapToGlobal(position));
    QCoreApplication::sendEvent(&widget, &event);
}

inline void moveTo(QWidget& widget, QPointF position)
{
    // With no button held, QApplication passes this move on only to a widget that has mouse
    // tracking on.
    QMouseEvent event(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

inline void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace orvane::ui::testing
