#include "launcher/layouts/grid_wrap.h"

#include "launcher/theme/window_scale.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

std::size_t GridWrapLayout::columnsFor(double width) const
{
    const double stride = cellWidth + spacing;
    if (stride <= 0)
        return 1;
    // The last column needs no gap after it, hence the extra spacing: cells of 100 with spacing 10
    // in 320 give 330 / 110 = 3 columns. The check above keeps a zero stride out of the division.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((width + spacing) / stride)));
}

double GridWrapLayout::heightFor(std::size_t count, double width) const
{
    // Without this, zero rows would yield a height of minus one spacing.
    if (count == 0)
        return 0;
    const std::size_t columns = columnsFor(width);
    // Integer division rounded up: 7 cells in 3 columns give 9 / 3 = 3 rows.
    const auto rows = static_cast<double>((count + columns - 1) / columns);
    return rows * cellHeight + (rows - 1) * spacing;
}

Placement GridWrapLayout::Layout(ChildSizes children, LayoutSize size) const
{
    const std::size_t columns = columnsFor(size.width);
    Placement placement;
    placement.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto column = static_cast<double>(i % columns);
        const auto row = static_cast<double>(i / columns);
        placement.push_back({column * (cellWidth + spacing), row * (cellHeight + spacing), cellWidth, cellHeight});
    }
    return placement;
}

LayoutSize GridWrapLayout::MinSize(ChildSizes children) const
{
    if (children.empty())
        return {};
    return {cellWidth, cellHeight};
}

GridWrapQtLayout::GridWrapQtLayout(GridWrapLayout record, QWidget* parent)
    : GeometryLayout(record, parent), m_record(record)
{
}

int GridWrapQtLayout::heightForWidth(int width) const
{
    const double height = m_record.heightFor(static_cast<std::size_t>(count()), unitsOf(QSizeF(width, 0)).width());
    return scaledMinimum(QSizeF(0, height)).height();
}

} // namespace orvane::ui
