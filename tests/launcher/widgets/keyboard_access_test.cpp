// The drawn widgets as keyboard and screen-reader controls: Tab order, the focus ring, Enter/Return/Space
// activation and what the accessibility interfaces report.
#include "launcher/assets/assets.h"
#include "launcher/theme/application_theme.h"
#include "launcher/widgets/account_tile.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/hover_icon_button.h"
#include "launcher/widgets/hover_tab_button.h"

#include "pointer_events.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

// One kind of drawn control: how to make it with a tap counter, what screen readers must hear, and where its
// renderer keeps the focus ring.
struct ControlKind {
    const char* Name;
    QAccessible::Role Role;
    const char* AccessibleName;
    QSize Size;
    // Returns a raw pointer without a parent; the caller has to give the control an owner.
    std::function<CustomWidget*(std::function<void()> onTap)> Make;
    // Casts down without a check, so it may be given only a control made by the same row.
    std::function<const RectRecord&(CustomWidget&)> Ring;
};

// The order of the rows matters. Tests reach the two buttons that can be disabled as 0 and 1, the
// tab as 2 and the tile as the last one, and the Tab order is expected to match. A new row in
// between would shift those indices.
const ControlKind controlKinds[] = {
    {"bordered button",
     QAccessible::Button,
     "SELECT CLIENT",
     {180, 42},
     [](std::function<void()> onTap) { return newBorderedButton(QStringLiteral("SELECT CLIENT"), std::move(onTap)); },
     [](CustomWidget& w) -> const RectRecord& { return static_cast<BorderedButton&>(w).renderer().focusRing; }},
    {"icon button",
     QAccessible::Button,
     "Check for updates",
     {32, 32},
     [](std::function<void()> onTap) {
         auto* button = new HoverIconButton(std::move(onTap));
         // The icon button draws no text, so its Caption is what supplies the name for screen
         // readers.
         button->Caption = QStringLiteral("Check for updates");
         return button;
     },
     [](CustomWidget& w) -> const RectRecord& { return static_cast<HoverIconButton&>(w).renderer().focusRing; }},
    {"tab button",
     QAccessible::PageTab,
     "Accounts",
     {120, 68},
     [](std::function<void()> onTap) {
         return newHoverTabButton(QStringLiteral("Accounts"), assets::accountsIconSvg(), std::move(onTap));
     },
     [](CustomWidget& w) -> const RectRecord& { return static_cast<HoverTabButton&>(w).renderer().focusRing; }},
    {"account tile",
     QAccessible::Button,
     "Main",
     {300, 96},
     [](std::function<void()> onTap) {
         return newAccountTile(QStringLiteral("Main"), QStringLiteral("stormrider42"), false, std::move(onTap), {}, {});
     },
     [](CustomWidget& w) -> const RectRecord& { return static_cast<AccountTile&>(w).renderer().focusRing; }},
};

// Delivers a press and its release directly to the widget, whether or not it has the focus. Both
// are handled before the function returns, so counters can be checked straight away. The
// autoRepeat flag marks both events as coming from a held key.
void sendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(&widget, &release);
}

