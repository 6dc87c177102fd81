/*
 * Checks the bordered button at two levels. Two table-driven tests call the pure functions that
 * turn a state into four colours and a size into chevron lines. The fixture tests then drive a
 * real 200 by 42 widget and read back the records its renderer would draw. Writes to public fields
 * such as Text and DropdownOpen reach those records at a later refresh, whereas entering, leaving,
 * disabling, enabling and resizing are expected to show at once.
 */
#include "launcher/widgets/bordered_button.h"

#include "expected_colours.h"
#include "pointer_events.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <memory>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

struct ColourCase {
    const char* Name;
    BorderedButtonState State;
    BorderedButtonColors Expected;
};

// The last colour of each row belongs to the chevron: it is transparent unless Dropdown is set,
// and then it equals the label colour. DropdownOpen changes no colour, only the chevron's shape.
// Disabled outranks both Hovered and Primary, so the primary disabled row equals the plain
// disabled one.
const ColourCase colourCases[] = {
    {"idle", {}, {expectedGold, expectedInk, expectedParchment, expectedTransparent}},
    {"idle dropdown", {.Dropdown = true}, {expectedGold, expectedInk, expectedParchment, expectedParchment}},
    {"open dropdown",
     {.Dropdown = true, .DropdownOpen = true},
     {expectedGold, expectedInk, expectedParchment, expectedParchment}},
    {"hovered", {.Hovered = true}, {expectedGold, expectedGold, expectedBlack, expectedTransparent}},
    {"hovered dropdown",
     {.Dropdown = true, .Hovered = true},
     {expectedGold, expectedGold, expectedBlack, expectedBlack}},
    {"disabled", {.Disabled = true}, {expectedDisabledEdge, expectedInk, expectedDisabledText, expectedTransparent}},
    {"disabled dropdown",
     {.Dropdown = true, .Disabled = true},
     {expectedDisabledEdge, expectedInk, expectedDisabledText, expectedDisabledText}},
    {"primary", {.Primary = true}, {expectedViolet, expectedVioletDeep, expectedParchment, expectedTransparent}},
    {"primary hovered",
     {.Hovered = true, .Primary = true},
     {expectedViolet, expectedViolet, expectedBlack, expectedTransparent}},
    {"primary hovered dropdown",
     {.Dropdown = true, .Hovered = true, .Primary = true},
     {expectedViolet, expectedViolet, expectedBlack, expectedBlack}},
    {"primary disabled",
     {.Disabled = true, .Primary = true},
     {expectedDisabledEdge, expectedInk, expectedDisabledText, expectedTransparent}},
    // Hover cannot coexist with disabled through the operations, but the table still puts disabled first.
    {"disabled beats hovered",
     {.Hovered = true, .Disabled = true, .Primary = true},
     {expectedDisabledEdge, expectedInk, expectedDisabledText, expectedTransparent}},
};

TEST(BorderedButtonColours, StateTable)
{
    for (const ColourCase& entry : colourCases) {
        const BorderedButtonColors colors = borderedButtonColorsFor(entry.State);
        // Each part is compared on its own and tagged with the row name, so one failure tells
        // which colour of which state is wrong and the remaining rows still run.
        EXPECT_EQ(colors.Outer, entry.Expected.Outer) << entry.Name;
        EXPECT_EQ(colors.Inner, entry.Expected.Inner) << entry.Name;
        EXPECT_EQ(colors.Label, entry.Expected.Label) << entry.Name;
        EXPECT_EQ(colors.Chevron, entry.Expected.Chevron) << entry.Name;
    }
}

struct ChevronCase {
    const char* Name;
    QSizeF Size;
    bool Open;
    QLineF Left;
    QLineF Right;
};

// The x values are width - 22, - 17 and - 12, and the y values are half the height plus or minus
// 2.5. For 200 by 42 that gives 178, 183, 188 and 18.5, 23.5. Width 10 gives -12, -7, -2: the
// lines may start left of the button, and no row expects them to be pulled back inside. Opening
// swaps the two y values, which turns the tip upwards.
const ChevronCase chevronCases[] = {
    {"closed", {200, 42}, false, {178, 18.5, 183, 23.5}, {183, 23.5, 188, 18.5}},
    {"open", {200, 42}, true, {178, 23.5, 183, 18.5}, {183, 18.5, 188, 23.5}},
    {"odd height", {100, 45}, false, {78, 20, 83, 25}, {83, 25, 88, 20}},
    {"narrower than 22", {20, 42}, false, {-2, 18.5, 3, 23.5}, {3, 23.5, 8, 18.5}},
    {"narrower than 22, open", {10, 42}, true, {-12, 23.5, -7, 18.5}, {-7, 18.5, -2, 23.5}},
};

