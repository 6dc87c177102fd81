/*
 * Works out child rectangles and minimum sizes for the plain containers from the children's
 * minimum sizes, the container's size and the record's own fields. No call leaves any state
 * behind, so Layout and MinSize can run in any order and as often as Qt asks. Rectangles come back
 * in child order, because the caller pairs them with its items by index. Sizes are not clamped
 * here, so a container that is too small can yield negative sizes or positions.
 */
#include "launcher/layouts/containers.h"

#include <algorithm>

namespace orvane::ui {

namespace {

// Width and height are maximised separately, so the result need not match one child: 10 x 40 and
// 30 x 20 give 30 x 40. No children gives 0 x 0.
LayoutSize largest(ChildSizes children)
{
    LayoutSize size;
    for (const LayoutSize& child : children) {
        size.width = std::max(size.width, child.width);
        size.height = std::max(size.height, child.height);
    }
    return size;
}

// The empty test comes first because size() is unsigned and 0 - 1 would wrap to a huge count.
// Three children at spacing 4 need 8.
double gapsOf(ChildSizes children, double spacing)
{
    return children.empty() ? 0 : spacing * static_cast<double>(children.size() - 1);
}

// An unset side matches no index; the optional is tested before it is read.
bool names(const std::optional<std::size_t>& side, std::size_t index)
{
    return side && *side == index;
}

} // namespace

Placement StackLayout::Layout(ChildSizes children, LayoutSize size) const
{
    return Placement(children.size(), LayoutRect{0, 0, size.width, size.height});
}

LayoutSize StackLayout::MinSize(ChildSizes children) const
{
    return largest(children);
}

Placement PaddedLayout::Layout(ChildSizes children, LayoutSize size) const
{
    // With padding 4, a 100 x 50 container gives each child 92 x 42 at (4, 4). The children share
    // this one rectangle.
    return Placement(children.size(),
                     LayoutRect{padding, padding, size.width - 2 * padding, size.height - 2 * padding});
}

LayoutSize PaddedLayout::MinSize(ChildSizes children) const
{
    const LayoutSize inner = largest(children);
    // The padding is added even without children, so an empty container still asks for twice the
    // padding each way.
    return {inner.width + 2 * padding, inner.height + 2 * padding};
}

Placement VerticalBoxLayout::Layout(ChildSizes children, LayoutSize size) const
{
    Placement placement;
    placement.reserve(children.size());
    double y = 0;
    for (const LayoutSize& child : children) {
        placement.push_back({0, y, size.width, child.height});
        // The step after the last child is computed but never used, so the column ends without a
        // trailing gap. The container's height is not read: children that do not fit run on below
        // its bottom edge.
        y += child.height + spacing;
    }
    return placement;
}

LayoutSize VerticalBoxLayout::MinSize(ChildSizes children) const
{
    // Starting from the gaps leaves only heights to add. Heights 20 and 30 at spacing 4 give 54,
    // which is where Layout's last child ends.
    LayoutSize size{0, gapsOf(children, spacing)};
    for (const LayoutSize& child : children) {
        size.width = std::max(size.width, child.width);
        size.height += child.height;
    }
    return size;
}

Placement HorizontalBoxLayout::Layout(ChildSizes children, LayoutSize size) const
{
    Placement placement;
    placement.reserve(children.size());
    double x = 0;
    for (const LayoutSize& child : children) {
        placement.push_back({x, 0, child.width, size.height});
        // Widths 50 and 30 at spacing 4 start at x = 0 and x = 54.
        x += child.width + spacing;
    }
    return placement;
}

LayoutSize HorizontalBoxLayout::MinSize(ChildSizes children) const
{
    LayoutSize size{gapsOf(children, spacing), 0};
    for (const LayoutSize& child : children) {
        size.width += child.width;
        size.height = std::max(size.height, child.height);
    }
    return size;
}

Placement CentringLayout::Layout(ChildSizes children, LayoutSize size) const
{
    Placement placement;
    placement.reserve(children.size());
    // Each child is centred on its own, so several overlap. One wider than the container overhangs
    // both sides equally: 120 in 100 starts at x = -10.
    for (const LayoutSize& child : children)
        placement.push_back(
            {(size.width - child.width) / 2, (size.height - child.height) / 2, child.width, child.height});
    return placement;
}

LayoutSize CentringLayout::MinSize(ChildSizes children) const
{
    return largest(children);
}

Placement BorderLayout::Layout(ChildSizes children, LayoutSize size) const
{
    // An index past the last child counts as an absent side, which keeps the lookup inside the
    // span.
    auto sizeOf = [&](const std::optional<std::size_t>& side) {
        return side && *side < children.size() ? children[*side] : LayoutSize{};
    };
    auto present = [&](const std::optional<std::size_t>& side) { return side && *side < children.size(); };
    // A present side reserves its own size plus one gap; an absent one reserves neither, so the
    // centre reaches that edge.
    const double topTaken = present(top) ? sizeOf(top).height + spacing : 0;
    const double bottomTaken = present(bottom) ? sizeOf(bottom).height + spacing : 0;
    const double leftTaken = present(left) ? sizeOf(left).width + spacing : 0;
    const double rightTaken = present(right) ? sizeOf(right).width + spacing : 0;
    // A height of 200 with a 30 top, a 20 bottom and spacing 4 leaves 200 - 34 - 24 = 142.
    const double middleHeight = size.height - topTaken - bottomTaken;

    Placement placement;
    placement.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const LayoutSize& child = children[i];
        // The first match decides, so an index given to two sides is placed by the earlier test.
        // Top and bottom span the full width, while left and right only get the height between
        // them.
        if (names(top, i))
            placement.push_back({0, 0, size.width, child.height});
        else if (names(bottom, i))
            placement.push_back({0, size.height - child.height, size.width, child.height});
        else if (names(left, i))
            placement.push_back({0, topTaken, child.width, middleHeight});
        else if (names(right, i))
            placement.push_back({size.width - child.width, topTaken, child.width, middleHeight});
        else
            placement.push_back({leftTaken, topTaken, size.width - leftTaken - rightTaken, middleHeight});
    }
    return placement;
}

