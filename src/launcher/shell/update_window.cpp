#include "launcher/shell/update_window.h"

#include "launcher/shell/identity.h"
#include "launcher/tasks/background_task.h"

#include "core/selfupdate/selfupdate.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::ui {

UpdateWindow::UpdateWindow(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setWindowTitle(QStringLiteral("Updating Orvane Launcher"));
    resize(windowWidth, windowHeight);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* title = new QLabel(QStringLiteral("ORVANE"), this);
    auto* caption = new QLabel(QStringLiteral("AUTOMATIC LAUNCHER UPDATE"), this);
    m_status = new QLabel(QStringLiteral("Preparing the latest launcher\u2026"), this);
    auto* note = new QLabel(QStringLiteral("The launcher will restart automatically."), this);
    for (QLabel* label : {title, caption, m_status, note}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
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
    runThenCallback(
        [channel, arguments = m_arguments, label = m_status] {
            (void)RunSelfUpdateHelperWithProgress(arguments, [&channel, label](const std::string& text) {
                channel.post([label, text] { label->setText(QString::fromStdString(text)); });
            });
        },
        this, [this] { QTimer::singleShot(std::chrono::seconds(1), this, &QWidget::close); });
}

} // namespace orvane::ui
