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

// What the tab lays out, so that no answer the reader accepts keeps the window from answering: the first cards
// and, of each body, the first bytes (cut at a character's boundary, then "…" and a note).
inline constexpr std::size_t maxNewsCards = 15;
inline constexpr std::size_t maxNewsBodyBytes = 1000;
inline constexpr std::string_view newsShortenedNote = "\u2026\n\n*The rest of this item is not shown here.*";

// What the News tab shows for one finished load: its status text and the markdown of every card, top to bottom.
struct NewsShown {
    std::string Status;
    std::vector<std::string> Cards;

    bool operator==(const NewsShown&) const = default;
};

// "## Title", the first 10 bytes of the date, and the body, each as a markdown block of its own.
std::string newsCardMarkdown(const NewsItem& item);

// The outcome of a load: the error, the count of items with one card each (the first maxNewsCards, the status
// then says how many of how many), or the empty state's single card.
NewsShown newsOutcome(const Result<std::vector<NewsItem>>& fetched);

} // namespace orvane::ui
