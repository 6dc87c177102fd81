#pragma once

#include "launcher/theme/window_scale.h"
#include "launcher/widgets/canvas.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <memory>
#include <span>

namespace orvane::ui {

// The common part of the launcher's drawn widgets: pointer events become taps (a left-button release inside the
// widget) and pointer in / moved / out calls; painting draws the renderer's objects in order. The widget keeps
// Qt's own enabled state on, so a widget that is disabled by its flags still learns that the pointer left it.
//
// Every drawn widget is also a keyboard and screen-reader control. It takes focus with Tab only: a click never
// moves focus, so the mouse user's view (an entry keeping its focus outline, say) stays as it was. Enter, Return
// and Space call activate(), which does what a tap does. The focus ring is drawn only while focus came from the
// keyboard (Tab, Backtab or a shortcut); focusRing() is that state flag, read by the renderers. Screen readers
// see each widget through a DrawnControlAccessible (one factory, installed by the first drawn widget), which asks
// the widget for its role, texts and states and whose press action is activate().
//
// The renderers work in units: they are laid out for the widget's size in units, are drawn at the window scale
// (theme/window_scale.h), and get pointer positions in units.
class CustomWidget : public QWidget {
    Q_OBJECT
public:
    explicit CustomWidget(QWidget* parent = nullptr);

    virtual void tapped(QPointF position) = 0;
    virtual void mouseIn(QPointF position) = 0;
    virtual void mouseMoved(QPointF position) = 0;
    virtual void mouseOut() = 0;
    // Recomputes the drawing objects from the flags and repaints.
    virtual void refresh() = 0;

    // What a tap does, for the keyboard and for screen readers.
    virtual void activate() = 0;
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
    // The name (the caption) and the description screen readers read; empty when there is none.
    virtual QString accessibleText(QAccessible::Text kind) const = 0;
    // Adds the widget's own states (disabled, selected) to those Qt derives from the widget.
    virtual void addAccessibleStates(QAccessible::State& state) const { (void)state; }
    // The interface screen readers see; Qt owns it. A widget with separately tappable parts returns one that
    // has those parts as children.
    virtual QAccessibleInterface* makeAccessible();

    // The widget has focus and it came from the keyboard.
    bool focusRing() const { return m_focusRing; }

    // The size the renderer is laid out for.
    QSizeF sizeInUnits() const { return unitsOf(QSizeF(size())); }

protected:
    virtual std::span<const CanvasObject> drawingObjects() const = 0;
    virtual void layoutObjects(QSizeF size) = 0;

    // A widget whose flags disable it leaves the Tab order (and gives up focus) as a disabled Qt widget would.
    void setKeyboardReachable(bool reachable);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_focusRing = false;
    // Focus came from the keyboard last time: kept while the window is inactive or a popup is open, so that the
    // ring comes back with the focus.
    bool m_keyboardFocus = false;
};

// What screen readers see of a drawn widget: the widget's role, caption, description and states, and a press
// action that does what a tap does.
class DrawnControlAccessible : public QAccessibleWidget {
public:
    explicit DrawnControlAccessible(CustomWidget* control);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

protected:
    CustomWidget* control() const { return static_cast<CustomWidget*>(widget()); }
};

// The focus ring: a frame StrokeWidth pixels wide inside the given box, hidden until refreshed with focus.
RectRecord focusRingRecord();
// Shows the ring while the widget has keyboard focus, in the theme's focus colour, or in its colour for text on
// the primary colour where the surface under the ring is the primary colour itself (a hovered button).
void refreshFocusRing(RectRecord& ring, const CustomWidget& widget, bool onPrimarySurface);

// A drawn widget with its renderer. The renderer is made on first use (first paint, size question or refresh) from
// the widget's flags at that moment, laid out for the widget's size, and kept for the widget's life.
template <typename Widget, typename Renderer> class DrawnWidget : public CustomWidget {
public:
    using CustomWidget::CustomWidget;

    Renderer& renderer() const
    {
        if (!m_renderer) {
            m_renderer = std::make_unique<Renderer>(static_cast<const Widget&>(*this));
            m_renderer->layout(sizeInUnits());
        }
        return *m_renderer;
    }

protected:
    std::span<const CanvasObject> drawingObjects() const override { return renderer().objects; }
    void layoutObjects(QSizeF size) override
    {
        // A renderer not made yet is laid out when it is made.
        if (m_renderer)
            m_renderer->layout(size);
    }

private:
    mutable std::unique_ptr<Renderer> m_renderer;
};

} // namespace orvane::ui
