#pragma once

// A mark that other programs of the same Windows session see while this process runs. The launcher holds one so
// that its installer and uninstaller, which look for it by name, neither replace nor remove the program and the
// libraries it runs from (as Inno Setup's AppMutex does). Only Windows installs that way; elsewhere nothing is held.

#include "base/error.h"

#include <string>

namespace orvane::platform {

// Holds the named mark until the process ends, however it ends: the system lets it go with the process's last
// handle, after the last use of its files. Another process holding the same name already is no failure: each
// holds it, and it stays until the last one ends.
Error holdRunningMark(const std::string& name);

} // namespace orvane::platform
