/*
 * Builds the keys, signed key statements and manifests that tests of the update trust chain need.
 * The constructor makes the keys and the first statement; a test can then extend the chain with
 * nextStatement and addStatement, shape a manifest with payload and turn it into signed text with
 * envelope. The same members feed anchors and configure, so what is signed and what a client is
 * told to accept agree unless a test makes them differ.
 */
#include "core/trust_world.h"

#include "core/crypto/sha256.h"
#include "publish/keys.h"
#include "publish/publish.h"

#include <stdexcept>

namespace orvane::test {

namespace {

// Throws on failure, so a broken key or signing step ends the test with its own message instead of
// handing on an unusable value.
template <typename T> T must(Result<T> result)
{
    if (!result.ok())
        throw std::runtime_error(result.error.text());
    return std::move(result.value);
}

} // namespace

TrustWorld::TrustWorld(std::string serverName, std::string channelName)
    : server(std::move(serverName)), channel(std::move(channelName))
{
    for (int i = 0; i < 3; ++i) {
        const publish::KeyPair pair = must(publish::generateKeyPair());
        rootKeys.push_back(pair.privateKey);
        rootPublic.push_back(pair.publicKey);
    }
    const publish::KeyPair manifest = must(publish::generateKeyPair());
    manifestKey = manifest.privateKey;
    manifestPublic = manifest.publicKey;
    const publish::KeyPair release = must(publish::generateKeyPair());
    releaseKey = release.privateKey;
    releasePublic = release.publicKey;
    // Comes after the key pairs because nextStatement puts releasePublic into the statement. Two
    // signatures meet the root threshold of 2, and the third root key does not sign here.
    addStatement(nextStatement(rootPublic, 2, {manifestPublic}), {rootKeys[0], rootKeys[1]});
    // The size 5 is the length of "patch", the text whose digest stands beside it.
    files = nlohmann::ordered_json::array({{{"path", "Data/patch-T.mpq"},
                                            {"url", "https://cdn.orvane.test/p"},
                                            {"sha256", sha256Hex("patch")},
                                            {"size", 5}}});
}

const char* TrustWorld::releaseKeyName(bool windows)
{
    return windows ? "launcher" : "launcher_linux";
}

TrustAnchors TrustWorld::anchors(bool windows) const
{
    return {manifestPublic, {rootPublic, 2}, server, channel, windows};
}

void TrustWorld::configure(ServiceConfig& config, const std::string& trustFolder) const
{
    config.ManifestPublicKey = manifestPublic;
    config.RootKeys = rootPublic;
    config.RootThreshold = 2;
    config.UpdateChannel = channel;
    config.TrustFolder = trustFolder;
}

// Numbers the statement one past those already added, so the first is version 1. Nothing is
// stored: two calls without addStatement between them give the same version. The caller picks the
// root and manifest keys, while the release key is taken from this object; one signature is enough
// for manifest and release.
KeysStatement TrustWorld::nextStatement(const std::vector<std::string>& rootPublicKeys, int rootThreshold,
                                        const std::vector<std::string>& manifestPublicKeys) const
{
    KeysStatement s;
    s.Version = static_cast<std::int64_t>(statements.size()) + 1;
    s.Expires = publish::expiryAfter(now, std::chrono::hours(24 * 365));
    s.Root = {rootPublicKeys, rootThreshold};
    s.Manifest = {manifestPublicKeys, 1};
    s.Release = {{releasePublic}, 1};
    return s;
}

void TrustWorld::addStatement(const KeysStatement& statement, const std::vector<std::string>& signers)
{
    statements.push_back(must(publish::signStatement(keysStatementJson(statement), signers)));
}

nlohmann::ordered_json TrustWorld::payload(std::int64_t sequence, const std::string& launcherVersion,
                                           bool windows) const
{
    nlohmann::ordered_json p;
    p["version"] = "2025.12";
    p["files"] = files;
    p["sequence"] = sequence;
    p["expires"] = publish::expiryAfter(now, std::chrono::hours(24 * 7));
    p["server"] = server;
    p["channel"] = channel;
    // An empty version leaves the launcher record out altogether. Otherwise the record has to be
    // filled before signRelease, which reads the version, digest and size back from it.
    if (!launcherVersion.empty()) {
        p[releaseKeyName(windows)] = {{"version", launcherVersion},
                                      {"url", "https://cdn.orvane.test/launcher"},
                                      {"sha256", sha256Hex("launcher " + launcherVersion)},
                                      {"size", 7 + launcherVersion.size()}};
        signRelease(p, releaseKey, windows);
    }
    return p;
}

// Needs the platform's record to be in p already. The signature list is started afresh, so signing
// again with another key replaces the earlier signature instead of adding to it.
void TrustWorld::signRelease(nlohmann::ordered_json& p, const std::string& key, bool windows) const
{
    nlohmann::ordered_json& record = p[releaseKeyName(windows)];
    LauncherRelease release;
    release.Version = record["version"].get<std::string>();
    release.SHA256 = record["sha256"].get<std::string>();
    release.Size = record["size"].get<std::int64_t>();
    record["signatures"] = nlohmann::ordered_json::array();
    for (const KeySignature& s : must(publish::signRelease(releasePlatformName(windows), release, {key})))
        record["signatures"].push_back({{"key", s.Key}, {"sig", s.Sig}});
}

// Without a key the manifest key signs, and without a chain all statements added so far go along.
// An empty chain differs from none given: it is passed on as it is.
std::string TrustWorld::envelope(const nlohmann::ordered_json& p, std::optional<std::string> key,
                                 std::optional<std::vector<SignedStatement>> chain) const
{
    const std::string signer = key.value_or(manifestKey);
    return must(publish::makeSignedEnvelope(p.dump(2), {signer, {signer}, chain.value_or(statements)}));
}

} // namespace orvane::test
