#pragma once

#include "core/news/news.h"

#include <functional>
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

inline constexpr std::string_view newsSavedCopyText =
    "Showing the last news loaded: the news server could not be reached: ";

// What the News tab shows for one finished load: its status text and the markdown of every card, top to bottom, or
// the cards already shown left as they are.
struct NewsShown {
    std::string Status;
    std::vector<std::string> Cards;
    bool KeepCards = false;

    bool operator==(const NewsShown&) const = default;
};

// "## Title", the first 10 bytes of the date, and the body, each as a markdown block of its own.
std::string newsCardMarkdown(const NewsItem& item);

// The outcome of a load: the error, the count of items with one card each (the first maxNewsCards, the status
// then says how many of how many), or the empty state's single card.
NewsShown newsOutcome(const Result<std::vector<NewsItem>>& fetched);

// Where the last news loaded is kept between starts; either may be empty to keep nothing.
struct NewsArchive {
    std::function<Error(const std::vector<NewsItem>& items)> Save;
    std::function<Result<std::vector<NewsItem>>()> LoadSaved;
};

// newsCacheFileName in the folder; an empty folder keeps nothing. The program gives the launcher's update cache
// folder: the copy is as disposable as the staged releases there, per machine and never roamed, while the settings
// folder holds only the player's own choices.
NewsArchive newsArchiveIn(const std::string& folder);

// One load, on a worker: the fetched news is shown and saved. A failure leaves the cards shown (`cardsShown`) and
// says why in the status; with none shown, the saved copy is shown with newsSavedCopyText before the error. A copy
// that cannot be read or holds no news is no copy: the failure is shown alone.
NewsShown loadNews(const std::function<Result<std::vector<NewsItem>>()>& fetch, const NewsArchive& archive,
                   bool cardsShown);

} // namespace orvane::ui
