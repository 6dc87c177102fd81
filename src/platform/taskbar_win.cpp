/*
 * Sends a window's progress to the Windows shell through a COM object that is made at the first
 * show and kept until the button is destroyed. show opens that object, turns the state into the
 * shell's flag, sends the flag if it differs from the last one sent, and then treats the value the
 * same way. The backend remembers what was sent; a failed send clears that memory, so the next
 * call sends again.
 */
#include "platform/taskbar.h"

#include "platform/win/wide.h"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

namespace orvane::platform {

namespace {

// The total that goes with a value: a quarter done is sent as 250 of 1000. Changes too small to
// reach another step are not sent.
constexpr ULONGLONG progressSteps = 1000;

Error comError(const std::string& operation, HRESULT result)
{
    return Error::fromSystem(operation + ": " + systemMessage(static_cast<DWORD>(result)),
                             std::error_code(static_cast<int>(result), std::system_category()));
}

TBPFLAG flagOf(TaskbarState state)
{
    switch (state) {
    case TaskbarState::none:
        return TBPF_NOPROGRESS;
    case TaskbarState::indeterminate:
        return TBPF_INDETERMINATE;
    case TaskbarState::normal:
        return TBPF_NORMAL;
    case TaskbarState::paused:
        return TBPF_PAUSED;
    case TaskbarState::error:
        return TBPF_ERROR;
    }
    // Reached only by a value outside the enumeration.
    return TBPF_NOPROGRESS;
}

bool showsValue(TaskbarState state)
{
    return state == TaskbarState::normal || state == TaskbarState::paused || state == TaskbarState::error;
}

} // namespace

struct TaskbarButton::Backend {
    HWND window = nullptr;
    // This object initialised COM on its thread (or found it initialised, which counts the same), and undoes it.
    bool comStarted = false;
    bool opened = false;
    Error absent;
    ITaskbarList3* taskbar = nullptr;
    // What the button shows as far as this object knows; nothing is known after a failed call.
    std::optional<TBPFLAG> shownState;
    std::optional<ULONGLONG> shownValue;

    ~Backend()
    {
        // The object is released first, while COM is still running on this thread.
        if (taskbar)
            taskbar->Release();
        if (comStarted)
            ::CoUninitialize();
    }

    Error open()
    {
        if (opened)
            return absent;
        // Set before the attempt, so that a failure is not tried again: later calls return the
        // stored error, or the empty one after a success.
        opened = true;
        // Qt's window has made the thread a single-threaded apartment already; a thread of the other model still
        // reaches the object, through COM's own proxy.
        comStarted = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        void* made = nullptr;
        if (const HRESULT result =
                ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &made);
            FAILED(result)) {
            absent = comError("make the taskbar object", result);
            return absent;
        }
        auto* list = static_cast<ITaskbarList3*>(made);
        if (const HRESULT result = list->HrInit(); FAILED(result)) {
            // The member does not hold the object yet, so the destructor would not release it.
            list->Release();
            absent = comError("start the taskbar object", result);
            return absent;
        }
        taskbar = list;
        return {};
    }

    void forget()
    {
        shownState.reset();
        shownValue.reset();
    }
};

TaskbarButton::TaskbarButton(std::uintptr_t window) : m_backend(std::make_unique<Backend>())
{
    m_backend->window = reinterpret_cast<HWND>(window);
}

TaskbarButton::~TaskbarButton() = default;

Error TaskbarButton::show(const TaskbarProgress& progress)
{
    Backend& b = *m_backend;
    if (Error e = b.open(); e.failed())
        return e;
    const TBPFLAG state = flagOf(progress.State);
    // An unknown state differs from every flag, so the first call and the one after a failure do
    // send.
    if (b.shownState != state) {
        if (const HRESULT result = b.taskbar->SetProgressState(b.window, state); FAILED(result)) {
            b.forget();
            return comError("show the taskbar progress", result);
        }
        b.shownState = state;
        // The taskbar drops the value with the bar.
        if (!showsValue(progress.State))
            b.shownValue.reset();
    }
    if (!showsValue(progress.State))
        return {};
    // A fraction outside 0 to 1 is brought to the nearer end; 0.4567 becomes 456.7 and is sent as
    // 457.
    const auto value = static_cast<ULONGLONG>(
        std::lround(std::clamp(progress.Fraction, 0.0, 1.0) * static_cast<double>(progressSteps)));
    // Going from normal to paused at the same fraction sends the new flag alone.
    if (b.shownValue == value)
        return {};
    if (const HRESULT result = b.taskbar->SetProgressValue(b.window, value, progressSteps); FAILED(result)) {
        b.forget();
        return comError("show the taskbar progress value", result);
    }
    b.shownValue = value;
    return {};
}

} // namespace orvane::platform
