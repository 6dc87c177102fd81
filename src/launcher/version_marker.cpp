// The version marker of the Linux launcher program (core/selfupdate/version_marker.h), made from the version the
// program reports. A Windows program carries its version resource instead (cmake/WindowsResources.cmake).

#include "core/selfupdate/version_marker.h"

#include "build_config.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::string_view prefix = orvane::launcherVersionMarkerPrefix;
constexpr std::string_view version = orvane::build::launcherVersion;

constexpr std::array<char, prefix.size() + version.size() + 1> makeMarker()
{
    std::array<char, prefix.size() + version.size() + 1> marker{};
    std::size_t at = 0;
    for (const char c : prefix)
        marker[at++] = c;
    for (const char c : version)
        marker[at++] = c;
    return marker; // the last byte stays zero
}

// Nothing in the program reads it: "used" keeps the compiler from leaving it out, "retain" keeps a linker that
// drops unreferenced sections from removing it.
[[gnu::used, gnu::retain]] constexpr std::array<char, prefix.size() + version.size() + 1> versionMarker = makeMarker();

} // namespace
