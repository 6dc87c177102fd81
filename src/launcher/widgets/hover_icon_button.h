#pragma once

#include "launcher/widgets/custom_widget.h"

#include <array>
#include <functional>
#include <memory>

namespace orvane::ui {

enum class IconButtonImage { Gold, Black, Disabled };

struct IconButtonLook {
    QColor Background;
    IconButtonImage Visible;
};

// Disabled beats hovered: a disabled button shows the grey arrow on no background.
IconButtonLook iconButtonLookFor(bool hovered, bool disabled);

class HoverIconButton;

struct HoverIconButtonRenderer {
    explicit HoverIconButtonRenderer(const HoverIconButton& button);
    HoverIconButtonRenderer(const HoverIconButtonRenderer&) = delete;
    HoverIconButtonRenderer& operator=(const HoverIconButtonRenderer&) = delete;

    void layout(QSizeF size);
    static QSizeF minSize() { return {32, 32}; }
    void refresh();

    const HoverIconButton& button;
    RectRecord background;
    ImageRecord goldIcon;
    ImageRecord blackIcon;
    ImageRecord disabledIcon;
    // Along the edge.
    RectRecord focusRing = focusRingRecord();
    const std::array<CanvasObject, 5> objects{&background, &goldIcon, &blackIcon, &disabledIcon, &focusRing};
};

// The small circular-arrow button (retry a step, check for an update again, reload the news). Starts enabled and
// not hovered.
class HoverIconButton final : public DrawnWidget<HoverIconButton, HoverIconButtonRenderer> {
    Q_OBJECT
public:
    explicit HoverIconButton(std::function<void()> onTapped = {}, QWidget* parent = nullptr);
    ~HoverIconButton() override;

    std::function<void()> OnTapped;
    // Not drawn: what screen readers call the button. Owners name what it does here ("Check for updates").
    QString Caption = QStringLiteral("Try again");

    void tapped(QPointF position = {}) override;
    void mouseIn(QPointF position = {}) override;
    void mouseMoved(QPointF position = {}) override;
    void mouseOut() override;
    void refresh() override;

    void activate() override { tapped(); }
    QString accessibleText(QAccessible::Text kind) const override;
    void addAccessibleStates(QAccessible::State& state) const override { state.disabled = m_disabled; }

    // Also takes the button out of the Tab order.
    void enable();
    void disable();
    bool hovered() const { return m_hovered; }
    bool disabled() const { return m_disabled; }

    QSize minimumSizeHint() const override { return scaledMinimum(HoverIconButtonRenderer::minSize()); }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    bool event(QEvent* event) override;

private:
    bool m_hovered = false;
    bool m_disabled = false;
};

} // namespace orvane::ui