// Tab as the user presses it: delivered to whatever has the focus.
void pressTab(bool backwards = false)
{
    QWidget* focused = QApplication::focusWidget();
    // A fatal assertion leaves only this helper; the calling test carries on and fails at its own
    // focus check.
    ASSERT_NE(focused, nullptr);
    // Qt reports Shift+Tab as a key of its own, Backtab.
    sendKey(*focused, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
}

// A shown, active window with an entry followed by one control of every kind, in the table's order. The entry
// starts with the focus, as a mouse user would have put it there.
class KeyboardAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* row = new QHBoxLayout(&window);
        entry = new QLineEdit(&window);
        row->addWidget(entry);
        for (const ControlKind& kind : controlKinds) {
            // The index comes from the row's position in the static table. Capturing kind by
            // reference is sound for the same reason: it refers to a table element, which outlives
            // the loop and the control.
            CustomWidget* control = kind.Make([this, &kind] { ++taps[&kind - controlKinds]; });
            control->setMinimumSize(kind.Size);
            // Adding the control to the window's layout makes the window its parent and owner. The
            // order of these calls also sets the order in which Tab visits the controls.
            row->addWidget(control);
            controls.push_back(control);
        }
        window.show();
        // Built, then refreshed once, as their owners do: from here on only focus may change the picture.
        for (CustomWidget* control : controls)
            control->refresh();
        // Qt reports a focus widget only for the active window, so activation has to be requested
        // and processed before the focus is set. If it fails, the assertion ends the set-up and
        // the test body does not run.
        window.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &window);
        entry->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(entry->hasFocus());
    }

    // kind must be an element of controlKinds itself. A copy would have an unrelated address and
    // give a meaningless index.
    CustomWidget& control(const ControlKind& kind) { return *controls[&kind - controlKinds]; }
    int tapsOf(const ControlKind& kind) const { return taps[&kind - controlKinds]; }

    // Owns the entry and the controls through Qt's parent and child relation; the pointers below
    // only refer to them.
    QWidget window;
    QLineEdit* entry = nullptr;
    std::vector<CustomWidget*> controls;
    // Sized from the table, so each row has its own counter, starting at zero.
    int taps[std::size(controlKinds)] = {};
};

TEST_F(KeyboardAccess, TabVisitsEveryControlInOrderAndTheTileZonesOneByOne)
{
    auto* tile = static_cast<AccountTile*>(controls.back());
    // Starts from the entry, so the first Tab lands on the first control and the last one on the
    // tile.
    for (const CustomWidget* expected : controls) {
        pressTab();
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
    EXPECT_EQ(tile->focusZone(), TileZone::Body);
    // The tile uses Tab itself while it has zones left, so the focus widget stays the same and
    // only the zone moves on from Body to Star to Edit. The Tab after Edit is the one that leaves
    // the tile.
    pressTab();
    EXPECT_EQ(QApplication::focusWidget(), tile);
    EXPECT_EQ(tile->focusZone(), TileZone::Star);
    pressTab();
    EXPECT_EQ(QApplication::focusWidget(), tile);
    EXPECT_EQ(tile->focusZone(), TileZone::Edit);
    pressTab();
    EXPECT_EQ(QApplication::focusWidget(), entry) << "the focus wraps round to the entry";

    // Backtab enters the tile on its last zone and walks back.
    pressTab(true);
    EXPECT_EQ(QApplication::focusWidget(), tile);
    EXPECT_EQ(tile->focusZone(), TileZone::Edit);
    // Two steps back, from Edit through Star to Body, before the next Backtab leaves the tile for
    // the tab button.
    pressTab(true);
    pressTab(true);
    EXPECT_EQ(tile->focusZone(), TileZone::Body);
    pressTab(true);
    EXPECT_EQ(QApplication::focusWidget(), controls[controls.size() - 2]);
}

TEST_F(KeyboardAccess, AMouseUserNeverSeesARing)
{
    for (const ControlKind& kind : controlKinds) {
        CustomWidget& w = control(kind);
        // The picture is taken before any click. Comparing whole images later also catches a ring
        // that was drawn while the flags denied it.
        const QImage before = w.grab().toImage();
        pressAndRelease(w, QPointF(10, 10));
        EXPECT_TRUE(entry->hasFocus()) << kind.Name << ": a click leaves the focus where it was";
        EXPECT_FALSE(w.focusRing()) << kind.Name;
        EXPECT_EQ(w.grab().toImage(), before) << kind.Name;

        // Focus given by a click (or by the program) draws no ring either.
        w.setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(w.hasFocus()) << kind.Name;
        EXPECT_FALSE(w.focusRing()) << kind.Name;
        EXPECT_FALSE(kind.Ring(w).Visible) << kind.Name;
        EXPECT_EQ(w.grab().toImage(), before) << kind.Name;
        // Hands the focus back, so that the next control starts without it.
        entry->setFocus(Qt::MouseFocusReason);
    }
}

TEST_F(KeyboardAccess, KeyboardFocusDrawsTheRingInTheFocusColour)
{
    // The colour is looked up in the theme of the window, the way the ring is expected to get it.
    const QColor focusColour = themeOf(&window).color(QStringLiteral("focus"), installedVariant());
    for (const ControlKind& kind : controlKinds) {
        CustomWidget& w = control(kind);
        const QImage before = w.grab().toImage();
        // These three reasons count as coming from the keyboard: Tab, Backtab and a shortcut.
        for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::ShortcutFocusReason}) {
            w.setFocus(reason);
            EXPECT_TRUE(w.focusRing()) << kind.Name << " reason " << reason;
            const RectRecord& ring = kind.Ring(w);
            EXPECT_TRUE(ring.Visible) << kind.Name;
            EXPECT_EQ(ring.Stroke, focusColour) << kind.Name;
            EXPECT_GT(ring.StrokeWidth, 0) << kind.Name;
            // A ring reaching beyond the widget would be clipped when painted, so it has to lie
            // wholly within.
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(w.size())).contains(ring.Geometry)) << kind.Name;
            EXPECT_NE(w.grab().toImage(), before) << kind.Name;

            // Takes the focus away before the next reason is tried. The picture must then match
            // the first one exactly, which shows that nothing of the ring is left behind.
            entry->setFocus(Qt::TabFocusReason);
            EXPECT_FALSE(w.focusRing()) << kind.Name;
            EXPECT_FALSE(kind.Ring(w).Visible) << kind.Name;
            EXPECT_EQ(w.grab().toImage(), before) << kind.Name;
        }
    }
}

