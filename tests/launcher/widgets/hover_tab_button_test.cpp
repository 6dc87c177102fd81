/*
 * Checks the tab button, whose colours come from two functions: one for the moment its records are
 * built and one for each later refresh. They differ for a selected tab, whose background alpha
 * goes from 250 to 245. The first tests cover those functions and the icons derived from the
 * caption. The fixture then follows a 120 by 68 tab through layout, selection, hover and taps,
 * refreshing after each change of selection.
 */
#include "launcher/assets/assets.h"
#include "launcher/widgets/hover_tab_button.h"

#include "expected_colours.h"
#include "pointer_events.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <memory>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

TEST(TabButtonColours, StateTables)
{
    struct ColourCase {
        const char* Name;
        TabButtonColors Actual;
        TabButtonColors Expected;
    };
    // Hover turns the label to parchment in both selection states, but it changes the background
    // only while the tab is not selected. The border depends on selection alone.
    const ColourCase cases[] = {
        {"built", tabColorsAtCreation(false), {expectedTabIdle, expectedGold, expectedTransparent}},
        {"built selected", tabColorsAtCreation(true), {expectedTabSelected, expectedGold, expectedGold}},
        {"idle", tabColorsAfterRefresh(false, false), {expectedTabIdle, expectedGold, expectedTransparent}},
        {"hovered", tabColorsAfterRefresh(true, false), {expectedTabHover, expectedParchment, expectedTransparent}},
        {"selected", tabColorsAfterRefresh(false, true), {expectedTabSelectedRefreshed, expectedGold, expectedGold}},
        {"selected hovered",
         tabColorsAfterRefresh(true, true),
         {expectedTabSelectedRefreshed, expectedParchment, expectedGold}},
    };
    for (const ColourCase& entry : cases) {
        EXPECT_EQ(entry.Actual.Background, entry.Expected.Background) << entry.Name;
        EXPECT_EQ(entry.Actual.Label, entry.Expected.Label) << entry.Name;
        EXPECT_EQ(entry.Actual.ActiveBorder, entry.Expected.ActiveBorder) << entry.Name;
    }
}

TEST(NewHoverTabButton, NamesAndTintsItsIconsFromTheCaption)
{
    const QByteArray source = assets::configurationIconSvg();
    const QByteArray untouched = source;
    std::unique_ptr<HoverTabButton> tab(newHoverTabButton(QStringLiteral("Configuration"), source, [] {}));
    EXPECT_EQ(tab->Text, QStringLiteral("Configuration"));
    // The name is built from the lower-cased caption, so "Configuration" becomes
    // fa-configuration-gold.svg.
    EXPECT_EQ(tab->IconGold.Name, QStringLiteral("fa-configuration-gold.svg"));
    EXPECT_EQ(tab->IconBlack.Name, QStringLiteral("fa-configuration-black.svg"));
    // The replacement runs on a temporary copy, which leaves source intact for the comparison
    // further down.
    EXPECT_EQ(tab->IconGold.Content, QByteArray(source).replace("currentColor", expectedIconGoldTint));
    EXPECT_EQ(tab->IconBlack.Content, QByteArray(source).replace("currentColor", expectedIconBlackTint));
    EXPECT_EQ(source, untouched);
    EXPECT_FALSE(tab->selected() || tab->hovered());

    // A second caption shows that the names are not fixed, and the empty callback shows that a tab
    // can be built without one.
    std::unique_ptr<HoverTabButton> accounts(
        newHoverTabButton(QStringLiteral("Accounts"), assets::accountsIconSvg(), {}));
    EXPECT_EQ(accounts->IconGold.Name, QStringLiteral("fa-accounts-gold.svg"));
    EXPECT_EQ(accounts->IconBlack.Name, QStringLiteral("fa-accounts-black.svg"));
}

class HoverTabButtonWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        tab.reset(newHoverTabButton(QStringLiteral("Accounts"), assets::accountsIconSvg(), [this] { ++taps; }));
        tab->resize(120, 68);
        tab->show();
    }

    void expectColours(const QColor& background, const QColor& label, const QColor& border, const char* when)
    {
        const HoverTabRenderer& r = tab->renderer();
        EXPECT_EQ(r.background.Fill, background) << when;
        EXPECT_EQ(r.label.Color, label) << when;
        EXPECT_EQ(r.activeBorder.Fill, border) << when;
        // These two checks hold in every state the tests pass through: the gold icon stays visible
        // and the black one stays hidden, even on hover.
        EXPECT_TRUE(r.goldIcon.Visible) << when;
        EXPECT_FALSE(r.blackIcon.Visible) << when;
    }

    std::unique_ptr<HoverTabButton> tab;
    int taps = 0;
};

TEST_F(HoverTabButtonWidget, LayoutAndMinimumSize)
{
    const HoverTabRenderer& r = tab->renderer();
    EXPECT_EQ(r.background.Geometry, QRectF(0, 0, 120, 68));
    // Centred across the tab: (120 - 21) / 2 = 49.5.
    EXPECT_EQ(r.goldIcon.Geometry, QRectF(49.5, 12, 21, 21));
    EXPECT_EQ(r.blackIcon.Geometry, r.goldIcon.Geometry);
    EXPECT_EQ(r.label.Geometry, QRectF(0, 39, 120, textMinSize(r.label).height()));
    // The border is a strip 3 high along the bottom edge: 68 - 3 = 65.
    EXPECT_EQ(r.activeBorder.Geometry, QRectF(0, 65, 120, 3));
    EXPECT_TRUE(r.label.Bold);
    EXPECT_EQ(r.label.PointSize, 10);
    EXPECT_EQ(r.label.Alignment, Qt::AlignHCenter);
    EXPECT_EQ(tab->minimumSizeHint().height(), 68);
    // The width is the measured caption plus 34, rounded up, so it follows the installed font.
    EXPECT_EQ(tab->minimumSizeHint().width(),
              qCeil(textMinSize(tabButtonLabel(QStringLiteral("Accounts"))).width() + 34));
}

TEST_F(HoverTabButtonWidget, SelectedBeforeTheFirstDrawIsBuiltAt250ThenRefreshedAt245)
{
    // A layout asking for the size first must not fix the colours before the selection is made.
    tab->minimumSizeHint();
    tab->resize(130, 70);
    // Selected before this test first asks for the renderer, so the records have to be built with
    // the creation colours for a selected tab.
    tab->setSelected(true);
    expectColours(expectedTabSelected, expectedGold, expectedGold, "built selected");
    // Nothing but the refresh happens between the two checks, so it alone accounts for the alpha
    // going from 250 to 245.
    tab->refresh();
    expectColours(expectedTabSelectedRefreshed, expectedGold, expectedGold, "refreshed");
}

TEST_F(HoverTabButtonWidget, HoverAndSelection)
{
    expectColours(expectedTabIdle, expectedGold, expectedTransparent, "built");
    enter(*tab, {3, 3});
    expectColours(expectedTabHover, expectedParchment, expectedTransparent, "hovered");
    tab->setSelected(true);
    tab->refresh();
    expectColours(expectedTabSelectedRefreshed, expectedParchment, expectedGold, "selected and hovered");
    // Leaving redraws without an explicit refresh: the label goes back to gold while the selected
    // background and border stay.
    leave(*tab);
    expectColours(expectedTabSelectedRefreshed, expectedGold, expectedGold, "selected");
    tab->setSelected(false);
    tab->refresh();
    expectColours(expectedTabIdle, expectedGold, expectedTransparent, "deselected");
}

TEST_F(HoverTabButtonWidget, TapsCallTheCallbackWhenThereIsOne)
{
    pressAndRelease(*tab, {60, 30});
    EXPECT_EQ(taps, 1);
    // With no callback left, a tap has to be ignored.
    tab->OnTapped = nullptr;
    pressAndRelease(*tab, {60, 30});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tab->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace orvane::ui
