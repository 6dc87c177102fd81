#include "launcher/widgets/account_tile.h"

#include "launcher/assets/assets.h"
#include "launcher/theme/palette.h"

#include <QFocusEvent>
#include <QPointer>
#include <QWindow>

namespace orvane::ui {

namespace {

imageResource starResource(const QString& name)
{
    return {name, assets::namedResource(name)};
}

// The star or the edit corner of a tile, as a button of its own for screen readers.
class tileZoneAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    tileZoneAccessible(accountTile* tile, tileZone zone) : m_tile(tile), m_zone(zone) {}

    bool isValid() const override { return !m_tile.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_tile ? m_tile->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_tile.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return m_tile ? m_tile->zoneText(m_zone, kind) : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }

    QRect rect() const override
    {
        const accountTile* tile = m_tile.data();
        if (tile == nullptr)
            return {};
        const QRect box = accountTileFocusBox(m_zone, QSizeF(tile->size())).toAlignedRect();
        return {tile->mapToGlobal(box.topLeft()), box.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const accountTile* tile = m_tile.data();
        if (tile == nullptr)
            return state;
        state.focusable = true;
        state.focused = tile->hasFocus() && tile->focusZone() == m_zone;
        state.invisible = !tile->isVisible();
        if (m_zone == tileZone::Star) {
            state.checkable = true;
            state.checked = tile->Default;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& action) override
    {
        if (m_tile && action == pressAction())
            m_tile->tapZone(m_zone);
    }

private:
    QPointer<accountTile> m_tile;
    tileZone m_zone;
};

// The tile, with its star and edit corners as children. The children are registered with Qt's cache, which
// deletes them when the tile's interface goes.
class accountTileAccessible final : public drawnControlAccessible {
public:
    explicit accountTileAccessible(accountTile* tile) : drawnControlAccessible(tile) {}

    ~accountTileAccessible() override
    {
        for (const QAccessible::Id id : m_zoneIds) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return tile()->Add ? 0 : 2; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        QAccessible::Id& id = m_zoneIds[static_cast<std::size_t>(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new tileZoneAccessible(tile(), zoneOf(index)));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            if (m_zoneIds[static_cast<std::size_t>(index)] != 0 && this->child(index) == child)
                return index;
        }
        return -1;
    }

    QAccessibleInterface* focusChild() const override
    {
        if (!tile()->hasFocus() || tile()->focusZone() == tileZone::Body)
            return nullptr;
        return child(tile()->focusZone() == tileZone::Star ? 0 : 1);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            QAccessibleInterface* zone = child(index);
            if (zone != nullptr && zone->rect().contains(x, y))
                return zone;
        }
        return nullptr;
    }

private:
    static tileZone zoneOf(int index) { return index == 0 ? tileZone::Star : tileZone::Edit; }
    accountTile* tile() const { return static_cast<accountTile*>(control()); }

    mutable std::array<QAccessible::Id, 2> m_zoneIds{};
};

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
            announceFocusZone();
            return true;
        }
    }
    return drawnWidget::focusNextPrevChild(next);
}

void accountTile::announceFocusZone()
{
    // Qt delivers accessibility events only while a screen reader is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(this);
    if (m_focusZone != tileZone::Body)
        face = face->child(m_focusZone == tileZone::Star ? 0 : 1);
    QAccessibleEvent event(face, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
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

QAccessibleInterface* accountTile::makeAccessible()
{
    return new accountTileAccessible(this);
}

QString accountTile::zoneText(tileZone zone, QAccessible::Text kind) const
{
    if (kind == QAccessible::Name) {
        switch (zone) {
        case tileZone::Star:
            return Default ? QStringLiteral("Default account") : QStringLiteral("Set as default");
        case tileZone::Edit:
            return QStringLiteral("Edit");
        case tileZone::Body:
            return Label;
        }
    }
    if (kind == QAccessible::Description) {
        switch (zone) {
        case tileZone::Star:
            return QStringLiteral("Makes ") + Label + QStringLiteral(" the default account");
        case tileZone::Edit:
            return QStringLiteral("Edits the account ") + Label;
        case tileZone::Body:
            return accessibleText(kind);
        }
    }
    return {};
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
