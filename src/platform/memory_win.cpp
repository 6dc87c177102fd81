#include "platform/memory.h"

namespace orvane::platform {

// Large pages on Windows need a privilege that ordinary users do not hold, and its demand-zero faults are cheap
// enough not to matter next to the network.
void preferLargePages(void* data, std::size_t size)
{
    (void)data;
    (void)size;
}

} // namespace orvane::platform
