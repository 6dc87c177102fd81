#pragma once

#include "launcher/flows/pipeline_view.h"
#include "launcher/layouts/geometry_layout.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QLabel;

// The building blocks of the window's arrangement: containers laid out by the launcher's layout records, the two
// framings the window repeats, and the rows of the STATUS column.
namespace orvane::ui {

class StatusIcon;
class hoverIconButton;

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
struct borderParts {
    QWidget* top = nullptr;
    QWidget* bottom = nullptr;
    QWidget* left = nullptr;
    QWidget* right = nullptr;
    QWidget* centre = nullptr;
};
QWidget* border(const borderParts& parts);

// A panel filled with `fill` inside a 1-unit bronze outline, the content twice padded.
QWidget* framedPanel(const QColor& fill, QWidget* content);
// A gold section heading ("STATUS", "LATEST NEWS", ...).
QLabel* heading(const QString& text);

// One row of the STATUS column: status icon, "1  VALIDATE CLIENT", the detail line and the retry button.
class StepRow final : public QWidget {
    Q_OBJECT

public:
    StepRow(pipelineStep step, std::function<void()> retry, QWidget* parent = nullptr);

    // The icon and the detail's colour follow the state. A detail wider than the row ends in an ellipsis; the
    // whole text stays in its tooltip and its accessible name.
    void setState(stepState state, const QString& detail);
    void setRetryEnabled(bool enabled);

    stepState state() const { return m_state; }
    QString detail() const;
    QString title() const;
    StatusIcon* icon() const { return m_icon; }
    hoverIconButton* retryButton() const { return m_retry; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDetail();

    StatusIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QString m_fullDetail;
    hoverIconButton* m_retry = nullptr;
    stepState m_state = stepState::Pending;
};

// What screen readers hear for a status icon.
QString describe(stepState state);
QString describe(clientState state);

} // namespace orvane::ui
