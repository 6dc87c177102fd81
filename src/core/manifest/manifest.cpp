#include "core/manifest/manifest.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/json/json_fields.h"

#include <chrono>
#include <limits>
#include <set>

namespace orvane {

namespace {

template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

Error decodeFile(const json::value& v, std::string_view name, ManifestFile& file)
{
    if (Error e = json::expectObject(v, name))
        return e;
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
        if (e)
            return Error::wrap(std::string(name), e);
    }
    return {};
}

Error decodeLauncher(const json::value& v, std::optional<LauncherRelease>& launcher)
{
    if (v.is_null())
        return {};
    if (Error e = json::expectObject(v, "launcher"))
        return e;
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
        if (e)
            return Error::wrap("launcher", e);
    }
    launcher = std::move(release);
    return {};
}

Error decodeRealm(const json::value& v, std::string_view name, RealmEnvironment& realm)
{
    if (Error e = json::expectObject(v, name))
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
        if (e)
            return Error::wrap(std::string(name), e);
    }
    return {};
}

template <typename Record, typename Decode>
Error decodeList(const json::value& v, std::string_view name, std::vector<Record>& out, Decode decode)
{
    if (Error e = json::expectArray(v, name))
        return e;
    if (v.is_null())
        return {};
    std::vector<Record> records;
    records.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        Record record;
        if (Error e = decode(v[i], std::string(name) + "[" + std::to_string(i) + "]", record))
            return e;
        records.push_back(std::move(record));
    }
    out = std::move(records);
    return {};
}

Result<SignedManifest> decodeEnvelope(std::string_view body)
{
    Result<json::value> doc = json::parse(body);
    if (!doc.ok())
        return fail<SignedManifest>(doc.error);
    SignedManifest envelope;
    if (Error e = json::expectObject(doc.value, "signed manifest"))
        return fail<SignedManifest>(e);
    if (doc.value.is_object()) {
        for (const auto& [key, item] : doc.value.items()) {
            Error e;
            if (key == "payload")
                e = json::readString(item, "payload", envelope.Payload);
            else if (key == "signature")
                e = json::readString(item, "signature", envelope.Signature);
            if (e)
                return fail<SignedManifest>(e);
        }
    }
    return {envelope, {}};
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lower-cases for comparison with the allowlist. Its entries are ASCII, so only characters whose lower case is
// ASCII can ever matter: the ASCII capitals, U+0130 (capital I with dot, lower-cased to "i") and U+212A (Kelvin
// sign, lower-cased to "k"). Every other character keeps a non-ASCII form under full Unicode lower-casing and so
// cannot match; it is left as it is.
std::string lowerForAllowlist(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const DecodedRune d = decodeUtf8(s, i);
        if (d.valid && d.rune == 0x130)
            out += 'i';
        else if (d.valid && d.rune == 0x212A)
            out += 'k';
        else if (d.length == 1 && s[i] >= 'A' && s[i] <= 'Z')
            out += static_cast<char>(s[i] - 'A' + 'a');
        else
            out.append(s.substr(i, d.length));
        i += d.length;
    }
    return out;
}

// strconv.ParseInt-style: an optional sign and decimal digits; out of range clamps to the nearest limit.
std::int64_t versionPart(std::string_view part)
{
    if (part.empty())
        return 0;
    bool negative = false;
    std::size_t i = 0;
    if (part[0] == '+' || part[0] == '-') {
        negative = part[0] == '-';
        i = 1;
    }
    if (i == part.size())
        return 0;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < part.size(); ++i) {
        const char c = part[i];
        if (c < '0' || c > '9')
            return 0;
        if (overflow)
            continue;
        if (value > (limit + 1) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > limit + 1)
            overflow = true;
    }
    if (negative) {
        if (overflow || value > limit)
            return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(value);
    }
    if (overflow || value > limit)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

std::vector<std::string_view> splitDots(std::string_view s)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

bool validSize(std::int64_t size, std::int64_t min)
{
    return size >= min && size <= maxManagedFileSize;
}

} // namespace

Result<Manifest> FetchManifest(const serviceConfig& config)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();

    httpRequest request;
    request.Url = config.ManifestBaseUrl + std::string(manifestUrlPath) + std::to_string(nanos);
    request.Headers = {{"Cache-Control", "no-cache, no-store, max-age=0"}, {"Pragma", "no-cache"}};
    request.Timeout = config.ManifestTimeout;
    request.MaxBody = maxManifestBytes;
    request.WantBody = [](const httpResponse& r) { return r.StatusCode == 200; };
    request.Trust = trustOf(config);

    Result<httpBodyResponse> fetched = httpGetBody(request);
    if (!fetched.ok())
        return fail<Manifest>(fetched.error);
    if (fetched.value.Response.StatusCode != 200)
        return fail<Manifest>(Error("manifest server returned " + fetched.value.Response.Status));
    return verifyManifest(fetched.value.Body, config.ManifestPublicKey);
}

