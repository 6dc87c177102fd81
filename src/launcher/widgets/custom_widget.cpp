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
    if (auto* control = qobject_cast<customWidget*>(object))
        return control->makeAccessible();
    return nullptr;
}

bool isActivationKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

customWidget::customWidget(QWidget* parent) : QWidget(parent)
{
    // Installed once for the process, by the first drawn widget.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(drawnControlFactory);
        return true;
    }();
    (void)factoryInstalled;
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::TabFocus);
}

QAccessibleInterface* customWidget::makeAccessible()
{
    return new drawnControlAccessible(this);
}

drawnControlAccessible::drawnControlAccessible(customWidget* control)
    : QAccessibleWidget(control, control->accessibleRole())
{
}

QString drawnControlAccessible::text(QAccessible::Text kind) const
{
    // A name set on the widget itself wins over the caption.
    const QString own = QAccessibleWidget::text(kind);
    return own.isEmpty() ? control()->accessibleText(kind) : own;
}

QAccessible::State drawnControlAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    control()->addAccessibleStates(state);
    return state;
}

QStringList drawnControlAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void drawnControlAccessible::doAction(const QString& action)
{
    if (action == pressAction())
        control()->activate();
    else
        QAccessibleWidget::doAction(action);
}

QStringList drawnControlAccessible::keyBindingsForAction(const QString& action) const
{
    if (action == pressAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(action);
}

void customWidget::setKeyboardReachable(bool reachable)
{
    setFocusPolicy(reachable ? Qt::TabFocus : Qt::NoFocus);
    if (reachable || !hasFocus())
        return;
    focusNextChild();
    if (hasFocus())
        clearFocus();
}

void customWidget::keyPressEvent(QKeyEvent* event)
{
    if (!isActivationKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key activates once.
    if (!event->isAutoRepeat())
        activate();
}

void customWidget::focusInEvent(QFocusEvent* event)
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
    default:
        m_keyboardFocus = false;
        break;
    }
    m_focusRing = m_keyboardFocus;
    QWidget::focusInEvent(event);
    refresh();
}

void customWidget::focusOutEvent(QFocusEvent* event)
{
    m_focusRing = false;
    QWidget::focusOutEvent(event);
    refresh();
}

rectRecord focusRingRecord()
{
    rectRecord ring;
    ring.Fill = Qt::transparent;
    ring.Stroke = Qt::transparent;
    ring.StrokeWidth = 2;
    ring.Visible = false;
    return ring;
}

void refreshFocusRing(rectRecord& ring, const customWidget& widget, bool onPrimarySurface)
{
    ring.Visible = widget.focusRing();
    const QString colour = onPrimarySurface ? QStringLiteral("foregroundOnPrimary") : QStringLiteral("focus");
    ring.Stroke = themeOf(&widget).color(colour, installedVariant());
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
