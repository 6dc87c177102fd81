/*
 * Gives no version in every case, without asking the system.
 */
#include "platform/wine_version.h"

namespace orvane::platform {

std::optional<WineVersion> runningWine()
{
    return std::nullopt;
}

} // namespace orvane::platform
