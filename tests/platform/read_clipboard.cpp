// Reads the system clipboard the way another program (a clipboard monitor, the clipboard history) finds it, and
// prints what it found (test::printReading): every format by its registered name, the formats that keep a monitor
// away by their bare names with their values, and the text.
// With --watch it reads as a clipboard monitor does: it listens for the clipboard's changes
// (AddClipboardFormatListener), prints "listening" once it does, and reads the clipboard when the first change is
// announced. Then it prints "later changes: <n>", the changes announced by the time its reading ended: a writer that
// puts its data there in one transaction causes exactly one.
// It exits with 0, or 1 when the clipboard could not be opened within ten seconds (another program held it) or no
// change came within thirty.

#include "support/clipboard_win.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

int changes = 0;

LRESULT CALLBACK listen(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLIPBOARDUPDATE) {
        ++changes;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the thread's messages one at a time, delivering the announcements, until `until` holds or the deadline
// passes: an announcement already waiting behind the one that satisfies `until` stays in the queue.
template <typename Condition> bool runMessages(Condition until, std::chrono::steady_clock::time_point deadline)
{
    MSG message;
    for (;;) {
        while (!until() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (until())
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 ||
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT) == WAIT_TIMEOUT)
            return until();
    }
}

int read()
{
    const orvane::test::ClipboardReading reading = orvane::test::readClipboard();
    orvane::test::printReading(reading, stdout);
    return reading.opened ? 0 : 1;
}

int watch()
{
    WNDCLASSW type{};
    type.lpfnWndProc = listen;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"OrvaneClipboardMonitor";
    if (!RegisterClassW(&type))
        return 1;
    HWND window =
        CreateWindowExW(0, type.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    if (!window || !AddClipboardFormatListener(window))
        return 1;
    std::fputs("listening\n", stdout);
    std::fflush(stdout);
    if (!runMessages([] { return changes > 0; }, std::chrono::steady_clock::now() + std::chrono::seconds(30)))
        return 1;
    const int announced = changes;
    if (read() != 0)
        return 1;
    // A change made before the reading could open the clipboard has been announced by now.
    runMessages([] { return false; }, std::chrono::steady_clock::now());
    std::fputs(("later changes: " + std::to_string(changes - announced) + "\n").c_str(), stdout);
    std::fflush(stdout);
    RemoveClipboardFormatListener(window);
    DestroyWindow(window);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--watch")
        return watch();
    return read();
}
