#pragma once

#include <cstddef>

namespace orvane::platform {

// Asks the system to back a large buffer that is about to be filled with large pages, so that filling it takes a
// few page faults per megabyte-sized page instead of one for every small page. Fresh memory is what a download's
// whole-file buffer is made of, and on some virtual machines a page fault costs more than copying the page. A hint
// only: the contents are untouched, and where the system cannot or will not use large pages nothing changes.
void preferLargePages(void* data, std::size_t size);

} // namespace orvane::platform
