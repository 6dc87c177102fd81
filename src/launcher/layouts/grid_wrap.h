#pragma once

#include "launcher/layouts/geometry_layout.h"

#include <cstddef>

namespace orvane::ui {

// Cells of one size placed left to right and wrapped into as many rows as they need, `spacing` between
// neighbours. The minimum size is one cell; the height the cells need depends on the width they are given.
struct GridWrapLayout {
    double cellWidth = 0;
    double cellHeight = 0;
    double spacing = 0;

    // At least one column, however narrow the container.
    std::size_t columnsFor(double width) const;
    double heightFor(std::size_t count, double width) const;

    Placement Layout(ChildSizes children, LayoutSize size) const;
    LayoutSize MinSize(ChildSizes children) const;
};

// The grid as a Qt layout: a scroll area that resizes its widget asks it for the height of the rows the cells
// fill at the width on offer.
class GridWrapQtLayout final : public GeometryLayout {
public:
    explicit GridWrapQtLayout(GridWrapLayout record, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    GridWrapLayout m_record;
};

} // namespace orvane::ui
