// The launcher's normal start, as orvane-launcher runs it, with its services pointed at a closed loopback port so
// that no request leaves the machine; reports when the window is shown (window_shown.h).

#include "window_shown.h"

#include "launcher/shell/application.h"
#include "launcher/shell/identity.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/screen_fit.h"
#include "launcher/tasks/background_task.h"

#include "core/settings/settings.h"

#include <QApplication>

using namespace orvane;
using namespace orvane::ui;

int main(int argc, char** argv)
{
    QApplication::setApplicationName(QString::fromUtf8(applicationId));
    QApplication app(argc, argv);
    fitWindowScaleToScreen();
    applyLauncherLook(app);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(applicationId));

    ServiceConfig config = defaultServiceConfig();
    // Port 1 on loopback refuses at once.
    config.ManifestBaseUrl = "https://127.0.0.1:1";
    config.NewsBaseUrl = "https://127.0.0.1:1";
    config.AddonCatalogueBaseUrl = "https://127.0.0.1:1/";
    config.GithubApiUrl = "https://127.0.0.1:1";
    MainWindow window(loadSettings(), defaultWindowServices(config));
    window.start();
    placeWithinScreen(window);
    window.show();
    orvane::bench::WindowShownReporter reporter(window);
    app.exec();
    // As the launcher ends: without waiting for the start-up task or the pictures still being prepared.
    endProcessIfTasksRun();
    return 0;
}
