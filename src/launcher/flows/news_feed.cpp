/*
 * Turns one news load into what the tab shows, with a saved copy to fall back on. Data runs one
 * way: loadNews fetches, a good answer is saved and formatted, and a failed one leads either to
 * keeping the cards on screen or to the saved copy. Both fetched and saved items pass through
 * newsOutcome, so they get the same limits and markdown. Nothing is remembered here between calls.
 */
#include "launcher/flows/news_feed.h"

#include "base/text.h"

#include "base/paths.h"

#include <algorithm>

namespace orvane::ui {

namespace {

// At most maxNewsBodyBytes of the body, never ending inside a UTF-8 sequence.
std::string shortened(const std::string& body)
{
    // A body of exactly 1000 bytes is returned whole, so below this line body[cut] is a valid
    // index.
    if (body.size() <= maxNewsBodyBytes)
        return body;
    std::size_t cut = maxNewsBodyBytes;
    // Continuation bytes have the form 10xxxxxx. A three-byte character starting at byte 999 puts
    // one at 1000; cut steps back to 999, and the whole character is left out.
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
        return {"Unable to load news: " + fetched.error.text(), {}, false};
    if (fetched.value.empty())
        return {std::string(newsEmptyText), {std::string(newsPlaceholderCard)}, false};
    const std::size_t count = fetched.value.size();
    const std::size_t cards = std::min(count, maxNewsCards);
    // With 20 items this reads "The first 15 of 20 server news items are shown".
    NewsShown shown{count <= maxNewsCards ? countText(count, "server news item", "server news items")
                                          : "The first " + std::to_string(cards) + " of " + std::to_string(count) +
                                                " server news items are shown",
                    {}};
    shown.Cards.reserve(cards);
    for (std::size_t i = 0; i < cards; ++i)
        shown.Cards.push_back(newsCardMarkdown(fetched.value[i]));
    return shown;
}

NewsArchive newsArchiveIn(const std::string& folder)
{
    if (folder.empty())
        return {};
    const std::string file = pathToUtf8(pathFromUtf8(folder) / newsCacheFileName);
    return {[file](const std::vector<NewsItem>& items) { return saveNews(file, items); },
            [file] { return readSavedNews(file); }};
}

NewsShown loadNews(const std::function<Result<std::vector<NewsItem>>()>& fetch, const NewsArchive& archive,
                   bool cardsShown)
{
    const Result<std::vector<NewsItem>> fetched = fetch ? fetch() : Result<std::vector<NewsItem>>{};
    if (fetched.ok()) {
        // A copy that cannot be written only leaves the older one for the next start without the server.
        if (archive.Save)
            (void)archive.Save(fetched.value);
        return newsOutcome(fetched);
    }
    NewsShown failed = newsOutcome(fetched);
    if (cardsShown) {
        failed.KeepCards = true;
        return failed;
    }
    if (!archive.LoadSaved)
        return failed;
    const Result<std::vector<NewsItem>> saved = archive.LoadSaved();
    // The failure returned is the one of the fetch, not the one of reading the copy.
    if (!saved.ok() || saved.value.empty())
        return failed;
    NewsShown shown = newsOutcome(saved);
    // Replaces the item count that newsOutcome wrote; the cards stay.
    shown.Status = std::string(newsSavedCopyText) + fetched.error.text();
    return shown;
}

} // namespace orvane::ui
