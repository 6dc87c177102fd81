#include "launcher/shell/update_window.h"

#include "launcher/shell/identity.h"

#include "core/selfupdate/selfupdate.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <thread>

namespace orvane::ui {

// Hands the helper's reports from its task to the window. The window clears the pointer when it goes, under the
// lock, so a report never reaches a destroyed window; a queued call to a window destroyed meanwhile is dropped.
struct UpdateWindow::Bridge {
    std::mutex mutex;
    UpdateWindow* window = nullptr;

    template <typename F> void post(F&& change)
    {
        std::lock_guard lock(mutex);
        if (window)
            QMetaObject::invokeMethod(
                window, [target = window, change = std::forward<F>(change)] { change(target); }, Qt::QueuedConnection);
    }
};

UpdateWindow::UpdateWindow(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), m_arguments(std::move(arguments)), m_bridge(std::make_shared<Bridge>())
{
    m_bridge->window = this;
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

UpdateWindow::~UpdateWindow()
{
    std::lock_guard lock(m_bridge->mutex);
    m_bridge->window = nullptr;
}

QString UpdateWindow::status() const
{
    return m_status->text();
}

void UpdateWindow::start()
{
    std::thread([bridge = m_bridge, arguments = m_arguments] {
        (void)RunSelfUpdateHelperWithProgress(arguments, [&bridge](const std::string& text) {
            bridge->post([text](UpdateWindow* w) { w->m_status->setText(QString::fromStdString(text)); });
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        bridge->post([](UpdateWindow* w) { w->close(); });
    }).detach();
}

} // namespace orvane::ui
