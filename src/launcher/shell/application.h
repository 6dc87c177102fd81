#pragma once

#include "core/config/service_config.h"

#include <string>
#include <vector>

class QApplication;

namespace orvane::ui {

// The launcher's theme and window icon for every window of the application; called once, before the first window.
void applyLauncherLook(QApplication& app);

struct LauncherRun {
    ServiceConfig Services = defaultServiceConfig();
    // When set, the window saves a picture of itself to this PNG file once the client is ready (validated, checked,
    // installed, PLAY enabled, artwork and news shown) and closes; the exit status tells whether it got there.
    std::string ScreenshotFile;
};

// Runs the launcher for the given command line (element 0 is the program) until its window closes. `program` is
// argv[0] as the process received it.
// The process's exit status is 0, but for a screenshot that could not be taken.
int runLauncher(char* program, const std::vector<std::string>& arguments, LauncherRun run = {});

} // namespace orvane::ui
