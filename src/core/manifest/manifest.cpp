/*
 * Turns the JSON of a signed manifest into typed records and decides whether they may be used.
 * decodeEnvelope reads the outer document and leaves its Base64 texts encoded; verifyManifest
 * checks the legacy signature over the decoded payload and only then hands those bytes to
 * acceptManifestPayload, which decodes and validates them. Decoding settles form and types alone
 * and lets missing fields keep their defaults, so validateManifest has to run before a decoded
 * manifest is relied on. Nothing is kept between calls, and the first error found ends the work.
 */
#include "core/manifest/manifest.h"

#include "core/manifest/trust.h"

#include "core/progress/cancel.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/crypto/sha256.h"
#include "core/json/json_fields.h"
#include "platform/process.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>

namespace orvane {

// Errors are given the address of this object, so the kind needs one definition that outlives
// them.
const ErrorKind manifestUnreachableKind{"manifest unreachable"};

namespace {

template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

// Fills one record from its JSON object. Unknown keys are passed over, so a newer manifest may add
// fields, and a missing key leaves its field at the default for validateManifest to judge.
Error decodeFile(const json::Value& v, std::string_view name, ManifestFile& file)
{
    if (Error e = json::expectObject(v, name); e.failed())
        return e;
    // A null that expectObject lets through counts as an object without fields: an empty path and
    // hash, which validation then refuses.
    if (v.is_null())
        return {};
    for (const auto& [key, item] : v.items()) {
        Error e;
        if (key == "path")
            e = json::readString(item, "path", file.Path);
        else if (key == "url")
            e = json::readString(item, "url", file.URL);
        else if (key == "sha256")
            e = json::readString(item, "sha256", file.SHA256);
        else if (key == "size")
            e = json::readInt64(item, "size", file.Size);
        // Wrapping adds the element's name, so that an error says which entry of the list was
        // wrong, such as "files[2]".
        if (e.failed())
            return Error::wrap(std::string(name), e);
    }
    return {};
}

// Takes both texts as they are. Whether they are Base64, and whether the key counts at all, is
// settled later by validSignatures.
Error decodeKeySignature(const json::Value& v, std::string_view name, KeySignature& signature)
{
    if (Error e = json::expectObject(v, name); e.failed())
        return e;
    if (v.is_null())
        return {};
    for (const auto& [key, item] : v.items()) {
        Error e;
        if (key == "key")
            e = json::readString(item, "key", signature.Key);
        else if (key == "sig")
            e = json::readString(item, "sig", signature.Sig);
        if (e.failed())
            return Error::wrap(std::string(name), e);
    }
    return {};
}

// Declared ahead of its body because decodeStatement calls it for the nested signatures and is
// itself passed to it as the decoder of "keys".
template <typename Record, typename Decode>
Error decodeList(const json::Value& v, std::string_view name, std::vector<Record>& out, Decode decode);

// The statement stays in Base64 here: its signatures cover the decoded bytes exactly, so it must
// not be parsed and written anew before they are checked.
Error decodeStatement(const json::Value& v, std::string_view name, SignedStatement& statement)
{
    if (Error e = json::expectObject(v, name); e.failed())
        return e;
    if (v.is_null())
        return {};
    for (const auto& [key, item] : v.items()) {
        Error e;
        if (key == "statement")
            e = json::readString(item, "statement", statement.Statement);
        else if (key == "signatures")
            e = decodeList(item, "signatures", statement.Signatures, decodeKeySignature);
        if (e.failed())
            return Error::wrap(std::string(name), e);
    }
    return {};
}

Error decodeLauncher(const json::Value& v, std::string_view name, std::optional<LauncherRelease>& launcher)
{
    // Null is tested before the object check, so "launcher": null means the same as no key at all:
    // no release is offered.
    if (v.is_null())
        return {};
    if (Error e = json::expectObject(v, name); e.failed())
        return e;
    // Built aside and moved into the optional at the end, so a field that fails to decode leaves
    // the caller without a half-filled release.
    LauncherRelease release;
    for (const auto& [key, item] : v.items()) {
        Error e;
        if (key == "version")
            e = json::readString(item, "version", release.Version);
        else if (key == "url")
            e = json::readString(item, "url", release.URL);
        else if (key == "sha256")
            e = json::readString(item, "sha256", release.SHA256);
        else if (key == "size")
            e = json::readInt64(item, "size", release.Size);
        else if (key == "signatures")
            e = decodeList(item, "signatures", release.Signatures, decodeKeySignature);
        if (e.failed())
            return Error::wrap(std::string(name), e);
    }
    launcher = std::move(release);
    return {};
}

Error decodeRealm(const json::Value& v, std::string_view name, RealmEnvironment& realm)
{
    if (Error e = json::expectObject(v, name); e.failed())
        return e;
    if (v.is_null())
        return {};
    for (const auto& [key, item] : v.items()) {
        Error e;
        if (key == "id")
            e = json::readString(item, "id", realm.ID);
        else if (key == "name")
            e = json::readString(item, "name", realm.Name);
        else if (key == "realmlist")
            e = json::readString(item, "realmlist", realm.Realmlist);
        else if (key == "realm_name")
            e = json::readString(item, "realm_name", realm.RealmName);
        if (e.failed())
            return Error::wrap(std::string(name), e);
    }
    return {};
}

// Decodes an array element by element with the given decoder, naming each by its index for errors.
// The output is replaced only once all elements have decoded; a failure or a null leaves it as it
// was.
template <typename Record, typename Decode>
Error decodeList(const json::Value& v, std::string_view name, std::vector<Record>& out, Decode decode)
{
    if (Error e = json::expectArray(v, name); e.failed())
        return e;
    if (v.is_null())
        return {};
    std::vector<Record> records;
    records.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        Record record;
        if (Error e = decode(v[i], std::string(name) + "[" + std::to_string(i) + "]", record); e.failed())
            return e;
        records.push_back(std::move(record));
    }
    out = std::move(records);
    return {};
}

// Both bounds are inclusive: with a minimum of 0, sizes from 0 to 104857600 pass and 104857601
// does not. Negative sizes, which the signed type can hold, fall below either minimum in use.
bool validSize(std::int64_t size, std::int64_t min)
{
    return size >= min && size <= maxManagedFileSize;
}

} // namespace