TEST(BorderedButtonChevron, GeometryIsNeverClamped)
{
    for (const ChevronCase& entry : chevronCases) {
        const ChevronLines lines = layoutChevron(entry.Size, entry.Open);
        // Line equality covers direction as well, so Left has to end at the tip and Right has to
        // start there.
        EXPECT_EQ(lines.Left, entry.Left) << entry.Name;
        EXPECT_EQ(lines.Right, entry.Right) << entry.Name;
    }
}

class BorderedButtonWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory hands back a raw pointer and the fixture takes ownership of it. No parent is
        // set, so nothing else deletes the button.
        button.reset(newBorderedButton(QStringLiteral("SELECT CLIENT"), [this] { ++taps; }));
        // The geometry numbers in the tests below are worked out from this size.
        button->resize(200, 42);
        button->show();
    }

    // Reads the colours from the renderer's records instead of from pixels. Both chevron strokes
    // are checked against the single Chevron colour, so they can't drift apart.
    void expectColours(const BorderedButtonColors& expected, const char* when)
    {
        const BorderedButtonRenderer& r = button->renderer();
        EXPECT_EQ(r.outer.Fill, expected.Outer) << when;
        EXPECT_EQ(r.inner.Fill, expected.Inner) << when;
        EXPECT_EQ(r.label.Color, expected.Label) << when;
        EXPECT_EQ(r.chevronLeft.Color, expected.Chevron) << when;
        EXPECT_EQ(r.chevronRight.Color, expected.Chevron) << when;
    }

    // The tap callback captures the fixture, so the button must not outlive it. Owning it here
    // ties the two lifetimes together.
    std::unique_ptr<BorderedButton> button;
    int taps = 0;
};

TEST_F(BorderedButtonWidget, IsBuiltIdleAndLaidOut)
{
    EXPECT_EQ(button->Text, QStringLiteral("SELECT CLIENT"));
    EXPECT_FALSE(button->Dropdown || button->DropdownOpen || button->Primary || button->hovered() ||
                 button->disabled());
    const BorderedButtonRenderer& r = button->renderer();
    // Records are painted in array order, so the outer frame has to come first or it would cover
    // the others.
    EXPECT_EQ(r.objects[0], CanvasObject(&r.outer));
    EXPECT_EQ(r.objects[4], CanvasObject(&r.chevronRight));
    expectColours({expectedGold, expectedInk, expectedParchment, expectedTransparent}, "built");
    EXPECT_TRUE(r.label.Bold);
    EXPECT_EQ(r.label.PointSize, 13);
    EXPECT_EQ(r.label.Alignment, Qt::AlignHCenter);
    EXPECT_EQ(r.chevronLeft.StrokeWidth, 2);

    EXPECT_EQ(r.outer.Geometry, QRectF(0, 0, 200, 42));
    // The inner box is inset by 3 on each side: 200 - 6 = 194 and 42 - 6 = 36.
    EXPECT_EQ(r.inner.Geometry, QRectF(3, 3, 194, 36));
    // Text height depends on the installed font, so the label's vertical centring is checked with
    // a measured height, not a fixed number.
    const qreal h = textMinSize(r.label).height();
    EXPECT_EQ(r.label.Geometry, QRectF(0, (42 - h) / 2, 200, h));

    // The reference r was taken before this resize, so the same records have to be laid out again
    // in place. The new values are 120 - 6 = 114, 50 - 6 = 44, 120 - 22 = 98 and 25 - 2.5 = 22.5.
    button->resize(120, 50);
    EXPECT_EQ(r.inner.Geometry, QRectF(3, 3, 114, 44));
    EXPECT_EQ(r.chevronLeft.From, QPointF(98, 22.5));
}

TEST_F(BorderedButtonWidget, MinimumSizeFollowsTheCaption)
{
    const QSize first = button->minimumSizeHint();
    EXPECT_EQ(first.height(), 42);
    // The measured caption width plus 36 is rounded up, because rounding down could leave the
    // caption a fraction too narrow.
    EXPECT_EQ(first.width(), qCeil(textMinSize(borderedButtonLabel(button->Text)).width() + 36));
    button->Text = QStringLiteral("SELECT CLIENT FOLDER");
    // No refresh comes before this call, so the hint has to be computed from the current Text, not
    // from the label record.
    EXPECT_GT(button->minimumSizeHint().width(), first.width());
}

