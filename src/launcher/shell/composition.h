#pragma once

#include "launcher/layouts/geometry_layout.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractItemModel;
class QLabel;
class QTableView;

// The building blocks of the window's arrangement: containers laid out by the launcher's layout records and the two
// framings the window repeats.
namespace orvane::ui {

// The theme's padding: the gap of boxes and borders and the inset of padded containers.
double themePadding();

// A plain container whose children, in the order given, are placed by `record`. Later children lie above
// earlier ones where they overlap.
template <LayoutRecord Record> QWidget* container(Record record, std::initializer_list<QWidget*> children)
{
    auto* widget = new QWidget;
    auto* layout = new GeometryLayout(std::move(record), widget);
    for (QWidget* child : children) {
        child->setParent(widget);
        layout->addWidget(child);
    }
    return widget;
}

QWidget* stack(std::initializer_list<QWidget*> children);
QWidget* padded(QWidget* child);
QWidget* verticalBox(std::initializer_list<QWidget*> children);
QWidget* horizontalBox(std::initializer_list<QWidget*> children);
QWidget* centred(QWidget* child);
QWidget* fixedCell(double width, double height, QWidget* child);

// The parts of a border container; the centre may be missing.
struct BorderParts {
    QWidget* top = nullptr;
    QWidget* bottom = nullptr;
    QWidget* left = nullptr;
    QWidget* right = nullptr;
    QWidget* centre = nullptr;
};
QWidget* border(const BorderParts& parts);

// A panel filled with `fill` inside a 1-unit bronze outline, the content twice padded.
QWidget* framedPanel(const QColor& fill, QWidget* content);
// A gold section heading ("STATUS", "LATEST NEWS", ...).
QLabel* heading(const QString& text);
// A table of whole rows to pick one from: single selection, nothing to edit, the Tab key leaving it, a header that
// does not sort, the columns at these widths (the last one stretched when `stretchLast`).
QTableView* rowPickerTable(QAbstractItemModel* model, const QString& accessibleName, const std::vector<int>& widths,
                           bool stretchLast);

// What a confirmation asks: its title and question, the button that goes ahead (and its name for screen readers),
// and the object name tests find it by.
struct Confirmation {
    QString objectName;
    QString title;
    QString question;
    QString proceed;
    QString proceedAccessibleName;
    bool destructive = false;
};
// Opens a window-modal question over `parent` and returns at once; Cancel is the default. `proceed` runs on the UI
// thread only when the player presses the button that goes ahead.
void askToConfirm(QWidget* parent, const Confirmation& asked, std::function<void()> proceed);

} // namespace orvane::ui
