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

QString describe(stepState state)
{
    switch (state) {
    case stepState::Pending:
        return QStringLiteral("Pending");
    case stepState::Working:
        return QStringLiteral("Working");
    case stepState::Complete:
        return QStringLiteral("Complete");
    case stepState::Failed:
        return QStringLiteral("Failed");
    }
    return {};
}

QString describe(clientState state)
{
    switch (state) {
    case clientState::Working:
        return QStringLiteral("Client folder: checking");
    case clientState::Success:
        return QStringLiteral("Client folder: valid");
    case clientState::Failed:
        return QStringLiteral("Client folder: not valid");
    }
    return {};
}

namespace {

QColor detailColour(stepState state)
{
    switch (state) {
    case stepState::Complete:
        return successColor;
    case stepState::Failed:
        return errorColor;
    case stepState::Pending:
    case stepState::Working:
        break;
    }
    return goldColor;
}

QString retryCaption(pipelineStep step)
{
    switch (step) {
    case pipelineStep::Validate:
        return QStringLiteral("Validate client again");
    case pipelineStep::Check:
        return QStringLiteral("Check updates again");
    case pipelineStep::Install:
        return QStringLiteral("Install patch again");
    }
    return {};
}

} // namespace

StepRow::StepRow(pipelineStep step, std::function<void()> retry, QWidget* parent) : QWidget(parent)
{
    const stepTexts texts = textsOf(step);
    m_icon = new StatusIcon(toQString(iconOf(stepState::Pending)), this);
    m_title = textLabel(toQString(texts.number) + QStringLiteral("  ") + toQString(texts.title), goldColor, true, 14);
    m_detail = textLabel(toQString(texts.initialDetail), goldColor, true, 12);
    m_retry = new hoverIconButton(std::move(retry), this);
    m_retry->Caption = retryCaption(step);
    auto* layout = new GeometryLayout(stepLayout{}, this);
    for (QWidget* child : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                           static_cast<QWidget*>(m_detail), static_cast<QWidget*>(m_retry)}) {
        child->setParent(this);
        layout->addWidget(child);
    }
    setState(stepState::Pending, m_detail->text());
    // The detail is cut to the row's width with an ellipsis whenever the layout gives the label its place.
    m_detail->installEventFilter(this);
}

void StepRow::setState(stepState state, const QString& detail)
{
    m_state = state;
    m_icon->setResource(toQString(iconOf(state)), describe(state));
    m_fullDetail = detail;
    showDetail();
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

void StepRow::showDetail()
{
    const int width = m_detail->width();
    m_detail->setText(width > 0 ? m_detail->fontMetrics().elidedText(m_fullDetail, Qt::ElideRight, width)
                                : m_fullDetail);
    m_detail->setToolTip(m_detail->text() == m_fullDetail ? QString() : m_fullDetail);
}

bool StepRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_detail && event->type() == QEvent::Resize)
        showDetail();
    return QWidget::eventFilter(watched, event);
}

QString StepRow::title() const
{
    return m_title->text();
}

} // namespace orvane::ui