// Checks no signature and does not require any key to be present. An envelope without "keys" comes
// back with an empty list, which is how verifyTrustedManifest recognizes the legacy form.
Result<SignedManifest> decodeEnvelope(std::string_view body)
{
    Result<json::Value> doc = json::parse(body);
    if (!doc.ok())
        return fail<SignedManifest>(doc.error);
    SignedManifest envelope;
    if (Error e = json::expectObject(doc.value, "signed manifest"); e.failed())
        return fail<SignedManifest>(e);
    if (doc.value.is_object()) {
        for (const auto& [key, item] : doc.value.items()) {
            Error e;
            if (key == "payload")
                e = json::readString(item, "payload", envelope.Payload);
            else if (key == "signature")
                e = json::readString(item, "signature", envelope.Signature);
            else if (key == "signatures")
                e = decodeList(item, "signatures", envelope.Signatures, decodeKeySignature);
            else if (key == "keys")
                e = decodeList(item, "keys", envelope.Keys, decodeStatement);
            if (e.failed())
                return fail<SignedManifest>(e);
        }
    }
    return {envelope, {}};
}

// Returns a reference into the manifest, so the manifest must outlive its use. It may be an empty
// optional when no release is offered for this platform.
const std::optional<LauncherRelease>& launcherReleaseFor(const Manifest& manifest)
{
    return platform::runsOnWindows() ? manifest.Launcher : manifest.LauncherLinux;
}

Result<Manifest> verifyManifest(std::string_view body, std::string_view publicKeyBase64)
{
    const Result<SignedManifest> envelope = decodeEnvelope(body);
    if (!envelope.ok())
        return fail<Manifest>(Error::wrap("decode signed manifest", envelope.error));

    // The signature covers these decoded bytes and not the Base64 text, and the same bytes are
    // decoded as JSON below, so what was signed is what is read.
    const std::optional<std::string> payload = decodeBase64(envelope.value.Payload);
    if (!payload)
        return fail<Manifest>(Error("manifest payload is not valid base64", &manifestRefusedKind));
    const std::optional<std::string> signature = decodeBase64(envelope.value.Signature);
    if (!signature)
        return fail<Manifest>(Error("manifest signature is not valid base64", &manifestRefusedKind));

    const std::optional<std::string> key = decodeBase64(publicKeyBase64);
    // A configured key that is not Base64 ends in the same refusal as a wrong signature; without a
    // usable key nothing can be accepted.
    if (!key || !ed25519Verify(*key, *payload, *signature))
        return fail<Manifest>(Error("manifest signature verification failed", &manifestRefusedKind));

    // Reached only after the signature has held, so the payload's JSON is not parsed before then.
    return acceptManifestPayload(*payload);
}

