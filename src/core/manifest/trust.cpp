/*
 * Decides whether a manifest may be taken, starting from the built-in root keys and what was
 * remembered of earlier manifests. verifyTrustedManifest leads: followChain moves from the keys in
 * force to the newest keys statement in the envelope, those keys then judge the payload's
 * signatures, and the decoded manifest is held against server, channel, clock, sequence and
 * launcher version. Nothing here touches the disk: the remembered state comes in as a value and an
 * advanced copy goes out, which the caller stores through trustStateJson and reads back with
 * decodeTrustState.
 */
#include "core/manifest/trust.h"

#include "base/text.h"
#include "base/time_stamp.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"
#include "core/crypto/sha256.h"
#include "core/json/json_fields.h"

#include <algorithm>
#include <set>

namespace orvane {

const ErrorKind manifestRefusedKind{"manifest refused"};

namespace {

using Clock = std::chrono::system_clock;

// Puts the marker on the error as well as the words in its text, so callers can tell a refusal by
// its kind without reading the message.
Error refused(std::string why)
{
    return Error("manifest refused: " + why, &manifestRefusedKind);
}

template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

// Reads one role of a keys statement and makes sure that its threshold can be reached. An empty
// key list is an error unless mayBeEmpty allows it.
Error decodeRole(const json::Value& v, std::string_view name, KeyRole& role, bool mayBeEmpty)
{
    const Error bad("keys statement: " + std::string(name) +
                    ": expected {\"keys\": [public keys], \"threshold\": a number of them}");
    if (!v.is_object())
        return bad;
    role = {};
    const auto keys = v.find("keys");
    const auto threshold = v.find("threshold");
    if (keys == v.end() || !keys->is_array() || threshold == v.end() || !threshold->is_number_integer())
        return bad;
    // Holds raw key bytes, so a key listed twice counts once. With keys A, A and B, a threshold of
    // 3 is refused because only 2 signers exist.
    std::set<std::string> distinct;
    for (const json::Value& key : *keys) {
        if (!key.is_string())
            return bad;
        const std::string text = key.get<std::string>();
        const std::optional<std::string> raw = decodeBase64(text);
        if (!raw || raw->size() != 32)
            return Error("keys statement: " + std::string(name) + ": " + quote(text) +
                         " is not a public key (Base64 of 32 bytes)");
        role.Keys.push_back(text);
        distinct.insert(*raw);
    }
    const std::int64_t t = threshold->get<std::int64_t>();
    // With keys present the threshold must lie between 1 and the number of distinct keys: 0 would
    // accept unsigned data, and more could never be met. For a permitted empty role the threshold
    // is not judged, so users of that role must test for keys themselves.
    if (distinct.empty() ? !mayBeEmpty : (t < 1 || t > static_cast<std::int64_t>(distinct.size())))
        return Error("keys statement: " + std::string(name) + ": threshold " + std::to_string(t) + " of " +
                     std::to_string(distinct.size()) + " keys");
    role.Threshold = static_cast<int>(t);
    return {};
}

json::Value roleJson(const KeyRole& role)
{
    return json::Value{{"keys", role.Keys}, {"threshold", role.Threshold}};
}

// Writes the field names that decodeEnvelope reads, since decodeTrustState sends the stored
// statement back through it.
json::Value signedStatementJson(const SignedStatement& s)
{
    json::Value signatures = json::Value::array();
    for (const KeySignature& sig : s.Signatures)
        signatures.push_back({{"key", sig.Key}, {"sig", sig.Sig}});
    return json::Value{{"statement", s.Statement}, {"signatures", signatures}};
}

// "expired on 2027-01-10 00:00 UTC", with the likely cause when the computer's clock is far from the server's.
std::string expiryText(std::string_view what, Clock::time_point expires, Clock::time_point now,
                       std::optional<Clock::time_point> serverTime)
{
    std::string text = std::string(what) + " expired on " + readableUtcTime(expires);
    // The distance between the clocks, whichever is ahead. With the computer at 12:00 and the
    // server at 14:30 it is 2.5 hours, over the limit of one hour, so the text blames the clock.
    // The server's time shapes this message alone; expiry itself is decided by the computer's
    // clock.
    const auto off = serverTime ? (now > *serverTime ? now - *serverTime : *serverTime - now) : Clock::duration{};
    if (serverTime && off > std::chrono::hours(1))
        text += ": this computer's clock reads " + readableUtcTime(now) + " and the server's " +
                readableUtcTime(*serverTime) + ", so the clock is likely wrong: set it right and try again";
    else
        text += " (" + readableUtcTime(now) +
                " now): the server may be offering an old one, or this computer's "
                "clock is wrong";
    return text;
}

// What followChain hands back: the keys that now judge the manifest and, if they are new, the
// signed form to store.
struct ChainResult {
    KeysStatement keys;
    std::optional<SignedStatement> newest; // the statement to remember, when the chain went past the known one
};

// Walks the envelope's statements from the one in force (the remembered one, else the built-in root at version
// 0) to the newest it carries.
Result<ChainResult> followChain(const std::vector<SignedStatement>& chain, const TrustAnchors& anchors,
                                const TrustState& known)
{
    ChainResult result;
    // The starting point for a launcher that remembers nothing: only the root role is filled,
    // which is enough to judge the first statement but no manifest.
    result.keys.Root = anchors.Root;
    std::optional<std::string> knownBytes;
    // The remembered statement takes the place of the built-in root if it decodes; otherwise the
    // walk begins at the built-in root again. Its exact bytes are kept for the comparison at equal
    // versions below.
    if (known.Keys) {
        const std::optional<std::string> bytes = decodeBase64(known.Keys->Statement);
        Result<KeysStatement> decoded = bytes ? decodeKeysStatement(*bytes) : Result<KeysStatement>{};
        if (bytes && decoded.ok()) {
            result.keys = decoded.value;
            knownBytes = bytes;
        }
    }
    // Without root keys no signature could count, so the walk stops before any threshold is
    // compared.
    if (result.keys.Root.Keys.empty())
        return fail<ChainResult>(refused("this launcher was built without root keys to check its keys statement"));
    // Checked before the loop, as each statement may cost several signature verifications.
    if (chain.size() > maxKeysStatements)
        return fail<ChainResult>(
            refused("it carries more than " + std::to_string(maxKeysStatements) + " keys statements"));

    // Decoded versions begin at 1, so 0 lets the first statement through whatever its number.
    std::int64_t newestCarried = 0;
    for (const SignedStatement& signedStatement : chain) {
        const std::optional<std::string> bytes = decodeBase64(signedStatement.Statement);
        if (!bytes)
            return fail<ChainResult>(refused("a keys statement is not valid base64"));
        Result<KeysStatement> statement = decodeKeysStatement(*bytes);
        if (!statement.ok())
            return fail<ChainResult>(refused(statement.error.text()));
        const std::int64_t version = statement.value.Version;
        // Must rise strictly, also among statements that are skipped below: 3, 5, 5 fails at the
        // second 5. Gaps are allowed.
        if (version <= newestCarried)
            return fail<ChainResult>(refused("its keys statements are not in rising order of version"));
        newestCarried = version;
        // Older than the keys in force, so it can change nothing and its signatures are not looked
        // at. It still had to decode and keep the order.
        if (version < result.keys.Version)
            continue;
        // Since versions rise strictly, this can only meet the remembered statement. The same
        // version with other bytes would mean two rival sets of keys under one number, so it is
        // refused rather than picked between.
        if (version == result.keys.Version) {
            if (knownBytes && *bytes != *knownBytes)
                return fail<ChainResult>(refused("its keys statement version " + std::to_string(version) +
                                                 " differs from the one this launcher already trusts"));
            continue;
        }
        // TUF's chained root: the keys in force vouch for the statement, and its own root keys accept it.
        const int byCurrent = validSignatures(result.keys.Root, *bytes, signedStatement.Signatures);
        // One signer may count on both sides. If the root in force is A, B, C and the new one C,
        // D, E, each with threshold 2, signatures by A, C and D give 2 of each and suffice.
        const int byOwn = validSignatures(statement.value.Root, *bytes, signedStatement.Signatures);
        // A launcher built after a root change holds a later root than the first statements were signed by: it
        // starts from the first statement its built-in root vouches for. Trust still comes from that root alone.
        if (result.keys.Version == 0 && byCurrent < result.keys.Root.Threshold)
            continue;
        if (byCurrent < result.keys.Root.Threshold || byOwn < statement.value.Root.Threshold)
            return fail<ChainResult>(refused(
                "keys statement version " + std::to_string(version) + " is not signed by enough root keys (" +
                std::to_string(byCurrent) + " of " + std::to_string(result.keys.Root.Threshold) + " in force, " +
                std::to_string(byOwn) + " of " + std::to_string(statement.value.Root.Threshold) + " of its own)"));
        // From here the next statement is judged by this one's root. A launcher at version 2 can
        // so reach 4 through 3, even if the root of version 2 signed nothing later than 3.
        result.keys = std::move(statement.value);
        result.newest = signedStatement;
    }
    // Still at 0 means that no statement was vouched for by the built-in root, so there are no
    // manifest keys to go on with.
    if (result.keys.Version == 0)
        return fail<ChainResult>(refused("it carries no keys statement signed by the root keys"));
    // A launcher that remembers version 5 refuses an envelope ending at 4, which would otherwise
    // pass as all its statements are skipped. After a step forward the two numbers are equal.
    if (newestCarried < result.keys.Version)
        return fail<ChainResult>(refused("its keys statement (version " + std::to_string(newestCarried) +
                                         ") is older than version " + std::to_string(result.keys.Version) +
                                         ", which this launcher has seen"));
    return {std::move(result), {}};
}

// Judges the launcher release apart from the manifest: the manifest's own signatures do not
// suffice, since the release keys must have signed it too.
Error checkRelease(const LauncherRelease& release, const TrustAnchors& anchors, const KeysStatement& keys,
                   const ServerRecord& record)
{
    // Rebuilt from the manifest's fields, so changing the version, size or hash breaks the
    // signatures, and one made for Linux does not hold on Windows. The download URL is not part of
    // it and can change without new signatures.
    const std::string statement = releaseStatement(releasePlatformName(anchors.Windows), release);
    // The test for no keys is needed beside the count: an empty role may carry threshold 0, which
    // zero signatures would meet.
    if (validSignatures(keys.Release, statement, release.Signatures) < keys.Release.Threshold ||
        keys.Release.Keys.empty())
        return refused("launcher " + release.Version + " is not signed by the release keys");
    // Compared by number, so 2.5.9 is refused after 2.5.10. The same version passes, as it is
    // offered again with each fetch.
    if (!record.Launcher.empty() && compareVersions(release.Version, record.Launcher) < 0)
        return refused("it offers launcher " + release.Version + ", older than " + record.Launcher +
                       ", which this launcher was offered before");
    return {};
}

} // namespace

// Stricter than the manifest's decoders: type, version, expiry and all three roles must be present
// and well formed. It checks no signatures; followChain does that over the same bytes.
Result<KeysStatement> decodeKeysStatement(std::string_view text)
{
    Result<json::Value> doc = json::parse(text);
    if (!doc.ok())
        return fail<KeysStatement>(Error::wrap("keys statement", doc.error));
    const json::Value& v = doc.value;
    if (!v.is_object() || !v.contains("type") || v["type"] != keysStatementType)
        return fail<KeysStatement>(Error("keys statement: \"type\" is not \"" + std::string(keysStatementType) + "\""));
    KeysStatement s;
    const auto version = v.find("version");
    // Version 0 is kept free because followChain uses it for the built-in root. The integer test
    // comes before the read, which would not suit another type.
    if (version == v.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1)
        return fail<KeysStatement>(Error("keys statement: \"version\" is not a number from 1"));
    s.Version = version->get<std::int64_t>();
    const auto expires = v.find("expires");
    if (expires == v.end() || !expires->is_string() || !parseRfc3339(expires->get<std::string>()))
        return fail<KeysStatement>(Error("keys statement: \"expires\" is not an RFC 3339 time"));
    s.Expires = expires->get<std::string>();
    // Pairs each name with the field it fills and whether it may be empty. Only the release role
    // may, and then checkRelease accepts no launcher under that statement.
    for (const auto& [name, role, mayBeEmpty] :
         {std::tuple{"root", &s.Root, false}, std::tuple{"manifest", &s.Manifest, false},
          std::tuple{"release", &s.Release, true}}) {
        const auto it = v.find(name);
        if (it == v.end())
            return fail<KeysStatement>(Error("keys statement: \"" + std::string(name) + "\" is missing"));
        if (Error e = decodeRole(*it, name, *role, mayBeEmpty); e.failed())
            return fail<KeysStatement>(e);
    }
    return {std::move(s), {}};
}

// Signatures cover the exact text, with its indentation and final newline, so a signed statement
// has to be carried as these bytes and not written again from the decoded fields.
std::string keysStatementJson(const KeysStatement& s)
{
    const json::Value v{{"type", keysStatementType},
                        {"version", s.Version},
                        {"expires", s.Expires},
                        {"root", roleJson(s.Root)},
                        {"manifest", roleJson(s.Manifest)},
                        {"release", roleJson(s.Release)}};
    return v.dump(2) + "\n";
}

// Counts the distinct keys of the role that signed these bytes; callers compare the count with the
// threshold. Malformed or foreign signatures are passed over rather than failing the whole, so
// signatures by old and new keys can travel together.
int validSignatures(const KeyRole& role, std::string_view bytes, const std::vector<KeySignature>& signatures)
{
    // Compared as raw bytes, as the signers are below, so the spelling of the Base64 does not
    // matter.
    std::set<std::string> inRole;
    for (const std::string& key : role.Keys)
        if (const std::optional<std::string> raw = decodeBase64(key); raw && raw->size() == 32)
            inRole.insert(*raw);
    std::set<std::string> signers;
    for (const KeySignature& signature : signatures) {
        const std::optional<std::string> key = decodeBase64(signature.Key);
        const std::optional<std::string> sig = decodeBase64(signature.Sig);
        // The cheap tests come first and the verification last. For a role of A and B, two valid
        // signatures by A and one by C count as 1: a repeated signer adds nothing and C is not in
        // the role.
        if (key && sig && inRole.count(*key) && !signers.count(*key) && ed25519Verify(*key, bytes, *sig))
            signers.insert(*key);
    }
    return static_cast<int>(signers.size());
}

// The word goes into the signed release statement, so changing it would void the signatures
// already made.
std::string_view releasePlatformName(bool windows)
{
    return windows ? "windows" : "linux";
}

// The text the release keys sign, one value per line in fixed order. The hash is lowered because a
// manifest may give it in either case, and both must yield the same bytes; any other change here
// invalidates existing signatures.
std::string releaseStatement(std::string_view platform, const LauncherRelease& release)
{
    return "orvane-launcher-release\n" + std::string(platform) + "\n" + release.Version + "\n" +
           std::to_string(release.Size) + "\n" + asciiLower(release.SHA256) + "\n";
}

// Keeps whatever is usable and never reports an error: text that is not a JSON object gives an
// empty state, and a bad part is dropped without losing the others.
TrustState decodeTrustState(std::string_view text)
{
    TrustState state;
    Result<json::Value> doc = json::parse(text);
    if (!doc.ok() || !doc.value.is_object())
        return state;
    if (const auto keys = doc.value.find("keys"); keys != doc.value.end()) {
        // Read as an envelope reads its statements, so that the two never disagree on the form.
        const Result<SignedManifest> held = decodeEnvelope("{\"keys\": [" + keys->dump() + "]}");
        if (held.ok() && held.value.Keys.size() == 1)
            state.Keys = held.value.Keys.front();
    }
    if (const auto servers = doc.value.find("servers"); servers != doc.value.end() && servers->is_object()) {
        for (const auto& [name, item] : servers->items()) {
            // One malformed server entry is skipped, leaving the records of the other servers in
            // force.
            if (!item.is_object())
                continue;
            // A field that is missing or of the wrong type keeps its default, so the other one
            // still counts.
            ServerRecord record;
            if (const auto seq = item.find("sequence"); seq != item.end() && seq->is_number_integer())
                record.Sequence = seq->get<std::int64_t>();
            if (const auto launcher = item.find("launcher"); launcher != item.end() && launcher->is_string())
                record.Launcher = launcher->get<std::string>();
            state.Servers[name] = record;
        }
    }
    return state;
}

// Writes the form decodeTrustState reads. An absent keys statement and an empty launcher version
// are left out, and reading gives them back as absent and empty.
std::string trustStateJson(const TrustState& state)
{
    json::Value v = json::Value::object();
    if (state.Keys)
        v["keys"] = signedStatementJson(*state.Keys);
    json::Value servers = json::Value::object();
    for (const auto& [name, record] : state.Servers) {
        json::Value item{{"sequence", record.Sequence}};
        if (!record.Launcher.empty())
            item["launcher"] = record.Launcher;
        servers[name] = item;
    }
    v["servers"] = servers;
    return v.dump(2) + "\n";
}

// Names the state file after the root it depends on, so a build with other root keys or another
// threshold starts a state of its own.
std::string trustStateFileName(const KeyRole& root)
{
    std::string identity = std::to_string(root.Threshold);
    std::vector<std::string> keys = root.Keys;
    // Sorted in a copy, so that the order of the configured keys does not matter: B, A and A, B
    // with threshold 2 both give "2;A;B" and the same file.
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys)
        identity += ";" + key;
    return "update-trust-" + sha256Hex(identity).substr(0, 16) + ".json";
}

