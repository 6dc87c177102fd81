/*
 * Checks the account tile from its plain functions to its painted pixels: which zone a point
 * belongs to, which look a state gives, and what the widget makes of taps, hovering and drawing.
 * The fixture shows a 300 by 96 tile whose callbacks just count, so a tap is judged by the counter
 * that moves. Looks and places are read from the renderer's records, which follow a change of
 * state when the tile refreshes. The hover tests count those refreshes too, because a pointer move
 * should redraw the tile only when it changes the look.
 */
#include "launcher/assets/assets.h"
#include "launcher/widgets/account_tile.h"

#include "expected_colours.h"
#include "pointer_events.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

// The zones hang on the right edge. The star zone starts 155 from it and reaches down to y 42: x
// 145 on a width of 300, x 245 on 400. The edit zone starts 70 from it at y 56: x 230 and x 330.
// What lies between, such as y 43 or y 55, belongs to the body, even below the star.
TEST(AccountTileZones, BordersOnA300WideTile)
{
    struct ZoneCase {
        QPointF Position;
        qreal Width;
        TileZone Expected;
    };
    const ZoneCase cases[] = {
        {{145, 42}, 300, TileZone::Star}, {{144, 42}, 300, TileZone::Body}, {{145, 43}, 300, TileZone::Body},
        {{299, 0}, 300, TileZone::Star},  {{230, 56}, 300, TileZone::Edit}, {{230, 55}, 300, TileZone::Body},
        {{229, 56}, 300, TileZone::Body}, {{299, 95}, 300, TileZone::Edit}, {{0, 0}, 300, TileZone::Body},
        {{230, 42}, 300, TileZone::Star}, {{245, 42}, 400, TileZone::Star}, {{244, 42}, 400, TileZone::Body},
        {{330, 56}, 400, TileZone::Edit}, {{329, 56}, 400, TileZone::Body},
    };
    for (const ZoneCase& entry : cases) {
        EXPECT_EQ(accountTileZone(entry.Position, entry.Width), entry.Expected)
            << entry.Position.x() << "," << entry.Position.y() << " on " << entry.Width;
    }
}

TEST(AccountTileLook, StateTable)
{
    struct LookCase {
        const char* Name;
        AccountTileState State;
        AccountTileLook Expected;
    };
    const QString filled = QStringLiteral("star-filled.svg");
    const QString outline = QStringLiteral("star-outline.svg");
    const QString edit = QStringLiteral("EDIT");
    // Hovering changes the fill, and the star's own hover changes the caption to "SET AS DEFAULT".
    // A tile that is already the default keeps "DEFAULT" under the pointer. The add tile has a
    // gold title and neither star nor captions, and hovering changes nothing but its fill.
    const LookCase cases[] = {
        {"normal", {}, {expectedSlate, expectedParchment, true, outline, QStringLiteral("SET DEFAULT"), edit}},
        {"star hovered",
         {.Hovered = true, .StarHovered = true},
         {expectedTileHover, expectedParchment, true, outline, QStringLiteral("SET AS DEFAULT"), edit}},
        {"default",
         {.Default = true},
         {expectedSlate, expectedParchment, true, filled, QStringLiteral("DEFAULT"), edit}},
        {"default star hovered",
         {.Default = true, .Hovered = true, .StarHovered = true},
         {expectedTileHover, expectedParchment, true, filled, QStringLiteral("DEFAULT"), edit}},
        {"hovered",
         {.Hovered = true},
         {expectedTileHover, expectedParchment, true, outline, QStringLiteral("SET DEFAULT"), edit}},
        {"add", {.Add = true}, {expectedSlate, expectedGold, false, {}, {}, {}}},
        {"add hovered", {.Add = true, .Hovered = true}, {expectedTileHover, expectedGold, false, {}, {}, {}}},
    };
    for (const LookCase& entry : cases) {
        const AccountTileLook look = accountTileLookFor(entry.State);
        EXPECT_EQ(look.InnerFill, entry.Expected.InnerFill) << entry.Name;
        EXPECT_EQ(look.TitleColor, entry.Expected.TitleColor) << entry.Name;
        EXPECT_EQ(look.StarVisible, entry.Expected.StarVisible) << entry.Name;
        // For a hidden star the image name has no effect on what is shown, so it is left out of
        // the comparison.
        if (look.StarVisible) {
            EXPECT_EQ(look.StarImage, entry.Expected.StarImage) << entry.Name;
        }
        EXPECT_EQ(look.Action, entry.Expected.Action) << entry.Name;
        EXPECT_EQ(look.Edit, entry.Expected.Edit) << entry.Name;
    }
}

