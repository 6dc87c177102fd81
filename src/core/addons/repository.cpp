/*
 * Turns catalogue and GitHub search answers into one list of Addon records. A search first asks
 * for the catalogue, from the cache or over the network, then for GitHub's matches when the query
 * is long enough, and merges and sorts what came back. Both sources go through fetchAddonJSON,
 * which sends the request, checks status and size, parses the body and hands the document to a
 * decoder; a second step then filters the decoded entries and builds addresses from them. The
 * catalogue cache is the only state kept between searches, and its mutex guards it. Errors travel
 * back as values, so one source can fail while the other's results still reach the caller.
 */
#include "core/addons/repository.h"

#include "core/json/json_fields.h"

#include "base/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace orvane {

namespace {

const std::string redirectRefused = "addon download redirected outside trusted repositories";
// Redirects are followed while the chain of requests made so far is shorter than this.
constexpr std::size_t maxAddonRequestChain = 5;

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// holding a UTF-8 byte can have.
bool unreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a multi-byte UTF-8 letter becomes several escapes: "é" (C3 A9) gives
// "%C3%A9". A literal "+" is escaped to "%2B" in both modes, so it can't be confused with a space
// written as "+".
std::string percentEncode(std::string_view text, bool spaceAsPlus)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (unreserved(u)) {
            out += c;
        } else if (spaceAsPlus && c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high four bits pick the first digit and the low four the second: 0xC3 gives
            // index 12, "C", then index 3, "3".
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        }
    }
    return out;
}

// False for an empty string, so a missing number never passes as one.
bool digits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks an RFC 3339 time stamp ("2024-05-01T12:00:00Z", "...T12:00:00.5+02:00") and tells whether it is the zero
// time, which stands for "never".
Error checkTimestamp(std::string_view t, bool& zero)
{
    const Error bad("parsing time " + quote(t) + " as RFC 3339");
    // The length test must come first: the fixed positions read below reach index 18, and the
    // shortest accepted stamp, 19 characters of date and time plus "Z", has 20.
    if (t.size() < 20 || !digits(t.substr(0, 4)) || t[4] != '-' || !digits(t.substr(5, 2)) || t[7] != '-' ||
        !digits(t.substr(8, 2)) || t[10] != 'T' || !digits(t.substr(11, 2)) || t[13] != ':' ||
        !digits(t.substr(14, 2)) || t[16] != ':' || !digits(t.substr(17, 2)))
        return bad;
    std::string_view rest = t.substr(19);
    bool fractionZero = true;
    if (!rest.empty() && rest[0] == '.') {
        // Starts behind the dot and stops at the first non-digit. For ".5+02:00" n ends at 2 and
        // "+02:00" remains as the offset; n still at 1 means a dot without digits, which is
        // refused.
        std::size_t n = 1;
        for (; n < rest.size() && rest[n] >= '0' && rest[n] <= '9'; ++n)
            if (rest[n] != '0')
                fractionZero = false;
        if (n == 1)
            return bad;
        rest.remove_prefix(n);
    }
    bool utc = false;
    if (rest == "Z") {
        utc = true;
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && digits(rest.substr(1, 2)) && rest[3] == ':' &&
               digits(rest.substr(4, 2))) {
        // An offset of "+00:00" or "-00:00" counts as UTC just like "Z".
        utc = rest.substr(1) == "00:00";
    } else {
        return bad;
    }
    // std::stoi can't throw here, since these positions were already checked to be digits.
    const int month = std::stoi(std::string(t.substr(5, 2)));
    const int day = std::stoi(std::string(t.substr(8, 2)));
    // Second 60 is let through because RFC 3339 allows it for leap seconds.
    if (month < 1 || month > 12 || day < 1 || day > 31 || std::stoi(std::string(t.substr(11, 2))) > 23 ||
        std::stoi(std::string(t.substr(14, 2))) > 59 || std::stoi(std::string(t.substr(17, 2))) > 60)
        return bad;
    // Only the exact instant counts: "0001-01-01T00:00:00Z" is zero, while the same text with ".5"
    // or with "+02:00" is an ordinary time.
    zero = utc && fractionZero && t.substr(0, 19) == "0001-01-01T00:00:00";
    return {};
}

Error decodeStringList(const json::Value& v, std::string_view name, std::vector<std::string>& target)
{
    if (Error e = json::expectArray(v, name); e.failed())
        return e;
    // Null leaves the target as it was; an empty array, in contrast, empties it.
    if (v.is_null())
        return {};
    target.clear();
    for (const json::Value& element : v) {
        std::string text;
        if (Error e = json::readString(element, name, text); e.failed())
            return e;
        target.push_back(std::move(text));
    }
    return {};
}

