#include "launcher/widgets/bordered_button.h"

#include "launcher/theme/palette.h"

namespace orvane::ui {

BorderedButtonColors borderedButtonColorsFor(const BorderedButtonState& state)
{
    BorderedButtonColors colors;
    // The order of the tests sets the precedence, and the case of hovered and primary together
    // must stay ahead of plain hovered or it would never be reached.
    if (state.Disabled)
        colors = {disabledEdgeColor, inkColor, disabledTextColor, disabledTextColor};
    else if (state.Hovered && state.Primary)
        colors = {violetColor, violetColor, blackColor, blackColor};
    else if (state.Hovered)
        colors = {goldColor, goldColor, blackColor, blackColor};
    else if (state.Primary)
        colors = {violetColor, violetDeepColor, parchmentColor, parchmentColor};
    else
        colors = {goldColor, inkColor, parchmentColor, parchmentColor};
    // The chevron is hidden by colour alone; its two lines stay in the renderer's fixed object
    // list.
    if (!state.Dropdown)
        colors.Chevron = transparentColor;
    return colors;
}

ChevronLines layoutChevron(QSizeF size, bool open)
{
    // For a closed 120 x 42 button a is 18.5 and x is 98: the strokes run from (98, 18.5) down to
    // (103, 23.5) and up again to (108, 18.5), 12 from the right edge.
    const qreal a = (size.height() - 5) / 2;
    const qreal x = size.width() - 22;
    if (open)
        return {QLineF(x, a + 5, x + 5, a), QLineF(x + 5, a, x + 10, a + 5)};
    return {QLineF(x, a, x + 5, a + 5), QLineF(x + 5, a + 5, x + 10, a)};
}

TextRecord borderedButtonLabel(const QString& text)
{
    TextRecord label;
    label.Text = text;
    label.Color = parchmentColor;
    label.PointSize = 13;
    label.Bold = true;
    label.Alignment = Qt::AlignHCenter;
    return label;
}

QSizeF borderedButtonMinSize(const QString& text)
{
    return {textMinSize(borderedButtonLabel(text)).width() + 36, 42};
}

BorderedButtonRenderer::BorderedButtonRenderer(const BorderedButton& owner) : button(owner)
{
    outer.Fill = goldColor;
    inner.Fill = inkColor;
    label = borderedButtonLabel(button.Text);
    chevronLeft.Color = transparentColor;
    chevronLeft.StrokeWidth = 2;
    chevronRight.Color = transparentColor;
    chevronRight.StrokeWidth = 2;
}

void BorderedButtonRenderer::layout(QSizeF size)
{
    outer.Geometry = QRectF(QPointF(0, 0), size);
    inner.Geometry = QRectF(3, 3, size.width() - 6, size.height() - 6);
    const qreal h = textMinSize(label).height();
    // The label's alignment centres it only horizontally, so the box is made exactly as high as
    // the text and moved to the middle: text 20 high in a 42 high button starts at y 11.
    label.Geometry = QRectF(0, (size.height() - h) / 2, size.width(), h);
    const ChevronLines chevron = layoutChevron(size, button.DropdownOpen);
    chevronLeft.From = chevron.Left.p1();
    chevronLeft.To = chevron.Left.p2();
    chevronRight.From = chevron.Right.p1();
    chevronRight.To = chevron.Right.p2();
    focusRing.Geometry = QRectF(5, 5, size.width() - 10, size.height() - 10);
}

QSizeF BorderedButtonRenderer::minSize() const
{
    return borderedButtonMinSize(label.Text);
}

void BorderedButtonRenderer::refresh()
{
    label.Text = button.Text;
    layout(button.sizeInUnits());
    const BorderedButtonColors colors = borderedButtonColorsFor(button.state());
    outer.Fill = colors.Outer;
    inner.Fill = colors.Inner;
    label.Color = colors.Label;
    chevronLeft.Color = colors.Chevron;
    chevronRight.Color = colors.Chevron;
    // A hovered button is a solid slab of its frame colour.
    refreshFocusRing(focusRing, button, button.hovered());
}

BorderedButton::BorderedButton(QWidget* parent) : DrawnWidget(parent) {}

BorderedButton::~BorderedButton() = default;

BorderedButtonState BorderedButton::state() const
{
    return {Dropdown, DropdownOpen, m_hovered, m_disabled, Primary};
}

void BorderedButton::tapped(QPointF)
{
    // The disabled test belongs here and not only in the pointer handling, since activate() comes
    // through this method too.
    if (m_disabled || !OnTapped)
        return;
    OnTapped();
}

void BorderedButton::mouseIn(QPointF)
{
    if (m_disabled)
        return;
    m_hovered = true;
    refresh();
}

void BorderedButton::mouseMoved(QPointF) {}

void BorderedButton::mouseOut()
{
    m_hovered = false;
    refresh();
}

void BorderedButton::enable()
{
    m_disabled = false;
    setKeyboardReachable(true);
    refresh();
}

void BorderedButton::disable()
{
    // The flags change before refresh(), which reads them through state(). Clearing the hover also
    // matters for later: left set, it would show again as soon as the button is enabled.
    m_hovered = false;
    m_disabled = true;
    setKeyboardReachable(false);
    refresh();
}

QString BorderedButton::accessibleText(QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? Text : QString();
}

void BorderedButton::addAccessibleStates(QAccessible::State& state) const
{
    state.disabled = m_disabled;
    // The popup and expanded states are reported only for a menu button, so a plain one is not
    // announced as something that opens.
    if (Dropdown) {
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = DropdownOpen;
    }
}

void BorderedButton::refresh()
{
    renderer().refresh();
    // The caption may have changed, and with it the minimum width.
    updateGeometry();
    update();
}

QSize BorderedButton::minimumSizeHint() const
{
    // From the caption rather than the renderer: a layout asking for sizes must not make the renderer before the
    // owner has set the flags.
    return scaledMinimum(borderedButtonMinSize(Text));
}

QSize BorderedButton::sizeHint() const
{
    return minimumSizeHint();
}

BorderedButton* newBorderedButton(const QString& text, std::function<void()> onTapped, QWidget* parent)
{
    auto* button = new BorderedButton(parent);
    button->Text = text;
    button->OnTapped = std::move(onTapped);
    // Returned without a refresh(), which leaves the caller room to set Primary or Dropdown before
    // the renderer is made.
    return button;
}

} // namespace orvane::ui
