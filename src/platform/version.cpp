/*
 * Splits two 32-bit words into four 16-bit version numbers, high half first: 0x00030003 and
 * 0x00053034 give "3.3.5.12340" with build 12340.
 */
#include "platform/version.h"

namespace orvane::platform {

ExecutableVersion versionFromWords(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS)
{
    const std::uint32_t major = fileVersionMS >> 16;
    const std::uint32_t minor = fileVersionMS & 0xFFFF;
    const std::uint32_t patch = fileVersionLS >> 16;
    const std::uint32_t build = fileVersionLS & 0xFFFF;
    return {std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
                std::to_string(build),
            build};
}

} // namespace orvane::platform
