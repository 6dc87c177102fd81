/*
 * Draws an account tile as one widget split into three zones (body, star and edit corner) and
 * routes mouse, keyboard and screen reader input to them. Clicks are mapped to a zone by position,
 * while Tab moves a stored focus zone; screen reader presses and clicks both end in tapZone(),
 * which picks the callback. State changes go through refresh(), where the renderer derives its
 * look from the tile's state before a repaint is requested. Geometry is in design units measured
 * from the right edge, so the corners stay in place as the tile widens. A tile with Add set has
 * only the body zone.
 */
#include "launcher/widgets/account_tile.h"

#include "launcher/assets/assets.h"
#include "launcher/theme/palette.h"

#include <QFocusEvent>
#include <QPointer>
#include <QWindow>

namespace orvane::ui {

namespace {

ImageResource starResource(const QString& name)
{
    return {name, assets::namedResource(name)};
}

// The star or the edit corner of a tile, as a button of its own for screen readers.
class TileZoneAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TileZoneAccessible(AccountTile* tile, TileZone zone) : m_tile(tile), m_zone(zone) {}

    bool isValid() const override { return !m_tile.isNull(); }
    // A zone has no QObject behind it, so Qt can identify it only by the id it gets when child()
    // registers it.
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
        const AccountTile* tile = m_tile.data();
        if (tile == nullptr)
            return {};
        // Converts the focus box from units to pixels and grows it outward to whole pixels. For a
        // tile 400 units wide at scale 0.75, the star box (242, 12, 148, 30) becomes (181.5, 9,
        // 111, 22.5), reported as (181, 9, 112, 23) before the move to screen coordinates.
        const QRectF units = accountTileFocusBox(m_zone, tile->sizeInUnits());
        const QRect box = QRectF(units.topLeft() * windowScale(), units.size() * windowScale()).toAlignedRect();
        return {tile->mapToGlobal(box.topLeft()), box.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const AccountTile* tile = m_tile.data();
        if (tile == nullptr)
            return state;
        state.focusable = true;
        // The widget holds Qt's focus as a whole, so a zone counts as focused only while it is
        // also the tile's current focus zone.
        state.focused = tile->hasFocus() && tile->focusZone() == m_zone;
        state.invisible = !tile->isVisible();
        if (m_zone == TileZone::Star) {
            state.checkable = true;
            state.checked = tile->Default;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Assistive tools reach doAction() through this cast; without it the zone would be
        // announced as a button that cannot be pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& action) override
    {
        // One read of the guarded pointer: the tile it checks is the tile it taps.
        if (AccountTile* tile = m_tile.data(); tile != nullptr && action == pressAction())
            tile->tapZone(m_zone);
    }

private:
    // Becomes null when the tile is destroyed, which can happen while a screen reader still holds
    // this interface; isValid() then turns false.
    QPointer<AccountTile> m_tile;
    TileZone m_zone;
};

// The tile, with its star and edit corners as children. The children are registered with Qt's cache, which
// deletes them when the tile's interface goes.
class AccountTileAccessible final : public DrawnControlAccessible {
public:
    explicit AccountTileAccessible(AccountTile* tile) : DrawnControlAccessible(tile) {}

    ~AccountTileAccessible() override
    {
        // An id of 0 marks a zone whose interface was never requested, so there is nothing to
        // delete for it.
        for (const QAccessible::Id id : m_zoneIds) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return tile()->Add ? 0 : 2; }

    // Makes a zone's interface on first request and returns the same one afterwards, so screen
    // readers see a stable object. An Add tile has no children, so any index gives null there.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        QAccessible::Id& id = m_zoneIds[static_cast<std::size_t>(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new TileZoneAccessible(tile(), zoneOf(index)));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            // The id is tested first so that a search does not create interfaces merely to compare
            // them.
            if (m_zoneIds[static_cast<std::size_t>(index)] != 0 && this->child(index) == child)
                return index;
        }
        return -1;
    }

    // Null while the body has the focus: the tile's own interface then stands for it.
    QAccessibleInterface* focusChild() const override
    {
        if (!tile()->hasFocus() || tile()->focusZone() == TileZone::Body)
            return nullptr;
        return child(tile()->focusZone() == TileZone::Star ? 0 : 1);
    }

