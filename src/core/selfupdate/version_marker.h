#pragma once

#include <string_view>

namespace orvane {

// The launcher program carries its own version as text among its bytes: this prefix, the version (digits and dots)
// and a zero byte. A Linux program has no version resource, so this is how the manifest tool tells, before it
// publishes a release, that the file is the version the manifest names (tools/publish/launcher_program.h).
inline constexpr std::string_view launcherVersionMarkerPrefix = "orvane-launcher-version=";

} // namespace orvane