// A hovered button is a slab of gold: the ring there takes the theme's colour for text on the primary colour.
TEST_F(KeyboardAccess, OnAHoveredButtonTheRingTakesTheColourForTextOnPrimary)
{
    const QColor onPrimary = themeOf(&window).color(QStringLiteral("foregroundOnPrimary"), installedVariant());
    const QColor focusColour = themeOf(&window).color(QStringLiteral("focus"), installedVariant());
    // The bordered button and the icon button, the two kinds that fill with gold on hover.
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        const ControlKind& kind = controlKinds[index];
        CustomWidget& w = control(kind);
        // Focused before the pointer enters, so a ring that is already showing has to change its
        // colour, and change it back on leaving.
        w.setFocus(Qt::TabFocusReason);
        enter(w, QPointF(10, 10));
        EXPECT_EQ(kind.Ring(w).Stroke, onPrimary) << kind.Name;
        leave(w);
        EXPECT_EQ(kind.Ring(w).Stroke, focusColour) << kind.Name;
    }
}

TEST_F(KeyboardAccess, TheRingComesBackWithTheWindow)
{
    CustomWidget& w = *controls.front();
    w.setFocus(Qt::TabFocusReason);
    // Stands in for switching to another window and back. The reason given on return is not a
    // keyboard one, so the widget has to remember that its ring was showing before.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&w, &out);
    EXPECT_FALSE(w.focusRing());
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&w, &in);
    EXPECT_TRUE(w.focusRing());
}

TEST_F(KeyboardAccess, EnterReturnAndSpaceTapOnceOtherKeysDoNot)
{
    struct KeyCase {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool AutoRepeat;
        int Taps;
    };
    // Keypad Enter arrives with the keypad modifier, so that modifier must not block a tap while
    // Control must. The held Space expects no tap, which keeps a key held down from activating a
    // control over and over.
    const KeyCase keyCases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, false, 1},
        {"held Space", Qt::Key_Space, Qt::NoModifier, true, 0},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, 0},
        {"A", Qt::Key_A, Qt::NoModifier, false, 0},
    };
    for (const ControlKind& kind : controlKinds) {
        CustomWidget& w = control(kind);
        w.setFocus(Qt::TabFocusReason);
        for (const KeyCase& key : keyCases) {
            // The counter keeps growing over the rows, so each key is judged by the difference it
            // makes.
            const int before = tapsOf(kind);
            sendKey(w, key.Key, key.Modifiers, key.AutoRepeat);
            EXPECT_EQ(tapsOf(kind) - before, key.Taps) << kind.Name << ", " << key.Name;
        }
    }
}

