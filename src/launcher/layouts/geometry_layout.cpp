#include "launcher/layouts/geometry_layout.h"

#include <QWidget>

#include <cmath>

namespace orvane::ui {

namespace {

int toPixel(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

QRect toPixels(const LayoutRect& rect)
{
    return {toPixel(rect.x), toPixel(rect.y), toPixel(rect.width), toPixel(rect.height)};
}

GeometryLayout::GeometryLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

GeometryLayout::GeometryLayout(LayoutFunction layout, MinSizeFunction minSize, QWidget* parent) : GeometryLayout(parent)
{
    setFunctions(std::move(layout), std::move(minSize));
}

GeometryLayout::~GeometryLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void GeometryLayout::setFunctions(LayoutFunction layout, MinSizeFunction minSize)
{
    m_layout = std::move(layout);
    m_minSize = std::move(minSize);
    invalidate();
}

void GeometryLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int GeometryLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* GeometryLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* GeometryLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations GeometryLayout::expandingDirections() const
{
    // The containers fill whatever room they are given; the records decide what the children get of it.
    return Qt::Horizontal | Qt::Vertical;
}

std::vector<LayoutSize> GeometryLayout::childMinSizes() const
{
    std::vector<LayoutSize> sizes;
    sizes.reserve(m_items.size());
    for (const QLayoutItem* item : m_items) {
        const QSize size = item->minimumSize();
        sizes.push_back({static_cast<double>(size.width()), static_cast<double>(size.height())});
    }
    return sizes;
}

QSize GeometryLayout::minimumSize() const
{
    if (!m_minSize)
        return {0, 0};
    const std::vector<LayoutSize> children = childMinSizes();
    const LayoutSize size = m_minSize(children);
    // Round up: a minimum cut short by a fraction would clip the child that asked for it.
    return {static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height))};
}

QSize GeometryLayout::sizeHint() const
{
    return minimumSize();
}

void GeometryLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (!m_layout)
        return;
    const std::vector<LayoutSize> children = childMinSizes();
    const Placement placement =
        m_layout(children, {static_cast<double>(rect.width()), static_cast<double>(rect.height())});
    if (placement.size() != static_cast<std::size_t>(m_items.size()))
        return;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QRect target = toPixels(placement[static_cast<std::size_t>(i)]).translated(rect.topLeft());
        // Widgets get exactly their rectangle: going through the item would shrink them to their size policy's
        // maximum and centre them in it, and would skip hidden widgets, which then appear in the wrong place.
        if (QWidget* widget = m_items[i]->widget())
            widget->setGeometry(target);
        else
            m_items[i]->setGeometry(target);
    }
}

} // namespace orvane::ui
