/*
 * Checks the wrapping grid both as plain arithmetic and as a live Qt layout. One table drives the
 * rectangles, the height for a width and the minimum size; a widget then has to report the same
 * row heights through Qt.
 */
#include "launcher/layouts/grid_wrap.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

namespace orvane::ui {
namespace {

const GridWrapLayout tiles{.cellWidth = 300, .cellHeight = 96, .spacing = 4};

TEST(GridWrapLayout, CellsFillRowsAndWrap)
{
    struct TestCase {
        std::size_t count;
        double width;
        std::vector<LayoutRect> expected;
        double height;
    };
    const TestCase cases[] = {
        {0, 700, {}, 0},
        {1, 700, {{0, 0, 300, 96}}, 96},
        {2, 700, {{0, 0, 300, 96}, {304, 0, 300, 96}}, 96},
        {3, 700, {{0, 0, 300, 96}, {304, 0, 300, 96}, {0, 100, 300, 96}}, 196},
        // Exactly three cells and their two gaps wide.
        {3, 908, {{0, 0, 300, 96}, {304, 0, 300, 96}, {608, 0, 300, 96}}, 96},
        {3, 907, {{0, 0, 300, 96}, {304, 0, 300, 96}, {0, 100, 300, 96}}, 196},
        // Narrower than a cell: still one column.
        {2, 120, {{0, 0, 300, 96}, {0, 100, 300, 96}}, 196},
    };
    for (const TestCase& c : cases) {
        const std::vector<LayoutSize> children(c.count, LayoutSize{300, 96});
        EXPECT_EQ(tiles.Layout(children, {c.width, 400}), c.expected) << c.count << " in " << c.width;
        EXPECT_EQ(tiles.heightFor(c.count, c.width), c.height) << c.count << " in " << c.width;
        // The minimum ignores the count, since cells can wrap down to one column; an empty grid
        // needs nothing.
        const LayoutSize minimum = c.count == 0 ? LayoutSize{} : LayoutSize{300, 96};
        EXPECT_EQ(tiles.MinSize(children), minimum);
    }
}

TEST(GridWrapLayout, TheQtLayoutAsksForTheHeightOfItsRows)
{
    QWidget grid;
    auto* layout = new GridWrapQtLayout(tiles, &grid);
    for (int i = 0; i < 5; ++i)
        layout->addWidget(new QWidget(&grid));
    EXPECT_TRUE(layout->hasHeightForWidth());
    // At 700 two columns take 604 and a third would need 908, so five widgets fill three rows; at
    // 1000 three fit and two rows remain.
    EXPECT_EQ(grid.heightForWidth(700), 3 * 96 + 2 * 4);
    EXPECT_EQ(grid.heightForWidth(1000), 2 * 96 + 4);
}

} // namespace
} // namespace orvane::ui
