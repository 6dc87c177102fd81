#include "platform/taskbar.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <cstdint>
#include <thread>

namespace orvane::platform {
namespace {

// Every state, a repeat, a value past the end, and back to nothing, as a failed installation's button goes.
const TaskbarProgress everyState[] = {
    {TaskbarState::indeterminate, 0}, {TaskbarState::normal, 0.25}, {TaskbarState::normal, 0.25},
    {TaskbarState::normal, 1.5},      {TaskbarState::paused, 0.5},  {TaskbarState::error, 0.5},
    {TaskbarState::error, 1},         {TaskbarState::none, 0},      {TaskbarState::normal, 0.75},
    {TaskbarState::none, 0},
};

// A window of the test's own, made on the calling thread: a top-level one, shown without taking the front, as the
// launcher's is; or a message-only one, which has no taskbar button. The handle is null where the system makes no
// such window (Wine without a display driver makes message-only windows alone).
class TestWindow {
public:
    explicit TestWindow(bool topLevel)
    {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = L"OrvaneTaskbarTest";
        // A second window finds the class registered already.
        (void)::RegisterClassExW(&windowClass);
        m_handle = ::CreateWindowExW(0, windowClass.lpszClassName, L"Orvane taskbar test",
                                     topLevel ? WS_OVERLAPPEDWINDOW : 0, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                                     topLevel ? nullptr : HWND_MESSAGE, nullptr, instance, nullptr);
        if (m_handle && topLevel) {
            ::ShowWindow(m_handle, SW_SHOWNOACTIVATE);
            pump();
        }
    }
    ~TestWindow()
    {
        if (m_handle)
            ::DestroyWindow(m_handle);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return m_handle; }
    std::uintptr_t id() const { return reinterpret_cast<std::uintptr_t>(m_handle); }

    // The shell creates the button from the messages of the window's thread.
    static void pump()
    {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

private:
    HWND m_handle = nullptr;
};

// Accepted, or refused with the system's reason: a button that shows nothing costs the player nothing.
void expectShownOrRefused(TaskbarButton& button, const TaskbarProgress& progress)
{
    const Error shown = button.show(progress);
    if (shown.failed()) {
        EXPECT_NE(shown.text().find("taskbar"), std::string::npos) << shown.text();
    }
    TestWindow::pump();
}

TEST(TaskbarButton, AShownWindowsButtonTakesEveryState)
{
    const TestWindow window(true);
    if (!window.handle())
        GTEST_SKIP() << "this system makes no top-level windows here (no display driver)";
    TaskbarButton button(window.id());
    for (const TaskbarProgress& progress : everyState) {
        const Error shown = button.show(progress);
        EXPECT_TRUE(shown.ok()) << static_cast<int>(progress.State) << ' ' << progress.Fraction << ": " << shown.text();
        TestWindow::pump();
    }
}

// A handle of no window, a window gone, and a window that has no button: the calls come back, whatever the
// taskbar answers, and a later call still goes through.
TEST(TaskbarButton, AHandleWithoutAButtonIsRefusedSoftly)
{
    std::uintptr_t gone = 0;
    {
        const TestWindow window(false);
        ASSERT_NE(window.handle(), nullptr) << ::GetLastError();
        gone = window.id();
        TaskbarButton button(window.id());
        for (const TaskbarProgress& progress : everyState)
            expectShownOrRefused(button, progress);
    }
    for (const std::uintptr_t handle : {std::uintptr_t{0}, gone}) {
        TaskbarButton button(handle);
        for (const TaskbarProgress& progress : everyState)
            expectShownOrRefused(button, progress);
    }
}

// The button starts COM on its thread where nobody has, and leaves a thread's COM as it found it: Qt's window has
// made the UI thread an apartment before, and a thread of the other model must keep its own.
TEST(TaskbarButton, LeavesTheThreadsComAsItFoundIt)
{
    struct ComCase {
        const char* name;
        bool before;
        DWORD model;
        // What starting COM for the other model answers once the button has gone.
        HRESULT after;
    };
    const ComCase cases[] = {
        {"not started", false, 0, S_OK},
        {"a single-threaded apartment", true, COINIT_APARTMENTTHREADED, S_FALSE},
        {"the multi-threaded apartment", true, COINIT_MULTITHREADED, S_FALSE},
    };
    for (const ComCase& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT before = E_FAIL;
        HRESULT after = E_FAIL;
        std::thread([&] {
            if (c.before)
                before = ::CoInitializeEx(nullptr, c.model);
            {
                TaskbarButton button(0);
                (void)button.show({TaskbarState::indeterminate, 0});
                (void)button.show({TaskbarState::none, 0});
            }
            // Started anew, or still started by the caller: for the caller's own model the answer is S_FALSE.
            after = ::CoInitializeEx(nullptr, c.before ? c.model : static_cast<DWORD>(COINIT_MULTITHREADED));
            if (SUCCEEDED(after))
                ::CoUninitialize();
            if (c.before && SUCCEEDED(before))
                ::CoUninitialize();
        }).join();
        if (c.before) {
            EXPECT_EQ(before, S_OK);
        }
        EXPECT_EQ(after, c.after);
    }
}

} // namespace
} // namespace orvane::platform