// Absent keys keep the field's default and unknown keys are ignored, but a present key that can't
// be read fails the entry, and with it the whole catalogue.
Error decodeEntry(const json::Value& v, MaddonsEntry& entry)
{
    if (Error e = json::expectObject(v, "catalogue entry"); e.failed())
        return e;
    // A null element becomes an entry with empty fields. It has no expansion, so maddonsAddons
    // later drops it.
    if (v.is_null())
        return {};
    if (auto it = v.find("title"); it != v.end())
        if (Error e = json::readString(*it, "title", entry.Title); e.failed())
            return e;
    if (auto it = v.find("file_name"); it != v.end())
        if (Error e = json::readString(*it, "file_name", entry.FileName); e.failed())
            return e;
    if (auto it = v.find("description"); it != v.end())
        if (Error e = json::readString(*it, "description", entry.Description); e.failed())
            return e;
    if (auto it = v.find("expansion"); it != v.end())
        if (Error e = decodeStringList(*it, "expansion", entry.Expansion); e.failed())
            return e;
    return {};
}

Error decodeRepository(const json::Value& v, GithubRepository& repo)
{
    if (Error e = json::expectObject(v, "items"); e.failed())
        return e;
    // A null element yields a repository without a full name, which githubAddons skips.
    if (v.is_null())
        return {};
    struct TextField {
        const char* key;
        std::string* target;
    };
    for (const TextField& f : {TextField{"full_name", &repo.FullName}, TextField{"name", &repo.Name},
                               TextField{"description", &repo.Description}, TextField{"html_url", &repo.HTMLURL},
                               TextField{"default_branch", &repo.DefaultBranch}}) {
        if (auto it = v.find(f.key); it != v.end())
            if (Error e = json::readString(*it, f.key, *f.target); e.failed())
                return e;
    }
    if (auto it = v.find("updated_at"); it != v.end()) {
        std::string stamp;
        if (Error e = json::readString(*it, "updated_at", stamp); e.failed())
            return e;
        // A null stamp must bypass the check, which refuses anything shorter than 20 characters;
        // UpdatedAt then stays empty.
        if (!it->is_null()) {
            bool zero = false;
            if (Error e = checkTimestamp(stamp, zero); e.failed())
                return e;
            // The zero time is stored as empty, so githubAddons shows no date for it instead of
            // year 1.
            repo.UpdatedAt = zero ? std::string() : stamp;
        }
    }
    if (auto it = v.find("archived"); it != v.end())
        if (Error e = json::readBool(*it, "archived", repo.Archived); e.failed())
            return e;
    if (auto it = v.find("size"); it != v.end())
        if (Error e = json::readInt64(*it, "size", repo.Size); e.failed())
            return e;
    return {};
}

} // namespace

std::string escapePathSegment(std::string_view text)
{
    return percentEncode(text, false);
}

std::string escapeQueryComponent(std::string_view text)
{
    return percentEncode(text, true);
}

Error decodeMaddonsCatalogue(const nlohmann::json& document, std::vector<MaddonsEntry>& target)
{
    if (Error e = json::expectArray(document, "catalogue"); e.failed())
        return e;
    target.clear();
    if (document.is_null())
        return {};
    // The first bad element ends decoding with an error, and the target then holds the elements
    // before it. Callers should use the target only on success.
    for (const json::Value& element : document) {
        MaddonsEntry entry;
        if (Error e = decodeEntry(element, entry); e.failed())
            return e;
        target.push_back(std::move(entry));
    }
    return {};
}

Error decodeGithubSearch(const nlohmann::json& document, GithubSearchResponse& target)
{
    if (Error e = json::expectObject(document, "search response"); e.failed())
        return e;
    target.Items.clear();
    if (document.is_null())
        return {};
    const auto items = document.find("items");
    if (items == document.end())
        return {};
    if (Error e = json::expectArray(*items, "items"); e.failed())
        return e;
    if (items->is_null())
        return {};
    for (const json::Value& element : *items) {
        GithubRepository repo;
        if (Error e = decodeRepository(element, repo); e.failed())
            return e;
        target.Items.push_back(std::move(repo));
    }
    return {};
}

AddonCatalogueCache& AddonCatalogueCache::process()
{
    // Built on the first call; C++ guarantees that concurrent first calls still create just one.
    static AddonCatalogueCache cache;
    return cache;
}

HttpRequest addonHTTPClient(const ServiceConfig& config, std::string url)
{
    HttpRequest request;
    request.Url = std::move(url);
    request.Timeout = config.AddonTimeout;
    request.Trust = trustOf(config);
    // The handler below owns its copy of the host list, so the request can outlive the config it
    // was made from.
    std::vector<std::string> trusted = config.AddonTrustedHosts;
    request.Redirects = [trusted = std::move(trusted)](const std::string& next, const std::vector<std::string>& chain) {
        // With four requests in the chain a redirect is still followed, with five it is refused.
        // The count is tested before the address is parsed.
        if (chain.size() >= maxAddonRequestChain)
            return Error(redirectRefused);
        const Result<UrlParts> parts = parseUrl(next);
        if (!parts.ok() || parts.value.Scheme != "https" || !trustedAddonHost(parts.value.Host, trusted))
            return Error(redirectRefused);
        return Error();
    };
    return request;
}

