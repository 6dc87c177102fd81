// The key ceremony's commands (docs/security.md): keygen for each role, the keys statements (keys new, sign, show)
// and the release signatures (sign-release). They run on the offline machine and need no network.

#include "manifest_tool/tool.h"

#include "publish/keys.h"
#include "publish/launcher_program.h"
#include "publish/publish.h"
#include "publish/release_signature.h"
#include "publish/statements.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "core/crypto/base64.h"
#include "platform/files.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>

namespace orvane::publish::tool {

namespace {

namespace fs = std::filesystem;

// One row for each value that --role accepts. keygen compares role with the option's text, puts
// label in front of the PEM block and prints where on the standard error stream. Without --role no
// row is chosen, and both label and hint are left out.
struct RoleUse {
    std::string_view role;
    std::string_view label; // before the PEM block of the public key file
    std::string_view where; // what the public key is for
};

// The match in keygen is exact, so "Root" finds no row. keygen's usage message spells out the
// three roles by itself, so a new row needs a change there as well.
constexpr RoleUse roleUses[] = {
    {"root", "Orvane root key",
     "a root key: its public key goes into ORVANE_ROOT_PUBLIC_KEYS and into keys new --root; keep the private key "
     "offline, on a medium of its own"},
    {"manifest", "Orvane manifest key",
     "a manifest key: its public key goes into keys new --manifest (and, for a channel without launchers in the "
     "field, ORVANE_MANIFEST_PUBLIC_KEY); the private key signs each publish on the publishing machine"},
    {"release", "Orvane release key",
     "a release key: its public key goes into keys new --release; keep the private key offline, it signs each "
     "launcher release (sign-release)"},
};

// The separator goes in front of an item once the text holds something: {"a", "b"} gives "a, b",
// and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator = ", ")
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : std::string(separator)) + item;
    return text;
}

// Compares the files on disk and not their spelling, so "keys.json" and "./keys.json" count as one
// file. An error, such as a missing file, gives false, and keysNew then treats the two as
// different.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(pathFromUtf8(a), pathFromUtf8(b), ec);
}

// Shared by keysNew, keysSign and keysShow. A read error is passed on as it comes, while a parse
// error gets the file's name in front.
Result<std::vector<SignedStatement>> readStatements(const std::string& file)
{
    const Result<std::string> text = readText(file);
    if (!text.ok())
        return Result<std::vector<SignedStatement>>::failure(text.error);
    Result<std::vector<SignedStatement>> statements = parseStatements(text.value);
    if (!statements.ok())
        return Result<std::vector<SignedStatement>>::failure(Error::wrap(file, statements.error));
    return statements;
}

// For two signatures needed out of three root keys this gives "root keys (2 of 3 sign): " and the
// keys. The text for an empty list speaks of launcher releases because the release role may have
// no keys: keysNew lets that through with a warning.
std::string roleText(std::string_view name, const KeyRole& role)
{
    if (role.Keys.empty())
        return "  " + std::string(name) + " keys: none (no launcher release is installed)\n";
    return "  " + std::string(name) + " keys (" + std::to_string(role.Threshold) + " of " +
           std::to_string(role.Keys.size()) + " sign): " + joined(role.Keys) + "\n";
}

// Version 0 means that no statement is in force yet at this link, only the root keys built into
// the launcher.
std::string inForceName(const ChainLink& link)
{
    return link.inForceVersion == 0 ? "the built-in root" : "version " + std::to_string(link.inForceVersion);
}

// The first statement names the root keys launchers are built with.
bool builtWithItsOwn(const ChainLink& link)
{
    return link.inForceVersion == 0 && link.inForce == link.statement.Root;
}

// The first case is also a version 0 case, so it must be tested before the general one for
// built-in root keys.
std::string inForceKeys(const ChainLink& link)
{
    return builtWithItsOwn(link)      ? "its root keys (those launchers are built with)"
           : link.inForceVersion == 0 ? "the built-in root keys"
                                      : "version " + std::to_string(link.inForceVersion) + "'s root keys";
}

