#pragma once

#include "launcher/flows/pipeline_view.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane::ui {

class StatusIcon;
class HoverIconButton;

// One row of the STATUS column: status icon, "1  VALIDATE CLIENT", the detail line and the retry button.
class StepRow final : public QWidget {
    Q_OBJECT

public:
    StepRow(PipelineStep step, std::function<void()> retry, QWidget* parent = nullptr);

    // The icon and the detail's colour follow the state. A detail wider than the row ends in an ellipsis; the
    // whole text stays in its tooltip and its accessible name.
    void setState(StepState state, const QString& detail);
    void setRetryEnabled(bool enabled);

    StepState state() const { return m_state; }
    QString detail() const;
    // What the row shows of the detail: all of it, or its start and an ellipsis.
    QString shownDetail() const;
    QString title() const;
    StatusIcon* icon() const { return m_icon; }
    HoverIconButton* retryButton() const { return m_retry; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDetail();

    StatusIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QString m_fullDetail;
    HoverIconButton* m_retry = nullptr;
    StepState m_state = StepState::Pending;
};

// What screen readers hear for a status icon.
QString describe(StepState state);
QString describe(ClientState state);

} // namespace orvane::ui
