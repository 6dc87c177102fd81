#pragma once

// The server's news pages, as its website publishes them.

#include "base/error.h"
#include "core/config/service_config.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One news page.
struct NewsItem {
    std::string Slug;
    std::string Title;
    std::string Body;        // markdown
    std::string PublishedAt; // as sent; its first 10 bytes are the date shown

    bool operator==(const NewsItem&) const = default;
};

inline constexpr std::string_view newsUrlPath = "/api/pages?type=news";
// News is a few pages of text. The cap keeps a broken or hostile server from filling the launcher's memory.
inline constexpr std::int64_t maxNewsBytes = 2 * 1024 * 1024;

// Fetches the news list (a fresh request every time, no cache). The list keeps the server's order. Errors: the HTTP
// client's for transport failures, "news server returned <status line>" for any status but 200, "news response
// is too large" past maxNewsBytes, or the decoder's.
Result<std::vector<NewsItem>> FetchNews(const ServiceConfig& config);

// Decodes the first JSON value of the body as the response document {"pages": [...]}; anything after that value is
// ignored. Keys match exactly first and, failing that, without regard to letter case; other keys are ignored, and
// a missing key or null gives an empty list or text.
Result<std::vector<NewsItem>> decodeNews(std::string_view body);

// The news document of the items, as decodeNews reads it.
std::string encodeNews(const std::vector<NewsItem>& items);

// The copy of the last news loaded, kept for a start without the server, in a file of this name. Written in one step
// (replaceWholeFile), so that a crash leaves the old copy or the new; its folder is made when missing.
inline constexpr std::string_view newsCacheFileName = "news.json";
Error saveNews(const std::string& file, const std::vector<NewsItem>& items);

// The saved copy, read as a server's answer is: at most maxNewsBytes ("saved news is too large" past them) and
// through decodeNews. A missing file carries fileNotFound.
Result<std::vector<NewsItem>> readSavedNews(const std::string& file);

} // namespace orvane