// Shared by the legacy path and verifyTrustedManifest, so both hold a payload to the same rules
// whichever keys signed it.
Result<Manifest> acceptManifestPayload(std::string_view payload)
{
    Result<Manifest> manifest = decodeManifestPayload(payload);
    if (!manifest.ok())
        return fail<Manifest>(Error::wrap("decode manifest payload", manifest.error));
    if (Error e = validateManifest(manifest.value); e.failed())
        return fail<Manifest>(e);
    return manifest;
}

Result<Manifest> decodeManifestPayload(std::string_view payload)
{
    Result<json::Value> doc = json::parse(payload);
    if (!doc.ok())
        return fail<Manifest>(doc.error);
    if (Error e = json::expectObject(doc.value, "manifest"); e.failed())
        return fail<Manifest>(e);
    Manifest m;
    // A null payload decodes to an empty manifest, which validateManifest refuses for having no
    // version.
    if (doc.value.is_null())
        return {m, {}};
    for (const auto& [key, item] : doc.value.items()) {
        Error e;
        if (key == "version")
            e = json::readString(item, "version", m.Version);
        else if (key == "files")
            e = decodeList(item, "files", m.Files, decodeFile);
        else if (key == "launcher")
            e = decodeLauncher(item, key, m.Launcher);
        else if (key == "launcher_linux")
            e = decodeLauncher(item, key, m.LauncherLinux);
        else if (key == "realms")
            e = decodeList(item, "realms", m.Realms, decodeRealm);
        else if (key == "default_environment")
            e = json::readString(item, "default_environment", m.DefaultEnvironment);
        else if (key == "sequence" && !item.is_null()) {
            // Read into a plain integer first because the field is optional. An explicit null
            // skips this branch and leaves Sequence absent, which must stay distinct from a
            // sequence of 0.
            std::int64_t sequence = 0;
            e = json::readInt64(item, "sequence", sequence);
            m.Sequence = sequence;
        } else if (key == "expires")
            e = json::readString(item, "expires", m.Expires);
        else if (key == "server")
            e = json::readString(item, "server", m.Server);
        else if (key == "channel")
            e = json::readString(item, "channel", m.Channel);
        if (e.failed())
            return fail<Manifest>(e);
    }
    return {m, {}};
}

Error validateManifest(const Manifest& m)
{
    if (m.Version.empty() || m.Files.empty())
        return Error("manifest has no version or files");

    // Two entries that are one file on Windows cannot both match it: the content check would find it outdated
    // forever.
    std::map<std::string, const std::string*> files;
    for (const ManifestFile& file : m.Files) {
        if (Error e = validateManagedPath(file.Path); e.failed())
            return e;
        if (!validSize(file.Size, 0) || !isHexSha256(file.SHA256))
            return Error("invalid metadata for " + file.Path);
        // The map keeps pointers to the paths inside m.Files, which does not change during the
        // loop, so the error can quote both spellings. "Data/patch-T.mpq" and "data\PATCH-t.mpq"
        // share one key, and the second is refused.
        const auto [known, added] = files.emplace(managedFileKey(file.Path), &file.Path);
        if (!added)
            return Error("duplicate managed path " + quote(file.Path) + " (the same file as " + quote(*known->second) +
                         ")");
    }

    // Both platforms' releases are checked wherever this runs, so a bad Linux entry also refuses
    // the manifest on Windows. An absent release is fine; a present one needs at least one byte,
    // while a managed file may be empty.
    for (const std::optional<LauncherRelease>* release : {&m.Launcher, &m.LauncherLinux}) {
        if (!*release)
            continue;
        const LauncherRelease& l = **release;
        if (l.Version.empty() || l.URL.empty() || !validSize(l.Size, 1) || !isHexSha256(l.SHA256))
            return Error("invalid launcher update metadata");
    }

    std::set<std::string> seen;
    for (const RealmEnvironment& realm : m.Realms) {
        if (realm.ID.empty() || realm.Name.empty() || realm.RealmName.empty() || !validRealmlist(realm.Realmlist))
            return Error("invalid realm environment metadata");
        if (!seen.insert(realm.ID).second)
            return Error("duplicate realm environment " + quote(realm.ID));
    }
    // By now the set holds every realm's ID, so the default must match one exactly. A manifest
    // without realms needs no default.
    if (!m.Realms.empty() && !seen.count(m.DefaultEnvironment))
        return Error("default realm environment is missing");
    // Only the form is judged: a missing sequence or expiry passes, since legacy manifests may
    // lack them. verifyTrustedManifest demands both and compares them with the clock and the
    // remembered state.
    if ((m.Sequence && *m.Sequence < 0) || (!m.Expires.empty() && !parseRfc3339(m.Expires)))
        return Error("invalid manifest freshness metadata");
    return {};
}

} // namespace orvane
