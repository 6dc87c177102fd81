#include "launcher/shell/update_window.h"

#include "launcher/shell/identity.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::ui {

UpdateWindow::UpdateWindow(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setWindowTitle(QString::fromUtf8(launcherName) + QStringLiteral(" Update"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Applying launcher update\u2026"), this));
}

void UpdateWindow::start()
{
    // Nothing to apply yet: the window reports and closes, which ends the process.
    QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace orvane::ui
