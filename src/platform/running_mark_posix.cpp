#include "platform/running_mark.h"

namespace orvane::platform {

// No installer of these systems looks for a running launcher: a package manager replaces files that are in use
// without harm to the program that runs them.
Error holdRunningMark(const std::string& name)
{
    (void)name;
    return {};
}

} // namespace orvane::platform
