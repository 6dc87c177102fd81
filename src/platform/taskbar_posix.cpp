#include "platform/taskbar.h"

namespace orvane::platform {

// Desktops other than Windows' have no common place for a window's progress: the nearest, the launcher entry
// signal that some docks read over D-Bus, needs the installed desktop entry's name and shows nothing in most
// desktops, so the button shows nothing here.
struct TaskbarButton::Backend {};

TaskbarButton::TaskbarButton(std::uintptr_t window)
{
    (void)window;
}

TaskbarButton::~TaskbarButton() = default;

Error TaskbarButton::show(const TaskbarProgress& progress)
{
    (void)progress;
    return {};
}

} // namespace orvane::platform
