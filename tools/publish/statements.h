#pragma once

#include "base/error.h"
#include "core/manifest/trust.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The operator's file of keys statements (the JSON list an envelope carries as "keys", statementsJson of
// publish/keys.h), as the key ceremony grows it: a new statement appended unsigned, root signatures added one
// holder at a time, and the chain walked as the launcher walks it (core/manifest/trust.h), so that the tool says
// what a launcher would say before anything is published.
namespace orvane::publish {

// A length of time as the operator writes it: a whole number and one unit, "7d", "36h", "90m" or "3600s".
std::optional<std::chrono::seconds> parseDuration(std::string_view text);

// One signature on a statement and what it counts for.
struct StatementSigner {
    std::string key;
    bool verifies = false; // over the statement's bytes
    bool ofInForce = false;
    bool ofOwn = false;
};

// One statement as the launcher meets it walking the chain.
struct ChainLink {
    KeysStatement statement;
    std::string bytes;               // its exact JSON bytes, which the root keys sign
    std::int64_t inForceVersion = 0; // the statement whose root keys vouch for it; 0 for the launcher's built-in root
    KeyRole inForce;                 // those root keys
    int byInForce = 0;               // valid signatures by them
    int byOwn = 0;                   // valid signatures by its own root keys
    std::vector<StatementSigner> signers;
    // At or below the statement the walk started from: the launcher checks it no further.
    bool alreadyTrusted = false;
    // Before any statement the built-in root vouches for (a launcher built after a root change): passed over.
    bool beforeTheRoot = false;

    bool complete() const { return byInForce >= inForce.Threshold && byOwn >= statement.Root.Threshold; }
};

// Where a walk starts: a launcher's built-in root (version 0), or the statement it trusts (its exact bytes).
struct ChainStart {
    KeyRole root;
    std::int64_t version = 0;
    std::string bytes;
};

// The start of a launcher built with the first statement's root keys, as the ceremony builds it.
Result<ChainStart> builtWithFirstRoot(const std::vector<SignedStatement>& statements);
// The start of a launcher that trusts this statement.
Result<ChainStart> trustingStatement(const SignedStatement& statement);

struct ChainWalk {
    std::vector<ChainLink> links;
    // The statement in force at the end of the walk (the newest reached, else the trusted one); none before the
    // first statement.
    std::optional<KeysStatement> inForce;
    // The launcher's reason to refuse the chain, none when it takes it.
    Error fault;
};

// Walks the statements as the launcher does from the start: from the built-in root, statements it does not vouch
// for are passed over until the first it does; then each newer one must be signed by a threshold of the root keys
// in force and of its own, versions rise, the one of the trusted version must be that one byte for
// byte, and the newest may not be older than it. The walk goes on past a link the launcher refuses, with its
// root keys taken as in force, so that every statement is reported; only statements that do not decode end it.
ChainWalk walkStatements(const std::vector<SignedStatement>& statements, const ChainStart& start);

// What `keys new` asks for: each role left out keeps the newest statement's (none without one: root and manifest
// keys are then required, the release role may stay empty).
struct StatementRequest {
    std::optional<std::int64_t> version; // must be the newest version + 1; that by default
    std::chrono::seconds expiresIn{};
    std::optional<std::vector<std::string>> rootKeys, manifestKeys, releaseKeys;
    std::optional<int> rootThreshold, manifestThreshold, releaseThreshold;
};

// The next statement after the file's: refused while the newest one is not yet signed by enough root keys (a
// launcher could not walk past it), for a version that is not the next one, a key named twice or in two roles,
// or a threshold the role cannot meet.
Result<KeysStatement> nextStatement(const std::vector<SignedStatement>& statements, const StatementRequest& request,
                                    std::chrono::system_clock::time_point now);

// The statements with the newest one signed by one more root key holder: refused for a key that is neither one of
// the newest statement's root keys nor one of the statement's before it, and for a key that signed it already.
Result<std::vector<SignedStatement>> addRootSignature(std::vector<SignedStatement> statements,
                                                      std::string_view privateKey);

} // namespace orvane::publish
