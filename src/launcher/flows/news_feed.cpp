#include "launcher/flows/news_feed.h"

#include <algorithm>

namespace orvane::ui {

namespace {

// At most maxNewsBodyBytes of the body, never ending inside a UTF-8 sequence.
std::string shortened(const std::string& body)
{
    if (body.size() <= maxNewsBodyBytes)
        return body;
    std::size_t cut = maxNewsBodyBytes;
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80)
        --cut;
    return body.substr(0, cut) + std::string(newsShortenedNote);
}

} // namespace

std::string newsCardMarkdown(const NewsItem& item)
{
    // Bytes, not characters: the server sends ISO dates, whose first 10 bytes are the day.
    return "## " + item.Title + "\n\n" + item.PublishedAt.substr(0, 10) + "\n\n" + shortened(item.Body);
}

NewsShown newsOutcome(const Result<std::vector<NewsItem>>& fetched)
{
    if (!fetched.ok())
        return {"Unable to load news: " + fetched.error.text(), {}};
    if (fetched.value.empty())
        return {std::string(newsEmptyText), {std::string(newsPlaceholderCard)}};
    const std::size_t count = fetched.value.size();
    const std::size_t cards = std::min(count, maxNewsCards);
    NewsShown shown{count <= maxNewsCards ? std::to_string(count) + " server news item(s)"
                                          : "The first " + std::to_string(cards) + " of " + std::to_string(count) +
                                                " server news items are shown",
                    {}};
    shown.Cards.reserve(cards);
    for (std::size_t i = 0; i < cards; ++i)
        shown.Cards.push_back(newsCardMarkdown(fetched.value[i]));
    return shown;
}

} // namespace orvane::ui
