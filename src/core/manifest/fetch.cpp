// The manifest's fetch: the request, then the verification under the keys in force and against what the launcher
// remembers, which a manifest it takes then advances.

#include "core/manifest/manifest.h"
#include "core/manifest/trust.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "core/progress/cancel.h"
#include "platform/files.h"
#include "platform/process.h"

#include <chrono>
#include <filesystem>
#include <mutex>

namespace orvane {

namespace {

namespace fs = std::filesystem;

// Fetches verify and remember one after another, so that two of them never both read the state and the later
// write loses what the earlier one remembered.
std::mutex& trustStateLock()
{
    static std::mutex lock;
    return lock;
}

TrustAnchors anchorsOf(const ServiceConfig& config)
{
    TrustAnchors anchors;
    anchors.LegacyKey = config.ManifestPublicKey;
    anchors.Root = {config.RootKeys, config.RootThreshold};
    const Result<UrlParts> url = parseUrl(config.ManifestBaseUrl);
    anchors.Server = url.ok() ? url.value.Host : std::string();
    anchors.Channel = config.UpdateChannel;
    anchors.Windows = platform::runsOnWindows();
    return anchors;
}

} // namespace

Result<Manifest> FetchManifest(const ServiceConfig& config)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();

    HttpRequest request;
    request.Url = config.ManifestBaseUrl + std::string(manifestUrlPath) + std::to_string(nanos);
    request.Headers = {{"Cache-Control", "no-cache, no-store, max-age=0"}, {"Pragma", "no-cache"}};
    request.Timeout = config.ManifestTimeout;
    request.MaxBody = maxManifestBytes;
    request.WantBody = [](const HttpResponse& r) { return r.StatusCode == 200; };
    request.Trust = trustOf(config);

    Result<HttpBodyResponse> fetched = httpGetBody(request);
    if (!fetched.ok())
        return Result<Manifest>::failure(
            fetched.error.is(cancelledKind) ? fetched.error : fetched.error.marked(manifestUnreachableKind));
    if (fetched.value.Response.StatusCode != 200)
        return Result<Manifest>::failure(
            Error("manifest server returned " + fetched.value.Response.Status, &manifestUnreachableKind));

    const TrustAnchors anchors = anchorsOf(config);
    const fs::path stateFile =
        config.TrustFolder.empty() ? fs::path() : pathFromUtf8(config.TrustFolder) / trustStateFileName(anchors.Root);
    const std::lock_guard<std::mutex> hold(trustStateLock());
    TrustState known;
    if (!stateFile.empty())
        if (const Result<std::string> text = platform::readWholeFile(stateFile, 4 * 1024 * 1024); text.ok())
            known = decodeTrustState(text.value);

    Result<TrustedManifest> trusted = verifyTrustedManifest(fetched.value.Body, anchors, known, config.Clock(),
                                                            parseHttpDate(fetched.value.Response.Date));
    if (!trusted.ok())
        return Result<Manifest>::failure(trusted.error);
    if (!stateFile.empty() && trusted.value.State != known) {
        // A state that cannot be written only forgets: the manifest itself was verified.
        std::error_code ec;
        fs::create_directories(stateFile.parent_path(), ec);
        (void)platform::replaceWholeFile(stateFile, trustStateJson(trusted.value.State), 0600);
    }
    return {std::move(trusted.value.Value), {}};
}

} // namespace orvane
