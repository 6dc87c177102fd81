/*
 * Converts text between UTF-8 and UTF-16, and fetches the system's text for an error code as
 * UTF-8. Each conversion calls the system twice, first to measure and then to fill a string of
 * that size.
 */
#include "platform/win/wide.h"

namespace orvane::platform {

std::wstring widen(std::string_view utf8)
{
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty())
        return {};
    // With the length given, the view needs no terminator and the count includes none.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (n == 0 || !buffer)
        return "winapi error #" + std::to_string(code);
    std::wstring_view text(buffer, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.remove_suffix(1);
    std::string out = narrow(text);
    // The system allocated the buffer and the view points into it, so it is freed only after the
    // text is copied.
    LocalFree(buffer);
    return out;
}

} // namespace orvane::platform
