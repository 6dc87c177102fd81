#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui {

inline constexpr std::string_view updaterOption = "--orvane-apply-update";

struct LaunchMode {
    bool Updater = false;
    // In updater mode: the arguments from the option onward, the option itself first.
    std::vector<std::string> UpdaterArguments;
};

// Updater mode only when the first argument after the program is exactly the updater option (same bytes, same
// case, no trimming); anything else is normal mode, and normal mode ignores every argument.
LaunchMode selectLaunchMode(const std::vector<std::string>& arguments);

} // namespace orvane::ui
