#pragma once

// The progress a top-level window shows on its taskbar button while it works.

#include "base/error.h"

#include <cstdint>
#include <memory>

namespace orvane::platform {

// What the button shows, as Windows' taskbar names it: nothing, a running bar without a value (no total is known
// yet), or a bar filled to a value in its plain, paused (yellow) or failed (red) colour.
enum class TaskbarState { none, indeterminate, normal, paused, error };

struct TaskbarProgress {
    TaskbarState State = TaskbarState::none;
    // How far the task got, 0 to 1, in thousandths; read in the normal, paused and error states only.
    double Fraction = 0;

    bool operator==(const TaskbarProgress&) const = default;
};

// The taskbar button of one top-level window. On Windows it speaks to the shell's taskbar (ITaskbarList3); other
// systems have no common way to show a window's progress, and there it shows nothing and reports success.
//
// Made, used and destroyed on the thread that owns the window (the UI thread). The taskbar's object is made at the
// first call, once: a system without it (a shell that is not Explorer, a server without a desktop) makes every call
// fail with that first error, which the player never needs to see. A call that fails for another reason (the
// button does not exist yet) is made again by the next call.
class TaskbarButton {
public:
    // `window` is the native handle of a top-level window (Windows' HWND), as an integer.
    explicit TaskbarButton(std::uintptr_t window);
    ~TaskbarButton();
    TaskbarButton(const TaskbarButton&) = delete;
    TaskbarButton& operator=(const TaskbarButton&) = delete;

    // Shows `progress` on the button; the state is sent only when it changes.
    Error show(const TaskbarProgress& progress);

private:
    struct Backend;
    std::unique_ptr<Backend> m_backend;
};

} // namespace orvane::platform
