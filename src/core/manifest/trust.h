#pragma once

#include "base/error.h"
#include "core/manifest/manifest.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which keys the launcher trusts, and what it remembers of the manifests it took, so that an update host that may
// answer anything but cannot sign can neither replay an old manifest nor freeze the launcher on one, and a stolen
// or lost online key can be replaced without stranding the launchers in the field.
//
// Three roles, as The Update Framework separates them: the root keys (offline; the launcher is built with their
// public halves and a threshold) sign a keys statement that names the manifest keys (online, they sign every
// publish) and the release keys (offline, they sign each launcher release's version, size and digest). The
// envelope carries the statements beside the payload; the launcher keeps the newest it verified and refuses
// older ones. docs/security.md describes the formats and the operator's key ceremony.
namespace orvane {

// Marks a manifest the launcher does not trust: badly signed, signed by no key in force, replayed, expired, made
// for another server or channel, or offering a release it must not install. Like an unreachable server, such a
// refusal changes nothing, and the files already there may still be played.
extern const ErrorKind manifestRefusedKind;

inline constexpr std::string_view keysStatementType = "orvane-keys";
// The most statements one envelope may carry.
inline constexpr std::size_t maxKeysStatements = 64;

// Keys of one role and how many of them must sign.
struct KeyRole {
    std::vector<std::string> Keys; // 32-byte Ed25519 public keys as 44 characters of standard Base64
    int Threshold = 1;

    bool operator==(const KeyRole&) const = default;
};

// What the root keys sign ("orvane-keys"): the keys in force from this version on, until it expires.
struct KeysStatement {
    std::int64_t Version = 0;
    std::string Expires; // RFC 3339
    KeyRole Root;
    KeyRole Manifest;
    KeyRole Release;

    bool operator==(const KeysStatement&) const = default;
};

// Decodes and checks a statement's JSON: its type, a version from 1, an expiry, and each role's keys (32 bytes
// each, a threshold from 1 to the number of different keys; the release role may name none).
Result<KeysStatement> decodeKeysStatement(std::string_view json);
std::string keysStatementJson(const KeysStatement& statement);

// How many different keys of the role have a valid signature over the bytes among the signatures.
int validSignatures(const KeyRole& role, std::string_view bytes, const std::vector<KeySignature>& signatures);

// The bytes the release keys sign for a launcher release: its platform ("windows" for "launcher", "linux" for
// "launcher_linux"), version, size and SHA-256 in lower case, one per line after a fixed first line.
std::string releaseStatement(std::string_view platform, const LauncherRelease& release);
std::string_view releasePlatformName(bool windows);

// What the launcher is built with.
struct TrustAnchors {
    std::string LegacyKey; // the manifest key of launchers from before the keys statement ("signature")
    KeyRole Root;
    std::string Server;  // the host name of the update address, in lower case
    std::string Channel; // "live" unless the build says otherwise
    bool Windows = false;
};

// What the launcher remembers of the manifests it verified.
struct ServerRecord {
    std::int64_t Sequence = -1;
    std::string Launcher; // the highest version of this platform's release offered, "" for none yet

    bool operator==(const ServerRecord&) const = default;
};

struct TrustState {
    // The newest keys statement verified, as it came; none until the first manifest that carried one.
    std::optional<SignedStatement> Keys;
    std::map<std::string, ServerRecord> Servers;

    bool operator==(const TrustState&) const = default;
};

// The state as stored ("keys", "servers"), and back. A text that does not decode gives the empty state.
TrustState decodeTrustState(std::string_view json);
std::string trustStateJson(const TrustState& state);

struct TrustedManifest {
    Manifest Value;
    TrustState State; // the state to remember from now on
};

// Verifies an envelope under the anchors, against what is remembered: the keys statements it carries (each newer
// one signed by a threshold of the root keys in force and of its own), the manifest keys' signatures, the payload's
// rules, its freshness ("sequence" not below one seen, "expires" not past, "server" and "channel" this launcher's),
// and the release for this platform (signed by the release keys, not below a version offered before). An envelope
// without keys statements is checked as launchers before them check it, under the legacy key, and only until the
// first one with statements has been taken. `serverTime` is the server's clock when it said one; it names a wrong
// clock as the likely cause of an expiry.
Result<TrustedManifest> verifyTrustedManifest(std::string_view body, const TrustAnchors& anchors,
                                              const TrustState& known, std::chrono::system_clock::time_point now,
                                              std::optional<std::chrono::system_clock::time_point> serverTime = {});

// The file that keeps the state for these root keys in the folder: one per set of root keys, so that builds made
// for different roots (a demo world, a test) never read each other's.
std::string trustStateFileName(const KeyRole& root);

} // namespace orvane
