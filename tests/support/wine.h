#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvane::test {

// Whether this Windows program runs under Wine, for the few tests of a behaviour that Wine does not have. Such a
// test says which behaviour it skips; the same logic is tested on the other platforms.
inline bool runsUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// What the tests skip where Wine's Schannel is the TLS: it accepts any server certificate when asked to check it
// against the system's trust store (with a certificate authority given, the check is the program's own and holds).
inline constexpr const char* wineTrustsEveryServer =
    "Wine's Schannel does not check server certificates against the system trust store";

} // namespace orvane::test
