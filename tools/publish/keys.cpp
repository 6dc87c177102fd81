/*
 * Signs keys statements, launcher releases and manifest payloads with several keys at once, and
 * writes and reads the JSON that carries them. The signing paths meet in keySignature, which pairs
 * each signature with the signer's public key so that a reader can tell whose it is. Signatures
 * cover raw bytes, while the JSON holds those bytes in Base64; this keeps them exact, as
 * reformatted JSON would no longer match. The first key that fails ends the whole operation, so a
 * partly signed list is not returned.
 */
#include "publish/keys.h"

#include "publish/publish.h"

#include "base/time_stamp.h"
#include "core/crypto/base64.h"

#include <nlohmann/json.hpp>

namespace orvane::publish {

namespace {

template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

nlohmann::ordered_json signaturesJson(const std::vector<KeySignature>& signatures)
{
    // Made an array explicitly: a default JSON value is null, and an empty list would then be
    // written as null instead of [].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const KeySignature& s : signatures)
        list.push_back({{"key", s.Key}, {"sig", s.Sig}});
    return list;
}

nlohmann::ordered_json statementsList(const std::vector<SignedStatement>& statements)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SignedStatement& s : statements)
        list.push_back({{"statement", s.Statement}, {"signatures", signaturesJson(s.Signatures)}});
    return list;
}

} // namespace

Result<KeySignature> keySignature(std::string_view bytes, std::string_view privateKey)
{
    // The public half is derived from the private key and not taken from the caller, so the two
    // cannot disagree.
    const Result<std::string> publicKey = publicKeyOf(privateKey);
    if (!publicKey.ok())
        return fail<KeySignature>(publicKey.error);
    const Result<std::string> signature = sign(bytes, privateKey);
    if (!signature.ok())
        return fail<KeySignature>(signature.error);
    return {{publicKey.value, encodeBase64(signature.value)}, {}};
}

Result<SignedStatement> signStatement(std::string_view statementJson, const std::vector<std::string>& privateKeys)
{
    // Decoded only as a check, and before any key is used, so an invalid statement does not get
    // signed. The decoded form is dropped; the signatures cover the caller's bytes as they stand.
    if (Result<KeysStatement> checked = decodeKeysStatement(statementJson); !checked.ok())
        return fail<SignedStatement>(checked.error);
    SignedStatement signedStatement{encodeBase64(statementJson), {}};
    for (const std::string& key : privateKeys) {
        Result<KeySignature> signature = keySignature(statementJson, key);
        if (!signature.ok())
            return fail<SignedStatement>(signature.error);
        signedStatement.Signatures.push_back(std::move(signature.value));
    }
    return {std::move(signedStatement), {}};
}

Result<KeysStatement> statementOf(const SignedStatement& statement)
{
    const std::optional<std::string> bytes = decodeBase64(statement.Statement);
    if (!bytes)
        return fail<KeysStatement>(Error("the keys statement is not valid base64"));
    return decodeKeysStatement(*bytes);
}

Result<std::vector<KeySignature>> signRelease(std::string_view platform, const orvane::LauncherRelease& release,
                                              const std::vector<std::string>& privateKeys)
{
    // Built once, so that each key signs the same bytes. The platform is part of what is signed,
    // along with the release.
    const std::string statement = releaseStatement(platform, release);
    std::vector<KeySignature> signatures;
    for (const std::string& key : privateKeys) {
        Result<KeySignature> signature = keySignature(statement, key);
        if (!signature.ok())
            return fail<std::vector<KeySignature>>(signature.error);
        signatures.push_back(std::move(signature.value));
    }
    return {std::move(signatures), {}};
}

Result<std::string> makeSignedEnvelope(std::string_view payload, const EnvelopeKeys& keys)
{
    nlohmann::ordered_json envelope;
    envelope["payload"] = encodeBase64(payload);
    // Without a legacy key the "signature" member is left out altogether, whereas "signatures" and
    // "keys" are written even when their lists are empty.
    if (keys.legacyKey) {
        const Result<std::string> signature = sign(payload, *keys.legacyKey);
        if (!signature.ok())
            return fail<std::string>(signature.error);
        envelope["signature"] = encodeBase64(signature.value);
    }
    std::vector<KeySignature> signatures;
    // These keys sign the same raw payload as the legacy key, so the two kinds of signature can
    // stand side by side.
    for (const std::string& key : keys.manifestKeys) {
        Result<KeySignature> signature = keySignature(payload, key);
        if (!signature.ok())
            return fail<std::string>(signature.error);
        signatures.push_back(std::move(signature.value));
    }
    envelope["signatures"] = signaturesJson(signatures);
    envelope["keys"] = statementsList(keys.statements);
    return {envelope.dump(2), {}};
}

std::string statementsJson(const std::vector<SignedStatement>& statements)
{
    return statementsList(statements).dump(2) + "\n";
}

Result<std::vector<SignedStatement>> parseStatements(std::string_view json)
{
    // The envelope's own reader decodes the list, so a file the tool accepts is one the launcher reads.
    const std::string wrapped = "{\"keys\": " + std::string(json) + "}";
    Result<SignedManifest> envelope = decodeEnvelope(wrapped);
    if (!envelope.ok())
        return fail<std::vector<SignedStatement>>(Error::wrap("keys statements", envelope.error));
    // Each statement is decoded as well, so one bad entry refuses the whole list. The result still
    // carries the signed form, with its signatures; those are not verified in this function.
    for (const SignedStatement& s : envelope.value.Keys)
        if (Result<KeysStatement> checked = statementOf(s); !checked.ok())
            return fail<std::vector<SignedStatement>>(checked.error);
    return {std::move(envelope.value.Keys), {}};
}

Result<std::vector<SignedStatement>> statementsOfEnvelope(std::string_view envelope)
{
    Result<SignedManifest> decoded = decodeEnvelope(envelope);
    if (!decoded.ok())
        return fail<std::vector<SignedStatement>>(Error::wrap("decode signed manifest", decoded.error));
    // Unlike parseStatements, this does not put the statements through statementOf; a caller that
    // needs their contents has to do so.
    return {std::move(decoded.value.Keys), {}};
}

std::string expiryAfter(std::chrono::system_clock::time_point now, std::chrono::seconds after)
{
    // The fraction is dropped before the addition: 10:00:00.750 and 60 seconds give 10:01:00.
    return isoUtcTime(std::chrono::floor<std::chrono::seconds>(now) + after);
}

} // namespace orvane::publish
