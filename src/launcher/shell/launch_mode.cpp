/*
 * Compares the second argument with the updater option and, on a match, copies the rest from
 * there.
 */
#include "launcher/shell/launch_mode.h"

namespace orvane::ui {

LaunchMode selectLaunchMode(const std::vector<std::string>& arguments)
{
    if (arguments.size() >= 2 && arguments[1] == updaterOption)
        return {true, std::vector<std::string>(arguments.begin() + 1, arguments.end())};
    return {};
}

} // namespace orvane::ui