// Counts refreshes, to see that moving within the star zone does not redraw.
class CountingTile final : public AccountTile {
public:
    // The count covers refreshes the tile asks for itself, since its own calls arrive here through
    // the virtual method. The base call keeps the records up to date.
    void refresh() override
    {
        ++Refreshes;
        AccountTile::refresh();
    }
    int Refreshes = 0;
};

class AccountTileWidget : public ::testing::Test {
protected:
    // Does not refresh the tile, so a test starts with a count of zero and with the records as
    // they are first built.
    void SetUp() override
    {
        tile = std::make_unique<CountingTile>();
        tile->Label = QStringLiteral("Main");
        tile->Username = QStringLiteral("stormrider42");
        tile->OnLaunch = [this] { ++launches; };
        tile->OnDefault = [this] { ++defaults; };
        tile->OnEdit = [this] { ++edits; };
        tile->resize(300, 96);
        tile->show();
    }

    // Turns the tile from SetUp into the add tile without a refresh. OnLaunch stays as it was.
    void makeAddTile()
    {
        tile->Label = QString::fromLatin1(addAccountLabel);
        tile->Username.clear();
        tile->Add = true;
        // The star and edit callbacks stay set, so that a tap wrongly sent to one of them is
        // counted instead of being lost.
        tile->OnDefault = [this] { ++defaults; };
        tile->OnEdit = [this] { ++edits; };
    }

    std::unique_ptr<CountingTile> tile;
    int launches = 0;
    int defaults = 0;
    int edits = 0;
};

TEST_F(AccountTileWidget, TapsGoToTheirZonesCallbacks)
{
    struct TapCase {
        QPointF Position;
        int Launches;
        int Defaults;
        int Edits;
    };
    // The taps sit on both sides of the zone borders: (145, 42) is the last point of the star's
    // corner, and one step left or down launches. Likewise (230, 56) edits and (230, 55) launches.
    const TapCase cases[] = {
        {{145, 42}, 0, 1, 0}, {{144, 42}, 1, 0, 0}, {{145, 43}, 1, 0, 0},
        {{230, 56}, 0, 0, 1}, {{230, 55}, 1, 0, 0}, {{20, 80}, 1, 0, 0},
    };
    for (const TapCase& entry : cases) {
        // Back to zero for each tap, so that the expected numbers belong to this tap alone.
        launches = defaults = edits = 0;
        pressAndRelease(*tile, entry.Position);
        EXPECT_EQ(launches, entry.Launches) << entry.Position.x() << "," << entry.Position.y();
        EXPECT_EQ(defaults, entry.Defaults) << entry.Position.x() << "," << entry.Position.y();
        EXPECT_EQ(edits, entry.Edits) << entry.Position.x() << "," << entry.Position.y();
    }
}

TEST_F(AccountTileWidget, TheDefaultTileStillReportsStarTaps)
{
    // The tile does not swallow a star tap when it is the default already; what to do about it is
    // left to the callback.
    tile->Default = true;
    pressAndRelease(*tile, {290, 5});
    EXPECT_EQ(defaults, 1);
}

TEST_F(AccountTileWidget, MissingCallbacksIgnoreTaps)
{
    tile->OnLaunch = nullptr;
    tile->OnDefault = nullptr;
    tile->OnEdit = nullptr;
    // One point in each zone: body, star and edit. Calling an empty std::function throws, so the
    // tile has to test each callback before using it.
    for (QPointF position : {QPointF(10, 10), QPointF(200, 10), QPointF(250, 80)})
        pressAndRelease(*tile, position);
    EXPECT_EQ(launches + defaults + edits, 0);
}

TEST_F(AccountTileWidget, TheAddTileLaunchesFromEveryPointAndShowsNoStar)
{
    makeAddTile();
    // The four corners, then one point that would be the star and one that would be edit on an
    // ordinary tile. All six have to launch.
    for (QPointF position :
         {QPointF(0, 0), QPointF(299, 0), QPointF(299, 95), QPointF(0, 95), QPointF(145, 42), QPointF(230, 56)})
        pressAndRelease(*tile, position);
    EXPECT_EQ(launches, 6);
    EXPECT_EQ(defaults + edits, 0);

    // This point lies in the star zone of an ordinary tile. On the add tile it counts as plain
    // hovering, so moving on to another such point brings no refresh.
    enter(*tile, {290, 5});
    EXPECT_TRUE(tile->hovered());
    EXPECT_FALSE(tile->starHovered());
    const int refreshes = tile->Refreshes;
    moveTo(*tile, {200, 10});
    EXPECT_EQ(tile->Refreshes, refreshes);

    const AccountTileRenderer& r = tile->renderer();
    EXPECT_FALSE(r.star.Visible);
    EXPECT_TRUE(r.action.Text.isEmpty());
    EXPECT_TRUE(r.edit.Text.isEmpty());
    EXPECT_EQ(r.title.Text, QStringLiteral("+  ADD ACCOUNT"));
    EXPECT_EQ(r.title.Color, expectedGold);
}

