#pragma once

#include "launcher/widgets/custom_widget.h"

#include <QLineF>

#include <array>
#include <functional>
#include <memory>

namespace orvane::ui {

struct BorderedButtonState {
    bool Dropdown = false;
    bool DropdownOpen = false;
    bool Hovered = false;
    bool Disabled = false;
    bool Primary = false;
};

struct BorderedButtonColors {
    QColor Outer;
    QColor Inner;
    QColor Label;
    QColor Chevron;
};

// The colours after a refresh: disabled beats hovered beats primary; a button without a menu never shows its
// chevron.
BorderedButtonColors borderedButtonColorsFor(const BorderedButtonState& state);

struct ChevronLines {
    QLineF Left;
    QLineF Right;
};

// A 10 x 5 "v" (or "^" while the menu is open) whose right end is 12 pixels from the right edge, centred
// vertically. Not clamped: a button narrower than 22 pixels gets it at a negative x.
ChevronLines layoutChevron(QSizeF size, bool open);

// The caption as the button is built: parchment, bold, 13 points, centred.
TextRecord borderedButtonLabel(const QString& text);
// The caption's width plus 36, and 42 high.
QSizeF borderedButtonMinSize(const QString& text);

class BorderedButton;

struct BorderedButtonRenderer {
    explicit BorderedButtonRenderer(const BorderedButton& button);
    BorderedButtonRenderer(const BorderedButtonRenderer&) = delete;
    BorderedButtonRenderer& operator=(const BorderedButtonRenderer&) = delete;

    void layout(QSizeF size);
    QSizeF minSize() const;
    void refresh();

    const BorderedButton& button;
    RectRecord outer;
    RectRecord inner;
    TextRecord label;
    LineRecord chevronLeft;
    LineRecord chevronRight;
    // Inside the frame, 2 pixels from it.
    RectRecord focusRing = focusRingRecord();
    const std::array<CanvasObject, 6> objects{&outer, &inner, &label, &chevronLeft, &chevronRight, &focusRing};
};

// The launcher's framed text button ("SELECT CLIENT", "SERVER", "PLAY", the server menu entries). Set Primary or
// Dropdown before the first draw; Text and DropdownOpen show at the next refresh().
class BorderedButton final : public DrawnWidget<BorderedButton, BorderedButtonRenderer> {
    Q_OBJECT
public:
    explicit BorderedButton(QWidget* parent = nullptr);
    ~BorderedButton() override;

    QString Text;
    std::function<void()> OnTapped;
    bool Dropdown = false;
    bool DropdownOpen = false;
    bool Primary = false;

    void tapped(QPointF position = {}) override;
    void mouseIn(QPointF position = {}) override;
    void mouseMoved(QPointF position = {}) override;
    void mouseOut() override;
    void refresh() override;

    void activate() override { tapped(); }
    QString accessibleText(QAccessible::Text kind) const override;
    void addAccessibleStates(QAccessible::State& state) const override;

    // Also takes the button out of the Tab order.
    void enable();
    // Drops the hover at once; enabling does not bring it back until the pointer enters again.
    void disable();
    bool disabled() const { return m_disabled; }
    bool hovered() const { return m_hovered; }
    BorderedButtonState state() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    bool m_hovered = false;
    bool m_disabled = false;
};

BorderedButton* newBorderedButton(const QString& text, std::function<void()> onTapped, QWidget* parent = nullptr);

} // namespace orvane::ui
