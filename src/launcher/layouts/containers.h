#pragma once

#include "launcher/layouts/launcher_layouts.h"

#include <cstddef>
#include <optional>

// The toolkit's plain containers, in the same form as the window's own layouts (launcher_layouts.h): a record of
// parameters with pure Layout and MinSize functions. Every gap and inset is the theme's padding, passed in.
namespace orvane::ui {

// Every child gets the whole container; later children lie above earlier ones.
struct StackLayout {
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Every child inset by `padding` on each side.
struct PaddedLayout {
    double padding = 0;
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Children one below the other at their minimum heights and the full width, `spacing` between them.
struct VerticalBoxLayout {
    double spacing = 0;
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Children side by side at their minimum widths and the full height, `spacing` between them.
struct HorizontalBoxLayout {
    double spacing = 0;
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Every child at its minimum size in the middle of the container.
struct CentringLayout {
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Optional top, bottom, left and right children at their minimum sizes, `spacing` between each of them and the
// centre; every other child is a centre child and fills the rest. The indices name the children in the order they
// were added.
struct BorderLayout {
    std::optional<std::size_t> top{};
    std::optional<std::size_t> bottom{};
    std::optional<std::size_t> left{};
    std::optional<std::size_t> right{};
    double spacing = 0;
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// Every child in a cell of exactly width x height at the top-left corner.
struct FixedCellLayout {
    double width = 0;
    double height = 0;
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// A row of the STATUS column: icon, title, detail and retry button, exactly four children; at least 240 x 66.
struct StepLayout {
    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

} // namespace orvane::ui
