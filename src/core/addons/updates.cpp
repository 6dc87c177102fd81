/*
 * Finds out what the source of each installed addon offers now. checkAddonUpdates reads the addon
 * folder's records, turns each one to be asked back into an Addon with addonOfRecord and passes it
 * to latestAddonVersion, which chooses by source between GitHub's release and commit lookups and
 * the headers of the catalogue's archive. A GitHub lookup that finds neither a release nor the
 * branch fails with addonNoVersionKind, and on that kind checkAddonUpdates asks for the branch's
 * archive instead. A failure is stored in its addon's state, so the loop goes on to the next
 * record.
 */
#include "core/addons/updates.h"

#include "core/addons/repository.h"
#include "core/client/validate.h"
#include "core/http/http_client.h"
#include "core/json/json_fields.h"
#include "platform/local_paths.h"

#include "base/paths.h"
#include "base/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>

namespace orvane {

namespace {

// The smallest part of GitHub's answers that is read; more is refused.
constexpr std::int64_t githubVersionJsonLimit = 512 * 1024;

// A repository's branch archive as the search gives it: "<api>/repos/<owner>/<name>/zipball/<branch>", the branch
// already escaped as one path segment.
struct GithubOrigin {
    std::string Repository; // "<owner>/<name>"
    std::string Branch;
};

// Cuts what follows "<api>/repos/" at each slash and accepts exactly four parts.
// "ann/tool/zipball/main" gives Repository "ann/tool" and Branch "main"; a branch with a bare
// slash would make five parts and is refused.
std::optional<GithubOrigin> parseGithubOrigin(std::string_view url, const ServiceConfig& config)
{
    const std::string prefix = config.GithubApiUrl + "/repos/";
    if (url.rfind(prefix, 0) != 0)
        return std::nullopt;
    std::vector<std::string_view> parts;
    // The last part has no slash after it, so the loop ends from inside, after that part is
    // stored. An address that ends in a slash gives an empty last part, which the checks below
    // refuse.
    for (std::string_view rest = url.substr(prefix.size());;) {
        const std::size_t slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    // Owner and name are put into new request paths as they are, so anything that would change the
    // path's meaning there is refused: dot segments, a query, a fragment, an escape or a
    // backslash.
    const auto plain = [](std::string_view part) {
        return !part.empty() && part != "." && part != ".." && part.find_first_of("?#%\\") == std::string_view::npos;
    };
    // The branch may hold a percent sign, unlike owner and name, because it arrives escaped:
    // "feature%2Fx" is one part here.
    if (parts.size() != 4 || !plain(parts[0]) || !plain(parts[1]) || parts[2] != "zipball" || parts[3].empty() ||
        parts[3].find_first_of("?#\\") != std::string_view::npos)
        return std::nullopt;
    return GithubOrigin{std::string(parts[0]) + "/" + std::string(parts[1]), std::string(parts[3])};
}

// The lower bound of 7 also guarantees that latestGithubVersion can cut a full seven-digit short
// form. The cast is needed because isxdigit is undefined for negative char values.
bool commitId(std::string_view text)
{
    return text.size() >= 7 && text.size() <= 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A null value counts as missing. On either of the two failures here the target keeps what it
// held.
Error readTextField(const nlohmann::json& document, const char* key, std::string& target)
{
    if (Error e = json::expectObject(document, "answer"); e.failed())
        return e;
    const auto it = document.find(key);
    if (it == document.end() || it->is_null())
        return Error(std::string("answer has no ") + key);
    return json::readString(*it, key, target);
}

// The branch's newest commit, asked for as GitHub's plain SHA (the whole commit can be megabytes). No error and an
// empty text when GitHub does not know the branch.
Result<std::string> newestCommit(const ServiceConfig& config, const std::string& url, const CancelSignal& cancel)
{
    using R = Result<std::string>;
    HttpRequest request = addonHTTPClient(config, url);
    request.Headers = {{"Accept", "application/vnd.github.sha"},
                       {"User-Agent", std::string(addonUserAgent)},
                       {"X-GitHub-Api-Version", "2022-11-28"}};
    // The answer wanted is one SHA of at most 64 digits, so this leaves ample room.
    request.MaxBody = 1024;
    request.Cancel = &cancel;
    const Result<HttpBodyResponse> got = httpGetBody(request);
    if (!got.ok())
        return R::failure(got.error);
    if (got.value.Response.StatusCode == 404)
        return {std::string(), {}};
    if (got.value.Response.StatusCode != 200)
        return R::failure(Error("repository returned " + got.value.Response.Status));
    // Revisions are compared as plain text in availableFor, so white space around the SHA and the
    // case of its digits must not make one commit look like two.
    const std::string sha = asciiLower(trimSpace(got.value.Body));
    if (!commitId(sha))
        return R::failure(Error(quote(sha.substr(0, 80)) + " is not a commit"));
    return {sha, {}};
}

// A release wins over the branch. Only a repository without a release leads on to the commit
// lookup; any other failure of the release lookup ends here, so an outage is not mistaken for "no
// release" and answered with a commit.
Result<AddonLatest> latestGithubVersion(const Addon& addon, const ServiceConfig& config, const CancelSignal& cancel)
{
    using R = Result<AddonLatest>;
    const std::optional<GithubOrigin> origin = parseGithubOrigin(addon.DownloadURL, config);
    if (!origin)
        return R::failure(Error("addon address is not a GitHub repository's archive"));
    const std::string repository = config.GithubApiUrl + "/repos/" + origin->Repository;

    // Starts as a copy of the addon asked about, so ID, name and source stay and only the version
    // and the address are replaced below.
    AddonLatest latest{addon, {}};
    std::string tag;
    bool noRelease = false;
    if (Error e = fetchAddonJSON(
            config, repository + "/releases/latest", githubVersionJsonLimit,
            [&](const nlohmann::json& d) { return readTextField(d, "tag_name", tag); }, &noRelease, &cancel);
        e.failed())
        return R::failure(Error::wrap("look up the latest release", e));
    if (!noRelease) {
        if (trimSpace(tag).empty() || tag.size() > 255 || tag == "." || tag == "..")
            return R::failure(Error("look up the latest release: the release has no usable tag"));
        latest.Found.Version = tag;
        // A tag may contain a slash, as "release/1.2" does, and must stay one segment of the
        // address. Revision keeps the tag unescaped.
        latest.Found.DownloadURL = repository + "/zipball/" + escapePathSegment(tag);
        latest.Revision = tag;
        return {std::move(latest), {}};
    }

    // The branch is still in the escaped form parseGithubOrigin took from the address, so it is
    // not escaped again.
    const Result<std::string> sha = newestCommit(config, repository + "/commits/" + origin->Branch, cancel);
    if (!sha.ok())
        return R::failure(Error::wrap("look up the newest commit", sha.error));
    // This error is returned unwrapped and with its kind, which checkAddonUpdates looks for.
    if (sha.value.empty())
        return R::failure(
            Error("the repository has no release and no branch " + quote(origin->Branch), &addonNoVersionKind));
    // Only the shown version is shortened: "0123456789abcdef..." becomes "commit 0123456". The
    // address and the revision carry the whole SHA, so a later push to the branch does not change
    // what the address names.
    latest.Found.Version = "commit " + sha.value.substr(0, 7);
    latest.Found.DownloadURL = repository + "/zipball/" + sha.value;
    latest.Revision = sha.value;
    return {std::move(latest), {}};
}

// The answer to a request for the addon's archive, its headers only.
Result<HttpResponse> archiveHeaders(const Addon& addon, const ServiceConfig& config, const CancelSignal& cancel)
{
    if (!trustedAddonUrl(addon.DownloadURL, config))
        return Result<HttpResponse>::failure(Error("addon download URL is not from a trusted repository"));
    HttpRequest request = addonHTTPClient(config, addon.DownloadURL);
    request.Headers = {{"Accept", "application/octet-stream"}, {"User-Agent", std::string(addonUserAgent)}};
    // The body is declined whatever the status, so the archive itself is not downloaded and the
    // callback below has nothing to do.
    request.WantBody = [](const HttpResponse&) { return false; };
    request.Cancel = &cancel;
    return httpGet(request, [](std::string_view) { return Error(); });
}

// The addon comes back unchanged; the validator alone tells one archive from the next. ETag is
// preferred to LastModified, and when both are empty the revision is empty too, which availableFor
// takes as no update.
Result<AddonLatest> latestCatalogueVersion(const Addon& addon, const ServiceConfig& config, const CancelSignal& cancel)
{
    using R = Result<AddonLatest>;
    const Result<HttpResponse> got = archiveHeaders(addon, config, cancel);
    if (!got.ok())
        return R::failure(got.error);
    if (got.value.StatusCode != 200)
        return R::failure(Error("repository returned " + got.value.Status));
    return {AddonLatest{addon, !got.value.ETag.empty() ? got.value.ETag : got.value.LastModified}, {}};
}

// What the check finds of a GitHub repository that names neither a release nor the branch: the branch's archive at
// the address found, which is what an installation takes then (with no revision). `none` is the lookup's error, kept
// when the archive is gone too.
Result<AddonLatest> branchArchive(const Addon& addon, const ServiceConfig& config, const CancelSignal& cancel,
                                  const Error& none)
{
    using R = Result<AddonLatest>;
    const Result<HttpResponse> got = archiveHeaders(addon, config, cancel);
    if (!got.ok())
        return R::failure(Error::wrap("look up the branch's archive", got.error));
    if (got.value.StatusCode == 404)
        return R::failure(none);
    if (got.value.StatusCode != 200)
        return R::failure(Error("look up the branch's archive: repository returned " + got.value.Status));
    // With the revision empty, availableFor is false, so such an addon is not offered as an
    // update.
    return {AddonLatest{addon, {}}, {}};
}

} // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header is what makes this one object visible to others.
const ErrorKind addonNoVersionKind{"addon has no version"};

// Any source other than GitHub is handled as the catalogue.
Result<AddonLatest> latestAddonVersion(const Addon& addon, const ServiceConfig& config, const CancelSignal& cancel)
{
    if (addon.Source == githubAddonSource)
        return latestGithubVersion(addon, config, cancel);
    return latestCatalogueVersion(addon, config, cancel);
}

// The address is the record's Origin, not that of the version installed, so a GitHub addon leads
// back to its branch archive, the form parseGithubOrigin accepts.
Addon addonOfRecord(const AddonRecord& record)
{
    Addon addon;
    addon.ID = record.ID;
    addon.Name = record.Name;
    addon.Source = record.Source;
    // The catalogue names no version (the search gives none); a GitHub addon's is the one its source names.
    if (record.Source != catalogueAddonSource)
        addon.Version = record.Installed.Version;
    addon.DownloadURL = record.Origin;
    return addon;
}

std::vector<AddonUpdateState> checkAddonUpdates(const std::string& clientFolder, const ServiceConfig& config,
                                                const CancelSignal& cancel)
{
    // Works on a copy, so the caller's timeout stays as it is. The shorter time wins: a configured
    // 5 seconds is kept, 60 seconds become 20.
    ServiceConfig quick = config;
    quick.AddonTimeout = std::min<std::chrono::milliseconds>(config.AddonTimeout, addonCheckTimeout);
    const std::filesystem::path addonFolder =
        platform::resolveGamePath(pathFromUtf8(clientRootOf(clientFolder)), "Interface/AddOns");
    const AddonRecords records = readAddonRecords(addonFolder);
    std::vector<AddonUpdateState> states;
    for (const AddonRecord& record : records.Addons) {
        if (record.Origin.empty() || !record.Installed.Backup.empty())
            continue;
        // Looked at before each request, so the states gathered up to here are still returned.
        if (cancel.requested())
            break;
        AddonUpdateState state;
        state.ID = record.ID;
        state.Found = addonOfRecord(record);
        Result<AddonLatest> latest = latestAddonVersion(state.Found, quick, cancel);
        // Asked as the installation asks: without a release or a commit, the branch's archive is the version.
        if (latest.error.is(addonNoVersionKind))
            latest = branchArchive(state.Found, quick, cancel, latest.error);
        // On failure LatestRevision stays empty, so availableFor is false for an addon whose
        // source could not be asked.
        if (!latest.ok()) {
            state.Failure = Error::wrap(record.Name, latest.error);
        } else {
            state.Update = latest.value.Found;
            state.LatestRevision = latest.value.Revision;
            if (record.Source == githubAddonSource)
                state.LatestVersion = latest.value.Found.Version;
        }
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace orvane