bool trustedAddonUrl(std::string_view url, const ServiceConfig& config)
{
    const Result<UrlParts> parts = parseUrl(url);
    return parts.ok() && parts.value.Scheme == "https" && trustedAddonHost(parts.value.Host, config.AddonTrustedHosts);
}

Error fetchAddonJSON(const ServiceConfig& config, const std::string& url, std::int64_t limit,
                     const std::function<Error(const nlohmann::json&)>& decode, bool* notFound,
                     const CancelSignal* cancel)
{
    HttpRequest request = addonHTTPClient(config, url);
    request.Cancel = cancel;
    request.Headers = {{"Accept", "application/vnd.github+json, application/json"},
                       {"User-Agent", std::string(addonUserAgent)},
                       {"X-GitHub-Api-Version", "2022-11-28"}};
    // One byte over the limit is allowed in, so the size test below can tell a body of exactly
    // `limit` bytes, which is accepted, from a longer one.
    request.MaxBody = limit + 1;
    const Result<HttpBodyResponse> got = httpGetBody(request);
    if (!got.ok())
        return got.error;
    // Set on every answer, to false as well, but left untouched when the request itself fails.
    // Without the pointer a 404 falls through to the status error below.
    if (notFound) {
        *notFound = got.value.Response.StatusCode == 404;
        if (*notFound)
            return {};
    }
    if (got.value.Response.StatusCode != 200)
        return Error("repository returned " + got.value.Response.Status);
    if (static_cast<std::int64_t>(got.value.Body.size()) > limit)
        return Error("repository response is too large");
    const Result<json::Value> document = json::parse(got.value.Body);
    if (!document.ok())
        return Error::wrap("decode repository response", document.error);
    if (Error e = decode(document.value); e.failed())
        return Error::wrap("decode repository response", e);
    return {};
}

std::vector<Addon> maddonsAddons(const std::vector<MaddonsEntry>& entries, const ServiceConfig& config)
{
    std::vector<Addon> addons;
    for (const MaddonsEntry& entry : entries) {
        // The file name is checked before use because it becomes both the ID and part of the
        // download address.
        if (!containsFold(entry.Expansion, "Lichking") || !safeAddonComponent(entry.FileName))
            continue;
        Addon addon;
        // Lowercased so that a change of letter case in the catalogue doesn't produce a different
        // ID.
        addon.ID = "maddons:" + asciiLower(entry.FileName);
        const std::string_view title = trimSpace(entry.Title);
        addon.Name = title.empty() ? entry.FileName : std::string(title);
        // No version: the catalogue names none of its addons' (only the game's expansion).
        addon.Source = catalogueAddonSource;
        addon.Description = std::string(trimSpace(entry.Description));
        addon.ProjectURL = config.AddonCataloguePage;
        const std::string segment = escapePathSegment(entry.FileName);
        // The base address has to end in "/", since nothing is inserted before "API".
        addon.DownloadURL = config.AddonCatalogueBaseUrl + "API/Addons/Lichking/" + segment + "/" + segment + ".zip";
        addons.push_back(std::move(addon));
    }
    return addons;
}

Result<std::vector<Addon>> fetchMaddonsCatalog(const ServiceConfig& config, AddonCatalogueCache& cache)
{
    using Outcome = Result<std::vector<Addon>>;
    const std::lock_guard lock(cache.m_mutex);
    // An empty list means nothing was fetched yet, so m_fetched isn't relied on. The comparison is
    // strict: a list 899 seconds old is served, one 900 seconds old is fetched again.
    if (!cache.m_addons.empty() && cache.m_now() - cache.m_fetched < addonCatalogueLifetime)
        return {cache.m_addons, {}};

    std::vector<MaddonsEntry> entries;
    if (Error e = fetchAddonJSON(config, config.AddonCatalogueBaseUrl + "API/Maddons.json", addonJsonLimit,
                                 [&](const nlohmann::json& d) { return decodeMaddonsCatalogue(d, entries); });
        e.failed())
        return Outcome::failure(e);
    std::vector<Addon> addons = maddonsAddons(entries, config);
    // Treated as a failure so that an empty list is never cached. This return and the one above
    // leave the cache as it was, so the next call tries again.
    if (addons.empty())
        return Outcome::failure(Error("catalogue contains no Lich King addons"));
    cache.m_addons = addons;
    // The clock is read again after the download, so the time spent fetching doesn't shorten the
    // list's lifetime.
    cache.m_fetched = cache.m_now();
    return {std::move(addons), {}};
}

