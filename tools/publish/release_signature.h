#pragma once

#include "publish/publish.h"

#include "base/error.h"
#include "core/manifest/manifest.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The release keys' signatures of one launcher release as they travel from the offline machine to the publishing
// one: a small JSON file (`sign-release` writes it, `build --launcher-signature` reads it) naming the release it
// signs, so that a signature never lands on another file or version.
namespace orvane::publish {

struct ReleaseSignatures {
    std::string platform; // "windows" or "linux" (core/manifest/trust.h releasePlatformName)
    std::string version;
    std::int64_t size = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
    std::vector<KeySignature> signatures;

    friend bool operator==(const ReleaseSignatures&, const ReleaseSignatures&) = default;
};

// {"platform", "version", "size", "sha256", "signatures": [{"key", "sig"}]}, and back. Reading fails on a file of
// another form, and on a signature that does not verify over the release it names.
std::string releaseSignaturesJson(const ReleaseSignatures& signatures);
Result<ReleaseSignatures> parseReleaseSignatures(std::string_view json);

// The release as the signatures name it, for its release statement.
orvane::LauncherRelease signedRelease(const ReleaseSignatures& signatures);

// Adds the key's signature; refused when the key signed already.
Error addReleaseSignature(ReleaseSignatures& signatures, std::string_view privateKey);

// Fails, naming what differs, unless the signatures are of this release for this platform.
Error checkSignaturesMatch(const ReleaseSignatures& signatures, std::string_view platform,
                           const LauncherRelease& release);

} // namespace orvane::publish
