/*
 * Shows the progress of the launcher's own update and runs the helper that does the work. The
 * constructor only builds the view; start() hands the helper to a background task, and each of its
 * reports travels through a UiChannel to the status label. Once the helper has returned, control
 * comes back to the window, which waits a second and closes.
 */
#include "launcher/shell/update_window.h"

#include "launcher/shell/identity.h"
#include "launcher/shell/screen_fit.h"
#include "launcher/tasks/background_task.h"

#include "core/selfupdate/selfupdate.h"

#include "launcher/layouts/containers.h"
#include "launcher/shell/composition.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/widgets/canvas_items.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace orvane::ui {

UpdateWindow::UpdateWindow(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setWindowTitle(QStringLiteral("Updating Orvane Launcher"));
    auto centredText = [](const QString& text, const QColor& colour, bool bold, qreal size) {
        QLabel* label = textLabel(text, colour, bold, size);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    m_status = centredText(QStringLiteral("Preparing the latest launcher\u2026"), goldColor, true, 16);
    m_activity = new QProgressBar;
    // No range: the bar runs as an activity indicator from the start.
    m_activity->setRange(0, 0);
    m_activity->setTextVisible(false);
    m_activity->setMinimumWidth(220);
    m_activity->setAccessibleName(QStringLiteral("Updating"));
    QWidget* column = verticalBox({
        centred(centredText(QStringLiteral("ORVANE"), goldColor, true, 25)),
        centred(centredText(QStringLiteral("AUTOMATIC LAUNCHER UPDATE"), parchmentColor, true, 18)),
        centred(m_status),
        centred(m_activity),
        centred(centredText(QStringLiteral("The launcher will restart automatically."), parchmentColor, false, 13)),
    });
    auto* layout = new GeometryLayout(StackLayout{}, this);
    // The rectangle comes first because later siblings are drawn above earlier ones; in the other
    // order it would cover the text.
    for (QWidget* child : {static_cast<QWidget*>(new CanvasRectangle(inkColor)), centred(column)}) {
        child->setParent(this);
        layout->addWidget(child);
    }
    resize(sizeWithinScreen(QSize(windowWidth, windowHeight), screen()));
}

QString UpdateWindow::status() const
{
    return m_status->text();
}

void UpdateWindow::start()
{
    // Every report is shown (the helper counts down in them); they reach the label on the UI thread, and none after
    // the window has gone.
    const UiChannel channel(m_status);
    // The task works on its own copy of the arguments and only carries the label's pointer along;
    // the label is touched solely inside the posted function. The text is copied into that
    // function because the helper's string may be gone by the time it runs. The helper's return
    // value is dropped, so the window closes the same way whatever the outcome.
    runThenCallback(
        [channel, arguments = m_arguments, label = m_status] {
            (void)RunSelfUpdateHelperWithProgress(arguments, [&channel, label](const std::string& text) {
                channel.post([label, text] { label->setText(QString::fromStdString(text)); });
            });
        },
        this, [this] { QTimer::singleShot(std::chrono::seconds(1), this, &QWidget::close); });
}

} // namespace orvane::ui