LayoutSize BorderLayout::MinSize(ChildSizes children) const
{
    LayoutSize centre;
    LayoutSize sides[4];
    bool present[4] = {};
    // This order fixes what 0 to 3 mean in `sides` and `present` below.
    const std::optional<std::size_t>* named[4] = {&top, &bottom, &left, &right};
    for (std::size_t i = 0; i < children.size(); ++i) {
        bool side = false;
        for (int s = 0; s < 4; ++s)
            if (names(*named[s], i)) {
                sides[s] = children[i];
                present[s] = true;
                side = true;
            }
        // Centre children share one rectangle in Layout, so their sizes combine by maximum, not by
        // sum.
        if (!side) {
            centre.width = std::max(centre.width, children[i].width);
            centre.height = std::max(centre.height, children[i].height);
        }
    }
    double width = centre.width;
    double height = centre.height;
    // Left and right must be added before top and bottom, which span the finished middle row.
    // Centre 100 x 50, left 20 x 80, top 150 x 30 and spacing 4 give a 124 x 80 row, then 150 x
    // 114 in all.
    if (present[2]) {
        width += sides[2].width + spacing;
        height = std::max(height, sides[2].height);
    }
    if (present[3]) {
        width += sides[3].width + spacing;
        height = std::max(height, sides[3].height);
    }
    if (present[0]) {
        width = std::max(width, sides[0].width);
        height += sides[0].height + spacing;
    }
    if (present[1]) {
        width = std::max(width, sides[1].width);
        height += sides[1].height + spacing;
    }
    return {width, height};
}

Placement FixedCellLayout::Layout(ChildSizes children, LayoutSize) const
{
    // The container's size is ignored, and several children would lie on top of each other.
    return Placement(children.size(), LayoutRect{0, 0, width, height});
}

LayoutSize FixedCellLayout::MinSize(ChildSizes) const
{
    return {width, height};
}

Placement StepLayout::Layout(ChildSizes children, LayoutSize size) const
{
    if (children.size() != 4)
        return {};
    // The text starts at 44 and ends at width - 38, two units before the button. At the minimum
    // width of 240 it is 158 wide, ending at 202 with the button from 204 to 232.
    const double textWidth = size.width - 82;
    return {
        LayoutRect{10, 14, 24, 24},
        LayoutRect{44, 8, textWidth, 20},
        LayoutRect{44, 35, textWidth, children[2].height},
        LayoutRect{size.width - 36, 28, 28, 28},
    };
}

LayoutSize StepLayout::MinSize(ChildSizes) const
{
    // Fixed whatever the children ask for; in Layout only the detail's minimum height is read.
    return {240, 66};
}

} // namespace orvane::ui