TEST_F(KeyboardAccess, ScreenReadersHearTheRoleTheNameAndTheFocus)
{
    for (const ControlKind& kind : controlKinds) {
        CustomWidget& w = control(kind);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&w);
        // The interface is used right away, so a missing one has to end the test here.
        ASSERT_NE(face, nullptr) << kind.Name;
        EXPECT_EQ(face->role(), kind.Role) << kind.Name;
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(kind.AccessibleName)) << kind.Name;
        EXPECT_TRUE(face->state().focusable) << kind.Name;
        // The focus is still on the entry or on the previous control, which makes this a real
        // change once setFocus runs.
        EXPECT_FALSE(face->state().focused) << kind.Name;
        w.setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(face->state().focused) << kind.Name;

        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr) << kind.Name;
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction())) << kind.Name;
        const int before = tapsOf(kind);
        // The press action has to reach the same callback as a click or a key, and before the call
        // returns, since the count is read on the next line.
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(tapsOf(kind) - before, 1) << kind.Name;
    }
}

TEST_F(KeyboardAccess, AnAccessibleNameSetOnTheWidgetWinsOverTheCaption)
{
    CustomWidget& w = *controls.front();
    // The drawn caption stays SELECT CLIENT; only the name given to screen readers is replaced.
    w.setAccessibleName(QStringLiteral("Choose the game client"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&w)->text(QAccessible::Name),
              QStringLiteral("Choose the game client"));
}

TEST_F(KeyboardAccess, TheCaptionIsReadAsItIsNow)
{
    auto& button = static_cast<BorderedButton&>(*controls.front());
    button.Text = QStringLiteral("Realm of Dawn");
    button.refresh();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), QStringLiteral("Realm of Dawn"));
}

TEST_F(KeyboardAccess, TabsReportTheirSelection)
{
    // Row 2 of the table is the tab button.
    auto& tab = static_cast<HoverTabButton&>(*controls[2]);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&tab);
    EXPECT_TRUE(face->state().selectable);
    EXPECT_FALSE(face->state().selected);
    tab.setSelected(true);
    tab.refresh();
    // The interface was fetched before the selection changed, so its state has to be worked out on
    // each query, not stored.
    EXPECT_TRUE(face->state().selected);
}

TEST_F(KeyboardAccess, AServerButtonReportsItsMenu)
{
    auto& button = static_cast<BorderedButton&>(*controls.front());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
    EXPECT_FALSE(face->state().hasPopup);
    // No refresh follows these writes: the interface has to read the fields directly. Dropdown
    // decides whether a popup is reported, and DropdownOpen whether it is expanded.
    button.Dropdown = true;
    EXPECT_TRUE(face->state().hasPopup);
    EXPECT_FALSE(face->state().expanded);
    button.DropdownOpen = true;
    EXPECT_TRUE(face->state().expanded);
}

// Disabling takes a button out of the Tab order, tells screen readers, and stops keys and the press action.
TEST_F(KeyboardAccess, DisabledButtonsLeaveTheTabOrder)
{
    struct DisableCase {
        const char* Name;
        // Used for both controls and controlKinds, which share the same order.
        std::size_t Index;
        std::function<void(CustomWidget&)> Disable;
        std::function<void(CustomWidget&)> Enable;
    };
    const DisableCase cases[] = {
        {"bordered button", 0, [](CustomWidget& w) { static_cast<BorderedButton&>(w).disable(); },
         [](CustomWidget& w) { static_cast<BorderedButton&>(w).enable(); }},
        {"icon button", 1, [](CustomWidget& w) { static_cast<HoverIconButton&>(w).disable(); },
         [](CustomWidget& w) { static_cast<HoverIconButton&>(w).enable(); }},
    };
    for (const DisableCase& button : cases) {
        CustomWidget& w = *controls[button.Index];
        const ControlKind& kind = controlKinds[button.Index];
        // Focused first, so that disabling has to give up the focus and the ring as well as refuse
        // new focus.
        w.setFocus(Qt::TabFocusReason);
        button.Disable(w);
        EXPECT_FALSE(w.hasFocus()) << button.Name;
        EXPECT_FALSE(kind.Ring(w).Visible) << button.Name;
        EXPECT_EQ(w.focusPolicy(), Qt::NoFocus) << button.Name;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&w);
        EXPECT_TRUE(face->state().disabled) << button.Name;
        const int before = tapsOf(kind);
        // Sent straight to the widget although it has lost the focus, so the disabled button
        // itself has to ignore the key. The same holds for the press action below.
        sendKey(w, Qt::Key_Return);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(tapsOf(kind), before) << button.Name;

        button.Enable(w);
        // Back to Tab focus only, not click focus, in line with clicks leaving the focus where it
        // was.
        EXPECT_EQ(w.focusPolicy(), Qt::TabFocus) << button.Name;
        EXPECT_FALSE(face->state().disabled) << button.Name;
    }
}