Result<Manifest> verifyManifest(std::string_view body, std::string_view publicKeyBase64)
{
    const Result<SignedManifest> envelope = decodeEnvelope(body);
    if (!envelope.ok())
        return fail<Manifest>(Error::wrap("decode signed manifest", envelope.error));

    const std::optional<std::string> payload = decodeBase64(envelope.value.Payload);
    if (!payload)
        return fail<Manifest>(Error("manifest payload is not valid base64"));
    const std::optional<std::string> signature = decodeBase64(envelope.value.Signature);
    if (!signature)
        return fail<Manifest>(Error("manifest signature is not valid base64"));

    const std::optional<std::string> key = decodeBase64(publicKeyBase64);
    if (!key || !ed25519Verify(*key, *payload, *signature))
        return fail<Manifest>(Error("manifest signature verification failed"));

    Result<Manifest> manifest = decodeManifestPayload(*payload);
    if (!manifest.ok())
        return fail<Manifest>(Error::wrap("decode manifest payload", manifest.error));
    if (Error e = validateManifest(manifest.value))
        return fail<Manifest>(e);
    return manifest;
}

Result<Manifest> decodeManifestPayload(std::string_view payload)
{
    Result<json::value> doc = json::parse(payload);
    if (!doc.ok())
        return fail<Manifest>(doc.error);
    if (Error e = json::expectObject(doc.value, "manifest"))
        return fail<Manifest>(e);
    Manifest m;
    if (doc.value.is_null())
        return {m, {}};
    for (const auto& [key, item] : doc.value.items()) {
        Error e;
        if (key == "version")
            e = json::readString(item, "version", m.Version);
        else if (key == "files")
            e = decodeList(item, "files", m.Files, decodeFile);
        else if (key == "launcher")
            e = decodeLauncher(item, m.Launcher);
        else if (key == "realms")
            e = decodeList(item, "realms", m.Realms, decodeRealm);
        else if (key == "default_environment")
            e = json::readString(item, "default_environment", m.DefaultEnvironment);
        if (e)
            return fail<Manifest>(e);
    }
    return {m, {}};
}

Error validateManifest(const Manifest& m)
{
    if (m.Version.empty() || m.Files.empty())
        return Error("manifest has no version or files");

    for (const ManifestFile& file : m.Files) {
        if (Error e = validateManagedPath(file.Path))
            return e;
        if (!validSize(file.Size, 0) || file.SHA256.size() != 64)
            return Error("invalid metadata for " + file.Path);
    }

    if (m.Launcher) {
        const LauncherRelease& l = *m.Launcher;
        if (l.Version.empty() || l.URL.empty() || !validSize(l.Size, 1) || l.SHA256.size() != 64)
            return Error("invalid launcher update metadata");
    }

    std::set<std::string> seen;
    for (const RealmEnvironment& realm : m.Realms) {
        if (realm.ID.empty() || realm.Name.empty() || realm.RealmName.empty() || !validRealmlist(realm.Realmlist))
            return Error("invalid realm environment metadata");
        if (!seen.insert(realm.ID).second)
            return Error("duplicate realm environment " + quote(realm.ID));
    }
    if (!m.Realms.empty() && !seen.count(m.DefaultEnvironment))
        return Error("default realm environment is missing");
    return {};
}

Error validateManagedPath(const std::string& path)
{
    const std::string cleaned = cleanWindowsPath(path);
    const bool drive = cleaned.size() >= 3 && isAsciiLetter(cleaned[0]) && cleaned[1] == ':' && cleaned[2] == '\\';
    const bool unc = cleaned.size() >= 2 && cleaned[0] == '\\' && cleaned[1] == '\\';
    if (cleaned == "." || drive || unc || cleaned.rfind("..\\", 0) == 0)
        return Error("unsafe managed path " + quote(path));

    std::string normal = lowerForAllowlist(cleaned);
    for (char& c : normal) {
        if (c == '\\')
            c = '/';
    }
    static constexpr std::string_view folders[] = {"interface/addons/orvane/", "interface/addons/orvanemultispecs/",
                                                   "interface/addons/orvaneheroicui/"};
    if (normal == "data/patch-t.mpq")
        return {};
    for (std::string_view folder : folders) {
        if (normal.size() > folder.size() && normal.compare(0, folder.size(), folder) == 0)
            return {};
    }
    return Error("manifest path is outside the launcher allowlist: " + path);
}

bool validRealmlist(std::string_view realmlist)
{
    const std::string_view trimmed = trimSpace(realmlist);
    if (trimmed.empty() || trimmed.size() >= 256)
        return false;
    for (std::size_t i = 0; i < trimmed.size();) {
        const DecodedRune d = decodeUtf8(trimmed, i);
        if (d.valid && (d.rune == U'"' || d.rune == U'\r' || d.rune == U'\n'))
            return false;
        // Any white space inside makes it more than one word.
        if (d.valid && trimSpace(trimmed.substr(i, d.length)).empty())
            return false;
        i += d.length;
    }
    return true;
}

int compareVersions(std::string_view a, std::string_view b)
{
    if (!a.empty() && a[0] == 'v')
        a.remove_prefix(1);
    if (!b.empty() && b[0] == 'v')
        b.remove_prefix(1);
    const std::vector<std::string_view> left = splitDots(a);
    const std::vector<std::string_view> right = splitDots(b);
    const std::size_t n = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = i < left.size() ? versionPart(left[i]) : 0;
        const std::int64_t y = i < right.size() ? versionPart(right[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace orvane
