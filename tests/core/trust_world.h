#pragma once

#include "core/config/service_config.h"
#include "core/manifest/trust.h"
#include "platform/process.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// The keys of a server's update channel as its operator holds them, and manifests made with them: three root keys
// of which two sign, an online manifest key (which is also the legacy key older launchers hold) and a release
// key, with the first keys statement naming them.
class TrustWorld {
public:
    explicit TrustWorld(std::string server = "updates.orvane.test", std::string channel = "live");

    std::string server;
    std::string channel;
    std::vector<std::string> rootKeys;   // private halves
    std::vector<std::string> rootPublic; // their public halves
    std::string manifestKey, manifestPublic;
    std::string releaseKey, releasePublic;
    std::vector<SignedStatement> statements; // oldest first
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    // The payloads' "files": by default one entry that nothing serves.
    nlohmann::ordered_json files;

    // What a launcher built for this world is built with.
    TrustAnchors anchors(bool windows = platform::runsOnWindows()) const;
    // Points a service configuration at this world's roots and channel, remembering in `trustFolder`.
    void configure(ServiceConfig& config, const std::string& trustFolder) const;

    // A statement of the next version naming these keys, expiring in a year, signed by `signers` (private keys;
    // by default the first two root keys), appended to the statements.
    KeysStatement nextStatement(const std::vector<std::string>& rootPublicKeys, int rootThreshold,
                                const std::vector<std::string>& manifestPublicKeys) const;
    void addStatement(const KeysStatement& statement, const std::vector<std::string>& signers);

    // A payload with every freshness field, one managed file, and (with a version) a release for the platform
    // signed by the release key.
    nlohmann::ordered_json payload(std::int64_t sequence, const std::string& launcherVersion = {},
                                   bool windows = platform::runsOnWindows()) const;
    // Signs the release of the payload (launcher or launcher_linux) with the key, replacing its signatures.
    void signRelease(nlohmann::ordered_json& payload, const std::string& key,
                     bool windows = platform::runsOnWindows()) const;
    // The payload's key of this platform's release: "launcher" on Windows, "launcher_linux" elsewhere.
    static const char* releaseKeyName(bool windows = platform::runsOnWindows());

    // The envelope of the payload signed by the manifest key (or `key`), with the statements; the legacy
    // signature by the same key.
    std::string envelope(const nlohmann::ordered_json& payload, std::optional<std::string> key = {},
                         std::optional<std::vector<SignedStatement>> chain = {}) const;
};

} // namespace orvane::test