// How far the statement is from what a launcher takes.
std::string signedText(const ChainLink& link)
{
    // Gives text such as "1 of the 2 needed".
    const auto needs = [](int count, int threshold) {
        return std::to_string(count) + " of the " + std::to_string(threshold) + " needed";
    };
    std::string text = needs(link.byInForce, link.inForce.Threshold) + " of " + inForceKeys(link);
    // A later statement is counted against two sets of root keys: those in force before it and its
    // own. For version 2 with one signature, by a key that only version 1 names, and thresholds of
    // 2, the text is "incomplete: signed by 1 of the 2 needed of version 1's root keys and 0 of
    // the 2 needed of its own". When the two sets are the same, the second count would only repeat
    // the first, so it is left out.
    if (!builtWithItsOwn(link))
        text += " and " + needs(link.byOwn, link.statement.Root.Threshold) + " of its own";
    return (link.complete() ? "complete: signed by " : "incomplete: signed by ") + text;
}

std::string signerText(const ChainLink& link, const StatementSigner& signer)
{
    // The cases run from the narrowest to the widest. A key in both sets has to be caught before
    // the tests for a single set, or only one of its roles would be named.
    std::string role = builtWithItsOwn(link) && signer.ofOwn ? "one of its root keys"
                       : signer.ofInForce && signer.ofOwn    ? "a root key of " + inForceName(link) + " and its own"
                       : signer.ofInForce                    ? "a root key of " + inForceName(link)
                       : signer.ofOwn                        ? "one of its own root keys"
                                                             : "no root key it counts";
    // A signature that does not verify is still listed, with a note, so that the holders can see
    // whose it is.
    return signer.key + " (" + role + (signer.verifies ? "" : "; the signature does not verify") + ")";
}

// Builds the block that keysShow prints for one statement: version and expiry, the three roles,
// the signers, and last how far the signatures reach.
std::string linkText(const ChainLink& link)
{
    const KeysStatement& s = link.statement;
    std::string text = "keys statement version " + std::to_string(s.Version) + ", expires " + s.Expires + "\n";
    text += roleText("root", s.Root) + roleText("manifest", s.Manifest) + roleText("release", s.Release);
    std::vector<std::string> signers;
    for (const StatementSigner& signer : link.signers)
        signers.push_back(signerText(link, signer));
    text += "  signatures: " + (signers.empty() ? std::string("none") : joined(signers, "; ")) + "\n";
    return text + "  " + signedText(link) + "\n";
}

// The newest statement's state after a change, for the holder who made it.
std::string newestText(const std::vector<SignedStatement>& statements)
{
    const Result<ChainStart> start = builtWithFirstRoot(statements);
    // The callers have already written the file when they ask for this text, so an error here only
    // leaves the text out and does not turn their success into a failure.
    if (!start.ok())
        return {};
    // The walk's fault is not looked at: straight after keys new the newest statement has no
    // signatures, and signedText reports that as "incomplete".
    const ChainWalk walk = walkStatements(statements, start.value);
    if (walk.links.empty())
        return {};
    return "keys statement version " + std::to_string(walk.links.back().statement.Version) + ": " +
           signedText(walk.links.back()) + "\n";
}

// Keeps "not given" apart from a list of keys: the empty optional tells nextStatement that the
// command line said nothing about this role. The first key that cannot be read ends the loop with
// an error naming the option.
Result<std::optional<std::vector<std::string>>> publicKeysOption(const Options& options, std::string_view name)
{
    using Keys = std::optional<std::vector<std::string>>;
    if (!given(options, name))
        return {Keys{}, {}};
    std::vector<std::string> keys;
    for (const std::string& text : allOf(options, name)) {
        Result<std::string> key = publicKeyArgument(text);
        if (!key.ok())
            return Result<Keys>::failure(Error::wrap("--" + std::string(name), key.error));
        keys.push_back(std::move(key.value));
    }
    return {Keys{std::move(keys)}, {}};
}