    // Tests the zones' focus boxes, not the click areas of accountTileZone(), which have different
    // edges. Null means that the point lies on no corner.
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
    static TileZone zoneOf(int index) { return index == 0 ? TileZone::Star : TileZone::Edit; }
    // The cast holds because the constructor accepts nothing but an AccountTile.
    AccountTile* tile() const { return static_cast<AccountTile*>(control()); }

    mutable std::array<QAccessible::Id, 2> m_zoneIds{};
};

} // namespace

// Position and width are both in units. On a tile 400 wide, the star zone starts at x 245 and
// reaches down to y 42, and the edit zone starts at x 330 below y 55. A click at (350, 50) falls
// between them and counts as body.
TileZone accountTileZone(QPointF position, qreal width)
{
    if (position.x() >= width - 155 && position.y() <= 42)
        return TileZone::Star;
    if (position.x() >= width - 70 && position.y() > 55)
        return TileZone::Edit;
    return TileZone::Body;
}

AccountTileLook accountTileLookFor(const AccountTileState& state)
{
    AccountTileLook look;
    look.InnerFill = state.Hovered ? tileHoverColor : slateColor;
    // An Add tile leaves here, before the star and the captions are filled in; only its fill and
    // title colour are chosen.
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
        // The longer wording appears only while the pointer is over the star zone of a tile that
        // is not the default.
        look.Action = state.StarHovered ? QStringLiteral("SET AS DEFAULT") : QStringLiteral("SET DEFAULT");
    }
    return look;
}

QRectF accountTileFocusBox(TileZone zone, QSizeF size)
{
    const qreal w = size.width();
    switch (zone) {
    case TileZone::Star:
        return {w - 158, 12, 148, 30};
    case TileZone::Edit:
        return {w - 74, 63, 64, 26};
    case TileZone::Body:
        break;
    }
    // The body's ring runs 3 units inside the edge on all four sides.
    return {3, 3, w - 6, size.height() - 6};
}

AccountTileRenderer::AccountTileRenderer(const AccountTile& owner) : tile(owner)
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
    // Both captions share one style and are aligned to the trailing edge. The action caption gets
    // no text here; refresh() supplies it.
    for (TextRecord* caption : {&action, &edit}) {
        caption->Color = goldColor;
        caption->Bold = true;
        caption->PointSize = 10;
        caption->Alignment = Qt::AlignTrailing;
    }
    edit.Text = tile.Add ? QString() : QStringLiteral("EDIT");
}

// The widths leave room for the corners. At width 400 the title ends at 241, before the star at
// 246, and the username ends at 316, before the edit caption at 330. Both captions end 15 units
// from the right edge. Changes here need matching ones in accountTileZone() and
// accountTileFocusBox(), which repeat these positions as numbers of their own.
void AccountTileRenderer::layout(QSizeF size)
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

void AccountTileRenderer::refresh()
{
    const AccountTileLook look = accountTileLookFor(tile.state());
    title.Text = tile.Label;
    username.Text = tile.Username;
    border.Fill = slateColor;
    border.Stroke = goldColor;
    inner.Fill = look.InnerFill;
    title.Color = look.TitleColor;
    star.Visible = look.StarVisible;
    // The look of an Add tile names no star image, so none is looked up for it.
    if (look.StarVisible)
        star.setResource(starResource(look.StarImage));
    action.Text = look.Action;
    edit.Text = look.Edit;
    // The ring is placed anew on each refresh because the focus zone can change without a resize.
    focusRing.Geometry = accountTileFocusBox(tile.focusZone(), tile.sizeInUnits());
    refreshFocusRing(focusRing, tile, false);
}

AccountTile::AccountTile(QWidget* parent) : DrawnWidget(parent)
{
    setMinimumSize(scaledMinimum(AccountTileRenderer::minSize()));
}

AccountTile::~AccountTile() = default;

void AccountTile::tapped(QPointF position)
{
    tapZone(accountTileZone(position, sizeInUnits().width()));
}

void AccountTile::tapZone(TileZone zone)
{
    // Launch is the fallback: it serves the body of an account tile and the whole surface of an
    // Add tile, whatever zone is passed in.
    std::function<void()>* callback = &OnLaunch;
    if (!Add) {
        switch (zone) {
        case TileZone::Star:
            callback = &OnDefault;
            break;
        case TileZone::Edit:
            callback = &OnEdit;
            break;
        case TileZone::Body:
            break;
        }
    }
    // A callback that was left empty is skipped, since calling an empty std::function throws.
    if (*callback)
        (*callback)();
}

