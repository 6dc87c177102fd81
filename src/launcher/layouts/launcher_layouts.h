#pragma once

#include "launcher/layouts/geometry.h"

#include <span>
#include <vector>

// The window's own layouts. Each is a record of parameters with two pure functions:
//   Layout(children, size) -> one rectangle per child, in order, relative to the container; an empty result means
//                             the children are left where they are (a layout that needs a fixed number of children
//                             places nothing when it gets another number);
//   MinSize(children)      -> the container's minimum size.
// `children` are the children's minimum sizes. Nothing is clamped unless stated: a row that does not fit gets
// negative positions rather than squeezed children.
namespace orvane::ui {

using ChildSizes = std::span<const LayoutSize>;
using Placement = std::vector<LayoutRect>;

// Every child is a full-width strip of `height` at the top; the container's own height is ignored.
struct FixedHeightLayout {
    double height = 0;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// A bar of `topHeight` over the content; exactly two children (bar, content).
struct FlushTopLayout {
    double topHeight = 0;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Equal columns whose edges are whole units, so neighbours share an edge and no gap opens between them.
struct FlushColumnsLayout {
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

struct LeftInsetLayout {
    double inset = 0;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

struct RightInsetLayout {
    double inset = 0;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// The centred row of status icon, client path box and SELECT CLIENT button; exactly three children.
struct ClientSelectorLayout {
    double height = 0;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Fixed side columns around a centre that takes the rest (at least 1); exactly three children.
struct LauncherBodyLayout {
    double leftWidth = 0;
    double rightWidth = 0;
    double gap = 0;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Pins the statue to the window's left edge at its bitmap's size, whatever the container.
struct StatueOverlayLayout {
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// A column of menu entries of `itemHeight` with no spacing.
struct TightMenuLayout {
    double itemHeight = 0;
    double minWidth = 0;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// The dismiss layer over the whole container and the menu at its given place; exactly two children.
struct MenuOverlayLayout {
    LayoutPoint menuPosition;
    LayoutSize menuSize;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// The values the window uses.
inline constexpr double headerHeight = 96;
inline constexpr double bottomBarHeight = 62;
inline constexpr double tabBarHeight = 74;
inline constexpr double statusRuleHeight = 1;
inline constexpr double bottomBarInset = 20;
inline constexpr double clientSelectorHeight = 42;
inline constexpr double statueColumnWidth = 270;
inline constexpr double statusColumnWidth = 320;
inline constexpr double bodyColumnGap = 8;
inline constexpr double menuItemHeight = 42;

} // namespace orvane::ui
