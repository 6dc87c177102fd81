#include "platform/memory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace orvane::platform {

void preferLargePages(void* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Below two large pages nothing can gain; the advice covers whole small pages inside the buffer.
    constexpr std::size_t worthwhile = std::size_t{4} << 20;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!data || size < worthwhile || pageSize <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t end = (begin + size) & ~(page - 1);
    if (end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace orvane::platform
