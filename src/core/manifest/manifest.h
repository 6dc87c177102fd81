#pragma once

#include "base/error.h"
#include "core/config/service_config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One Ed25519 signature and the key that made it, both as standard Base64.
struct KeySignature {
    std::string Key;
    std::string Sig;

    bool operator==(const KeySignature&) const = default;
};

// A keys statement as it travels: Base64 of its exact JSON bytes and the root keys' signatures over them.
struct SignedStatement {
    std::string Statement;
    std::vector<KeySignature> Signatures;

    bool operator==(const SignedStatement&) const = default;
};

// The envelope as served: Base64 of the exact payload bytes and of the Ed25519 signature over them by the legacy
// key ("signature", which launchers from before the keys statement check), the manifest keys' signatures over the
// same bytes ("signatures"), and the keys statements, oldest first ("keys").
struct SignedManifest {
    std::string Payload;
    std::string Signature;
    std::vector<KeySignature> Signatures;
    std::vector<SignedStatement> Keys;
};

// One managed client file.
struct ManifestFile {
    std::string Path; // relative to the client folder, "/" or "\" separators
    std::string URL;
    std::string SHA256; // 64 hexadecimal digits, compared without regard to case
    std::int64_t Size = 0;

    bool operator==(const ManifestFile&) const = default;
};

// The current launcher executable.
struct LauncherRelease {
    std::string Version;
    std::string URL;
    std::string SHA256;
    std::int64_t Size = 0;
    // The release keys' signatures over its release statement ("signatures").
    std::vector<KeySignature> Signatures{};

    bool operator==(const LauncherRelease&) const = default;
};

// A server environment: the manifest's realms, and also the launcher's built-in environments.
struct RealmEnvironment {
    std::string ID;
    std::string Name;
    std::string Realmlist;
    std::string RealmName;

    bool operator==(const RealmEnvironment&) const = default;
};

struct Manifest {
    std::string Version;
    std::vector<ManifestFile> Files;
    std::optional<LauncherRelease> Launcher;
    // The Linux build's own release ("launcher_linux"); older launchers ignore the key.
    std::optional<LauncherRelease> LauncherLinux;
    std::vector<RealmEnvironment> Realms;
    std::string DefaultEnvironment;
    // Freshness, checked against what the launcher remembers: a number that rises with every publish, when the
    // manifest stops being current (RFC 3339), and the update host and channel it was made for. Required once an
    // envelope carries keys statements.
    std::optional<std::int64_t> Sequence;
    std::string Expires;
    std::string Server;
    std::string Channel;

    bool operator==(const Manifest&) const = default;
};

// Marks a manifest that could not be fetched (the server unreachable, too slow, or answering with an error status),
// as against one that arrived and failed its checks.
extern const ErrorKind manifestUnreachableKind;

inline constexpr std::string_view manifestUrlPath = "/downloads/orvane/v2/manifest.json?t=";
inline constexpr std::int64_t maxManifestBytes = 1048576;
// Where managed files may lie: the server's patch archive, and anything inside the server's addon folders.
inline constexpr std::string_view managedArchivePath = "Data/patch-T.mpq";
inline constexpr std::string_view managedAddonFolders[] = {
    "Interface/AddOns/Orvane", "Interface/AddOns/OrvaneMultiSpecs", "Interface/AddOns/OrvaneHeroicUI"};
inline constexpr std::int64_t maxManagedFileSize = 104857600;

// Fetches the signed manifest (a fresh request every time), verifies it under the keys this launcher trusts and
// against what it remembers of earlier ones (core/manifest/trust.h), and validates it as a whole. On any error the
// manifest is empty and nothing is remembered. Calls may run at the same time.
Result<Manifest> FetchManifest(const ServiceConfig& config);

// Decodes the envelope's JSON; its Base64 texts stay as they are.
Result<SignedManifest> decodeEnvelope(std::string_view body);

// The steps of FetchManifest after the transfer for an envelope checked as launchers from before the keys
// statement check it: the signature under the legacy key, then the payload's rules.
Result<Manifest> verifyManifest(std::string_view body, std::string_view publicKeyBase64);

// The steps of verifyManifest after the signature check, with the same errors: the payload decoded and validated
// as a whole. The publisher runs it too, so that it never signs a manifest the launcher refuses.
Result<Manifest> acceptManifestPayload(std::string_view payload);

// Decodes a payload (no signature check, no validation).
Result<Manifest> decodeManifestPayload(std::string_view payload);
// The validation rules, in their order; the first failure is returned.
Error validateManifest(const Manifest& manifest);

// The launcher release meant for this platform's build: "launcher" on Windows, "launcher_linux" elsewhere.
const std::optional<LauncherRelease>& launcherReleaseFor(const Manifest& manifest);

// Accepts only relative paths inside the launcher's allowlist whose every element names the file it spells on
// Windows (no device names, final dots or spaces, streams, 8.3 short names or control characters).
Error validateManagedPath(const std::string& path);

// The file a managed path names, for finding two entries of one manifest that are one file on Windows: the cleaned
// path with "/" separators and its letter case folded.
std::string managedFileKey(const std::string& path);

// A realm list address the game can take: one word, shorter than 256 bytes once trimmed, without quotes or line
// breaks.
bool validRealmlist(std::string_view realmlist);

// -1, 0 or +1 as a is older than, equal to or newer than b; "v2.5.10" > "2.5.9", parts that are not numbers
// count as 0.
int compareVersions(std::string_view a, std::string_view b);

} // namespace orvane
