#pragma once

#include "core/config/service_config.h"

#include "support/https_server.h"

#include <string>
#include <string_view>

namespace orvane::test {

// A loopback HTTPS server standing in for the game server, a publisher key pair, and a service configuration that
// points at both with short time limits.
class ServerFixture {
public:
    ServerFixture();

    HttpsServer server;
    std::string privateKey;
    ServiceConfig config;

    // The manifest address without its query, as the server sees it.
    static constexpr std::string_view manifestRoute = "/downloads/orvane/v2/manifest.json";

    // Signs the payload bytes with the fixture's key and serves the envelope as the manifest.
    void publishPayload(std::string_view payload);
    // Serves a body as the manifest, as it is.
    void publishBody(std::string body, int status = 200);
    // A file served by the content host: its address.
    std::string serveFile(const std::string& path, std::string bytes);
    std::string fileUrl(const std::string& path) const;
};

// A minimal valid payload for one managed file.
std::string payloadFor(const std::vector<std::tuple<std::string, std::string, std::string>>& files,
                       const std::string& version = "2025.12");

} // namespace orvane::test
