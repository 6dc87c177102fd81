#include "launcher/layouts/geometry_layout.h"

#include "launcher/theme/window_scale.h"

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

QRect toPixels(const LayoutRect& rect, qreal scale)
{
    if (scale == 1.0)
        return toPixels(rect);
    // Whole units are fractions of a pixel here: the edges are rounded, so that neighbours still share theirs.
    const int left = toPixel(rect.x * scale);
    const int top = toPixel(rect.y * scale);
    return {left, top, toPixel((rect.x + rect.width) * scale) - left, toPixel((rect.y + rect.height) * scale) - top};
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
        const QSizeF size = unitsOf(QSizeF(item->minimumSize()));
        sizes.push_back({size.width(), size.height()});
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
    return scaledMinimum(QSizeF(size.width, size.height));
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
    const QSizeF size = unitsOf(QSizeF(rect.size()));
    const Placement placement = m_layout(children, {size.width(), size.height()});
    if (placement.size() != static_cast<std::size_t>(m_items.size()))
        return;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QRect target = toPixels(placement[static_cast<std::size_t>(i)], windowScale()).translated(rect.topLeft());
        // Widgets get exactly their rectangle: going through the item would shrink them to their size policy's
        // maximum and centre them in it, and would skip hidden widgets, which then appear in the wrong place.
        if (QWidget* widget = m_items[i]->widget())
            widget->setGeometry(target);
        else
            m_items[i]->setGeometry(target);
    }
}

} // namespace orvane::ui
