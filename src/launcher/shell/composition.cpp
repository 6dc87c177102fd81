#include "launcher/shell/composition.h"

#include "launcher/layouts/containers.h"
#include "launcher/theme/application_theme.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/theme/window_scale.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/hover_icon_button.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace orvane::ui {

double themePadding()
{
    return installedTheme().size(QStringLiteral("padding"));
}

QWidget* stack(std::initializer_list<QWidget*> children)
{
    return container(StackLayout{}, children);
}

QWidget* padded(QWidget* child)
{
    return container(PaddedLayout{themePadding()}, {child});
}

QWidget* verticalBox(std::initializer_list<QWidget*> children)
{
    return container(VerticalBoxLayout{themePadding()}, children);
}

QWidget* horizontalBox(std::initializer_list<QWidget*> children)
{
    return container(HorizontalBoxLayout{themePadding()}, children);
}

QWidget* centred(QWidget* child)
{
    return container(CentringLayout{}, {child});
}

QWidget* fixedCell(double width, double height, QWidget* child)
{
    return container(FixedCellLayout{width, height}, {child});
}

// A part that is null gets no slot, so the record must name the children by the index they really
// got. With just right and centre given, centre is child 0, right is child 1, and the other sides
// stay unset.
QWidget* border(const BorderParts& parts)
{
    BorderLayout record;
    record.spacing = themePadding();
    auto* widget = new QWidget;
    // The layout starts with empty functions because the indexes are known once the children are
    // in; setRecord() below hands over the finished record.
    auto* layout = new GeometryLayout(GeometryLayout::LayoutFunction{}, GeometryLayout::MinSizeFunction{}, widget);
    std::size_t count = 0;
    auto add = [&](QWidget* child, std::optional<std::size_t>* side) {
        if (!child)
            return;
        if (side)
            *side = count;
        child->setParent(widget);
        layout->addWidget(child);
        ++count;
    };
    add(parts.centre, nullptr);
    add(parts.top, &record.top);
    add(parts.bottom, &record.bottom);
    add(parts.left, &record.left);
    add(parts.right, &record.right);
    layout->setRecord(record);
    return widget;
}

// The rectangle comes first so that it lies beneath the content. With a padding of 4 the content
// starts 8 units inside the panel's edge.
QWidget* framedPanel(const QColor& fill, QWidget* content)
{
    return stack({new CanvasRectangle(fill, bronzeStrokeColor, 1), padded(padded(content))});
}

QLabel* heading(const QString& text)
{
    return textLabel(text, goldColor, true, 12);
}

QTableView* rowPickerTable(QAbstractItemModel* model, const QString& accessibleName, const std::vector<int>& widths,
                           bool stretchLast)
{
    auto* table = new QTableView;
    table->setModel(model);
    table->setAccessibleName(accessibleName);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTextElideMode(Qt::ElideRight);
    table->setWordWrap(false);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setStretchLastSection(stretchLast);
    for (std::size_t column = 0; column < widths.size(); ++column)
        header->resizeSection(static_cast<int>(column), scaledPixels(widths[column]));
    return table;
}

void askToConfirm(QWidget* parent, const Confirmation& asked, std::function<void()> proceed)
{
    auto* box = new QMessageBox(asked.destructive ? QMessageBox::Warning : QMessageBox::Question, asked.title,
                                asked.question, QMessageBox::NoButton, parent);
    box->setObjectName(asked.objectName);
    QPushButton* ahead =
        box->addButton(asked.proceed, asked.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    ahead->setAccessibleName(asked.proceedAccessibleName);
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    // open() returns before the answer, so no caller is left to delete the box; closing it does.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel reaches this signal too, so the clicked button is compared. `proceed` must hold a
    // function: calling an empty one throws.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [ahead, proceed = std::move(proceed)](QAbstractButton* b) {
        if (b == ahead)
            proceed();
    });
    box->open();
}

} // namespace orvane::ui