TEST_F(BorderedButtonWidget, OperationsDriveTheColours)
{
    // No refresh follows this write; the redraw caused by entering has to pick it up, which the
    // black chevron below proves.
    button->Dropdown = true;
    enter(*button, {10, 10});
    EXPECT_TRUE(button->hovered());
    expectColours({expectedGold, expectedGold, expectedBlack, expectedBlack}, "hovered");

    leave(*button);
    EXPECT_FALSE(button->hovered());
    expectColours({expectedGold, expectedInk, expectedParchment, expectedParchment}, "left");

    enter(*button, {10, 10});
    // The pointer is still inside at this point, so disabling itself has to clear the hover flag.
    button->disable();
    EXPECT_FALSE(button->hovered());
    EXPECT_TRUE(button->disabled());
    expectColours({expectedDisabledEdge, expectedInk, expectedDisabledText, expectedDisabledText}, "disabled");

    // No hover colouring while disabled, and leaving still clears the flag.
    enter(*button, {10, 10});
    EXPECT_FALSE(button->hovered());
    leave(*button);
    EXPECT_FALSE(button->hovered());
    expectColours({expectedDisabledEdge, expectedInk, expectedDisabledText, expectedDisabledText}, "disabled, left");

    // Enabling does not bring the hover back until the pointer enters again.
    button->enable();
    EXPECT_FALSE(button->hovered());
    expectColours({expectedGold, expectedInk, expectedParchment, expectedParchment}, "enabled");
}

TEST_F(BorderedButtonWidget, PrimaryDisabledIsGreyNotViolet)
{
    button->Primary = true;
    button->refresh();
    expectColours({expectedViolet, expectedVioletDeep, expectedParchment, expectedTransparent}, "primary");
    button->disable();
    expectColours({expectedDisabledEdge, expectedInk, expectedDisabledText, expectedTransparent}, "primary disabled");
}

TEST_F(BorderedButtonWidget, DropdownOpenFlipsTheChevronAtRefresh)
{
    button->Dropdown = true;
    button->refresh();
    EXPECT_EQ(button->renderer().chevronLeft.From, QPointF(178, 18.5));
    button->DropdownOpen = true;
    // Writing the field alone leaves the old shape in place. After the refresh the outer ends move
    // from 18.5 to 23.5.
    EXPECT_EQ(button->renderer().chevronLeft.From, QPointF(178, 18.5));
    button->refresh();
    EXPECT_EQ(button->renderer().chevronLeft.From, QPointF(178, 23.5));
    EXPECT_EQ(button->renderer().chevronRight.To, QPointF(188, 23.5));
}

TEST_F(BorderedButtonWidget, CaptionChangesShowAtTheNextRefresh)
{
    // Asks for the renderer before Text changes, so that the label record already holds the old
    // caption. Records first built after the change could pick up the new one and hide the
    // difference.
    button->renderer();
    button->Text = QStringLiteral("Realm of Ash");
    EXPECT_EQ(button->renderer().label.Text, QStringLiteral("SELECT CLIENT"));
    button->refresh();
    EXPECT_EQ(button->renderer().label.Text, QStringLiteral("Realm of Ash"));
}

TEST_F(BorderedButtonWidget, TapsReachTheCallbackOnlyWhileEnabled)
{
    pressAndRelease(*button, {100, 21});
    EXPECT_EQ(taps, 1);
    pressAndRelease(*button, {100, 21}, Qt::RightButton);
    EXPECT_EQ(taps, 1);
    pressAndRelease(*button, {250, 21}); // released outside
    EXPECT_EQ(taps, 1);

    button->disable();
    pressAndRelease(*button, {100, 21});
    EXPECT_EQ(taps, 1);
    button->enable();
    pressAndRelease(*button, {100, 21});
    EXPECT_EQ(taps, 2);

    // The button is enabled here, so the unchanged count comes from the missing callback, which a
    // tap has to tolerate.
    button->OnTapped = nullptr;
    pressAndRelease(*button, {100, 21});
    EXPECT_EQ(taps, 2);
}

TEST_F(BorderedButtonWidget, PointingHandInEveryStateAndTracksThePointer)
{
    // Without mouse tracking, Qt delivers move events only while a mouse button is held.
    EXPECT_TRUE(button->hasMouseTracking());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    button->disable();
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace orvane::ui
