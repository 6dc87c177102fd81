/*
 * Places the children of the launcher window's own containers by plain arithmetic on the record's
 * fields and the container's size. Layouts that need a set number of children check it before
 * indexing and return an empty placement otherwise, which GeometryLayout takes as leaving the
 * children where they are. MinSize is computed apart from Layout and often ignores the children,
 * so a change to one usually needs a look at the other.
 */
#include "launcher/layouts/launcher_layouts.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

namespace {

// Statue bitmap's place in the window: flush with the left edge, below the header.
constexpr LayoutRect statueBox{0, 101, 206, 650};

constexpr double statusIconSize = 28;
constexpr double selectorGap = 10;
constexpr double selectorMinBoxWidth = 300;
constexpr double selectorButtonPadding = 20;
constexpr double selectorMinWidth = 720;
constexpr double bodyMinCentreWidth = 480;

// Gives 0 for no children.
double largestMinHeight(ChildSizes children)
{
    double height = 0;
    for (const LayoutSize& child : children)
        height = std::max(height, child.height);
    return height;
}

} // namespace

Placement FixedHeightLayout::Layout(ChildSizes children, LayoutSize size) const
{
    return Placement(children.size(), LayoutRect{0, 0, size.width, height});
}

LayoutSize FixedHeightLayout::MinSize(ChildSizes) const
{
    // The children are not consulted, and a width of 1 lets the container become narrower than
    // they would ask for.
    return {1, height};
}

Placement FlushTopLayout::Layout(ChildSizes children, LayoutSize size) const
{
    if (children.size() != 2)
        return {};
    // The bar keeps its full height even in a shorter container; the content then gets height 0
    // instead of a negative one.
    return {LayoutRect{0, 0, size.width, topHeight},
            LayoutRect{0, topHeight, size.width, std::max(size.height - topHeight, 0.0)}};
}

LayoutSize FlushTopLayout::MinSize(ChildSizes children) const
{
    if (children.size() != 2)
        return {1, topHeight};
    // The bar is drawn at topHeight whatever it asks for, so only its width counts.
    return {std::max(children[0].width, children[1].width), topHeight + children[1].height};
}

Placement FlushColumnsLayout::Layout(ChildSizes children, LayoutSize size) const
{
    const double n = static_cast<double>(children.size());
    Placement placement;
    placement.reserve(children.size());
    // std::round takes halves away from zero; every edge is computed from i alone so neighbours agree on it.
    double left = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        // A width of 100 over three children gives edges 33, 67 and 100, so widths 33, 34 and 33:
        // the rounding never adds up to a gap. With no children the loop does not run, so n = 0
        // never divides.
        const double right = std::round(static_cast<double>(i + 1) * size.width / n);
        placement.push_back({left, 0, right - left, size.height});
        left = right;
    }
    return placement;
}

LayoutSize FlushColumnsLayout::MinSize(ChildSizes children) const
{
    double width = 0;
    for (const LayoutSize& child : children)
        width += child.width;
    return {width, largestMinHeight(children)};
}

Placement LeftInsetLayout::Layout(ChildSizes children, LayoutSize size) const
{
    // The left edge stays at `inset` even when the container is narrower, and the width stops at
    // 0.
    return Placement(children.size(), LayoutRect{inset, 0, std::max(size.width - inset, 0.0), size.height});
}

LayoutSize LeftInsetLayout::MinSize(ChildSizes children) const
{
    // Must come before children[0] is read. The first child alone sets the minimum.
    if (children.empty())
        return {inset, 0};
    return {children[0].width + inset, children[0].height};
}

Placement RightInsetLayout::Layout(ChildSizes children, LayoutSize size) const
{
    return Placement(children.size(), LayoutRect{0, 0, std::max(size.width - inset, 0.0), size.height});
}

LayoutSize RightInsetLayout::MinSize(ChildSizes children) const
{
    // The side of the inset does not change the total, so both records share one calculation.
    return LeftInsetLayout{inset}.MinSize(children);
}

