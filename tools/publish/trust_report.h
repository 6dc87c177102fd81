#pragma once

#include "base/error.h"
#include "core/manifest/trust.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every check a launcher makes of an envelope (core/manifest/trust.h), one by one, for the operator to read
// before publishing: where the launcher stops at its first refusal, the report goes on, so that one run shows
// every fault. It ends with each platform's launcher's own verdict, verifyTrustedManifest itself, which decides.
namespace orvane::publish {

struct TrustCheck {
    enum class Outcome { ok, refused, notChecked };
    std::string name; // "keys statements", "manifest key", "windows release", ...
    Outcome outcome = Outcome::ok;
    std::string detail; // what passed, or the reason
};

struct ReportAnchors {
    KeyRole root;
    std::string server; // the host name, compared in lower case
    std::string channel = "live";
    // The key of launchers from before the keys statement; none checks "signature" against the manifest keys in
    // force and reports it without failing.
    std::optional<std::string> legacyKey;
    TrustState state; // what a launcher remembers (its update-trust-*.json); empty for one that took nothing yet
    // The platforms whose release and verdict to report: a state is one platform's launcher's.
    bool checkWindows = true;
    bool checkLinux = true;
};

std::vector<TrustCheck> trustReport(std::string_view envelope, const ReportAnchors& anchors,
                                    std::chrono::system_clock::time_point now);

// "keys statements: ok (versions 1 to 3 ...)", "manifest key: refused: ...", "server: not checked: ...".
std::string reportLine(const TrustCheck& check);

} // namespace orvane::publish
