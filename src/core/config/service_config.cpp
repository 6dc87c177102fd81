#include "core/config/service_config.h"

#include "build_config.h"

namespace orvane {

serviceConfig defaultServiceConfig()
{
    serviceConfig config;
    config.ManifestBaseUrl = build::manifestBaseUrl;
    config.ManifestPublicKey = build::manifestPublicKey;
    config.NewsBaseUrl = build::newsBaseUrl;
    config.LogonHost = build::logonHost;
    config.AddonCatalogueUrl = build::addonCatalogueUrl;
    config.GithubApiUrl = build::githubApiUrl;
    return config;
}

} // namespace orvane
