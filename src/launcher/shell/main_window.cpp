#include "launcher/shell/main_window.h"

#include "launcher/shell/identity.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane::ui {

MainWindow::MainWindow(settings loaded, QWidget* parent) : QWidget(parent), m_settings(std::move(loaded))
{
    setWindowTitle(QString::fromStdString(launcherWindowTitle()));
    setFixedSize(windowWidth, windowHeight);

    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(QStringLiteral("Starting launcher\u2026"), this);
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status);
}

void MainWindow::setStatus(const QString& text)
{
    m_status->setText(text);
}

QString MainWindow::status() const
{
    return m_status->text();
}

} // namespace orvane::ui
