// The news document as the server's website sends it.

#include "core/news/news.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto news = orvane::decodeNews(std::string_view(reinterpret_cast<const char*>(data), size));
    // The News tab shows the first ten bytes of each publication stamp.
    for (const orvane::NewsItem& item : news.value)
        static_cast<void>(item.PublishedAt.substr(0, 10));
    return 0;
}
