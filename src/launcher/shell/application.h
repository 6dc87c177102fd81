#pragma once

#include <string>
#include <vector>

namespace orvane::ui {

// Runs the launcher for the given command line (element 0 is the program) until its window closes.
// The process's exit status is always 0.
int runLauncher(int& argc, char** argv, const std::vector<std::string>& arguments);

} // namespace orvane::ui
