#pragma once

#include "launcher/widgets/custom_widget.h"

#include <array>
#include <functional>
#include <memory>

namespace orvane::ui {

enum class TileZone { Body, Star, Edit };

// Zones in the tile's own coordinates: the star zone is the top-right corner (x >= W - 155, y <= 42), the edit
// zone the bottom-right corner (x >= W - 70, y > 55); they never overlap.
TileZone accountTileZone(QPointF position, qreal width);

struct AccountTileLook {
    QColor InnerFill;
    QColor TitleColor;
    bool StarVisible = false;
    QString StarImage; // the named resource shown by the star
    QString Action;    // the default caption
    QString Edit;
};

struct AccountTileState {
    bool Default = false;
    bool Add = false;
    bool Hovered = false;
    bool StarHovered = false;
};

AccountTileLook accountTileLookFor(const AccountTileState& state);

// Where the focus ring goes while the keyboard is on a zone: inside the border around the whole tile for the
// body, around the star and its caption, around the "EDIT" caption.
QRectF accountTileFocusBox(TileZone zone, QSizeF size);

class AccountTile;

struct AccountTileRenderer {
    explicit AccountTileRenderer(const AccountTile& tile);
    AccountTileRenderer(const AccountTileRenderer&) = delete;
    AccountTileRenderer& operator=(const AccountTileRenderer&) = delete;

    void layout(QSizeF size);
    static QSizeF minSize() { return {300, 96}; }
    void refresh();

    const AccountTile& tile;
    RectRecord border;
    RectRecord inner;
    TextRecord title;
    TextRecord username;
    ImageRecord star;
    TextRecord action;
    TextRecord edit;
    RectRecord focusRing = focusRingRecord();
    const std::array<CanvasObject, 8> objects{&border, &inner, &title, &username, &star, &action, &edit, &focusRing};
};

// One saved account on the Accounts tab: the body launches, the star zone makes it the default, the "EDIT" corner
// opens the editor. The add-account tile is a tile with Label "+  ADD ACCOUNT", Add set and only OnLaunch: every
// tap on it launches. Fields are set before the first draw and do not change afterwards.
//
// From the keyboard each zone is a stop of its own: Tab enters the tile on the body, then moves to the star and
// to "EDIT" before it leaves the tile (Backtab the other way round), and Enter or Space taps the zone the focus is
// on. The add-account tile is one stop.
class AccountTile : public DrawnWidget<AccountTile, AccountTileRenderer> {
    Q_OBJECT
public:
    explicit AccountTile(QWidget* parent = nullptr);
    ~AccountTile() override;

    QString Label;
    QString Username;
    bool Default = false;
    bool Add = false;
    std::function<void()> OnLaunch;
    std::function<void()> OnDefault;
    std::function<void()> OnEdit;

    void tapped(QPointF position) override;
    void mouseIn(QPointF position) override;
    void mouseMoved(QPointF position) override;
    void mouseOut() override;
    void refresh() override;

    void activate() override { tapZone(m_focusZone); }
    QString accessibleText(QAccessible::Text kind) const override;
    // The tile with the star and "EDIT" corners as two child buttons (none on the add-account tile).
    QAccessibleInterface* makeAccessible() override;
    // What screen readers call the star and the edit corner, and what they say each does.
    QString zoneText(TileZone zone, QAccessible::Text kind) const;
    // Calls the zone's callback, if there is one; the add-account tile launches from every zone.
    void tapZone(TileZone zone);
    // The zone Enter and Space tap, and the focus ring surrounds.
    TileZone focusZone() const { return m_focusZone; }

    // Refreshes only when the pointer crosses the star zone's border.
    void updateStarHover(QPointF position);

    bool hovered() const { return m_hovered; }
    bool starHovered() const { return m_starHovered; }
    AccountTileState state() const { return {Default, Add, m_hovered, m_starHovered}; }

    QSize minimumSizeHint() const override { return scaledMinimum(AccountTileRenderer::minSize()); }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Tells screen readers which zone the keyboard moved to inside the tile.
    void announceFocusZone();

    bool m_hovered = false;
    bool m_starHovered = false;
    TileZone m_focusZone = TileZone::Body;
};

inline constexpr const char* addAccountLabel = "+  ADD ACCOUNT";

AccountTile* newAccountTile(const QString& label, const QString& username, bool isDefault,
                            std::function<void()> onLaunch, std::function<void()> onDefault,
                            std::function<void()> onEdit, QWidget* parent = nullptr);

} // namespace orvane::ui
