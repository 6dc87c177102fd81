#include "launcher/widgets/hover_icon_button.h"

#include "launcher/assets/assets.h"
#include "launcher/theme/palette.h"

namespace orvane::ui {

iconButtonLook iconButtonLookFor(bool hovered, bool disabled)
{
    if (disabled)
        return {transparentColor, iconButtonImage::Disabled};
    if (hovered)
        return {goldColor, iconButtonImage::Black};
    return {transparentColor, iconButtonImage::Gold};
}

hoverIconButtonRenderer::hoverIconButtonRenderer(const hoverIconButton& owner) : button(owner)
{
    const QByteArray source = assets::rotateIconSvg();
    background.Fill = transparentColor;
    goldIcon.setResource(fontAwesomeResource(QStringLiteral("fa-rotate-gold.svg"), source, iconGoldTint));
    blackIcon.setResource(fontAwesomeResource(QStringLiteral("fa-rotate-black.svg"), source, iconBlackTint));
    disabledIcon.setResource(fontAwesomeResource(QStringLiteral("fa-rotate-disabled.svg"), source, iconDisabledTint));
    blackIcon.Visible = false;
    disabledIcon.Visible = false;
}

void hoverIconButtonRenderer::layout(QSizeF size)
{
    background.Geometry = QRectF(QPointF(0, 0), size);
    const QRectF box(8, 8, size.width() - 16, size.height() - 16);
    goldIcon.Geometry = box;
    blackIcon.Geometry = box;
    disabledIcon.Geometry = box;
    focusRing.Geometry = QRectF(QPointF(0, 0), size);
}

void hoverIconButtonRenderer::refresh()
{
    const iconButtonLook look = iconButtonLookFor(button.hovered(), button.disabled());
    background.Fill = look.Background;
    goldIcon.Visible = look.Visible == iconButtonImage::Gold;
    blackIcon.Visible = look.Visible == iconButtonImage::Black;
    disabledIcon.Visible = look.Visible == iconButtonImage::Disabled;
    refreshFocusRing(focusRing, button, look.Background != transparentColor);
}

hoverIconButton::hoverIconButton(std::function<void()> onTapped, QWidget* parent)
    : drawnWidget(parent), OnTapped(std::move(onTapped))
{
}

hoverIconButton::~hoverIconButton() = default;

void hoverIconButton::tapped(QPointF)
{
    if (m_disabled || !OnTapped)
        return;
    OnTapped();
}

void hoverIconButton::mouseIn(QPointF)
{
    if (m_disabled)
        return;
    m_hovered = true;
    refresh();
}

void hoverIconButton::mouseMoved(QPointF) {}

void hoverIconButton::mouseOut()
{
    m_hovered = false;
    refresh();
}

void hoverIconButton::enable()
{
    m_disabled = false;
    setKeyboardReachable(true);
    refresh();
}

void hoverIconButton::disable()
{
    m_hovered = false;
    m_disabled = true;
    setKeyboardReachable(false);
    refresh();
}

QString hoverIconButton::accessibleText(QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? Caption : QString();
}

void hoverIconButton::refresh()
{
    renderer().refresh();
    update();
}

} // namespace orvane::ui
