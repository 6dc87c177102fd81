#pragma once

#include "base/error.h"
#include "core/manifest/manifest.h"
#include "core/manifest/trust.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The publisher's side of the launcher's trust (core/manifest/trust.h): keys statements signed by the root keys,
// release signatures by the release keys, and the envelope that carries both beside the payload. Private keys are
// the Base64 texts of publish::generateKeyPair; they are never written into an error.
namespace orvane::publish {

// One signature by the key over the bytes, with the key's public half.
Result<KeySignature> keySignature(std::string_view bytes, std::string_view privateKey);

// The statement's JSON bytes signed by each of the keys (for a root change: a threshold of the old root keys and
// of the new ones).
Result<SignedStatement> signStatement(std::string_view statementJson, const std::vector<std::string>& privateKeys);

// The statement a signed one carries; fails when it is not Base64 of a valid statement.
Result<KeysStatement> statementOf(const SignedStatement& statement);

// The release keys' signatures of a launcher release for a platform ("windows" or "linux").
Result<std::vector<KeySignature>> signRelease(std::string_view platform, const orvane::LauncherRelease& release,
                                              const std::vector<std::string>& privateKeys);

struct EnvelopeKeys {
    // Signs "signature" for launchers from before the keys statement; none leaves it out.
    std::optional<std::string> legacyKey;
    std::vector<std::string> manifestKeys;
    std::vector<SignedStatement> statements; // oldest first; the last one is in force
};

// {"payload", "signature", "signatures", "keys"}: the payload's exact bytes in Base64, signed by the legacy key and
// by each manifest key, with the statements.
Result<std::string> makeSignedEnvelope(std::string_view payload, const EnvelopeKeys& keys);

// The JSON of a list of signed statements ("keys" of an envelope, or a file of the operator's), and back.
std::string statementsJson(const std::vector<SignedStatement>& statements);
Result<std::vector<SignedStatement>> parseStatements(std::string_view json);

// The statements an envelope carries; none for an envelope from before them.
Result<std::vector<SignedStatement>> statementsOfEnvelope(std::string_view envelope);

// A time `after` from `now`, as the manifest writes it ("2027-01-10T00:00:00Z", whole seconds).
std::string expiryAfter(std::chrono::system_clock::time_point now, std::chrono::seconds after);

} // namespace orvane::publish
