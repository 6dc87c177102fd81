#include "platform/show_folder.h"

#include "platform/win/wide.h"

#include <objbase.h>
#include <shellapi.h>

#include <system_error>

namespace orvane::platform {

Error showFolder(const std::string& folder, std::chrono::milliseconds answerLimit)
{
    // The shell answers at once: it has no process to wait for.
    (void)answerLimit;
    // The shell may hand the folder to an extension over COM, which needs the calling thread to take part in it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring path = widen(folder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No dialog of the shell's own: the launcher says what went wrong. NOASYNC: the worker may end soon after.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool shown = ShellExecuteExW(&info) != FALSE;
    const DWORD code = shown ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!shown)
        return Error::fromSystem(systemMessage(code), std::error_code(static_cast<int>(code), std::system_category()));
    return {};
}

} // namespace orvane::platform
