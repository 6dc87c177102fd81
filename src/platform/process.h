#pragma once

#include "base/error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::platform {

// The program's arguments as UTF-8, element 0 being the program itself. On Windows they are taken from the
// wide command line, so paths outside the ANSI code page survive; elsewhere they are argv unchanged.
std::vector<std::string> commandLineArguments(int argc, char** argv);

std::int64_t currentProcessId();

// The absolute path of the running executable.
Result<std::string> executablePath();

// True in the Windows build. The launcher's own releases differ by platform.
bool runsOnWindows();

// What executables' names end with here: ".exe" on Windows, nothing elsewhere.
std::string executableSuffix();

// Starts a program without waiting for it, in the given working folder, with this process's environment and none
// of its standard streams: it outlives the launcher and never lingers as a zombie of it. `arguments` are the
// arguments after the program itself. Returns the new process's ID.
Result<std::int64_t> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingFolder);

// Starts the game's Windows executable in its folder, without arguments: directly on Windows, through the first
// `wine` on PATH elsewhere.
Result<std::int64_t> startGame(const std::string& executable, const std::string& folder);

} // namespace orvane::platform
