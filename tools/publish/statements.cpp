/*
 * Grows a list of signed keys statements and replays how a launcher would judge it. walkStatements
 * carries the root keys in force from one statement to the next and records a link for each.
 * nextStatement runs that walk before it drafts a successor, and addRootSignature signs the last
 * entry of the list. The order of calls follows from this: a draft is appended, signed until both
 * root thresholds are met, and only then can the next one be drafted. Statements are handled as
 * their exact bytes beside the decoded form, since the signatures cover the bytes.
 */
#include "publish/statements.h"

#include "publish/keys.h"
#include "publish/publish.h"

#include "base/text.h"
#include "core/crypto/base64.h"
#include "core/crypto/ed25519.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <tuple>

namespace orvane::publish {

namespace {

template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

// The raw bytes of a public key text, so that two spellings of one key compare equal; none for a text that is no key.
std::optional<std::string> rawKey(std::string_view key)
{
    std::optional<std::string> raw = decodeBase64(key);
    if (!raw || raw->size() != 32)
        return std::nullopt;
    return raw;
}

// The test of raw comes first for a reason: two empty optionals compare equal, so without it a
// malformed key would match a malformed entry of the role.
bool inRole(const KeyRole& role, std::string_view key)
{
    const std::optional<std::string> raw = rawKey(key);
    return raw &&
           std::any_of(role.Keys.begin(), role.Keys.end(), [&raw](const std::string& k) { return rawKey(k) == raw; });
}

// Zero is free to mean the built-in root because walkStatements refuses any statement whose
// version is below 1.
std::string versionName(std::int64_t version)
{
    return version == 0 ? "the built-in root" : "version " + std::to_string(version);
}

// Returns the decoded bytes beside the statement, so that callers sign, verify and compare what
// was stored and not a fresh encoding of it.
Result<std::pair<std::string, KeysStatement>> openStatement(const SignedStatement& statement)
{
    std::optional<std::string> bytes = decodeBase64(statement.Statement);
    if (!bytes)
        return fail<std::pair<std::string, KeysStatement>>(Error("a keys statement is not valid base64"));
    Result<KeysStatement> decoded = decodeKeysStatement(*bytes);
    if (!decoded.ok())
        return fail<std::pair<std::string, KeysStatement>>(decoded.error);
    return {{std::move(*bytes), std::move(decoded.value)}, {}};
}

} // namespace

// The last character is the unit and all before it must be the number: "36h" gives 36 and 3600, so
// 129600 seconds.
std::optional<std::chrono::seconds> parseDuration(std::string_view text)
{
    if (text.size() < 2)
        return std::nullopt;
    std::int64_t count = 0;
    const char* end = text.data() + text.size() - 1;
    const auto [stop, ec] = std::from_chars(text.data(), end, count);
    // The number must fill the text up to the unit, so "1.5h" fails where parsing stops at the
    // point. Zero, negative counts and counts too large for 64 bits are refused too.
    if (ec != std::errc() || stop != end || count <= 0)
        return std::nullopt;
    std::int64_t unit = 0;
    switch (text.back()) {
    case 'd':
        unit = 24 * 3600;
        break;
    case 'h':
        unit = 3600;
        break;
    case 'm':
        unit = 60;
        break;
    case 's':
        unit = 1;
        break;
    default:
        return std::nullopt;
    }
    // A hundred years is more than any expiry needs, and far from overflowing the clock.
    constexpr std::int64_t longest = 100LL * 366 * 24 * 3600;
    // Dividing the limit keeps the product below from overflowing. For days the quotient is 36600,
    // so "36600d" passes and "36601d" does not.
    if (count > longest / unit)
        return std::nullopt;
    return std::chrono::seconds(count * unit);
}

// Only the first statement is read. Version 0 marks its root as built in, so the walk still counts
// the signatures on that statement instead of taking it as trusted.
Result<ChainStart> builtWithFirstRoot(const std::vector<SignedStatement>& statements)
{
    if (statements.empty())
        return fail<ChainStart>(Error("the keys file holds no statement"));
    Result<std::pair<std::string, KeysStatement>> first = openStatement(statements.front());
    if (!first.ok())
        return fail<ChainStart>(first.error);
    return {{first.value.second.Root, 0, {}}, {}};
}

// Verifies no signature: the caller vouches for the statement. Its bytes are kept so that the walk
// can compare them with the carried statement of the same version.
Result<ChainStart> trustingStatement(const SignedStatement& statement)
{
    Result<std::pair<std::string, KeysStatement>> opened = openStatement(statement);
    if (!opened.ok())
        return fail<ChainStart>(opened.error);
    return {{opened.value.second.Root, opened.value.second.Version, std::move(opened.value.first)}, {}};
}

ChainWalk walkStatements(const std::vector<SignedStatement>& statements, const ChainStart& start)
{
    ChainWalk walk;
    // Keeps the first reason only. Later calls change nothing, which lets the walk go on without
    // hiding what went wrong first.
    const auto refuse = [&walk](std::string why) {
        if (!walk.fault.failed())
            walk.fault = Error(std::move(why), &manifestRefusedKind);
    };
    // These two move together along the chain: the root keys that must vouch for the next
    // statement, and the version they came from.
    KeyRole inForce = start.root;
    std::int64_t inForceVersion = start.version;
    // Seeds the result with the trusted statement, so that a list with nothing newer still ends
    // with a statement in force.
    if (start.version > 0)
        if (Result<KeysStatement> trusted = decodeKeysStatement(start.bytes); trusted.ok())
            walk.inForce = std::move(trusted.value);
    if (statements.size() > maxKeysStatements)
        refuse("it carries more than " + std::to_string(maxKeysStatements) + " keys statements");

    // Starting at zero makes the rising-order test refuse version 0 and negative versions as well
    // as repeated ones.
    std::int64_t newest = 0;
    for (const SignedStatement& signedStatement : statements) {
        Result<std::pair<std::string, KeysStatement>> opened = openStatement(signedStatement);
        // The links gathered so far are still returned, but the closing tests after the loop are
        // skipped.
        if (!opened.ok()) {
            refuse(opened.error.text());
            return walk;
        }
        ChainLink link;
        link.bytes = std::move(opened.value.first);
        link.statement = std::move(opened.value.second);
        const std::int64_t version = link.statement.Version;
        if (version <= newest) {
            refuse("its keys statements are not in rising order of version");
            return walk;
        }
        newest = version;
        // With a start at version 3, statements 1 to 3 are marked here and statement 4 is the
        // first whose signatures are counted.
        link.alreadyTrusted = version <= start.version;
        if (version == start.version && link.bytes != start.bytes)
            refuse("its keys statement version " + std::to_string(version) +
                   " differs from the one the launcher already trusts");
        if (!link.alreadyTrusted) {
            // Copied before inForce moves on below, so the link and its signers are judged by the
            // keys that preceded this statement.
            link.inForce = inForce;
            link.inForceVersion = inForceVersion;
            link.byInForce = validSignatures(inForce, link.bytes, signedStatement.Signatures);
            link.byOwn = validSignatures(link.statement.Root, link.bytes, signedStatement.Signatures);
            // Possible only while the built-in root is in force. With a threshold of 2, a
            // statement with one valid signature is passed over; once one has two, inForceVersion
            // leaves zero and every later shortfall is a fault.
            link.beforeTheRoot = inForceVersion == 0 && link.byInForce < inForce.Threshold;
        }
        if (!link.alreadyTrusted && !link.beforeTheRoot) {
            if (!link.complete())
                refuse("keys statement version " + std::to_string(version) + " is not signed by enough root keys (" +
                       std::to_string(link.byInForce) + " of " + std::to_string(inForce.Threshold) + " of " +
                       versionName(inForceVersion) + ", " + std::to_string(link.byOwn) + " of " +
                       std::to_string(link.statement.Root.Threshold) + " of its own)");
            // Done even when the link is incomplete, so that the next statement is measured
            // against this one's root and not against an older one.
            inForce = link.statement.Root;
            inForceVersion = version;
            walk.inForce = link.statement;
        }
        // These entries only describe each signature; the threshold counts above come from
        // validSignatures and do not depend on them.
        for (const KeySignature& signature : signedStatement.Signatures) {
            StatementSigner signer{signature.Key};
            const std::optional<std::string> key = rawKey(signature.Key);
            const std::optional<std::string> sig = decodeBase64(signature.Sig);
            signer.verifies = key && sig && ed25519Verify(*key, link.bytes, *sig);
            signer.ofInForce = !link.alreadyTrusted && inRole(link.inForce, signature.Key);
            signer.ofOwn = inRole(link.statement.Root, signature.Key);
            link.signers.push_back(std::move(signer));
        }
        walk.links.push_back(std::move(link));
    }
    // With nothing in force and the first link passed over, the message can give that link's
    // counts. The next branch covers an empty list, and the last a list that ends before the
    // trusted version, such as version 4 against a trusted 5.
    if (!walk.inForce && !walk.links.empty() && walk.links.front().beforeTheRoot) {
        const ChainLink& first = walk.links.front();
        refuse("it carries no keys statement signed by the root keys (version " +
               std::to_string(first.statement.Version) + " by " + std::to_string(first.byInForce) + " of the " +
               std::to_string(first.inForce.Threshold) + " needed)");
    } else if (!walk.inForce)
        refuse("it carries no keys statement signed by the root keys");
    else if (newest < start.version)
        refuse("its newest keys statement (version " + std::to_string(newest) + ") is older than version " +
               std::to_string(start.version) + ", which the launcher trusts");
    return walk;
}

Result<KeysStatement> nextStatement(const std::vector<SignedStatement>& statements, const StatementRequest& request,
                                    std::chrono::system_clock::time_point now)
{
    std::optional<KeysStatement> newest;
    if (!statements.empty()) {
        // Walking from the first statement's own root needs no launcher state, and a fault
        // anywhere in the list stops the draft.
        Result<ChainStart> start = builtWithFirstRoot(statements);
        if (!start.ok())
            return fail<KeysStatement>(start.error);
        ChainWalk walk = walkStatements(statements, start.value);
        if (walk.fault.failed())
            return fail<KeysStatement>(
                Error("the keys file takes no new statement before its newest is complete: " + walk.fault.text()));
        // The list is not empty and the walk found no fault, so each statement has a link and
        // back() is valid.
        newest = walk.links.back().statement;
    }
    KeysStatement s;
    s.Version = newest ? newest->Version + 1 : 1;
    if (request.version && *request.version != s.Version)
        return fail<KeysStatement>(
            Error("the new statement must be version " + std::to_string(s.Version) +
                  (newest ? ", the one after version " + std::to_string(newest->Version) : std::string(", the first")) +
                  ", not " + std::to_string(*request.version) + ": a launcher refuses any other"));
    if (request.expiresIn <= std::chrono::seconds(0))
        return fail<KeysStatement>(Error("the statement must expire in the future"));
    s.Expires = expiryAfter(now, request.expiresIn);

    using Role = std::tuple<const char*, const std::optional<std::vector<std::string>>*, const std::optional<int>*,
                            KeyRole*, const KeyRole*>;
    // Each row ties a role's request to the field it fills and to the same role in the newest
    // statement, so one loop serves all three. The last pointer is null for a first statement.
    const Role roles[] = {
        {"root", &request.rootKeys, &request.rootThreshold, &s.Root, newest ? &newest->Root : nullptr},
        {"manifest", &request.manifestKeys, &request.manifestThreshold, &s.Manifest,
         newest ? &newest->Manifest : nullptr},
        {"release", &request.releaseKeys, &request.releaseThreshold, &s.Release, newest ? &newest->Release : nullptr},
    };
    // Shared by all three roles, so it finds a key repeated within one role as well as one named
    // in two.
    std::map<std::string, std::string> roleOf; // raw key, role
    for (const auto& [name, keys, threshold, role, previous] : roles) {
        // The release role is told apart by its address; it alone may be left out of a first
        // statement and then stays empty.
        if (!*keys && !previous && role != &s.Release)
            return fail<KeysStatement>(Error("the first statement needs " + std::string(name) + " keys"));
        // Keys and threshold are inherited separately: new keys given without a threshold keep the
        // old number. After 2 of 3 keys, naming one new key alone asks for 2 of 1, which this loop
        // does not test.
        role->Keys = *keys ? **keys : previous ? previous->Keys : std::vector<std::string>{};
        role->Threshold = *threshold ? **threshold : previous ? previous->Threshold : 1;
        for (const std::string& key : role->Keys) {
            const std::optional<std::string> raw = rawKey(key);
            if (!raw)
                return fail<KeysStatement>(
                    Error(quote(key) + " is not a public key (44 characters of Base64, as keygen prints it)"));
            // emplace leaves an existing entry alone, so on a clash it still holds the role that
            // named the key first, and the message can tell the two cases apart.
            const auto [at, added] = roleOf.emplace(*raw, name);
            if (!added)
                return fail<KeysStatement>(at->second == name
                                               ? Error("the " + std::string(name) + " key " + key + " is named twice")
                                               : Error("the key " + key + " is named as a " + at->second + " and a " +
                                                       name + " key: a key belongs to one role only"));
        }
    }
    // A round trip through the JSON form holds the draft to the rules the decoder applies to any
    // statement. Only its error is used; the draft itself is returned.
    if (Result<KeysStatement> checked = decodeKeysStatement(keysStatementJson(s)); !checked.ok())
        return fail<KeysStatement>(checked.error);
    return {std::move(s), {}};
}

// Takes the list by value and returns it changed, so a refusal leaves the caller's own list
// untouched.
Result<std::vector<SignedStatement>> addRootSignature(std::vector<SignedStatement> statements,
                                                      std::string_view privateKey)
{
    using Statements = std::vector<SignedStatement>;
    if (statements.empty())
        return fail<Statements>(Error("the keys file holds no statement to sign"));
    Result<std::pair<std::string, KeysStatement>> newest = openStatement(statements.back());
    if (!newest.ok())
        return fail<Statements>(newest.error);
    // A root change needs signatures from the outgoing keys too, so the statement before the
    // newest decides who else may sign.
    std::optional<KeysStatement> previous;
    if (statements.size() > 1) {
        Result<std::pair<std::string, KeysStatement>> opened = openStatement(statements[statements.size() - 2]);
        if (!opened.ok())
            return fail<Statements>(opened.error);
        previous = std::move(opened.value.second);
    }
    const KeysStatement& statement = newest.value.second;
    // Signs the stored bytes as they are; encoding the statement again could give other bytes and
    // void the signatures already on it.
    Result<KeySignature> signature = keySignature(newest.value.first, privateKey);
    if (!signature.ok())
        return fail<Statements>(signature.error);
    const std::string& key = signature.value.Key;
    if (!inRole(statement.Root, key) && !(previous && inRole(previous->Root, key)))
        return fail<Statements>(Error("the key " + key + " is not a root key of statement version " +
                                      std::to_string(statement.Version) +
                                      (previous ? " nor of version " + std::to_string(previous->Version) : "")));
    std::vector<KeySignature>& signatures = statements.back().Signatures;
    // The key has passed inRole and so decodes, which means a malformed key in the list, giving an
    // empty optional, cannot match it.
    if (std::any_of(signatures.begin(), signatures.end(),
                    [&key](const KeySignature& s) { return rawKey(s.Key) == rawKey(key); }))
        return fail<Statements>(
            Error("statement version " + std::to_string(statement.Version) + " is already signed by " + key));
    // Moved only now, because key refers into this value and the messages above still needed it.
    signatures.push_back(std::move(signature.value));
    return {std::move(statements), {}};
}

} // namespace orvane::publish
