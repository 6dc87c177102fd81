#include "launcher/widgets/step_row.h"

#include "launcher/layouts/containers.h"
#include "launcher/layouts/geometry_layout.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/hover_icon_button.h"

#include <QEvent>
#include <QLabel>

#include <string_view>

namespace orvane::ui {

QString describe(StepState state)
{
    switch (state) {
    case StepState::Pending:
        return QStringLiteral("Pending");
    case StepState::Working:
        return QStringLiteral("Working");
    case StepState::Complete:
        return QStringLiteral("Complete");
    case StepState::Failed:
        return QStringLiteral("Failed");
    }
    // Reached just by a value outside the enumerators. With no default case, compilers can warn
    // when a new state is left out of the switch.
    return {};
}

QString describe(ClientState state)
{
    switch (state) {
    case ClientState::Working:
        return QStringLiteral("Client folder: checking");
    case ClientState::Success:
        return QStringLiteral("Client folder: valid");
    case ClientState::Failed:
        return QStringLiteral("Client folder: not valid");
    }
    return {};
}

namespace {

QColor detailColour(StepState state)
{
    switch (state) {
    case StepState::Complete:
        return successColor;
    case StepState::Failed:
        return errorColor;
    // Pending and Working share the gold of the title; the colour changes once the step has an
    // outcome.
    case StepState::Pending:
    case StepState::Working:
        break;
    }
    return goldColor;
}

QString retryCaption(PipelineStep step)
{
    switch (step) {
    case PipelineStep::Validate:
        return QStringLiteral("Validate client again");
    case PipelineStep::Check:
        return QStringLiteral("Check updates again");
    case PipelineStep::Install:
        return QStringLiteral("Install patch again");
    }
    return {};
}

} // namespace

StepRow::StepRow(PipelineStep step, std::function<void()> retry, QWidget* parent) : QWidget(parent)
{
    const StepTexts texts = textsOf(step);
    m_icon = new StatusIcon(toQString(iconOf(StepState::Pending)), this);
    m_title = textLabel(toQString(texts.number) + QStringLiteral("  ") + toQString(texts.title), goldColor, true, 14);
    m_detail = textLabel(toQString(texts.initialDetail), goldColor, true, 12);
    m_retry = new HoverIconButton(std::move(retry), this);
    m_retry->Caption = retryCaption(step);
    auto* layout = new GeometryLayout(StepLayout{}, this);
    // The labels are made without a parent, so this loop gives them one and the row then owns and
    // deletes them. The order here is also the order in which the layout receives its items.
    for (QWidget* child : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                           static_cast<QWidget*>(m_detail), static_cast<QWidget*>(m_retry)}) {
        child->setParent(this);
        layout->addWidget(child);
    }
    // Brings the stored detail, the colour and the accessible name in line with the initial text,
    // which so far is on the label alone.
    setState(StepState::Pending, m_detail->text());
    // The detail is cut to the row's width with an ellipsis whenever the layout gives the label its place.
    m_detail->installEventFilter(this);
}

void StepRow::setState(StepState state, const QString& detail)
{
    m_state = state;
    m_icon->setResource(toQString(iconOf(state)), describe(state));
    m_fullDetail = detail;
    showDetail();
    // A changed copy of the label's own palette keeps its other colour roles as they were.
    QPalette palette = m_detail->palette();
    palette.setColor(QPalette::WindowText, detailColour(state));
    m_detail->setPalette(palette);
    m_detail->setAccessibleName(describe(state) + QStringLiteral(": ") + detail);
}

void StepRow::setRetryEnabled(bool enabled)
{
    if (enabled)
        m_retry->enable();
    else
        m_retry->disable();
}

QString StepRow::detail() const
{
    return m_fullDetail;
}

QString StepRow::shownDetail() const
{
    return m_detail->text();
}

void StepRow::showDetail()
{
    // Before the layout has given the label its width there is nothing to fit the text to.
    const int width = m_detail->testAttribute(Qt::WA_Resized) ? m_detail->width() : 0;
    m_detail->setText(width > 0 ? m_detail->fontMetrics().elidedText(m_fullDetail, Qt::ElideRight, width)
                                : m_fullDetail);
    // The tooltip appears just when the text was cut; setting an empty one removes a tooltip left
    // from a longer detail or a narrower row.
    m_detail->setToolTip(m_detail->text() == m_fullDetail ? QString() : m_fullDetail);
}

bool StepRow::eventFilter(QObject* watched, QEvent* event)
{
    // The label already has its new width when this event arrives. The event is passed on, so the
    // label still handles its own resize.
    if (watched == m_detail && event->type() == QEvent::Resize)
        showDetail();
    return QWidget::eventFilter(watched, event);
}

QString StepRow::title() const
{
    return m_title->text();
}

} // namespace orvane::ui
