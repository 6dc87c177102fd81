#include "launcher/flows/news_feed.h"

namespace orvane::ui {

std::string newsCardMarkdown(const NewsItem& item)
{
    // Bytes, not characters: the server sends ISO dates, whose first 10 bytes are the day.
    return "## " + item.Title + "\n\n" + item.PublishedAt.substr(0, 10) + "\n\n" + item.Body;
}

NewsShown newsOutcome(const Result<std::vector<NewsItem>>& fetched)
{
    if (!fetched.ok())
        return {"Unable to load news: " + fetched.error.text(), {}};
    if (fetched.value.empty())
        return {std::string(newsEmptyText), {std::string(newsPlaceholderCard)}};
    NewsShown shown{std::to_string(fetched.value.size()) + " server news item(s)", {}};
    shown.Cards.reserve(fetched.value.size());
    for (const NewsItem& item : fetched.value)
        shown.Cards.push_back(newsCardMarkdown(item));
    return shown;
}

} // namespace orvane::ui
