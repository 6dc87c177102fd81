/*
 * Fills a ServiceConfig from the build settings and the built-in list of addon hosts; the time
 * limits and the clock keep the values the struct gives them.
 */
#include "core/config/service_config.h"

#include "build_config.h"

#include "core/addons/catalogue_rules.h"

namespace orvane {

ServiceConfig defaultServiceConfig()
{
    ServiceConfig config;
    config.ManifestBaseUrl = build::manifestBaseUrl;
    config.ManifestPublicKey = build::manifestPublicKey;
    config.NewsBaseUrl = build::newsBaseUrl;
    config.LogonHost = build::logonHost;
    config.AddonCatalogueBaseUrl = build::addonCatalogueBaseUrl;
    config.AddonCataloguePage = build::addonCataloguePage;
    config.GithubApiUrl = build::githubApiUrl;
    config.AddonTrustedHosts = builtInTrustedAddonHosts();
    return config;
}

} // namespace orvane