TEST_F(AccountTileWidget, TheAddTileIsBuiltWithoutStarOrEdit)
{
    makeAddTile();
    // No refresh has run since the tile became the add tile, so the records have to be built from
    // its fields no earlier than this call.
    const AccountTileRenderer& r = tile->renderer();
    EXPECT_FALSE(r.star.Visible);
    EXPECT_TRUE(r.edit.Text.isEmpty());
    EXPECT_EQ(r.title.Color, expectedGold);
}

TEST_F(AccountTileWidget, IsBuiltAndLaidOutByTheTable)
{
    const AccountTileRenderer& r = tile->renderer();
    EXPECT_EQ(r.border.Fill, expectedSlate);
    EXPECT_EQ(r.border.Stroke, expectedGold);
    EXPECT_EQ(r.border.StrokeWidth, 1);
    EXPECT_EQ(r.inner.Fill, expectedSlate);
    EXPECT_EQ(r.title.Color, expectedParchment);
    EXPECT_TRUE(r.title.Bold);
    EXPECT_EQ(r.title.PointSize, 16);
    EXPECT_EQ(r.username.Color, expectedGold);
    EXPECT_FALSE(r.username.Bold);
    EXPECT_EQ(r.username.PointSize, 12);
    EXPECT_TRUE(r.star.Visible);
    EXPECT_EQ(r.star.resource().Content, assets::namedResource(QStringLiteral("star-outline.svg")));
    // The caption beside the star stays empty until the first refresh, while the edit caption is
    // there from the start.
    EXPECT_TRUE(r.action.Text.isEmpty());
    EXPECT_EQ(r.edit.Text, QStringLiteral("EDIT"));
    for (const TextRecord* caption : {&r.action, &r.edit}) {
        EXPECT_EQ(caption->Color, expectedGold);
        EXPECT_TRUE(caption->Bold);
        EXPECT_EQ(caption->PointSize, 10);
        // Trailing alignment makes both captions end at the same line whatever their text: 167 +
        // 118 and 230 + 55 are both 285, 15 short of the tile's edge.
        EXPECT_EQ(caption->Alignment, Qt::AlignTrailing);
    }

    struct PlaceCase {
        const char* Name;
        QRectF Actual;
        QRectF Expected;
    };
    // The inner fill is the tile less the one pixel border on each side: 300 - 2 by 96 - 2. The
    // title ends at 16 + 125 = 141, left of the star zone that begins at 145, and the star itself
    // starts at 146, inside it.
    const PlaceCase places[] = {
        {"border", r.border.Geometry, {0, 0, 300, 96}}, {"inner", r.inner.Geometry, {1, 1, 298, 94}},
        {"title", r.title.Geometry, {16, 17, 125, 24}}, {"username", r.username.Geometry, {16, 50, 200, 20}},
        {"star", r.star.Geometry, {146, 17, 18, 18}},   {"action", r.action.Geometry, {167, 16, 118, 22}},
        {"edit", r.edit.Geometry, {230, 67, 55, 18}},
    };
    for (const PlaceCase& entry : places)
        EXPECT_EQ(entry.Actual, entry.Expected) << entry.Name;
    EXPECT_EQ(tile->minimumSizeHint(), QSize(300, 96));
    EXPECT_EQ(tile->minimumSize(), QSize(300, 96));
}

TEST_F(AccountTileWidget, DefaultTileShowsTheFilledStarAfterRefresh)
{
    tile->Default = true;
    // Setting the field alone does not redraw; the records follow with this call.
    tile->refresh();
    const AccountTileRenderer& r = tile->renderer();
    EXPECT_EQ(r.star.resource().Name, QStringLiteral("star-filled.svg"));
    EXPECT_EQ(r.star.resource().Content, assets::namedResource(QStringLiteral("star-filled.svg")));
    // An image with a size shows that the star's content was really loaded, not just named.
    EXPECT_FALSE(r.star.intrinsicSize().isEmpty());
    EXPECT_EQ(r.action.Text, QStringLiteral("DEFAULT"));
}