// Runs the checks in order and stops at the first failure. The state comes back only with an
// accepted manifest, so a refused one can advance nothing.
Result<TrustedManifest> verifyTrustedManifest(std::string_view body, const TrustAnchors& anchors,
                                              const TrustState& known, Clock::time_point now,
                                              std::optional<Clock::time_point> serverTime)
{
    const Result<SignedManifest> envelope = decodeEnvelope(body);
    if (!envelope.ok())
        return fail<TrustedManifest>(Error::wrap("decode signed manifest", envelope.error));

    if (envelope.value.Keys.empty()) {
        // Launchers from before the keys statement read these; once one with statements has been taken, an
        // envelope without them is an old one replayed.
        if (known.Keys)
            return fail<TrustedManifest>(refused(
                "it carries no keys statement, and this launcher has taken manifests that do (an old one replayed?)"));
        Result<Manifest> legacy = verifyManifest(body, anchors.LegacyKey);
        if (!legacy.ok())
            return fail<TrustedManifest>(legacy.error);
        // The legacy form carries no keys statement to remember, so the state goes back unchanged
        // and the caller has nothing to write.
        return {{std::move(legacy.value), known}, {}};
    }

    const std::optional<std::string> payload = decodeBase64(envelope.value.Payload);
    if (!payload)
        return fail<TrustedManifest>(Error("manifest payload is not valid base64", &manifestRefusedKind));
    Result<ChainResult> chain = followChain(envelope.value.Keys, anchors, known);
    if (!chain.ok())
        return fail<TrustedManifest>(chain.error);
    // Refers into the chain result, which must stay alive for the rest of the method.
    const KeysStatement& keys = chain.value.keys;
    // A statement is decoded only with a valid expiry.
    if (const Clock::time_point expires = parseRfc3339(keys.Expires).value_or(Clock::time_point{}); now > expires)
        return fail<TrustedManifest>(refused(
            expiryText("the keys statement version " + std::to_string(keys.Version), expires, now, serverTime)));
    // Tested before the payload is parsed, with the keys the walk ended on and not the root keys.
    if (validSignatures(keys.Manifest, *payload, envelope.value.Signatures) < keys.Manifest.Threshold) {
        // Signed by a key the statement no longer names (a stolen one, replaced), or not signed at all.
        const bool anySignature =
            std::any_of(envelope.value.Signatures.begin(), envelope.value.Signatures.end(), [&](const KeySignature& s) {
                // Verifies against the key the signature itself names, which proves no right to
                // sign. The answer only chooses between two error texts; the manifest is refused
                // either way.
                const auto key = decodeBase64(s.Key);
                const auto sig = decodeBase64(s.Sig);
                return key && sig && ed25519Verify(*key, *payload, *sig);
            });
        return fail<TrustedManifest>(anySignature
                                         ? refused("it is signed by no manifest key in force (keys statement version " +
                                                   std::to_string(keys.Version) + ")")
                                         : Error("manifest signature verification failed", &manifestRefusedKind));
    }

    Result<Manifest> manifest = acceptManifestPayload(*payload);
    if (!manifest.ok())
        return fail<TrustedManifest>(manifest.error);
    const Manifest& m = manifest.value;
    // These may be absent in a legacy manifest but are required here, as the checks below rest on
    // them. Presence is what counts, so a sequence of 0 is accepted.
    for (const auto& [present, key] :
         {std::pair{m.Sequence.has_value(), "sequence"}, std::pair{!m.Expires.empty(), "expires"},
          std::pair{!m.Server.empty(), "server"}, std::pair{!m.Channel.empty(), "channel"}})
        if (!present)
            return fail<TrustedManifest>(refused("it does not say its \"" + std::string(key) + "\""));
    // Only the manifest's side is lowered, so the anchor has to be in lower case already. An
    // anchor left empty by an unreadable base URL matches nothing, as the manifest's server is
    // known not to be empty.
    if (asciiLower(m.Server) != anchors.Server)
        return fail<TrustedManifest>(
            refused("it was made for the server " + quote(m.Server) + ", not " + quote(anchors.Server)));
    if (m.Channel != anchors.Channel)
        return fail<TrustedManifest>(
            refused("it was made for the " + quote(m.Channel) + " channel, not " + quote(anchors.Channel)));
    // The manifest has its own expiry beside that of the keys statement, and both must hold. The
    // moment of expiry itself still passes.
    if (const Clock::time_point expires = parseRfc3339(m.Expires).value_or(Clock::time_point{}); now > expires)
        return fail<TrustedManifest>(refused(expiryText("it", expires, now, serverTime)));

    // Changes go into a copy, so a failure further down leaves the known state untouched. A server
    // seen for the first time gets a fresh record here.
    TrustState state = known;
    ServerRecord& record = state.Servers[anchors.Server];
    // An equal sequence passes, since the same manifest is fetched again until the next publish:
    // after 41, both 41 and 42 are taken and 40 is refused.
    if (*m.Sequence < record.Sequence)
        return fail<TrustedManifest>(refused("it is older than one this launcher has taken (sequence " +
                                             std::to_string(*m.Sequence) + " after " + std::to_string(record.Sequence) +
                                             "), so it may be replayed"));
    // Only the release for this platform is checked and remembered. A manifest that offers none is
    // still taken and leaves the remembered launcher version alone.
    if (const std::optional<LauncherRelease>& release = anchors.Windows ? m.Launcher : m.LauncherLinux; release) {
        if (Error e = checkRelease(*release, anchors, keys, record); e.failed())
            return fail<TrustedManifest>(e);
        // The remembered version only rises. One that compares equal, such as "v2.5.9" after
        // "2.5.9", keeps the earlier text, which avoids a needless write.
        if (record.Launcher.empty() || compareVersions(release->Version, record.Launcher) > 0)
            record.Launcher = release->Version;
    }
    record.Sequence = *m.Sequence;
    // Empty when the chain did not go past the remembered statement, which then stays in the
    // copied state.
    if (chain.value.newest)
        state.Keys = chain.value.newest;
    return {{std::move(manifest.value), std::move(state)}, {}};
}

} // namespace orvane
