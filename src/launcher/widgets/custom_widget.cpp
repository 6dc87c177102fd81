#include "launcher/widgets/custom_widget.h"

#include "launcher/theme/application_theme.h"
#include "launcher/widgets/canvas.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvane::ui {

namespace {

QAccessibleInterface* drawnControlFactory(const QString&, QObject* object)
{
    // Qt offers objects of other classes to this factory too; returning null leaves them to the
    // other factories.
    if (auto* control = qobject_cast<CustomWidget*>(object))
        return control->makeAccessible();
    return nullptr;
}

bool isActivationKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter on the number pad carries KeypadModifier, so that bit is ignored. Ctrl+Space keeps
        // its Control bit and does not activate.
        return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

CustomWidget::CustomWidget(QWidget* parent) : QWidget(parent)
{
    // Installed once for the process, by the first drawn widget.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(drawnControlFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Without tracking, Qt sends move events only while a button is held, and mouseMoved would
    // miss plain hovering.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover would make Qt repaint on enter and leave by itself; here the subclass decides that
    // in mouseIn and mouseOut.
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::TabFocus);
}

QAccessibleInterface* CustomWidget::makeAccessible()
{
    return new DrawnControlAccessible(this);
}

DrawnControlAccessible::DrawnControlAccessible(CustomWidget* control)
    : QAccessibleWidget(control, control->accessibleRole())
{
}

QString DrawnControlAccessible::text(QAccessible::Text kind) const
{
    // A name set on the widget itself wins over the caption.
    const QString own = QAccessibleWidget::text(kind);
    return own.isEmpty() ? control()->accessibleText(kind) : own;
}

QAccessible::State DrawnControlAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    control()->addAccessibleStates(state);
    return state;
}

QStringList DrawnControlAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void DrawnControlAccessible::doAction(const QString& action)
{
    if (action == pressAction())
        control()->activate();
    else
        QAccessibleWidget::doAction(action);
}

QStringList DrawnControlAccessible::keyBindingsForAction(const QString& action) const
{
    if (action == pressAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(action);
}

void CustomWidget::setKeyboardReachable(bool reachable)
{
    setFocusPolicy(reachable ? Qt::TabFocus : Qt::NoFocus);
    if (reachable || !hasFocus())
        return;
    // Changing the policy does not take away focus the widget already has, so it is moved on here.
    // The policy is changed first so that the search for the next widget does not count this one.
    // If there is no other widget to take it, focus stays here and is cleared.
    focusNextChild();
    if (hasFocus())
        clearFocus();
}

void CustomWidget::keyPressEvent(QKeyEvent* event)
{
    if (!isActivationKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Auto-repeated presses are accepted as well, so a held key does not travel on to the parent
    // widget.
    event->accept();
    // A held key activates once.
    if (!event->isAutoRepeat())
        activate();
}

void CustomWidget::focusInEvent(QFocusEvent* event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_keyboardFocus = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // The focus comes back the way it had come.
        break;
    // Any other reason, such as a mouse click or a plain setFocus(), forgets the keyboard origin
    // and hides the ring.
    default:
        m_keyboardFocus = false;
        break;
    }
    // After Tab, switching to another window and back gives ActiveWindowFocusReason:
    // m_keyboardFocus is still true, so the ring returns.
    m_focusRing = m_keyboardFocus;
    QWidget::focusInEvent(event);
    refresh();
}

void CustomWidget::focusOutEvent(QFocusEvent* event)
{
    // Only the visible flag is dropped. m_keyboardFocus must survive, because focusInEvent reads
    // it when the window or popup gives focus back.
    m_focusRing = false;
    QWidget::focusOutEvent(event);
    refresh();
}

RectRecord focusRingRecord()
{
    RectRecord ring;
    // The fill stays transparent so that the ring does not cover what is drawn before it.
    ring.Fill = Qt::transparent;
    ring.Stroke = Qt::transparent;
    ring.StrokeWidth = 2;
    ring.Visible = false;
    return ring;
}

void refreshFocusRing(RectRecord& ring, const CustomWidget& widget, bool onPrimarySurface)
{
    ring.Visible = widget.focusRing();
    const QString colour = onPrimarySurface ? QStringLiteral("foregroundOnPrimary") : QStringLiteral("focus");
    // The colour is looked up at each refresh, so a changed theme shows only after the next one.
    ring.Stroke = themeOf(&widget).color(colour, installedVariant());
}

void CustomWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (windowScale() != 1.0)
        painter.scale(windowScale(), windowScale());
    paintObjects(painter, drawingObjects());
}

void CustomWidget::resizeEvent(QResizeEvent*)
{
    layoutObjects(sizeInUnits());
}

void CustomWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press; a release outside it is a cancelled tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tapped(event->position() / windowScale());
}

void CustomWidget::mouseMoveEvent(QMouseEvent* event)
{
    mouseMoved(event->position() / windowScale());
}

void CustomWidget::enterEvent(QEnterEvent* event)
{
    mouseIn(event->position() / windowScale());
}

void CustomWidget::leaveEvent(QEvent*)
{
    mouseOut();
}

} // namespace orvane::ui
