#pragma once

#include "launcher/widgets/custom_widget.h"

#include <array>
#include <functional>
#include <memory>

namespace orvane::ui {

struct TabButtonColors {
    QColor Background;
    QColor Label;
    QColor ActiveBorder;
};

// The colours a tab is built with: hover is not looked at, and a tab selected already then gets the selected
// background at alpha 250.
TabButtonColors tabColorsAtCreation(bool selected);
// The colours after a refresh: the selected background (alpha 245) wins over hover; hover turns the label
// parchment.
TabButtonColors tabColorsAfterRefresh(bool hovered, bool selected);

// The caption as the tab is built: gold, bold, 10 points, centred.
TextRecord tabButtonLabel(const QString& text);
// The caption's width plus 34, and 68 high.
QSizeF tabButtonMinSize(const QString& text);

class HoverTabButton;

struct HoverTabRenderer {
    explicit HoverTabRenderer(const HoverTabButton& button);
    HoverTabRenderer(const HoverTabRenderer&) = delete;
    HoverTabRenderer& operator=(const HoverTabRenderer&) = delete;

    void layout(QSizeF size);
    QSizeF minSize() const;
    void refresh();

    const HoverTabButton& button;
    RectRecord background;
    ImageRecord goldIcon;
    ImageRecord blackIcon;
    TextRecord label;
    RectRecord activeBorder;
    // Along the edge, over the selection bar.
    RectRecord focusRing = focusRingRecord();
    const std::array<CanvasObject, 6> objects{&background, &goldIcon, &blackIcon, &label, &activeBorder, &focusRing};
};

// An icon-over-caption tab of the tab bar. The bar's owner selects a tab with setSelected() on every tab (true
// for exactly one) and then refreshes each.
class HoverTabButton final : public DrawnWidget<HoverTabButton, HoverTabRenderer> {
    Q_OBJECT
public:
    explicit HoverTabButton(QWidget* parent = nullptr);
    ~HoverTabButton() override;

    QString Text;
    ImageResource IconGold;
    ImageResource IconBlack;
    std::function<void()> OnTapped;

    void tapped(QPointF position = {}) override;
    void mouseIn(QPointF position = {}) override;
    void mouseMoved(QPointF position = {}) override;
    void mouseOut() override;
    void refresh() override;

    void activate() override { tapped(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QString accessibleText(QAccessible::Text kind) const override;
    void addAccessibleStates(QAccessible::State& state) const override;

    // Stored only; shows at the next refresh() (or at the first draw).
    void setSelected(bool selected) { m_selected = selected; }
    bool selected() const { return m_selected; }
    bool hovered() const { return m_hovered; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    bool m_hovered = false;
    bool m_selected = false;
};

// The tab "Accounts" gets the icons "fa-accounts-gold.svg" and "fa-accounts-black.svg" tinted from the source; the
// caption keeps its letter case.
HoverTabButton* newHoverTabButton(const QString& text, const QByteArray& svgSource, std::function<void()> onTapped,
                                  QWidget* parent = nullptr);

} // namespace orvane::ui
