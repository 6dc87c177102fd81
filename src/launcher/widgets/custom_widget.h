#pragma once

#include "launcher/widgets/canvas.h"

#include <QWidget>

#include <memory>
#include <span>

namespace orvane::ui {

// The common part of the launcher's drawn widgets: pointer events become taps (a left-button release inside the
// widget) and pointer in / moved / out calls; painting draws the renderer's objects in order. The widget keeps
// Qt's own enabled state on, so a widget that is disabled by its flags still learns that the pointer left it.
class customWidget : public QWidget {
    Q_OBJECT
public:
    explicit customWidget(QWidget* parent = nullptr);

    virtual void tapped(QPointF position) = 0;
    virtual void mouseIn(QPointF position) = 0;
    virtual void mouseMoved(QPointF position) = 0;
    virtual void mouseOut() = 0;
    // Recomputes the drawing objects from the flags and repaints.
    virtual void refresh() = 0;

protected:
    virtual std::span<const canvasObject> drawingObjects() const = 0;
    virtual void layoutObjects(QSizeF size) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A drawn widget with its renderer. The renderer is made on first use (first paint, size question or refresh) from
// the widget's flags at that moment, laid out for the widget's size, and kept for the widget's life.
template <typename Widget, typename Renderer> class drawnWidget : public customWidget {
public:
    using customWidget::customWidget;

    Renderer& renderer() const
    {
        if (!m_renderer) {
            m_renderer = std::make_unique<Renderer>(static_cast<const Widget&>(*this));
            m_renderer->layout(QSizeF(size()));
        }
        return *m_renderer;
    }

protected:
    std::span<const canvasObject> drawingObjects() const override { return renderer().objects; }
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