// As in publicKeysOption, an empty optional means that the option was not given.
Result<std::optional<int>> thresholdOption(const Options& options, std::string_view name)
{
    if (!given(options, name))
        return {std::optional<int>{}, {}};
    const Result<std::int64_t> value = numberOption(options, name, 1, 1);
    // The upper bound also keeps the later cast from 64 bits to int free of loss. When the number
    // itself was read, the message is the one made here; otherwise it is numberOption's own.
    if (!value.ok() || value.value > 1000)
        return Result<std::optional<int>>::failure(
            value.ok() ? Error("--" + std::string(name) + " is far more than there are keys") : value.error);
    return {std::optional<int>{static_cast<int>(value.value)}, {}};
}

} // namespace

// The steps run in a fixed order: check the role, generate, write the private key, print the
// public key, then write the public key file. If a step after the private key fails, that file
// stays, and a second run with the same path is refused.
int keygen(const Options& options)
{
    const RoleUse* use = nullptr;
    if (const std::string* role = option(options, "role")) {
        for (const RoleUse& candidate : roleUses)
            if (candidate.role == *role)
                use = &candidate;
        // Checked before a key is generated, so a misspelt role leaves no file behind.
        if (!use)
            return usageError("--role is root, manifest or release, not " + quote(*role), "keygen");
    }
    const Result<KeyPair> pair = generateKeyPair();
    if (!pair.ok())
        return failure(pair.error);
    // The private key is written first and never over an existing file: replacing a key that already signs
    // published manifests would lock every installed launcher out of updates.
    if (Error e =
            platform::writeNewPrivateFile(pathFromUtf8(*option(options, "private-key")), pair.value.privateKey + "\n");
        e.failed())
        return failure(Error::wrap("private key", e));
    if (const int status = emit({}, pair.value.publicKey + "\n"); status != 0)
        return status;
    if (const std::string* publicFile = option(options, "public-key")) {
        const Result<std::string> pem = publicKeyPem(pair.value.publicKey);
        if (!pem.ok())
            return failure(pem.error);
        // Text before the block is a label that PEM readers skip (RFC 7468).
        const std::string label = use ? std::string(use->label) + " " + pair.value.publicKey + "\n" : std::string();
        if (Error e = writeFileBytes(pathFromUtf8(*publicFile), label + pem.value); e.failed())
            return failure(e);
    }
    // Goes to the standard error stream, which keeps it apart from the public key when a script
    // captures the output.
    if (use)
        std::cerr << program << ": " << use->where << "\n";
    return 0;
}

