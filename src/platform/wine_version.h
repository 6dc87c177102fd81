#pragma once

// The Wine a Windows build runs under, for the diagnostics a player sends to the server's staff: a fault seen only
// there is often Wine's.

#include <optional>
#include <string>

namespace orvane::platform {

struct WineVersion {
    std::string Version;     // "8.0"
    std::string HostSystem;  // "Linux"; empty when this Wine does not say
    std::string HostRelease; // "6.1.0-18-amd64"
};

// From ntdll's wine_get_version and wine_get_host_version, which only Wine's ntdll has: none on Windows itself, and
// none in the other builds, which run natively.
std::optional<WineVersion> runningWine();

} // namespace orvane::platform
