#include "launcher/shell/application.h"

#include "launcher/shell/identity.h"
#include "launcher/shell/launch_mode.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/update_window.h"

#include "launcher/assets/assets.h"
#include "launcher/tasks/background_task.h"
#include "launcher/theme/application_theme.h"

#include "core/settings/settings.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <vector>

namespace orvane::ui {

namespace {

int runUpdater(QApplication& app, std::vector<std::string> arguments)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvane.launcher.updater"));
    UpdateWindow window(std::move(arguments));
    window.show();
    window.start();
    app.exec();
    return 0;
}

int runNormal(QApplication& app)
{
    QGuiApplication::setDesktopFileName(QString::fromUtf8(applicationId));

    {
        MainWindow window(loadSettings(), defaultWindowServices(defaultServiceConfig()));
        window.start();
        window.show();
        app.exec();
    }
    // The window is closed and has saved all it had to save. Tasks still running (a download, a slow server) are
    // not waited for: runLauncher ends the process at once, as the user asked, and an updater waiting for it can go
    // on.
    return 0;
}

} // namespace

void applyLauncherLook(QApplication& app)
{
    applyOrvaneTheme(app);
    // The icon's PNG is large: it is decoded and scaled to the sizes window systems ask for on a worker, and the
    // windows take it a moment after they appear.
    runThenCallback(
        [] {
            std::vector<QImage> sizes;
            const QImage full = QImage::fromData(assets::launcherIconPng(), "PNG");
            if (!full.isNull())
                for (int side : {256, 128, 64, 48, 32, 16})
                    sizes.push_back(full.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            return sizes;
        },
        &app,
        [](const std::vector<QImage>& sizes) {
            if (sizes.empty())
                return;
            QIcon icon;
            for (const QImage& image : sizes)
                icon.addPixmap(QPixmap::fromImage(image));
            QApplication::setWindowIcon(icon);
        });
}

int runLauncher(char* program, const std::vector<std::string>& arguments)
{
    launchMode mode = selectLaunchMode(arguments);

    // Qt acts on options of its own (-platform, -style, -reverse, ...); the launcher ignores every argument, so Qt
    // sees the program name alone.
    static int qtArgc = 1;
    static char* qtArgv[] = {program, nullptr};
    QApplication::setApplicationName(QString::fromUtf8(applicationId));
    QApplication app(qtArgc, qtArgv);
    applyLauncherLook(app);
    if (mode.Updater)
        runUpdater(app, std::move(mode.UpdaterArguments));
    else
        runNormal(app);
    // Before the application object goes: tasks still running (a download, the icon's scaling on Qt's image
    // threads) would otherwise be waited for, or outlive what they use.
    endProcessIfTasksRun();
    return 0;
}

} // namespace orvane::ui
