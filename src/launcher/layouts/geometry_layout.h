#pragma once

#include "launcher/layouts/launcher_layouts.h"

#include <QLayout>
#include <QList>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace orvane::ui {

// One of the records in launcher_layouts.h, or anything else with their Layout and MinSize.
template <typename Record>
concept LayoutRecord =
    std::convertible_to<std::invoke_result_t<decltype(&Record::Layout), const Record&, ChildSizes, LayoutSize>,
                        Placement> &&
    std::convertible_to<std::invoke_result_t<decltype(&Record::MinSize), const Record&, ChildSizes>, LayoutSize>;

// Applies one of the launcher's layout records to Qt widgets: the record decides every child's rectangle from the
// children's minimum sizes and the container's size, and the container's minimum size and size hint are the
// record's MinSize. Qt's own margins and spacing never enter. The records work in units; here the children's
// sizes become units and the rectangles pixels, at the window scale, rounded to whole pixels here and nowhere else.
class GeometryLayout : public QLayout {
public:
    using LayoutFunction = std::function<Placement(ChildSizes, LayoutSize)>;
    using MinSizeFunction = std::function<LayoutSize(ChildSizes)>;

    // Any record with Layout and MinSize, e.g. GeometryLayout(FixedHeightLayout{96}, container).
    template <LayoutRecord Record>
    explicit GeometryLayout(Record record, QWidget* parent = nullptr) : GeometryLayout(parent)
    {
        setRecord(std::move(record));
    }
    GeometryLayout(LayoutFunction layout, MinSizeFunction minSize, QWidget* parent = nullptr);
    ~GeometryLayout() override;

    // Replaces the rules, e.g. a menu overlay's position for a menu opened at another place, and lays out again.
    template <LayoutRecord Record> void setRecord(Record record)
    {
        setFunctions([record](ChildSizes children, LayoutSize size) { return record.Layout(children, size); },
                     [record](ChildSizes children) { return record.MinSize(children); });
    }
    void setFunctions(LayoutFunction layout, MinSizeFunction minSize);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    explicit GeometryLayout(QWidget* parent);

    std::vector<LayoutSize> childMinSizes() const;

    QList<QLayoutItem*> m_items;
    LayoutFunction m_layout;
    MinSizeFunction m_minSize;
};

// A rectangle in layout units on whole pixels. Position and size are each rounded half away from zero, so a
// fixed-size child keeps its size at a half-unit position.
QRect toPixels(const LayoutRect& rect);
// The same at a window scale (theme/window_scale.h): at 1 as above, else with the edges rounded.
QRect toPixels(const LayoutRect& rect, qreal scale);

} // namespace orvane::ui
