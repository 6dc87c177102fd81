#pragma once

#include "base/error.h"

#include <cstdint>
#include <string>

namespace orvane::platform {

struct ExecutableVersion {
    std::string Text; // "major.minor.patch.build", e.g. "3.3.5.12340"
    std::uint32_t Build = 0;
};

// Reads the file version from an executable's version resource (its fixed file information). A file without
// one fails with "version resource is missing".
Result<ExecutableVersion> executableVersion(const std::string& path);

// The version text of the two version words, as Windows stores them.
ExecutableVersion versionFromWords(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);

} // namespace orvane::platform
