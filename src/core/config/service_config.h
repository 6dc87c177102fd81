#pragma once

#include "core/http/http_client.h"
#include "platform/disk_space.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

// Where the services find the server and how long they wait for it. Built from the build settings for the real
// program; tests make their own, pointing at a loopback server with short limits.
struct ServiceConfig {
    std::string ManifestBaseUrl;   // "https://host", no trailing slash
    std::string ManifestPublicKey; // 44 characters of standard Base64; the legacy key of core/manifest/trust.h
    // The root keys (44 characters of standard Base64 each), how many of them must sign a keys statement, and
    // the update channel the manifest must name.
    std::vector<std::string> RootKeys;
    int RootThreshold = 1;
    std::string UpdateChannel = "live";
    // Where the launcher remembers the manifests it took (the keys statement, each server's sequence and launcher
    // version); empty remembers nothing, for tests that do not look at it.
    std::string TrustFolder;
    std::string NewsBaseUrl;
    std::string LogonHost;
    std::string AddonCatalogueBaseUrl; // ends in "/"
    std::string AddonCataloguePage;
    std::string GithubApiUrl; // no trailing slash
    // Addon requests and their redirects reach these hosts only (compared in lower case).
    std::vector<std::string> AddonTrustedHosts;

    std::chrono::milliseconds ManifestTimeout{std::chrono::seconds(15)};
    // A download ends when no byte arrives for this long (whole seconds), or when it has run slower than the floor
    // on average over the floor's window (at a few bytes a second it would never end by itself); a dropped line,
    // either of those or a 5xx answer is tried again after each of these waits in turn, resuming where it stopped.
    std::chrono::milliseconds DownloadStall{std::chrono::seconds(20)};
    RateFloor DownloadFloor{1024, std::chrono::seconds(60)};
    std::vector<std::chrono::milliseconds> DownloadRetryWaits{std::chrono::seconds(2), std::chrono::seconds(4),
                                                              std::chrono::seconds(8)};
    std::chrono::milliseconds AddonTimeout{std::chrono::seconds(180)};
    std::chrono::milliseconds NewsTimeout{std::chrono::seconds(8)};

    // The time that names backup folders; tests set a fixed one.
    std::function<std::chrono::system_clock::time_point()> Clock = [] { return std::chrono::system_clock::now(); };
    // The free space of the disk that holds a folder, which an update checks before it downloads; tests set a
    // disk of the size they need.
    std::function<Result<std::int64_t>(const std::filesystem::path& folder)> FreeDiskSpace =
        [](const std::filesystem::path& folder) { return platform::freeDiskSpace(folder); };

    // Tests and demo builds only: their certificate authority and loopback host names.
    HttpTestTrust TestTrust;
};

ServiceConfig defaultServiceConfig();

// The launcher's per-user state folder, where it keeps what it must not forget when a cache is cleared:
// "Orvane\Launcher" in %LocalAppData% on Windows, "orvane" in $XDG_STATE_HOME (or ~/.local/state) elsewhere. Empty when
// unknown.
std::string launcherStateFolder();

// The trust to pass to a request: none unless a test set some.
inline const HttpTestTrust* trustOf(const ServiceConfig& config)
{
    return config.TestTrust.CaPem.empty() && config.TestTrust.Resolve.empty() ? nullptr : &config.TestTrust;
}

} // namespace orvane
