/*
 * Turns the build settings into the ServiceConfig the services run on, and works out the per-user
 * state folder, which becomes its TrustFolder. The root keys arrive as one text and are split into
 * a list here. Fields not assigned, such as the timeouts, keep the defaults of the struct.
 */
#include "core/config/service_config.h"

#include "build_config.h"

#include "core/addons/catalogue_rules.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/folders.h"
#include "platform/process.h"

#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace orvane {

namespace {

std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view item = trimSpace(text.substr(0, end));
        // Blank items are dropped, so "a;;b;" gives just "a" and "b".
        if (!item.empty())
            items.emplace_back(item);
        // The last item has no ";" after it: npos + 1 would wrap to 0 and the loop would take that
        // item for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return items;
}

} // namespace

std::string launcherStateFolder()
{
    const Result<std::string> state = platform::userStateDir();
    if (!state.ok() || state.value.empty())
        return {};
    const fs::path folder =
        pathFromUtf8(state.value) / (platform::runsOnWindows() ? fs::path("Orvane") / "Launcher" : fs::path("orvane"));
    return pathToUtf8(folder);
}

ServiceConfig defaultServiceConfig()
{
    ServiceConfig config;
    config.ManifestBaseUrl = build::manifestBaseUrl;
    config.ManifestPublicKey = build::manifestPublicKey;
    config.RootKeys = splitList(build::rootPublicKeys);
    config.RootThreshold = build::rootThreshold;
    config.UpdateChannel = build::updateChannel;
    config.TrustFolder = launcherStateFolder();
    config.NewsBaseUrl = build::newsBaseUrl;
    config.LogonHost = build::logonHost;
    config.AddonCatalogueBaseUrl = build::addonCatalogueBaseUrl;
    config.AddonCataloguePage = build::addonCataloguePage;
    config.GithubApiUrl = build::githubApiUrl;
    config.AddonTrustedHosts = builtInTrustedAddonHosts();
    return config;
}

} // namespace orvane
