/*
 * Turns the server's news JSON into items and back, fetches it over HTTP and keeps a copy on disk.
 * A download and a saved file take the same path: each is held to the same size cap, then handed
 * to decodeNews, which parses the first value, finds members by name and fills one item per page.
 * Saving runs the other way, through encodeNews and a whole-file replacement. Decoding is all or
 * nothing: one malformed page fails the whole list.
 */
#include "core/news/news.h"

#include "core/http/http_client.h"
#include "core/names/portable_name.h"

#include "base/paths.h"
#include "platform/files.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <system_error>

namespace orvane {

namespace {

// Document order matters here: among keys that differ only in letter case the last one wins.
using Document = nlohmann::ordered_json;

Result<std::vector<NewsItem>> fail(Error e)
{
    return Result<std::vector<NewsItem>>::failure(std::move(e));
}

// The first value of the text, ignoring whatever follows it.
Result<Document> parseFirstValue(std::string_view text)
{
    // Stream extraction stops after one complete value, where Document::parse would reject the
    // text that follows it.
    std::istringstream in{std::string(text)};
    Document value;
    try {
        in >> value;
    } catch (const Document::parse_error& e) {
        // For "{x}" the parser stops at byte 2 of 3, which is reported as offset 1. A text cut off
        // inside a value fails past its last byte and gets the message for truncation.
        if (e.byte >= text.size())
            return Result<Document>::failure(Error("unexpected end of JSON input"));
        // The parser counts from 1.
        return Result<Document>::failure(Error("invalid JSON at offset " + std::to_string(e.byte ? e.byte - 1 : 0)));
    } catch (const Document::exception&) {
        // A number too large for a double, such as 1e999, throws out_of_range rather than
        // parse_error and ends up here.
        return Result<Document>::failure(Error("invalid JSON"));
    }
    return {std::move(value), {}};
}

// The member named `name`: the exact key if present, else the last key equal to it without regard to case; null
// when there is none.
const Document& member(const Document& object, std::string_view name)
{
    // Static, so that the reference returned for a missing key outlives the call. Other results
    // point into the object, which must outlive them.
    static const Document none;
    if (const auto exact = object.find(std::string(name)); exact != object.end())
        return *exact;
    const std::string wanted = foldCase(name);
    const Document* found = &none;
    // The loop runs on after a match so that the last one wins: looking for "title",
    // {"Title":"a","TITLE":"b"} gives "b".
    for (const auto& [key, item] : object.items())
        if (foldCase(key) == wanted)
            found = &item;
    return *found;
}

Error readText(const Document& object, std::string_view name, std::string& target)
{
    const Document& v = member(object, name);
    // Null or missing leaves the target as it was, which is empty for the fresh item decodeNews
    // passes in.
    if (v.is_null())
        return {};
    if (!v.is_string())
        return Error(std::string(name) + ": expected a string");
    target = v.get<std::string>();
    return {};
}

Error decodeItem(const Document& v, NewsItem& item)
{
    // A null page is kept as an item with empty fields, so the list stays as long as the server's.
    if (v.is_null())
        return {};
    if (!v.is_object())
        return Error("expected an object");
    for (auto [name, target] : {std::pair{"slug", &item.Slug}, std::pair{"title", &item.Title},
                                std::pair{"body", &item.Body}, std::pair{"published_at", &item.PublishedAt}})
        if (Error e = readText(v, name, *target); e.failed())
            return e;
    return {};
}

} // namespace

Result<std::vector<NewsItem>> decodeNews(std::string_view body)
{
    const Result<Document> doc = parseFirstValue(body);
    if (!doc.ok())
        return fail(doc.error);
    if (doc.value.is_null())
        return {};
    if (!doc.value.is_object())
        return fail(Error("news response: expected an object"));
    const Document& pages = member(doc.value, "pages");
    if (pages.is_null())
        return {};
    if (!pages.is_array())
        return fail(Error("pages: expected a list"));
    std::vector<NewsItem> items;
    items.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        NewsItem item;
        if (Error e = decodeItem(pages[i], item); e.failed())
            return fail(Error::wrap("pages[" + std::to_string(i) + "]", e));
        items.push_back(std::move(item));
    }
    return {std::move(items), {}};
}

std::string encodeNews(const std::vector<NewsItem>& items)
{
    // Made an array explicitly, since a default Document is null and no items would then be
    // written as null instead of [].
    Document pages = Document::array();
    for (const NewsItem& item : items)
        pages.push_back(
            {{"slug", item.Slug}, {"title", item.Title}, {"body", item.Body}, {"published_at", item.PublishedAt}});
    // Invalid UTF-8 from the server is saved as U+FFFD rather than failing the whole copy.
    return Document{{"pages", std::move(pages)}}.dump(-1, ' ', false, Document::error_handler_t::replace);
}

Error saveNews(const std::string& file, const std::vector<NewsItem>& items)
{
    const std::filesystem::path path = pathFromUtf8(file);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // A folder that already exists sets no error.
    if (ec)
        return Error::wrap("save news", Error::fromSystem("create " + pathToUtf8(path.parent_path()), ec));
    return Error::wrap("save news", platform::replaceWholeFile(path, encodeNews(items), 0600));
}

Result<std::vector<NewsItem>> readSavedNews(const std::string& file)
{
    const Result<std::string> bytes =
        platform::readWholeFile(pathFromUtf8(file), static_cast<std::size_t>(maxNewsBytes) + 1);
    if (!bytes.ok())
        return fail(Error::wrap("read saved news", bytes.error));
    // Reading allows one byte past the cap, so 2097152 bytes pass here and 2097153 are refused.
    if (static_cast<std::int64_t>(bytes.value.size()) > maxNewsBytes)
        return fail(Error("saved news is too large"));
    return decodeNews(bytes.value);
}

Result<std::vector<NewsItem>> FetchNews(const ServiceConfig& config)
{
    HttpRequest request;
    request.Url = config.NewsBaseUrl + std::string(newsUrlPath);
    request.Timeout = config.NewsTimeout;
    // One byte past the cap tells a body of exactly the cap from a longer one.
    request.MaxBody = maxNewsBytes + 1;
    request.WantBody = [](const HttpResponse& r) { return r.StatusCode == 200; };
    request.Trust = trustOf(config);

    const Result<HttpBodyResponse> fetched = httpGetBody(request);
    if (!fetched.ok())
        return fail(fetched.error);
    // Checked before size and content, so an error page is reported by its status and not as bad
    // JSON.
    if (fetched.value.Response.StatusCode != 200)
        return fail(Error("news server returned " + fetched.value.Response.Status));
    if (static_cast<std::int64_t>(fetched.value.Body.size()) > maxNewsBytes)
        return fail(Error("news response is too large"));
    return decodeNews(fetched.value.Body);
}

} // namespace orvane
