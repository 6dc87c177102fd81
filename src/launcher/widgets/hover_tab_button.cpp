#include "launcher/widgets/hover_tab_button.h"

#include "launcher/theme/palette.h"

namespace orvane::ui {

namespace {

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

} // namespace

TextRecord tabButtonLabel(const QString& text)
{
    TextRecord label;
    label.Text = text;
    label.Color = goldColor;
    label.PointSize = 10;
    label.Bold = true;
    label.Alignment = Qt::AlignHCenter;
    return label;
}

QSizeF tabButtonMinSize(const QString& text)
{
    // A caption measured at 52 wide asks for a tab 86 wide.
    return {textMinSize(tabButtonLabel(text)).width() + 34, 68};
}

TabButtonColors tabColorsAtCreation(bool selected)
{
    if (selected)
        return {tabSelectedColor, goldColor, goldColor};
    return {tabIdleColor, goldColor, transparentColor};
}

TabButtonColors tabColorsAfterRefresh(bool hovered, bool selected)
{
    TabButtonColors colors = hovered ? TabButtonColors{tabHoverColor, parchmentColor, transparentColor}
                                     : TabButtonColors{tabIdleColor, goldColor, transparentColor};
    // Selection comes last and leaves Label alone, so a tab both selected and hovered has the
    // selected background with a parchment caption.
    if (selected) {
        colors.Background = withAlpha(tabSelectedColor, tabSelectedRefreshedAlpha);
        colors.ActiveBorder = goldColor;
    }
    return colors;
}

// Caption and icons are taken from the button here. refresh() renews just colours and visibility,
// so the button's Text and icons must be set before the renderer is made.
HoverTabRenderer::HoverTabRenderer(const HoverTabButton& owner) : button(owner)
{
    const TabButtonColors colors = tabColorsAtCreation(button.selected());
    background.Fill = colors.Background;
    goldIcon.setResource(button.IconGold);
    blackIcon.setResource(button.IconBlack);
    blackIcon.Visible = false;
    label = tabButtonLabel(button.Text);
    label.Color = colors.Label;
    activeBorder.Fill = colors.ActiveBorder;
}

void HoverTabRenderer::layout(QSizeF size)
{
    background.Geometry = QRectF(QPointF(0, 0), size);
    // In a tab 100 wide the icon's left edge is at 39.5; its bottom is at 33, 6 above the caption.
    const QRectF iconBox((size.width() - 21) / 2, 12, 21, 21);
    goldIcon.Geometry = iconBox;
    blackIcon.Geometry = iconBox;
    label.Geometry = QRectF(0, 39, size.width(), textMinSize(label).height());
    // Measured from the bottom edge, so at the minimum height of 68 the bar covers 65 to 68.
    activeBorder.Geometry = QRectF(0, size.height() - 3, size.width(), 3);
    focusRing.Geometry = QRectF(QPointF(0, 0), size);
}

QSizeF HoverTabRenderer::minSize() const
{
    return tabButtonMinSize(label.Text);
}

void HoverTabRenderer::refresh()
{
    const TabButtonColors colors = tabColorsAfterRefresh(button.hovered(), button.selected());
    background.Fill = colors.Background;
    label.Color = colors.Label;
    activeBorder.Fill = colors.ActiveBorder;
    goldIcon.Visible = true;
    blackIcon.Visible = false;
    refreshFocusRing(focusRing, button, false);
}

HoverTabButton::HoverTabButton(QWidget* parent) : DrawnWidget(parent) {}

HoverTabButton::~HoverTabButton() = default;

void HoverTabButton::tapped(QPointF)
{
    // Calling an empty std::function throws, so a tab without a handler ignores the tap.
    if (OnTapped)
        OnTapped();
}

void HoverTabButton::mouseIn(QPointF)
{
    m_hovered = true;
    refresh();
}

void HoverTabButton::mouseMoved(QPointF) {}

void HoverTabButton::mouseOut()
{
    m_hovered = false;
    refresh();
}

void HoverTabButton::refresh()
{
    renderer().refresh();
    update();
}

QString HoverTabButton::accessibleText(QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? Text : QString();
}

void HoverTabButton::addAccessibleStates(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = m_selected;
}

QSize HoverTabButton::minimumSizeHint() const
{
    // From the caption rather than the renderer: a tab selected before its first draw must be made with the
    // selected colours, even when a layout has asked for its size earlier.
    return scaledMinimum(tabButtonMinSize(Text));
}

QSize HoverTabButton::sizeHint() const
{
    return minimumSizeHint();
}

HoverTabButton* newHoverTabButton(const QString& text, const QByteArray& svgSource, std::function<void()> onTapped,
                                  QWidget* parent)
{
    auto* tab = new HoverTabButton(parent);
    // Captions that differ just in letter case give the same icon names.
    const QString key = QStringLiteral("fa-") + text.toLower();
    tab->IconGold = fontAwesomeResource(key + QStringLiteral("-gold.svg"), svgSource, iconGoldTint);
    tab->IconBlack = fontAwesomeResource(key + QStringLiteral("-black.svg"), svgSource, iconBlackTint);
    tab->Text = text;
    tab->OnTapped = std::move(onTapped);
    return tab;
}

} // namespace orvane::ui
