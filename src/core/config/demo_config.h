#pragma once

#include "core/config/service_config.h"

#include "base/error.h"

#include <filesystem>
#include <string_view>

namespace orvane {

// The file in a demo world that tells a demo build of the launcher where the world's server is.
inline constexpr std::string_view demoConfigFileName = "launcher.json";

// The service settings of a demo world, over the defaults: the world's addresses, its keys, and the trust that
// reaches its loopback server (its own certificate authority and host names mapped to 127.0.0.1). Keys:
// "manifest_base_url", "manifest_public_key" (the legacy key), "news_base_url", "logon_host",
// "addon_catalogue_base_url", "addon_catalogue_page", "github_api_url" (texts), "root_public_keys" (a list of
// public keys) and "root_threshold" (how many of them sign a keys statement), "ca_file" (a path relative to the
// file's folder) and "resolve" (a list of "host:port:address" texts), all required; "update_channel" (a text) is
// optional, the build's channel otherwise. Addon requests keep the built-in trusted hosts, so the world serves
// those names. Only a demo build reads it.
Result<ServiceConfig> loadDemoConfig(const std::filesystem::path& file, ServiceConfig defaults);

} // namespace orvane
