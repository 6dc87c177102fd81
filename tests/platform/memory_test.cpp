#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace orvane::platform {
namespace {

TEST(PreferLargePages, LeavesTheBufferAsItWasAndUsable)
{
    // Odd sizes and an offset start, the way a string's characters sit inside their allocation.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, (std::size_t{8} << 20) + 3}) {
        std::string buffer(size + 1, 'x');
        for (std::size_t i = 0; i < buffer.size(); i += 4093)
            buffer[i] = static_cast<char>('a' + i % 26);
        const std::string before = buffer;
        preferLargePages(buffer.data() + 1, size);
        EXPECT_EQ(buffer, before) << size;
        buffer.append(std::string(std::size_t{1} << 20, 'y'));
        EXPECT_EQ(buffer.compare(0, before.size(), before), 0) << size;
    }
    preferLargePages(nullptr, std::size_t{16} << 20);
}

} // namespace
} // namespace orvane::platform
