#include "launcher/shell/application.h"

#include "platform/process.h"
#include "platform/running_mark.h"

#include "build_config.h"

#ifdef ORVANE_DEMO_BUILD
#include "core/config/demo_config.h"

#include "base/paths.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A demo build serves the demo world named by ORVANE_DEMO_WORLD (its folder) instead of the built-in server, and
// saves a picture of the ready window to ORVANE_DEMO_SCREENSHOT when that is set. A release build has no such path.
bool applyDemoWorld(orvane::ui::LauncherRun& run)
{
    const char* world = std::getenv("ORVANE_DEMO_WORLD");
    if (world == nullptr || *world == '\0')
        return true;
    const orvane::Result<orvane::ServiceConfig> config = orvane::loadDemoConfig(
        orvane::pathFromUtf8(world) / orvane::pathFromUtf8(orvane::demoConfigFileName), run.Services);
    if (!config.ok()) {
        std::fprintf(stderr, "orvane-launcher: %s\n", config.error.text().c_str());
        return false;
    }
    run.Services = config.value;
    if (const char* screenshot = std::getenv("ORVANE_DEMO_SCREENSHOT"))
        run.ScreenshotFile = screenshot;
    return true;
}

} // namespace
#endif

int main(int argc, char** argv)
{
    // The launcher and its updater run from the installation's folder: while either runs, the installer and the
    // uninstaller wait for it to end. A launcher that cannot hold the mark still runs.
    (void)orvane::platform::holdRunningMark(orvane::build::runningMutexName);
    const std::vector<std::string> arguments = orvane::platform::commandLineArguments(argc, argv);
    static char fallbackName[] = "orvane-launcher";
    orvane::ui::LauncherRun run;
#ifdef ORVANE_DEMO_BUILD
    if (!applyDemoWorld(run))
        return 1;
#endif
    return orvane::ui::runLauncher(argc > 0 && argv[0] ? argv[0] : fallbackName, arguments, std::move(run));
}
