/*
 * Looks up Wine's functions by name in the ntdll of this process and copies what they return into
 * strings. Without the version function there is no result; without the host function only the
 * host fields stay empty.
 */
#include "platform/wine_version.h"

#include <windows.h>

namespace orvane::platform {

std::optional<WineVersion> runningWine()
{
    using GetVersion = const char*(__cdecl*)();
    using GetHostVersion = void(__cdecl*)(const char** system, const char** release);
    // ntdll is in every process; Wine's exports these beside the Windows functions.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return std::nullopt;
    const auto version =
        reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (!version)
        return std::nullopt;
    WineVersion wine;
    // A string cannot be made from null; the version then stays empty, and the result still tells
    // that Wine runs.
    if (const char* text = version())
        wine.Version = text;
    if (const auto host =
            reinterpret_cast<GetHostVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")))) {
        const char* system = nullptr;
        const char* release = nullptr;
        host(&system, &release);
        wine.HostSystem = system ? system : "";
        wine.HostRelease = release ? release : "";
    }
    return wine;
}

} // namespace orvane::platform
