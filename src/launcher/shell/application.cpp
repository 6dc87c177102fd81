#include "launcher/shell/application.h"

#include "launcher/shell/identity.h"
#include "launcher/shell/launch_mode.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/update_window.h"

#include "core/settings/settings.h"

#include <QApplication>

namespace orvane::ui {

namespace {

int runUpdater(QApplication& app, std::vector<std::string> arguments)
{
    UpdateWindow window(std::move(arguments));
    window.show();
    window.start();
    app.exec();
    return 0;
}

int runNormal(QApplication& app)
{
    QGuiApplication::setDesktopFileName(QString::fromUtf8(applicationId));

    settings loaded = loadSettings();
    if (loaded.Environment.empty())
        loaded.Environment = defaultEnvironmentId;

    MainWindow window(std::move(loaded));
    window.show();
    app.exec();
    return 0;
}

} // namespace

int runLauncher(int& argc, char** argv, const std::vector<std::string>& arguments)
{
    // The mode is decided on the untouched command line, before Qt takes its own options out of argv.
    launchMode mode = selectLaunchMode(arguments);

    QApplication::setApplicationName(QString::fromUtf8(applicationId));
    QApplication app(argc, argv);
    if (mode.Updater)
        return runUpdater(app, std::move(mode.UpdaterArguments));
    return runNormal(app);
}

} // namespace orvane::ui