// Enter taps the zone the keyboard is on; the add-account tile is one stop that launches.
TEST(AccountTileKeys, EnterTapsTheFocusedZone)
{
    struct ZoneCase {
        const char* Name;
        bool Add;
        int Tabs; // presses of Tab inside the tile after it took the focus
        TileZone Zone;
        int Launches;
        int Defaults;
        int Edits;
    };
    // A normal tile starts on Body; one Tab reaches Star and a second reaches Edit. The add tile
    // takes no Tab here and launches from Body.
    const ZoneCase cases[] = {
        {"body", false, 0, TileZone::Body, 1, 0, 0},
        {"star", false, 1, TileZone::Star, 0, 1, 0},
        {"edit", false, 2, TileZone::Edit, 0, 0, 1},
        {"add tile", true, 0, TileZone::Body, 1, 0, 0},
    };
    for (const ZoneCase& entry : cases) {
        int launches = 0;
        int defaults = 0;
        int edits = 0;
        // The tile has no window around it and is never shown, so the focus is simulated with an
        // event, not requested. Each row gets a fresh tile and fresh counters.
        AccountTile tile;
        tile.Label = entry.Add ? QString::fromLatin1(addAccountLabel) : QStringLiteral("Main");
        tile.Add = entry.Add;
        tile.OnLaunch = [&] { ++launches; };
        tile.OnDefault = [&] { ++defaults; };
        tile.OnEdit = [&] { ++edits; };
        tile.resize(300, 96);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&tile, &in);
        for (int i = 0; i < entry.Tabs; ++i)
            sendKey(tile, Qt::Key_Tab);
        EXPECT_EQ(tile.focusZone(), entry.Zone) << entry.Name;
        // The ring has to surround the zone that the next key will tap, using the same box that
        // the helper computes for this size.
        EXPECT_EQ(tile.renderer().focusRing.Geometry, accountTileFocusBox(entry.Zone, QSizeF(300, 96))) << entry.Name;
        sendKey(tile, Qt::Key_Return);
        // All three counters are checked in every row, so a key that also set off a neighbouring
        // zone would fail.
        EXPECT_EQ(launches, entry.Launches) << entry.Name;
        EXPECT_EQ(defaults, entry.Defaults) << entry.Name;
        EXPECT_EQ(edits, entry.Edits) << entry.Name;
    }
}

TEST(AccountTileKeys, FocusBoxesSitInsideTheTileAroundTheirZones)
{
    const QSizeF size(300, 96);
    const QRectF tileBox(QPointF(0, 0), size);
    for (const TileZone zone : {TileZone::Body, TileZone::Star, TileZone::Edit}) {
        const QRectF box = accountTileFocusBox(zone, size);
        EXPECT_TRUE(tileBox.contains(box)) << static_cast<int>(zone);
        if (zone != TileZone::Body) {
            // A round trip for the two corners: the centre of the box drawn around a zone has to
            // map back to that zone. This ties the ring to the area that reacts to the pointer.
            EXPECT_EQ(accountTileZone(box.center(), size.width()), zone) << static_cast<int>(zone);
        }
    }
}

TEST(AccountTileKeys, ScreenReadersHearWhatTheTileDoes)
{
    // Built without callbacks, since only the texts are read. The name is the label "Main", not
    // the second string, and the description repeats that label.
    std::unique_ptr<AccountTile> tile(
        newAccountTile(QStringLiteral("Main"), QStringLiteral("stormrider42"), false, {}, {}, {}));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile.get());
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Main"));
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Launches the game with the account Main"));
}

