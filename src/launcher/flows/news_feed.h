#pragma once

#include "core/news/news.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui {

inline constexpr std::string_view newsLoadingText = "Loading server news\u2026";
inline constexpr std::string_view newsEmptyText = "No server news has been published yet.";
inline constexpr std::string_view newsPlaceholderCard =
    "## News will appear here\n\nServer announcements, maintenance notices, events and content updates will be "
    "listed here automatically.";

// What the News tab shows for one finished load: its status text and the markdown of every card, top to bottom.
struct NewsShown {
    std::string Status;
    std::vector<std::string> Cards;

    bool operator==(const NewsShown&) const = default;
};

// "## Title", the first 10 bytes of the date, and the body, each as a markdown block of its own.
std::string newsCardMarkdown(const NewsItem& item);

// The outcome of a load: the error, the count of items with one card each, or the empty state's single card.
NewsShown newsOutcome(const Result<std::vector<NewsItem>>& fetched);

} // namespace orvane::ui
