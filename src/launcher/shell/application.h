#pragma once

#include <string>
#include <vector>

class QApplication;

namespace orvane::ui {

// The launcher's theme and window icon for every window of the application; called once, before the first window.
void applyLauncherLook(QApplication& app);

// Runs the launcher for the given command line (element 0 is the program) until its window closes. `program` is
// argv[0] as the process received it.
// The process's exit status is always 0.
int runLauncher(char* program, const std::vector<std::string>& arguments);

} // namespace orvane::ui
