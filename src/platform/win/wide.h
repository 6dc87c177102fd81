#pragma once

// Helpers shared by the Win32 backend only.

#include <windows.h>

#include <string>
#include <string_view>

namespace orvane::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for a Win32 error code, without the trailing line break.
std::string systemMessage(DWORD code);

} // namespace orvane::platform