// The star and edit corners are buttons of their own for screen readers, each pressing its own callback.
TEST(AccountTileKeys, TheStarAndEditCornersAreChildButtons)
{
    struct ChildCase {
        const char* Name;
        bool Default;
        int Index;
        const char* ChildName;
        int Defaults;
        int Edits;
    };
    // Child 0 is the star and child 1 the edit corner. The star's name changes when the account is
    // already the default, yet pressing it still calls the same callback.
    const ChildCase cases[] = {
        {"star", false, 0, "Set as default", 1, 0},
        {"star of the default", true, 0, "Default account", 1, 0},
        {"edit", false, 1, "Edit", 0, 1},
    };
    for (const ChildCase& entry : cases) {
        int launches = 0;
        int defaults = 0;
        int edits = 0;
        std::unique_ptr<AccountTile> tile(newAccountTile(
            QStringLiteral("Main"), QStringLiteral("stormrider42"), entry.Default, [&] { ++launches; },
            [&] { ++defaults; }, [&] { ++edits; }));
        tile->resize(300, 96);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile.get());
        ASSERT_EQ(face->childCount(), 2) << entry.Name;
        QAccessibleInterface* child = face->child(entry.Index);
        ASSERT_NE(child, nullptr) << entry.Name;
        // Index and parent have to lead back to where the child came from, because screen readers
        // walk the tree in both directions.
        EXPECT_EQ(face->indexOfChild(child), entry.Index) << entry.Name;
        EXPECT_EQ(child->parent(), face) << entry.Name;
        EXPECT_EQ(child->role(), QAccessible::Button) << entry.Name;
        EXPECT_EQ(child->text(QAccessible::Name), QString::fromUtf8(entry.ChildName)) << entry.Name;
        EXPECT_FALSE(child->text(QAccessible::Description).isEmpty()) << entry.Name;
        // Accessible rectangles and hit tests both use screen coordinates, so the child's own
        // centre has to find that child again.
        EXPECT_EQ(face->childAt(child->rect().center().x(), child->rect().center().y()), child) << entry.Name;
        ASSERT_NE(child->actionInterface(), nullptr) << entry.Name;
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Pressing a corner must not also launch the game, which is what the body of the tile
        // does.
        EXPECT_EQ(launches, 0) << entry.Name;
        EXPECT_EQ(defaults, entry.Defaults) << entry.Name;
        EXPECT_EQ(edits, entry.Edits) << entry.Name;
    }
}

// The add tile is a single action, so it exposes no star or edit corner and its own name is the
// fixed label.
TEST(AccountTileKeys, TheAddTileHasNoChildButtons)
{
    AccountTile tile;
    tile.Label = QString::fromLatin1(addAccountLabel);
    tile.Add = true;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&tile)->childCount(), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&tile)->text(QAccessible::Name),
              QString::fromLatin1(addAccountLabel));
}

TEST_F(KeyboardAccess, TheFocusedTileZoneIsTheFocusedChild)
{
    auto& tile = static_cast<AccountTile&>(*controls.back());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&tile);
    tile.setFocus(Qt::TabFocusReason);
    // On Body the tile itself holds the accessible focus, so no child is reported.
    EXPECT_EQ(face->focusChild(), nullptr);
    EXPECT_TRUE(face->state().focused);
    const struct {
        TileZone Zone;
        int Child;
    } steps[] = {{TileZone::Star, 0}, {TileZone::Edit, 1}};
    for (const auto& step : steps) {
        pressTab();
        // Stops here if the zone is wrong, since the child checks below would then compare against
        // the wrong corner.
        ASSERT_EQ(tile.focusZone(), step.Zone);
        EXPECT_EQ(face->focusChild(), face->child(step.Child));
        EXPECT_TRUE(face->child(step.Child)->state().focused);
        // With two children, 1 - Child is the other one: 0 gives 1 and 1 gives 0. The focus has to
        // move from one to the other, never rest on both.
        EXPECT_FALSE(face->child(1 - step.Child)->state().focused);
    }
}

} // namespace
} // namespace orvane::ui