Placement ClientSelectorLayout::Layout(ChildSizes children, LayoutSize size) const
{
    if (children.size() != 3)
        return {};
    // A 1000 wide container and a button asking for 130 give a box of 500, a button of 150 and a
    // total of 698, so the row runs from 151 to 849. Below a width of 600 the box stays at 300,
    // and `left` turns negative once the total no longer fits.
    const double boxWidth = std::max(size.width / 2, selectorMinBoxWidth);
    const double buttonWidth = children[2].width + selectorButtonPadding;
    const double total = statusIconSize + selectorGap + boxWidth + selectorGap + buttonWidth;
    const double left = (size.width - total) / 2;
    const double top = (size.height - height) / 2;
    const double boxLeft = left + statusIconSize + selectorGap;
    // The icon is centred within the row's height: at 42 it sits 7 below the row's top.
    return {LayoutRect{left, top + (height - statusIconSize) / 2, statusIconSize, statusIconSize},
            LayoutRect{boxLeft, top, boxWidth, height},
            LayoutRect{boxLeft + boxWidth + selectorGap, top, buttonWidth, height}};
}

LayoutSize ClientSelectorLayout::MinSize(ChildSizes) const
{
    return {selectorMinWidth, height};
}

Placement LauncherBodyLayout::Layout(ChildSizes children, LayoutSize size) const
{
    if (children.size() != 3)
        return {};
    // With columns of 270 and 320 and a gap of 8, a width of 1200 leaves 594 for the centre, and
    // the right column runs from 880 to 1200. Below 607 the centre stays at 1 and the right column
    // passes the container's edge.
    const double centreWidth = std::max(size.width - leftWidth - rightWidth - 2 * gap, 1.0);
    const double centreLeft = leftWidth + gap;
    return {LayoutRect{0, 0, leftWidth, size.height}, LayoutRect{centreLeft, 0, centreWidth, size.height},
            LayoutRect{centreLeft + centreWidth + gap, 0, rightWidth, size.height}};
}

LayoutSize LauncherBodyLayout::MinSize(ChildSizes children) const
{
    // The same columns ask for 606 + 480 = 1086, far above the width at which Layout starts
    // clamping.
    return {leftWidth + rightWidth + 2 * gap + bodyMinCentreWidth, std::max(largestMinHeight(children), 1.0)};
}

Placement StatueOverlayLayout::Layout(ChildSizes children, LayoutSize) const
{
    return Placement(children.size(), statueBox);
}

LayoutSize StatueOverlayLayout::MinSize(ChildSizes) const
{
    // Asks for next to nothing, so the 206 x 650 bitmap does not raise the container's minimum
    // size.
    return {1, 1};
}

Placement TightMenuLayout::Layout(ChildSizes children, LayoutSize size) const
{
    Placement placement;
    placement.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i)
        placement.push_back({0, static_cast<double>(i) * itemHeight, size.width, itemHeight});
    return placement;
}

LayoutSize TightMenuLayout::MinSize(ChildSizes children) const
{
    // Matches the column Layout builds: five entries of 42 need 210. The entries' own minimum
    // sizes are ignored in both.
    return {minWidth, static_cast<double>(children.size()) * itemHeight};
}

Placement MenuOverlayLayout::Layout(ChildSizes children, LayoutSize size) const
{
    if (children.size() != 2)
        return {};
    // The first child must be the dismiss layer and the second the menu. The menu's position is
    // relative to the container and is not shifted when the menu crosses an edge.
    return {LayoutRect{0, 0, size.width, size.height},
            LayoutRect{menuPosition.x, menuPosition.y, menuSize.width, menuSize.height}};
}

LayoutSize MenuOverlayLayout::MinSize(ChildSizes) const
{
    // Keeps a large menu from forcing the container to grow.
    return {1, 1};
}

} // namespace orvane::ui