std::vector<Addon> githubAddons(const GithubSearchResponse& response, const ServiceConfig& config)
{
    std::vector<Addon> addons;
    for (const GithubRepository& repo : response.Items) {
        // The download address needs both the full name and the default branch, so a repository
        // lacking either is skipped. A size exactly at the limit is kept.
        if (repo.Archived || repo.FullName.empty() || repo.DefaultBranch.empty() ||
            repo.Size > githubMaxRepositoryKilobytes)
            continue;
        Addon addon;
        addon.ID = "github:" + asciiLower(repo.FullName);
        addon.Name = repo.Name;
        // The branch stands in for a version: "main" with the stamp "2024-05-01T12:00:00Z" reads
        // "main · 2024-05-01", and just "main" without a stamp.
        addon.Version = repo.DefaultBranch;
        // The date as written in the stamp, in the stamp's own time zone.
        if (!repo.UpdatedAt.empty())
            addon.Version += " \u00B7 " + repo.UpdatedAt.substr(0, 10);
        addon.Source = githubAddonSource;
        addon.Description = std::string(trimSpace(repo.Description));
        addon.ProjectURL = repo.HTMLURL;
        // The branch is escaped as one segment, so a slash in "release/3.3" becomes "%2F" and
        // doesn't split the path.
        addon.DownloadURL =
            config.GithubApiUrl + "/repos/" + repo.FullName + "/zipball/" + escapePathSegment(repo.DefaultBranch);
        addons.push_back(std::move(addon));
    }
    return addons;
}

Result<std::vector<Addon>> searchGitHubAddons(std::string_view query, const ServiceConfig& config)
{
    using Outcome = Result<std::vector<Addon>>;
    const std::string text =
        std::string(trimSpace(query)) + " 3.3.5a addon in:name,description,readme archived:false fork:false";
    // Escaping the whole text keeps its spaces and colons inside the q parameter: "archived:false"
    // is sent as "archived%3Afalse".
    const std::string url =
        config.GithubApiUrl + "/search/repositories?per_page=20&sort=stars&order=desc&q=" + escapeQueryComponent(text);
    GithubSearchResponse response;
    if (Error e = fetchAddonJSON(config, url, addonJsonLimit,
                                 [&](const nlohmann::json& d) { return decodeGithubSearch(d, response); });
        e.failed())
        return Outcome::failure(e);

    // Filters by the user's own query, not by the text with the added search qualifiers.
    return {filterAddons(githubAddons(response, config), query), {}};
}

Result<AddonSearch> SearchAddonSources(std::string_view query, const ServiceConfig& config, AddonCatalogueCache& cache)
{
    using Outcome = Result<AddonSearch>;
    const std::string_view trimmed = trimSpace(query);
    Result<std::vector<Addon>> catalogue = fetchMaddonsCatalog(config, cache);
    std::vector<Addon> combined = catalogue.value;
    Error githubError;
    // Counts bytes after trimming, so a single "é" in UTF-8 is enough. For shorter queries
    // githubError stays unset, which below reads as no failure.
    if (trimmed.size() >= 2) {
        Result<std::vector<Addon>> github = searchGitHubAddons(trimmed, config);
        githubError = github.error;
        combined.insert(combined.end(), github.value.begin(), github.value.end());
    }
    const Error& catalogueError = catalogue.error;
    if (catalogueError.failed() && githubError.failed())
        return Outcome::failure(Error("addon repositories are unavailable: Maddons Manager: " + catalogueError.text() +
                                      "; GitHub: " + githubError.text()));
    // Reached when GitHub wasn't asked or answered without matches: with nothing to show, the
    // catalogue's failure becomes the search's error.
    if (catalogueError.failed() && combined.empty())
        return Outcome::failure(Error::wrap("Maddons Manager catalogue is unavailable", catalogueError));
    if (githubError.failed() && combined.empty())
        return Outcome::failure(Error::wrap("GitHub addon search is unavailable", githubError));
    sortAddons(combined);
    // At most one source has failed by now, as the case of both returned above. With neither
    // failed, githubError is wrapped while unset, and the result must stay unset too.
    Error sourceFailure = catalogueError.failed()
                              ? Error::wrap("Maddons Manager catalogue could not be loaded", catalogueError)
                              : Error::wrap("GitHub could not be searched", githubError);
    return {{std::move(combined), std::move(sourceFailure)}, {}};
}

Result<std::vector<Addon>> SearchAddons(std::string_view query, const ServiceConfig& config, AddonCatalogueCache& cache)
{
    Result<AddonSearch> found = SearchAddonSources(query, config, cache);
    // Passes on only the list and the overall error; a caller that wants to report one failed
    // source has to use SearchAddonSources.
    return {std::move(found.value.Addons), std::move(found.error)};
}

} // namespace orvane