void AccountTile::mouseIn(QPointF position)
{
    m_hovered = true;
    // The star hover is stored without a refresh of its own: the tile refreshes once below.
    m_starHovered = !Add && accountTileZone(position, sizeInUnits().width()) == TileZone::Star;
    refresh();
}

void AccountTile::mouseMoved(QPointF position)
{
    updateStarHover(position);
}

void AccountTile::mouseOut()
{
    m_hovered = false;
    m_starHovered = false;
    refresh();
}

void AccountTile::updateStarHover(QPointF position)
{
    const bool inStar = !Add && accountTileZone(position, sizeInUnits().width()) == TileZone::Star;
    // Moves within the same zone end here, so the tile is redrawn only when the pointer enters or
    // leaves the star zone.
    if (inStar == m_starHovered)
        return;
    m_starHovered = inStar;
    refresh();
}

bool AccountTile::focusNextPrevChild(bool next)
{
    if (!Add) {
        // Tab steps forward and Shift+Tab back through the numeric values of TileZone, which must
        // keep Body first and Edit last. Returning true keeps the focus on this widget; a step
        // past either end, such as Tab from Edit, goes to the base class to move on to another
        // widget.
        const int zone = static_cast<int>(m_focusZone) + (next ? 1 : -1);
        if (zone >= static_cast<int>(TileZone::Body) && zone <= static_cast<int>(TileZone::Edit)) {
            m_focusZone = static_cast<TileZone>(zone);
            refresh();
            announceFocusZone();
            return true;
        }
    }
    return DrawnWidget::focusNextPrevChild(next);
}

// Moving between zones does not change Qt's focus widget, so no focus event arises by itself and
// this one is sent by hand. The index 0 for the star and 1 for the edit corner must match
// zoneOf().
void AccountTile::announceFocusZone()
{
    // Qt delivers accessibility events only while a screen reader is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(this);
    if (m_focusZone != TileZone::Body)
        face = face->child(m_focusZone == TileZone::Star ? 0 : 1);
    QAccessibleEvent event(face, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// Shift+Tab enters at the last zone so that going backwards visits the zones in reverse. An Add
// tile entered that way takes the second branch and starts on its body. The zone is set before the
// base handler runs, which therefore already sees the new one.
void AccountTile::focusInEvent(QFocusEvent* event)
{
    // Coming back to the window or from a popup keeps the zone.
    if (event->reason() == Qt::BacktabFocusReason && !Add)
        m_focusZone = TileZone::Edit;
    else if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_focusZone = TileZone::Body;
    DrawnWidget::focusInEvent(event);
}

QAccessibleInterface* AccountTile::makeAccessible()
{
    return new AccountTileAccessible(this);
}

QString AccountTile::zoneText(TileZone zone, QAccessible::Text kind) const
{
    if (kind == QAccessible::Name) {
        switch (zone) {
        case TileZone::Star:
            // The star's name follows its state, so a screen reader hears whether this account is
            // already the default.
            return Default ? QStringLiteral("Default account") : QStringLiteral("Set as default");
        case TileZone::Edit:
            return QStringLiteral("Edit");
        case TileZone::Body:
            return Label;
        }
    }
    if (kind == QAccessible::Description) {
        switch (zone) {
        case TileZone::Star:
            return QStringLiteral("Makes ") + Label + QStringLiteral(" the default account");
        case TileZone::Edit:
            return QStringLiteral("Edits the account ") + Label;
        case TileZone::Body:
            return accessibleText(kind);
        }
    }
    return {};
}

QString AccountTile::accessibleText(QAccessible::Text kind) const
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

void AccountTile::refresh()
{
    // The renderer's records are brought up to date first; update() only schedules the paint that
    // will read them.
    renderer().refresh();
    update();
}

// The parent owns the tile; without one, the caller does until the tile is placed in a layout or
// given a parent.
AccountTile* newAccountTile(const QString& label, const QString& username, bool isDefault,
                            std::function<void()> onLaunch, std::function<void()> onDefault,
                            std::function<void()> onEdit, QWidget* parent)
{
    auto* tile = new AccountTile(parent);
    tile->Label = label;
    tile->Username = username;
    tile->Default = isDefault;
    tile->OnLaunch = std::move(onLaunch);
    tile->OnDefault = std::move(onDefault);
    tile->OnEdit = std::move(onEdit);
    // Drawn from these flags at once: a default tile shows its star and DEFAULT from the first frame.
    tile->refresh();
    return tile;
}

} // namespace orvane::ui
