#include "platform/clipboard.h"
#include "platform/win/wide.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace orvane::platform {

const ErrorKind clipboardThroughToolkit{"clipboard reached through the window toolkit"};
const ErrorKind clipboardBusy{"clipboard busy"};

namespace {

// Registered formats that keep the clipboard's contents from monitors. Windows reads the first by its presence and
// the other two by their DWORD, which must be 0; all three hold a DWORD 0. They are written here rather than
// through Qt: Qt 6.4 registers a MIME type it has no converter for under that whole string (it understands its
// "application/x-qt-windows-mime;value=..." form only when reading), and it offers its data through OLE's delayed
// rendering, so a monitor that reads the formats as the clipboard closes would wait on the launcher's UI thread.
constexpr const wchar_t* monitorExclusion = L"ExcludeClipboardContentFromMonitorProcessing";
constexpr const wchar_t* markerFormats[] = {monitorExclusion, L"CanIncludeInClipboardHistory",
                                            L"CanUploadToCloudClipboard"};

constexpr auto openWait = std::chrono::milliseconds(500);
constexpr auto openRetry = std::chrono::milliseconds(10);

Error systemError(DWORD code)
{
    return Error::fromSystem(systemMessage(code), std::error_code(static_cast<int>(code), std::system_category()));
}

// The clipboard is opened by a window: EmptyClipboard makes it the owner, and the system may refuse data for a
// clipboard opened without one. A message-only window of the call's own serves: the data is given whole, so the
// owner has nothing to render later and may go with the transaction, the clipboard keeping what it holds.
template <typename Work> Error inClipboardTransaction(Work work)
{
    HWND owner = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!owner)
        return Error::wrap("create the clipboard's owner window", systemError(GetLastError()));
    const auto deadline = std::chrono::steady_clock::now() + openWait;
    while (!OpenClipboard(owner)) {
        const DWORD code = GetLastError();
        if (std::chrono::steady_clock::now() >= deadline) {
            DestroyWindow(owner);
            return Error::fromSystem("another program keeps the clipboard open",
                                     std::error_code(static_cast<int>(code), std::system_category()), &clipboardBusy);
        }
        std::this_thread::sleep_for(openRetry);
    }
    Error result = work();
    if (!CloseClipboard() && result.ok())
        result = systemError(GetLastError());
    DestroyWindow(owner);
    return result;
}

Error setData(UINT format, const void* bytes, std::size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    void* target = memory ? GlobalLock(memory) : nullptr;
    if (!target) {
        const DWORD code = GetLastError();
        if (memory)
            GlobalFree(memory);
        return systemError(code);
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(memory);
    // The system owns the memory once it takes it, and only then.
    if (!SetClipboardData(format, memory)) {
        const DWORD code = GetLastError();
        if (void* left = GlobalLock(memory)) {
            SecureZeroMemory(left, size);
            GlobalUnlock(memory);
        }
        GlobalFree(memory);
        return systemError(code);
    }
    return {};
}

Error setMarkers()
{
    const DWORD zero = 0;
    for (const wchar_t* name : markerFormats) {
        const UINT format = RegisterClipboardFormatW(name);
        if (format == 0)
            return Error::wrap("register the clipboard format " + narrow(name), systemError(GetLastError()));
        if (Error e = setData(format, &zero, sizeof zero); e.failed())
            return Error::wrap("set the clipboard format " + narrow(name), e);
    }
    return {};
}

// Whether the open clipboard carries the mark of a secret and `isOurs` accepts its text.
bool holdsAcceptedSecret(const std::function<bool(std::string_view)>& isOurs)
{
    const UINT exclusion = RegisterClipboardFormatW(monitorExclusion);
    if (exclusion == 0 || !IsClipboardFormatAvailable(exclusion) || !IsClipboardFormatAvailable(CF_UNICODETEXT))
        return false;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (!text)
        return false;
    std::string utf8 = narrow(std::wstring_view(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t))));
    GlobalUnlock(data);
    const bool ours = isOurs(utf8);
    SecureZeroMemory(utf8.data(), utf8.size());
    return ours;
}

} // namespace

Error copySecretText(std::string_view utf8)
{
    if (utf8.find('\0') != std::string_view::npos)
        return Error("the text contains a NUL character");
    std::wstring text = widen(utf8);
    const Error copied = inClipboardTransaction([&text]() -> Error {
        if (!EmptyClipboard())
            return systemError(GetLastError());
        // A monitor reads the clipboard as it closes: it must never find the text there without the markers.
        Error e = setMarkers();
        if (e.ok())
            e = setData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        if (e.failed())
            EmptyClipboard();
        return e;
    });
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return copied;
}

Result<bool> clearSecretTextIf(const std::function<bool(std::string_view utf8)>& isOurs)
{
    bool cleared = false;
    const Error e = inClipboardTransaction([&]() -> Error {
        if (!holdsAcceptedSecret(isOurs))
            return {};
        if (!EmptyClipboard())
            return systemError(GetLastError());
        cleared = true;
        return {};
    });
    if (e.failed())
        return Result<bool>::failure(e);
    return {cleared, {}};
}

} // namespace orvane::platform