TEST_F(AccountTileWidget, HoverColoursTheInnerFillAndLeavingClearsBothFlags)
{
    // Gives the caption its text before the pointer arrives, so the test starts from the tile's
    // settled look.
    tile->refresh();
    enter(*tile, {20, 80});
    EXPECT_TRUE(tile->hovered());
    EXPECT_FALSE(tile->starHovered());
    EXPECT_EQ(tile->renderer().inner.Fill, expectedTileHover);
    EXPECT_EQ(tile->renderer().action.Text, QStringLiteral("SET DEFAULT"));

    moveTo(*tile, {200, 20});
    EXPECT_TRUE(tile->starHovered());
    EXPECT_EQ(tile->renderer().action.Text, QStringLiteral("SET AS DEFAULT"));

    // The pointer leaves from within the star zone, so both flags are set at this moment. Clearing
    // one alone would leave the fill or the caption in its hovered look.
    leave(*tile);
    EXPECT_FALSE(tile->hovered());
    EXPECT_FALSE(tile->starHovered());
    EXPECT_EQ(tile->renderer().inner.Fill, expectedSlate);
    EXPECT_EQ(tile->renderer().action.Text, QStringLiteral("SET DEFAULT"));
}

TEST_F(AccountTileWidget, EnteringInTheStarZoneRefreshesOnce)
{
    enter(*tile, {200, 20});
    // Both flags are set before the single refresh. A refresh for each flag would count two and
    // draw an intermediate look.
    EXPECT_EQ(tile->Refreshes, 1);
    EXPECT_TRUE(tile->starHovered());
    EXPECT_EQ(tile->renderer().action.Text, QStringLiteral("SET AS DEFAULT"));
}

TEST_F(AccountTileWidget, StarHoverRedrawsOnlyWhenCrossingTheZoneBorder)
{
    enter(*tile, {20, 80});
    // Entering refreshes once by itself; the table counts from here.
    const int afterEnter = tile->Refreshes;

    struct MoveCase {
        QPointF Position;
        bool StarHovered;
        int Refreshes; // since entering
    };
    // The counts add up along the path: into the star zone at (145, 42) makes 1, out at (145, 43)
    // makes 2, back in at (250, 42) makes 3. Moving into the edit zone at (250, 80) adds nothing,
    // as that zone has no hovered look.
    const MoveCase moves[] = {
        {{30, 80}, false, 0}, {{144, 42}, false, 0}, {{145, 42}, true, 1},  {{200, 10}, true, 1},
        {{299, 0}, true, 1},  {{145, 43}, false, 2}, {{250, 80}, false, 2}, {{250, 42}, true, 3},
    };
    for (const MoveCase& entry : moves) {
        moveTo(*tile, entry.Position);
        EXPECT_EQ(tile->starHovered(), entry.StarHovered) << entry.Position.x() << "," << entry.Position.y();
        EXPECT_EQ(tile->Refreshes - afterEnter, entry.Refreshes) << entry.Position.x() << "," << entry.Position.y();
    }
}

TEST_F(AccountTileWidget, PaintsAOnePixelGoldRingAroundTheFill)
{
    tile->refresh();
    // The image has the tile's size, so its pixels match the tile's points one to one. It starts
    // transparent, so a spot the tile leaves unpainted fails the colour checks.
    QImage image(300, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so it has finished with the image before the pixels
        // are read.
        QPainter painter(&image);
        tile->render(&painter);
    }
    // The ring reaches into the square corners and is one pixel wide: (0, 0) is gold and (1, 1)
    // already has the fill.
    EXPECT_EQ(image.pixelColor(0, 0), expectedGold);
    EXPECT_EQ(image.pixelColor(299, 95), expectedGold);
    EXPECT_EQ(image.pixelColor(150, 0), expectedGold);
    EXPECT_EQ(image.pixelColor(1, 1), expectedSlate);
    EXPECT_EQ(image.pixelColor(5, 90), expectedSlate);

    enter(*tile, {20, 80});
    // Cleared again, so that the colours below come from the second drawing and not from the
    // first.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        tile->render(&painter);
    }
    EXPECT_EQ(image.pixelColor(0, 0), expectedGold);
    EXPECT_EQ(image.pixelColor(5, 90), expectedTileHover);
}

} // namespace
} // namespace orvane::ui
