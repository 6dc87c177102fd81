#pragma once

// Finding addons: the "Maddons Manager" catalogue and GitHub's repository search, both reached only over HTTPS on
// the trusted hosts.

#include "core/addons/catalogue_rules.h"
#include "core/config/service_config.h"
#include "core/http/http_client.h"
#include "core/progress/cancel.h"

#include "base/error.h"

#include "build_config.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::int64_t addonJsonLimit = 2 * 1024 * 1024;
inline constexpr std::chrono::seconds addonCatalogueLifetime{900};
inline constexpr std::int64_t githubMaxRepositoryKilobytes = 262144;
inline constexpr std::string_view addonUserAgent = build::launcherUserAgent;

// One element of the catalogue's JSON array.
struct MaddonsEntry {
    std::string Title;
    std::string FileName;
    std::string Description;
    std::vector<std::string> Expansion;
};

struct GithubRepository {
    std::string FullName;
    std::string Name;
    std::string Description;
    std::string HTMLURL;
    std::string DefaultBranch;
    std::string UpdatedAt; // RFC 3339 as sent, "" when absent or null
    bool Archived = false;
    std::int64_t Size = 0; // kilobytes
};

// The part of GitHub's repository search answer that is read.
struct GithubSearchResponse {
    std::vector<GithubRepository> Items;
};

// Decoders for fetchAddonJSON: the document into the record, or an error naming what did not fit.
Error decodeMaddonsCatalogue(const nlohmann::json& document, std::vector<MaddonsEntry>& target);
Error decodeGithubSearch(const nlohmann::json& document, GithubSearchResponse& target);

// The last catalogue list and when it was fetched. One per process (process()); tests make their own with a clock
// they move.
class AddonCatalogueCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit AddonCatalogueCache(Clock now = std::chrono::steady_clock::now) : m_now(std::move(now)) {}
    AddonCatalogueCache(const AddonCatalogueCache&) = delete;
    AddonCatalogueCache& operator=(const AddonCatalogueCache&) = delete;

    static AddonCatalogueCache& process();

private:
    friend Result<std::vector<Addon>> fetchMaddonsCatalog(const ServiceConfig&, AddonCatalogueCache&);

    std::mutex m_mutex; // held across the fetch, so concurrent callers wait and then see the fresh list
    std::vector<Addon> m_addons;
    std::chrono::steady_clock::time_point m_fetched;
    Clock m_now;
};

// A request with the addon rules: the time limit, and redirects only to https addresses on a trusted host while the
// chain holds fewer than five requests ("addon download redirected outside trusted repositories" otherwise).
HttpRequest addonHTTPClient(const ServiceConfig& config, std::string url);

// Whether an address is one addon requests may start at: https on a trusted host.
bool trustedAddonUrl(std::string_view url, const ServiceConfig& config);

// One GET of a JSON document with the addon headers, at most `limit` bytes, decoded by `decode`. With `notFound`
// given, a 404 answer sets it and is no error (nothing is decoded).
Error fetchAddonJSON(const ServiceConfig& config, const std::string& url, std::int64_t limit,
                     const std::function<Error(const nlohmann::json&)>& decode, bool* notFound = nullptr,
                     const CancelSignal* cancel = nullptr);

// The catalogue entries tagged for the Lich King whose file name can be a folder name, as addon records.
std::vector<Addon> maddonsAddons(const std::vector<MaddonsEntry>& entries, const ServiceConfig& config);

// The catalogue list, fetched at most once per 15 minutes while fetches succeed.
Result<std::vector<Addon>> fetchMaddonsCatalog(const ServiceConfig& config, AddonCatalogueCache& cache);

// The repositories of a search answer that can be installed (not archived, named, with a default branch, not over
// the size limit), as addon records.
std::vector<Addon> githubAddons(const GithubSearchResponse& response, const ServiceConfig& config);
// GitHub repositories matching the text as 3.3.5a addons, filtered by the text.
Result<std::vector<Addon>> searchGitHubAddons(std::string_view query, const ServiceConfig& config);

// What a search found, and the source that could not be asked while the other answered: its error reads
// "GitHub could not be searched: <cause>" or "Maddons Manager catalogue could not be loaded: <cause>", and is empty
// when every source asked answered.
struct AddonSearch {
    std::vector<Addon> Addons;
    Error SourceFailure;
};

// SearchAddons with the failure of one source kept beside the other's results; fails only when no source gave any.
Result<AddonSearch> SearchAddonSources(std::string_view query, const ServiceConfig& config,
                                       AddonCatalogueCache& cache = AddonCatalogueCache::process());

// The whole catalogue and, for a query of two or more bytes, GitHub's matches, sorted by name. Blocks on the network.
Result<std::vector<Addon>> SearchAddons(std::string_view query, const ServiceConfig& config,
                                        AddonCatalogueCache& cache = AddonCatalogueCache::process());

// Percent-encoding of one URL path segment (everything outside A-Z a-z 0-9 - . _ ~) and of a query component
// (the same, with space as "+").
std::string escapePathSegment(std::string_view text);
std::string escapeQueryComponent(std::string_view text);

} // namespace orvane
