#pragma once

#include <string>
#include <vector>

namespace orvane::ui {

// Runs the launcher for the given command line (element 0 is the program) until its window closes. `program` is
// argv[0] as the process received it.
// The process's exit status is always 0.
int runLauncher(char* program, const std::vector<std::string>& arguments);

} // namespace orvane::ui
