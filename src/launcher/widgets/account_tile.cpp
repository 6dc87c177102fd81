#include "launcher/widgets/account_tile.h"

#include "launcher/assets/assets.h"
#include "launcher/theme/palette.h"

#include <QFocusEvent>

namespace orvane::ui {

namespace {

imageResource starResource(const QString& name)
{
    return {name, assets::namedResource(name)};
}

} // namespace

tileZone accountTileZone(QPointF position, qreal width)
{
    if (position.x() >= width - 155 && position.y() <= 42)
        return tileZone::Star;
    if (position.x() >= width - 70 && position.y() > 55)
        return tileZone::Edit;
    return tileZone::Body;
}

accountTileLook accountTileLookFor(const accountTileState& state)
{
    accountTileLook look;
    look.InnerFill = state.Hovered ? tileHoverColor : slateColor;
    if (state.Add) {
        look.TitleColor = goldColor;
        return look;
    }
    look.TitleColor = parchmentColor;
    look.StarVisible = true;
    look.Edit = QStringLiteral("EDIT");
    if (state.Default) {
        look.StarImage = QStringLiteral("star-filled.svg");
        look.Action = QStringLiteral("DEFAULT");
    } else {
        look.StarImage = QStringLiteral("star-outline.svg");
        look.Action = state.StarHovered ? QStringLiteral("SET AS DEFAULT") : QStringLiteral("SET DEFAULT");
    }
    return look;
}

QRectF accountTileFocusBox(tileZone zone, QSizeF size)
{
    const qreal w = size.width();
    switch (zone) {
    case tileZone::Star:
        return {w - 158, 12, 148, 30};
    case tileZone::Edit:
        return {w - 74, 63, 64, 26};
    case tileZone::Body:
        break;
    }
    return {3, 3, w - 6, size.height() - 6};
}

accountTileRenderer::accountTileRenderer(const accountTile& owner) : tile(owner)
{
    border.Fill = slateColor;
    border.Stroke = goldColor;
    border.StrokeWidth = 1;
    inner.Fill = slateColor;
    title.Text = tile.Label;
    title.Color = tile.Add ? goldColor : parchmentColor;
    title.Bold = true;
    title.PointSize = 16;
    username.Text = tile.Username;
    username.Color = goldColor;
    username.PointSize = 12;
    star.setResource(starResource(QStringLiteral("star-outline.svg")));
    star.Visible = !tile.Add;
    for (textRecord* caption : {&action, &edit}) {
        caption->Color = goldColor;
        caption->Bold = true;
        caption->PointSize = 10;
        caption->Alignment = Qt::AlignTrailing;
    }
    edit.Text = tile.Add ? QString() : QStringLiteral("EDIT");
}

void accountTileRenderer::layout(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    border.Geometry = QRectF(0, 0, w, h);
    inner.Geometry = QRectF(1, 1, w - 2, h - 2);
    title.Geometry = QRectF(16, 17, w - 175, 24);
    username.Geometry = QRectF(16, 50, w - 100, 20);
    star.Geometry = QRectF(w - 154, 17, 18, 18);
    action.Geometry = QRectF(w - 133, 16, 118, 22);
    edit.Geometry = QRectF(w - 70, 67, 55, 18);
}

void accountTileRenderer::refresh()
{
    const accountTileLook look = accountTileLookFor(tile.state());
    title.Text = tile.Label;
    username.Text = tile.Username;
    border.Fill = slateColor;
    border.Stroke = goldColor;
    inner.Fill = look.InnerFill;
    title.Color = look.TitleColor;
    star.Visible = look.StarVisible;
    if (look.StarVisible)
        star.setResource(starResource(look.StarImage));
    action.Text = look.Action;
    edit.Text = look.Edit;
    focusRing.Geometry = accountTileFocusBox(tile.focusZone(), QSizeF(tile.size()));
    refreshFocusRing(focusRing, tile, false);
}

accountTile::accountTile(QWidget* parent) : drawnWidget(parent)
{
    setMinimumSize(300, 96);
}

accountTile::~accountTile() = default;

void accountTile::tapped(QPointF position)
{
    tapZone(accountTileZone(position, width()));
}

void accountTile::tapZone(tileZone zone)
{
    std::function<void()>* callback = &OnLaunch;
    if (!Add) {
        switch (zone) {
        case tileZone::Star:
            callback = &OnDefault;
            break;
        case tileZone::Edit:
            callback = &OnEdit;
            break;
        case tileZone::Body:
            break;
        }
    }
    if (*callback)
        (*callback)();
}

void accountTile::mouseIn(QPointF position)
{
    m_hovered = true;
    // The star hover is stored without a refresh of its own: the tile refreshes once below.
    m_starHovered = !Add && accountTileZone(position, width()) == tileZone::Star;
    refresh();
}

void accountTile::mouseMoved(QPointF position)
{
    updateStarHover(position);
}

void accountTile::mouseOut()
{
    m_hovered = false;
    m_starHovered = false;
    refresh();
}

void accountTile::updateStarHover(QPointF position)
{
    const bool inStar = !Add && accountTileZone(position, width()) == tileZone::Star;
    if (inStar == m_starHovered)
        return;
    m_starHovered = inStar;
    refresh();
}

bool accountTile::focusNextPrevChild(bool next)
{
    if (!Add) {
        const int zone = static_cast<int>(m_focusZone) + (next ? 1 : -1);
        if (zone >= static_cast<int>(tileZone::Body) && zone <= static_cast<int>(tileZone::Edit)) {
            m_focusZone = static_cast<tileZone>(zone);
            refresh();
            return true;
        }
    }
    return drawnWidget::focusNextPrevChild(next);
}

void accountTile::focusInEvent(QFocusEvent* event)
{
    // Coming back to the window or from a popup keeps the zone.
    if (event->reason() == Qt::BacktabFocusReason && !Add)
        m_focusZone = tileZone::Edit;
    else if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_focusZone = tileZone::Body;
    drawnWidget::focusInEvent(event);
}

QString accountTile::accessibleText(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return Label;
    if (kind == QAccessible::Description) {
        if (Add)
            return QStringLiteral("Adds an account");
        return QStringLiteral("Launches the game with the account ") + Label;
    }
    return {};
}

void accountTile::refresh()
{
    renderer().refresh();
    update();
}

accountTile* newAccountTile(const QString& label, const QString& username, bool isDefault,
                            std::function<void()> onLaunch, std::function<void()> onDefault,
                            std::function<void()> onEdit, QWidget* parent)
{
    auto* tile = new accountTile(parent);
    tile->Label = label;
    tile->Username = username;
    tile->Default = isDefault;
    tile->OnLaunch = std::move(onLaunch);
    tile->OnDefault = std::move(onDefault);
    tile->OnEdit = std::move(onEdit);
    return tile;
}

} // namespace orvane::ui
