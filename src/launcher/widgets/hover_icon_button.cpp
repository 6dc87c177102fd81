/*
 * Draws an icon button from three tinted copies of one SVG, of which one is visible at a time.
 * Pointer handlers and enable or disable change the hovered and disabled flags, then call refresh.
 * The renderer turns the flags into a background and an icon through iconButtonLookFor and copies
 * them into its records, and update() schedules the paint.
 */
#include "launcher/widgets/hover_icon_button.h"

#include "launcher/assets/assets.h"
#include "launcher/theme/palette.h"

namespace orvane::ui {

IconButtonLook iconButtonLookFor(bool hovered, bool disabled)
{
    if (disabled)
        return {transparentColor, IconButtonImage::Disabled};
    if (hovered)
        return {goldColor, IconButtonImage::Black};
    return {transparentColor, IconButtonImage::Gold};
}

HoverIconButtonRenderer::HoverIconButtonRenderer(const HoverIconButton& owner) : button(owner)
{
    const QByteArray source = assets::rotateIconSvg();
    background.Fill = transparentColor;
    goldIcon.setResource(fontAwesomeResource(QStringLiteral("fa-rotate-gold.svg"), source, iconGoldTint));
    blackIcon.setResource(fontAwesomeResource(QStringLiteral("fa-rotate-black.svg"), source, iconBlackTint));
    disabledIcon.setResource(fontAwesomeResource(QStringLiteral("fa-rotate-disabled.svg"), source, iconDisabledTint));
    // Together with the transparent background this is the enabled, unhovered look, so a first
    // paint that comes before any refresh matches the starting flags.
    blackIcon.Visible = false;
    disabledIcon.Visible = false;
}

void HoverIconButtonRenderer::layout(QSizeF size)
{
    background.Geometry = QRectF(QPointF(0, 0), size);
    // The icon keeps 8 pixels clear on each side: a 32 by 32 button leaves it a 16 by 16 box.
    const QRectF box(8, 8, size.width() - 16, size.height() - 16);
    goldIcon.Geometry = box;
    blackIcon.Geometry = box;
    disabledIcon.Geometry = box;
    focusRing.Geometry = QRectF(QPointF(0, 0), size);
}

void HoverIconButtonRenderer::refresh()
{
    const IconButtonLook look = iconButtonLookFor(button.hovered(), button.disabled());
    background.Fill = look.Background;
    goldIcon.Visible = look.Visible == IconButtonImage::Gold;
    blackIcon.Visible = look.Visible == IconButtonImage::Black;
    disabledIcon.Visible = look.Visible == IconButtonImage::Disabled;
    // A filled background, used by the hovered look, needs the ring colour meant for the primary
    // surface.
    refreshFocusRing(focusRing, button, look.Background != transparentColor);
}

HoverIconButton::HoverIconButton(std::function<void()> onTapped, QWidget* parent)
    : DrawnWidget(parent), OnTapped(std::move(onTapped))
{
}

HoverIconButton::~HoverIconButton() = default;

void HoverIconButton::tapped(QPointF)
{
    // Keyboard and screen-reader presses arrive here too through activate(), so this one test
    // covers them as well. An empty std::function would throw if called.
    if (m_disabled || !OnTapped)
        return;
    OnTapped();
}

void HoverIconButton::mouseIn(QPointF)
{
    // Entering while disabled is not remembered, so after enable() the hovered look waits for the
    // pointer to enter again.
    if (m_disabled)
        return;
    m_hovered = true;
    refresh();
}

void HoverIconButton::mouseMoved(QPointF) {}

void HoverIconButton::mouseOut()
{
    m_hovered = false;
    refresh();
}

void HoverIconButton::enable()
{
    m_disabled = false;
    setKeyboardReachable(true);
    refresh();
}

void HoverIconButton::disable()
{
    m_hovered = false;
    m_disabled = true;
    // Giving up focus can run focusOutEvent, which refreshes at once, so both flags must be set
    // before this call.
    setKeyboardReachable(false);
    refresh();
}

bool HoverIconButton::event(QEvent* event)
{
    // An icon says nothing to a player who cannot guess it: the name a screen reader hears shows on hover too.
    if (event->type() == QEvent::ToolTip && toolTip() != Caption)
        setToolTip(Caption);
    // The base class shows the tooltip, so its text has to be set before this call. Caption is a
    // plain member that owners can change without notice, and comparing it at each tooltip request
    // picks up the change.
    return DrawnWidget::event(event);
}

QString HoverIconButton::accessibleText(QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? Caption : QString();
}

void HoverIconButton::refresh()
{
    renderer().refresh();
    update();
}

} // namespace orvane::ui