// Appends one unsigned statement to those of --previous, or to an empty list, and writes the whole
// list to --out. Nothing is written until the options have been read and nextStatement has agreed,
// so a refused request leaves the files as they were.
int keysNew(const Options& options)
{
    const std::string& out = *option(options, "out");
    std::vector<SignedStatement> statements;
    if (const std::string* previous = option(options, "previous")) {
        Result<std::vector<SignedStatement>> read = readStatements(*previous);
        if (!read.ok())
            return failure(read.error);
        statements = std::move(read.value);
    } else {
        // The command table can only list these three as optional, since they may be left out with
        // --previous. The rule for the first statement is therefore checked here.
        for (const char* name : {"root", "root-threshold", "manifest"})
            if (!given(options, name))
                return usageError(std::string("the first statement (no --previous) needs --") + name, "keys new");
    }
    std::error_code ec;
    // An existing file is overwritten only if it is the --previous one, whose statements were read
    // above and are written back with the new one. Any other file would lose its content.
    if (fs::exists(pathFromUtf8(out), ec) &&
        !(option(options, "previous") && sameFile(out, *option(options, "previous"))))
        return failure(Error(out + " exists: keys new writes a new file, or adds to the --previous one"));

    StatementRequest request;
    const Result<std::chrono::seconds> expiresIn = durationOption(options, "expires-in", {});
    if (!expiresIn.ok())
        return usageError(expiresIn.error.text(), "keys new");
    request.expiresIn = expiresIn.value;
    if (given(options, "version")) {
        const Result<std::int64_t> version = numberOption(options, "version", 1, 1);
        if (!version.ok())
            return usageError(version.error.text(), "keys new");
        request.version = version.value;
    }
    // Each tuple ties an option name to the two request fields it fills; "root" reads --root and
    // --root-threshold. The pointers let the loop write into request. The three tuples must have
    // the same type, or the braced list does not compile.
    for (const auto& [name, keys, threshold] :
         {std::tuple{"root", &request.rootKeys, &request.rootThreshold},
          std::tuple{"manifest", &request.manifestKeys, &request.manifestThreshold},
          std::tuple{"release", &request.releaseKeys, &request.releaseThreshold}}) {
        Result<std::optional<std::vector<std::string>>> read = publicKeysOption(options, name);
        // A key that cannot be read is reported as a failure, while a bad threshold below is
        // reported as wrong usage.
        if (!read.ok())
            return failure(read.error);
        *keys = std::move(read.value);
        const Result<std::optional<int>> t = thresholdOption(options, std::string(name) + "-threshold");
        if (!t.ok())
            return usageError(t.error.text(), "keys new");
        *threshold = t.value;
    }

    const Result<KeysStatement> next = nextStatement(statements, request, std::chrono::system_clock::now());
    if (!next.ok())
        return failure(next.error);
    // The statement is stored as the Base64 form of its JSON text with an empty list of
    // signatures. keysSign fills that list later, one run for each key.
    statements.push_back({encodeBase64(keysStatementJson(next.value)), {}});
    if (Error e = writeFileBytes(pathFromUtf8(out), statementsJson(statements)); e.failed())
        return failure(e);
    std::cout << "added to " << out << ": " << newestText(statements)
              << "Each root key holder signs it in turn: orvane-manifest keys sign --keys " << out << " --key FILE\n";
    // This warning and the next come after the file is written and do not change the exit status.
    if (next.value.Release.Keys.empty())
        std::cerr << program << ": the statement names no release key: launchers install no launcher release\n";
    // The limit is 366 days, so a full leap year passes without a warning: 365d is 8760 hours, and
    // the limit is 8784.
    if (expiresIn.value > std::chrono::hours(24 * 366))
        std::cerr << program
                  << ": the statement expires in more than a year: a launcher that has not taken the next one "
                     "trusts its manifest keys until then\n";
    return 0;
}

// Rewrites the file in place, but only after the key was read, the statements parsed and the
// signature added. An error in any of these steps leaves the file untouched. The line printed at
// the end tells the holder whether more signatures are needed.
int keysSign(const Options& options)
{
    const std::string& file = *option(options, "keys");
    const Result<std::string> key = readPrivateKey(options, "key", "keys sign");
    if (!key.ok())
        return failure(key.error);
    Result<std::vector<SignedStatement>> statements = readStatements(file);
    if (!statements.ok())
        return failure(statements.error);
    Result<std::vector<SignedStatement>> signedStatements = addRootSignature(std::move(statements.value), key.value);
    if (!signedStatements.ok())
        return failure(Error::wrap(file, signedStatements.error));
    if (Error e = writeFileBytes(pathFromUtf8(file), statementsJson(signedStatements.value)); e.failed())
        return failure(e);
    std::cout << newestText(signedStatements.value);
    return 0;
}

