#include "launcher/shell/application.h"

#include "launcher/shell/composition.h"
#include "launcher/shell/first_paint.h"
#include "launcher/shell/identity.h"
#include "launcher/shell/launch_mode.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/screen_fit.h"
#include "launcher/shell/single_instance.h"
#include "launcher/shell/update_window.h"

#include "launcher/assets/assets.h"
#include "launcher/tasks/background_task.h"
#include "launcher/theme/application_theme.h"

#include "core/selfupdate/safe_version.h"
#include "core/settings/settings.h"

#include "launcher/tabs/news_tab.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/step_row.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <utility>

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

// Validated, checked and installed, nothing running, and the artwork and news drawn.
bool clientReady(const MainWindow& window)
{
    for (PipelineStep step : {PipelineStep::Validate, PipelineStep::Check, PipelineStep::Install})
        if (window.stepRow(step)->state() != StepState::Complete)
            return false;
    return window.playButton()->isEnabled() && window.artworkIsShown() &&
           !window.newsTab()->statusLabel()->fullText().startsWith(QStringLiteral("Loading"));
}

// Watches the window until the client is ready, then saves its picture and closes it. Gives up after two minutes.
void screenshotWhenReady(MainWindow& window, const std::string& file, int& status)
{
    constexpr int pollMs = 200;
    constexpr int limitMs = 120000;
    auto* poll = new QTimer(&window);
    const QDeadlineTimer deadline(limitMs);
    status = 1;
    QObject::connect(poll, &QTimer::timeout, &window, [&window, file, deadline, poll, &status] {
        const QString path = QString::fromStdString(file);
        if (clientReady(window)) {
            poll->stop();
            if (window.grab().save(path, "PNG")) {
                std::printf("saved %s\n", file.c_str());
                status = 0;
            } else {
                std::fprintf(stderr, "orvane-launcher: cannot write %s\n", file.c_str());
            }
            window.close();
        } else if (deadline.hasExpired()) {
            poll->stop();
            std::fprintf(stderr, "orvane-launcher: the client was not ready within two minutes; no screenshot\n");
            window.close();
        }
    });
    poll->start(pollMs);
}

int runNormal(QApplication& app, const LauncherRun& run)
{
    QGuiApplication::setDesktopFileName(QString::fromUtf8(applicationId));

    // A second launcher for the same settings brings the first one's window forward and ends.
    SingleInstance instance(settingsFolder());
    MainWindow* shown = nullptr;
    const auto bringForward = [&shown] {
        if (!shown)
            return;
        shown->showNormal();
        shown->raise();
        shown->activateWindow();
    };
    if (!instance.claim(bringForward)) {
        if (instance.askToShow())
            return 0;
        instance.takeOver(bringForward);
    }

    int status = 0;
    {
        SettingsLoad loaded = loadSettingsReporting(settingsFolder(), std::chrono::system_clock::now());
        WindowServices services = defaultWindowServices(run.Services);
        services.newsArchive = newsArchiveIn(launcherUpdateCacheFolder());
        MainWindow window(std::move(loaded.Record), std::move(services));
        window.noteSettingsLoad(loaded.EnvironmentStored, loaded.UnreadableCopy);
        shown = &window;
        window.start();
        placeWithinScreen(window);
        window.show();
        if (!run.ScreenshotFile.empty())
            screenshotWhenReady(window, run.ScreenshotFile, status);
        app.exec();
        // A task still running is cancelled and gets two seconds to end as a failure would.
        window.finishRunningTask(std::chrono::seconds(2));
        shown = nullptr;
    }
    // The window is closed and has saved all it had to save. Work still running past the wait (a slow server) is
    // not waited for: runLauncher ends the process at once, as the user asked, and an updater waiting for it can go
    // on.
    return status;
}

void loadLauncherIcon(QApplication& app)
{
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

// An updater started by an older launcher runs from the update cache, with the launcher's folder as its working
// folder: Windows finds the libraries there, but Qt looks for its platform plugin only beside the program. The
// folder of the launcher it replaces (the last argument) holds the plugins the release was made for.
void addInstalledPluginFolder(const std::vector<std::string>& updaterArguments)
{
    if (updaterArguments.size() < 3)
        return;
    const QFileInfo target(QString::fromStdString(updaterArguments[2]));
    if (target.isAbsolute())
        QCoreApplication::addLibraryPath(target.absolutePath());
}

} // namespace

void applyLauncherLook(QApplication& app)
{
    applyOrvaneTheme(app);
    // The icon's PNG is large: it is decoded and scaled to the sizes window systems ask for on a worker once the
    // first window is drawn, and the windows take it a moment after they appear.
    afterFirstPaint(app, [&app] { loadLauncherIcon(app); });
}

int runLauncher(char* program, const std::vector<std::string>& arguments, LauncherRun run)
{
    LaunchMode mode = selectLaunchMode(arguments);

    // Qt acts on options of its own (-platform, -style, -reverse, ...); the launcher ignores every argument, so Qt
    // sees the program name alone.
    static int qtArgc = 1;
    static char* qtArgv[] = {program, nullptr};
    QApplication::setApplicationName(QString::fromUtf8(applicationId));
    if (mode.Updater)
        addInstalledPluginFolder(mode.UpdaterArguments);
    QApplication app(qtArgc, qtArgv);
    // On a screen too small for it, the main window is drawn smaller as a whole (screen_fit.h); the updater's window
    // is resizable and only opens within the screen.
    if (!mode.Updater)
        fitWindowScaleToScreen();
    applyLauncherLook(app);
    int status = 0;
    if (mode.Updater)
        runUpdater(app, std::move(mode.UpdaterArguments));
    else
        status = runNormal(app, run);
    // Before the application object goes: tasks still running (a download, the icon's scaling on Qt's image
    // threads) would otherwise be waited for, or outlive what they use.
    endProcessIfTasksRun(status);
    return status;
}

} // namespace orvane::ui
