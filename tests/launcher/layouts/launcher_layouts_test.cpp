/*
 * Runs the launcher's layout records through two tables, one for where children are placed and one
 * for the smallest container. Each row wraps a record in a plain function object, so records of
 * different types share one table and one test body. The placement test hands the row's child
 * sizes and container to the wrapped call and compares the list of rectangles; the minimum test
 * does the same with child sizes alone. No widgets are involved, so a failure points at the
 * arithmetic of the records.
 */
#include "launcher/layouts/containers.h"
#include "launcher/layouts/launcher_layouts.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace orvane::ui {

// googletest finds PrintTo by argument-dependent lookup, so this stands in the named namespace;
// inside the unnamed one it would not be seen for LayoutRect, and a failed comparison would print
// without these readable numbers.
void PrintTo(const LayoutRect& rect, std::ostream* out)
{
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ")";
}

void PrintTo(const LayoutSize& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

namespace {

using LayoutCall = std::function<Placement(ChildSizes, LayoutSize)>;
using MinSizeCall = std::function<LayoutSize(ChildSizes)>;

// Hides the record's type behind LayoutCall, so that one table can hold rows for every kind of
// layout. The lambda keeps its own copy of the record, which lets rows pass temporaries such as
// FixedHeightLayout{1}.
template <typename Record> LayoutCall layoutOf(Record record)
{
    return [record](ChildSizes children, LayoutSize size) { return record.Layout(children, size); };
}

// The counterpart of layoutOf for minimum sizes; it too copies the record, so the call outlives
// the temporary it was made from.
template <typename Record> MinSizeCall minSizeOf(Record record)
{
    return [record](ChildSizes children) { return record.MinSize(children); };
}

// For rows whose result depends on how many children there are and not on their sizes. No expected
// rectangle in those rows contains the 40 by 30; a row where the sizes count lists them itself.
std::vector<LayoutSize> anyChildren(std::size_t n)
{
    return std::vector<LayoutSize>(n, LayoutSize{40, 30});
}

// Shared by both tables, which copy it while they are initialised, so it is defined above them. At
// 1180 wide the columns take 270 and 320 and the two gaps 8 each, leaving 1180 - 270 - 320 - 16 =
// 574 for the centre. The minimum width of 1086 leaves the centre 480.
const LauncherBodyLayout windowBody{statueColumnWidth, statusColumnWidth, bodyColumnGap};

struct LayoutCase {
    std::string name;
    LayoutCall layout;
    std::vector<LayoutSize> children;
    LayoutSize container;
    // One rectangle for each child, in child order. A layout that demands a certain number of
    // children returns an empty list for another number, which is how the rows about wrong counts
    // are written.
    Placement expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

// An empty expectation means the children are left where they are.
const LayoutCase layoutCases[] = {
    {"FixedHeightStripAtTheTopOfATallerContainer",
     layoutOf(FixedHeightLayout{1}),
     anyChildren(2),
     {574, 300},
     {{0, 0, 574, 1}, {0, 0, 574, 1}}},
    {"FixedHeightIgnoresAShorterContainer",
     layoutOf(FixedHeightLayout{96}),
     anyChildren(1),
     {1180, 50},
     {{0, 0, 1180, 96}}},
    {"FixedHeightWithoutChildren", layoutOf(FixedHeightLayout{62}), {}, {1180, 62}, {}},

    {"FlushTopGivesTheContentTheRest",
     layoutOf(FlushTopLayout{74}),
     anyChildren(2),
     {574, 640},
     {{0, 0, 574, 74}, {0, 74, 574, 566}}},
    {"FlushTopContentNeverNegative",
     layoutOf(FlushTopLayout{74}),
     anyChildren(2),
     {574, 50},
     {{0, 0, 574, 74}, {0, 74, 574, 0}}},
    {"FlushTopOneChildIsNotLaidOut", layoutOf(FlushTopLayout{74}), anyChildren(1), {574, 640}, {}},
    {"FlushTopThreeChildrenAreNotLaidOut", layoutOf(FlushTopLayout{74}), anyChildren(3), {574, 640}, {}},

    {"FlushColumnsShareRoundedEdges",
     layoutOf(FlushColumnsLayout{}),
     anyChildren(4),
     {10, 74},
     {{0, 0, 3, 74}, {3, 0, 2, 74}, {5, 0, 3, 74}, {8, 0, 2, 74}}},
    {"FlushColumnsThirds",
     layoutOf(FlushColumnsLayout{}),
     anyChildren(3),
     {1000, 74},
     {{0, 0, 333, 74}, {333, 0, 334, 74}, {667, 0, 333, 74}}},
    {"FlushColumnsHalfGoesAwayFromZero",
     layoutOf(FlushColumnsLayout{}),
     anyChildren(2),
     {1001, 74},
     {{0, 0, 501, 74}, {501, 0, 500, 74}}},
    {"FlushColumnsLastEdgeIsTheRoundedWidth",
     layoutOf(FlushColumnsLayout{}),
     anyChildren(2),
     {573.6, 74},
     {{0, 0, 287, 74}, {287, 0, 287, 74}}},
    {"FlushColumnsWithoutChildren", layoutOf(FlushColumnsLayout{}), {}, {1000, 74}, {}},

    {"LeftInset", layoutOf(LeftInsetLayout{20}), anyChildren(1), {590, 62}, {{20, 0, 570, 62}}},
    {"LeftInsetNarrowerThanTheInset",
     layoutOf(LeftInsetLayout{20}),
     anyChildren(2),
     {15, 62},
     {{20, 0, 0, 62}, {20, 0, 0, 62}}},
    {"RightInset", layoutOf(RightInsetLayout{20}), anyChildren(1), {590, 62}, {{0, 0, 570, 62}}},
    {"RightInsetNarrowerThanTheInset", layoutOf(RightInsetLayout{20}), anyChildren(1), {15, 62}, {{0, 0, 0, 62}}},

    {"ClientSelectorCentredRow",
     layoutOf(ClientSelectorLayout{42}),
     {{28, 28}, {100, 30}, {100, 30}},
     {1000, 42},
     {{166, 7, 28, 28}, {204, 0, 500, 42}, {714, 0, 120, 42}}},
    {"ClientSelectorTooNarrowKeepsTheMinimumBoxAndGoesNegative",
     layoutOf(ClientSelectorLayout{42}),
     {{28, 28}, {100, 30}, {180, 30}},
     {500, 60},
     {{-24, 16, 28, 28}, {14, 9, 300, 42}, {324, 9, 200, 42}}},
    {"ClientSelectorKeepsHalves",
     layoutOf(ClientSelectorLayout{42}),
     {{28, 28}, {100, 30}, {101, 30}},
     {801, 43},
     {{115.75, 7.5, 28, 28}, {153.75, 0.5, 400.5, 42}, {564.25, 0.5, 121, 42}}},
    {"ClientSelectorTwoChildrenAreNotLaidOut", layoutOf(ClientSelectorLayout{42}), anyChildren(2), {1000, 42}, {}},

    {"LauncherBodyInTheWindow",
     layoutOf(windowBody),
     anyChildren(3),
     {1180, 640},
     {{0, 0, 270, 640}, {278, 0, 574, 640}, {860, 0, 320, 640}}},
    {"LauncherBodyTooNarrowKeepsACentreOfOne",
     layoutOf(windowBody),
     anyChildren(3),
     {600, 640},
     {{0, 0, 270, 640}, {278, 0, 1, 640}, {287, 0, 320, 640}}},
    {"LauncherBodyFourChildrenAreNotLaidOut", layoutOf(windowBody), anyChildren(4), {1180, 640}, {}},

    {"StatueInASmallContainer", layoutOf(StatueOverlayLayout{}), anyChildren(1), {10, 10}, {{0, 101, 206, 650}}},
    {"StatueInTheWindow", layoutOf(StatueOverlayLayout{}), anyChildren(1), {1180, 760}, {{0, 101, 206, 650}}},

    {"TightMenuStacksEntries",
     layoutOf(TightMenuLayout{42, 150}),
     anyChildren(3),
     {150, 126},
     {{0, 0, 150, 42}, {0, 42, 150, 42}, {0, 84, 150, 42}}},
    {"TightMenuIgnoresTheContainerHeight",
     layoutOf(TightMenuLayout{42, 150}),
     anyChildren(2),
     {180, 10},
     {{0, 0, 180, 42}, {0, 42, 180, 42}}},

    {"MenuOverlayLayerAndMenu",
     layoutOf(MenuOverlayLayout{{900.5, 592}, {150, 126}}),
     anyChildren(2),
     {1180, 760},
     {{0, 0, 1180, 760}, {900.5, 592, 150, 126}}},
    {"MenuOverlayMenuMayLeaveTheContainer",
     layoutOf(MenuOverlayLayout{{-10, -20}, {150, 84}}),
     anyChildren(2),
     {100, 50},
     {{0, 0, 100, 50}, {-10, -20, 150, 84}}},
    {"MenuOverlayOneChildIsNotLaidOut",
     layoutOf(MenuOverlayLayout{{0, 0}, {150, 84}}),
     anyChildren(1),
     {1180, 760},
     {}},
    {"MenuOverlayThreeChildrenAreNotLaidOut",
     layoutOf(MenuOverlayLayout{{0, 0}, {150, 84}}),
     anyChildren(3),
     {1180, 760},
     {}},

    {"StackGivesEveryChildTheWhole",
     layoutOf(StackLayout{}),
     anyChildren(2),
     {300, 200},
     {{0, 0, 300, 200}, {0, 0, 300, 200}}},
    {"PaddedInsetsOnEverySide", layoutOf(PaddedLayout{4}), anyChildren(1), {300, 200}, {{4, 4, 292, 192}}},
    {"VerticalBoxStacksMinimumHeightsWithGaps",
     layoutOf(VerticalBoxLayout{4}),
     {{10, 20}, {50, 30}, {5, 0}},
     {300, 500},
     {{0, 0, 300, 20}, {0, 24, 300, 30}, {0, 58, 300, 0}}},
    {"HorizontalBoxRowsMinimumWidthsWithGaps",
     layoutOf(HorizontalBoxLayout{4}),
     {{10, 20}, {50, 30}},
     {300, 42},
     {{0, 0, 10, 42}, {14, 0, 50, 42}}},
    {"CentringKeepsTheMinimumSize", layoutOf(CentringLayout{}), {{100, 20}}, {300, 50}, {{100, 15, 100, 20}}},
    {"CentringAChildLargerThanTheContainer", layoutOf(CentringLayout{}), {{400, 20}}, {300, 20}, {{-50, 0, 400, 20}}},
    {"BorderSidesAroundTheCentre",
     layoutOf(BorderLayout{.top = 1, .bottom = 2, .left = 3, .right = 4, .spacing = 4}),
     {{10, 10}, {100, 20}, {100, 30}, {40, 10}, {60, 10}},
     {500, 400},
     {{44, 24, 392, 342}, {0, 0, 500, 20}, {0, 370, 500, 30}, {0, 24, 40, 342}, {440, 24, 60, 342}}},
    {"BorderWithOnlyATop",
     layoutOf(BorderLayout{.top = 1, .spacing = 4}),
     {{10, 10}, {100, 20}},
     {500, 400},
     {{0, 24, 500, 376}, {0, 0, 500, 20}}},
    {"BorderWithoutACentre",
     layoutOf(BorderLayout{.left = 0, .right = 1, .spacing = 4}),
     {{100, 30}, {300, 42}},
     {1164, 54},
     {{0, 0, 100, 54}, {864, 0, 300, 54}}},
    {"FixedCellWhateverTheContainer", layoutOf(FixedCellLayout{220, 18}), anyChildren(1), {500, 40}, {{0, 0, 220, 18}}},
    {"StepRow",
     layoutOf(StepLayout{}),
     {{20, 20}, {200, 17}, {150, 15}, {32, 32}},
     {292, 66},
     {{10, 14, 24, 24}, {44, 8, 210, 20}, {44, 35, 210, 15}, {256, 28, 28, 28}}},
    {"StepRowLeavesOtherCountsAlone", layoutOf(StepLayout{}), anyChildren(3), {292, 66}, {}},
};

class LayoutPlacement : public testing::TestWithParam<LayoutCase> {};

// The client selector rows show the arithmetic best. At 1000 wide the middle box takes half, 500,
// and the last child its minimum of 100 plus 20; with the 28 icon and two gaps of 10 the row is
// 668 wide and starts at (1000 - 668) / 2 = 166. At 500 wide the box stops at 300 instead of 250,
// the row needs 548, and the start becomes -24: it stays centred and overhangs both sides. At 801
// nothing is rounded, so it starts at 115.75.
TEST_P(LayoutPlacement, PlacesEveryChild)
{
    const LayoutCase& c = GetParam();
    // Flush columns round shared edges rather than widths: four columns in 10 have edges 0, 2.5,
    // 5, 7.5 and 10, which round to 0, 3, 5, 8 and 10, giving widths 3, 2, 3, 2 with no gap or
    // overlap. In the border row the centre gets what the sides and their spacing leave: 500 - (40
    // + 4) - (60 + 4) = 392 wide and 400 - (20 + 4) - (30 + 4) = 342 high.
    EXPECT_EQ(c.layout(c.children, c.container), c.expected);
}

// The case name becomes part of the test name, where googletest accepts only letters, digits and
// underscores and refuses duplicates. A new row therefore needs a unique name without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutPlacement, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& test) { return test.param.name; });

struct MinSizeCase {
    std::string name;
    MinSizeCall minSize;
    std::vector<LayoutSize> children;
    LayoutSize expected;
};

// Found by argument-dependent lookup because it shares the unnamed namespace with MinSizeCase.
void PrintTo(const MinSizeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Flush top adds its 74 bar to the second child's height and ignores the first child's: {100, 300}
// and {200, 50} give 200 by 124. The border sums along each axis, 40 + 4 + 10 + 4 + 60 = 118 wide
// and 20 + 4 + 10 + 4 + 30 = 68 high, unless a wider top sets the width, as 300 does. Some
// minimums ignore the children altogether: the client selector stays at 720 by 42 even with
// children 900 wide, and the overlays ask for 1 by 1.
const MinSizeCase minSizeCases[] = {
    {"FixedHeight", minSizeOf(FixedHeightLayout{62}), {{300, 100}}, {1, 62}},
    {"FlushTopUsesOnlyTheBarWidth", minSizeOf(FlushTopLayout{74}), {{100, 300}, {200, 50}}, {200, 124}},
    {"FlushTopWidestChild", minSizeOf(FlushTopLayout{74}), {{400, 10}, {200, 50}}, {400, 124}},
    {"FlushTopWrongCount", minSizeOf(FlushTopLayout{74}), {{400, 10}}, {1, 74}},
    {"FlushColumnsSumsWidths", minSizeOf(FlushColumnsLayout{}), {{10, 5}, {20, 30}, {5, 7}}, {35, 30}},
    {"FlushColumnsEmpty", minSizeOf(FlushColumnsLayout{}), {}, {0, 0}},
    {"LeftInsetFirstChild", minSizeOf(LeftInsetLayout{20}), {{100, 30}, {500, 90}}, {120, 30}},
    {"LeftInsetEmpty", minSizeOf(LeftInsetLayout{20}), {}, {20, 0}},
    {"RightInsetFirstChild", minSizeOf(RightInsetLayout{20}), {{100, 30}, {500, 90}}, {120, 30}},
    {"RightInsetEmpty", minSizeOf(RightInsetLayout{20}), {}, {20, 0}},
    {"ClientSelector", minSizeOf(ClientSelectorLayout{42}), {{28, 28}, {900, 30}, {900, 30}}, {720, 42}},
    {"LauncherBodyTallestChild", minSizeOf(windowBody), {{10, 10}, {10, 300}, {10, 50}}, {1086, 300}},
    {"LauncherBodyAtLeastOneHigh", minSizeOf(windowBody), {{10, 0}, {10, 0}, {10, 0}}, {1086, 1}},
    {"LauncherBodyEmpty", minSizeOf(windowBody), {}, {1086, 1}},
    {"StatueOverlay", minSizeOf(StatueOverlayLayout{}), {{206, 650}}, {1, 1}},
    {"TightMenu", minSizeOf(TightMenuLayout{42, 150}), {{300, 10}, {300, 10}, {300, 10}}, {150, 126}},
    {"TightMenuEmpty", minSizeOf(TightMenuLayout{42, 150}), {}, {150, 0}},
    {"MenuOverlay", minSizeOf(MenuOverlayLayout{{10, 10}, {150, 84}}), {{1180, 760}, {150, 84}}, {1, 1}},
    {"Stack", minSizeOf(StackLayout{}), {{10, 50}, {40, 5}}, {40, 50}},
    {"Padded", minSizeOf(PaddedLayout{4}), {{10, 50}}, {18, 58}},
    {"VerticalBox", minSizeOf(VerticalBoxLayout{4}), {{10, 20}, {50, 30}, {5, 0}}, {50, 58}},
    {"VerticalBoxEmpty", minSizeOf(VerticalBoxLayout{4}), {}, {0, 0}},
    {"HorizontalBox", minSizeOf(HorizontalBoxLayout{4}), {{10, 20}, {50, 30}}, {64, 30}},
    {"Centring", minSizeOf(CentringLayout{}), {{10, 20}}, {10, 20}},
    {"Border",
     minSizeOf(BorderLayout{.top = 1, .bottom = 2, .left = 3, .right = 4, .spacing = 4}),
     {{10, 10}, {100, 20}, {100, 30}, {40, 10}, {60, 10}},
     {118, 68}},
    {"BorderWideTop", minSizeOf(BorderLayout{.top = 1, .spacing = 4}), {{10, 10}, {300, 20}}, {300, 34}},
    {"FixedCell", minSizeOf(FixedCellLayout{150, 42}), {{300, 10}}, {150, 42}},
    {"StepRow", minSizeOf(StepLayout{}), {{20, 20}, {400, 17}, {150, 15}, {32, 32}}, {240, 66}},
};

class LayoutMinSize : public testing::TestWithParam<MinSizeCase> {};

TEST_P(LayoutMinSize, IsTheContainersMinimum)
{
    const MinSizeCase& c = GetParam();
    // Empty child lists pass through here too, so records have to cope with having no first or
    // widest child: the left inset then answers its inset of 20 by 0.
    EXPECT_EQ(c.minSize(c.children), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutMinSize, testing::ValuesIn(minSizeCases),
                         [](const testing::TestParamInfo<MinSizeCase>& test) { return test.param.name; });

} // namespace
} // namespace orvane::ui