// Walks the chain as a launcher built with the first statement's root keys would, and prints every
// link the walk returned, also when the chain breaks.
int keysShow(const Options& options)
{
    const std::string& file = *option(options, "keys");
    Result<std::vector<SignedStatement>> statements = readStatements(file);
    if (!statements.ok())
        return failure(statements.error);
    const Result<ChainStart> start = builtWithFirstRoot(statements.value);
    if (!start.ok())
        return failure(Error::wrap(file, start.error));
    const ChainWalk walk = walkStatements(statements.value, start.value);
    std::string text;
    for (const ChainLink& link : walk.links)
        text += linkText(link);
    if (walk.fault.failed()) {
        std::cout << text << "chain: incomplete\n";
        // Flushed so that the links are out before the error text that follows.
        std::cout.flush();
        return failure(Error::wrap(file + ": a launcher built with the first statement's root keys refuses it",
                                   Error(walk.fault.text())));
    }
    // inForce is read only here, after a fault in the walk has been ruled out.
    const KeysStatement& newest = *walk.inForce;
    const std::optional<std::chrono::system_clock::time_point> expires = parseRfc3339(newest.Expires);
    const bool expired = expires && std::chrono::system_clock::now() > *expires;
    // An expiry that cannot be parsed is printed as it stands in the statement and does not count
    // as expired. An expired statement changes only this text: the command does not fail because
    // of it.
    text += "chain: complete; version " + std::to_string(newest.Version) + " in force" +
            (expired ? ", but it expired on " : " until ") + (expires ? readableUtcTime(*expires) : newest.Expires) +
            "\n";
    return emit({}, text);
}

// Describes the launcher file first, then adds one signature to a new or existing signature file.
// Holders run it one after another with the same --out, and each run reads and rewrites the whole
// file.
int signRelease(const Options& options)
{
    const std::string& platform = *option(options, "platform");
    if (platform != releasePlatformName(true) && platform != releasePlatformName(false))
        return usageError("--platform is windows or linux, not " + quote(platform), "sign-release");
    const Result<std::string> key = readPrivateKey(options, "key", "sign-release");
    if (!key.ok())
        return failure(key.error);
    const std::string& file = *option(options, "launcher-file");
    const bool windows = platform == releasePlatformName(true);
    const Result<LauncherRelease> release = describeLauncherProgram(
        pathFromUtf8(file), windows ? ProgramFormat::pe : ProgramFormat::elf, *option(options, "launcher-version"), {});
    if (!release.ok())
        return failure(Error::wrap(windows ? "launcher release" : "Linux launcher release", release.error));

    const std::string& out = *option(options, "out");
    // Begins without signatures. If the --out file exists, its content takes the place of this
    // value below.
    ReleaseSignatures signatures{platform, release.value.version, release.value.size, release.value.sha256, {}};
    std::error_code ec;
    if (fs::exists(pathFromUtf8(out), ec)) {
        // Another holder's signatures of the same release: this one adds its own.
        const Result<std::string> text = readText(out);
        if (!text.ok())
            return failure(text.error);
        Result<ReleaseSignatures> existing = parseReleaseSignatures(text.value);
        if (!existing.ok())
            return failure(Error::wrap(out, existing.error));
        // Has to come before the signature is added: a file made for another platform, version or
        // program would otherwise collect signatures of different releases.
        if (Error e = checkSignaturesMatch(existing.value, platform, release.value); e.failed())
            return failure(Error::wrap(out + " holds the signatures of another release", e));
        signatures = std::move(existing.value);
    }
    if (Error e = addReleaseSignature(signatures, key.value); e.failed())
        return failure(Error::wrap(out, e));
    if (Error e = writeFileBytes(pathFromUtf8(out), releaseSignaturesJson(signatures)); e.failed())
        return failure(e);
    // back() is the signature just added, so this line relies on addReleaseSignature having
    // succeeded.
    std::cout << platform << " launcher " << signatures.version << " (" << signatures.size << " bytes, SHA-256 "
              << signatures.sha256 << ") signed by " << signatures.signatures.back().Key << "; " << out << " holds "
              << signatures.signatures.size() << (signatures.signatures.size() == 1 ? " signature\n" : " signatures\n");
    return 0;
}

} // namespace orvane::publish::tool
