/*
 * Converts the signatures of one launcher release to JSON and back, adds one signature at a time,
 * and compares the result with a given release. Reading and signing both pass signedRelease
 * through releaseStatement, so a signature is made and checked over a statement built the same
 * way. The ReleaseSignatures value carries all the state between calls, and a refusal comes back
 * as an error that names its reason.
 */
#include "publish/release_signature.h"

#include "publish/keys.h"

#include "base/text.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/manifest/trust.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane::publish {

namespace {

template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

// Capitals are refused as well as a wrong length, because the digest is later compared as text
// with a lower-cased one.
bool isLowerHexDigest(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

std::string releaseSignaturesJson(const ReleaseSignatures& s)
{
    // The ordered type keeps the members in the order they are assigned here; the plain json type
    // would sort them by name.
    nlohmann::ordered_json json;
    json["platform"] = s.platform;
    json["version"] = s.version;
    json["size"] = s.size;
    json["sha256"] = s.sha256;
    // Set before the loop so that a release without signatures still gets an empty array, which
    // the reader requires.
    json["signatures"] = nlohmann::ordered_json::array();
    for (const KeySignature& signature : s.signatures)
        json["signatures"].push_back({{"key", signature.Key}, {"sig", signature.Sig}});
    return json.dump(2) + "\n";
}

Result<ReleaseSignatures> parseReleaseSignatures(std::string_view text)
{
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, and
    // the test below turns it into an error.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    const Error form("release signatures: expected {\"platform\", \"version\", \"size\", \"sha256\", \"signatures\"}, "
                     "as sign-release writes them");
    if (json.is_discarded() || !json.is_object())
        return fail<ReleaseSignatures>(form);
    ReleaseSignatures s;
    for (const auto& [name, target] :
         {std::pair{"platform", &s.platform}, std::pair{"version", &s.version}, std::pair{"sha256", &s.sha256}}) {
        const auto it = json.find(name);
        if (it == json.end() || !it->is_string())
            return fail<ReleaseSignatures>(form);
        *target = it->get<std::string>();
    }
    const auto size = json.find("size");
    const auto signatures = json.find("signatures");
    if (size == json.end() || !size->is_number_integer() || signatures == json.end() || !signatures->is_array())
        return fail<ReleaseSignatures>(form);
    // An unsigned number above the signed 64-bit range turns negative here, so the size test below
    // refuses it.
    s.size = size->get<std::int64_t>();
    if (s.platform != releasePlatformName(true) && s.platform != releasePlatformName(false))
        return fail<ReleaseSignatures>(
            Error("release signatures: platform " + quote(s.platform) + " is neither \"windows\" nor \"linux\""));
    if (s.version.empty() || s.size < 1 || !isLowerHexDigest(s.sha256))
        return fail<ReleaseSignatures>(form);
    // Built once, after the fields have passed their checks; every signature in the list must
    // verify over this one statement. An empty list passes with nothing to verify.
    const std::string statement = releaseStatement(s.platform, signedRelease(s));
    for (const nlohmann::json& item : *signatures) {
        if (!item.is_object() || !item.contains("key") || !item.contains("sig") || !item["key"].is_string() ||
            !item["sig"].is_string())
            return fail<ReleaseSignatures>(form);
        KeySignature signature{item["key"].get<std::string>(), item["sig"].get<std::string>()};
        const std::optional<std::string> key = decodeBase64(signature.Key);
        const std::optional<std::string> sig = decodeBase64(signature.Sig);
        if (!key || key->size() != 32 || !sig || !ed25519Verify(*key, statement, *sig))
            return fail<ReleaseSignatures>(Error("release signatures: the signature by " + quote(signature.Key) +
                                                 " does not verify over the release the file names"));
        s.signatures.push_back(std::move(signature));
    }
    return {std::move(s), {}};
}

// The orvane:: qualifier matters: the LauncherRelease that checkSignaturesMatch takes has
// lower-case member names and is another type.
orvane::LauncherRelease signedRelease(const ReleaseSignatures& s)
{
    orvane::LauncherRelease release;
    release.Version = s.version;
    release.Size = s.size;
    release.SHA256 = s.sha256;
    release.Signatures = s.signatures;
    return release;
}

// Signs first, because the public key is known only from the resulting signature, then looks for
// that key in the list. On an error the list is left as it was.
Error addReleaseSignature(ReleaseSignatures& s, std::string_view privateKey)
{
    Result<KeySignature> signature = keySignature(releaseStatement(s.platform, signedRelease(s)), privateKey);
    if (!signature.ok())
        return signature.error;
    // Keys are compared as decoded bytes, so another Base64 spelling of the same key still counts
    // as a duplicate.
    const std::optional<std::string> raw = decodeBase64(signature.value.Key);
    if (std::any_of(s.signatures.begin(), s.signatures.end(),
                    [&raw](const KeySignature& k) { return decodeBase64(k.Key) == raw; }))
        return Error("the release " + s.platform + " " + s.version + " is already signed by " + signature.value.Key);
    s.signatures.push_back(std::move(signature.value));
    return {};
}

Error checkSignaturesMatch(const ReleaseSignatures& s, std::string_view platform, const LauncherRelease& release)
{
    const std::string what = "the signatures are of the " + s.platform + " release " + s.version;
    if (s.platform != platform)
        return Error(what + ", not of a " + std::string(platform) + " one");
    if (s.version != release.version)
        return Error(what + ", not of " + release.version);
    if (s.size != release.size)
        return Error(what + " of " + std::to_string(s.size) + " bytes, not of this file's " +
                     std::to_string(release.size));
    // Only the given release's digest is lower-cased; the one in the signatures must be lower-case
    // already, as parsing ensures.
    if (s.sha256 != asciiLower(release.sha256))
        return Error(what + " whose SHA-256 is " + s.sha256 + ", not this file's " + release.sha256);
    return {};
}

} // namespace orvane::publish
