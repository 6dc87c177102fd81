/*
 * Checks which signed update manifests a launcher accepts, given its built-in root keys and what
 * it remembers from earlier checks. Each fixture test starts from a launcher that has accepted one
 * manifest; a test then builds envelopes with the helper world, often altered in one respect, and
 * verifies them against that memory. Verification returns a new state but does not store it, so a
 * test that needs the launcher to move on assigns it to the shared state itself. Refusals are
 * matched by their text as well as their kind, so that an envelope turned down for another reason
 * does not pass. The last two tests cover the stored form of the state and the decoding of key
 * statements.
 */
#include "core/manifest/trust.h"

#include "core/crypto/base64.h"
#include "core/trust_world.h"
#include "publish/keys.h"
#include "publish/publish.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Replaces the first occurrence only. The text searched for must be present: find would otherwise
// return npos and replace would throw std::out_of_range, so a pattern that no longer matches ends
// the test instead of passing on unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// A launcher of the world that has taken sequence 5 with launcher 2.7.0 offered, under the first statement.
class TrustTest : public ::testing::Test {
protected:
    test::TrustWorld world;
    TrustState seen;

    void SetUp() override
    {
        // Runs while the remembered state is still empty, so this manifest is judged against the
        // built-in anchors alone; later calls to verify compare with what it leaves in "seen".
        Result<TrustedManifest> first = verify(world.envelope(world.payload(5, "2.7.0")));
        ASSERT_TRUE(first.ok()) << first.error.text();
        seen = first.value.State;
    }

    // Const, and so unable to advance the launcher's memory: cases in a loop are all judged
    // against the same state. The time defaults to the world's own clock instead of the real one,
    // which keeps expiry checks repeatable.
    Result<TrustedManifest> verify(const std::string& body,
                                   std::optional<std::chrono::system_clock::time_point> now = {},
                                   std::optional<std::chrono::system_clock::time_point> serverTime = {}) const
    {
        return verifyTrustedManifest(body, world.anchors(), seen, now.value_or(world.now), serverTime);
    }
};

TEST_F(TrustTest, AFreshManifestIsTakenAndRemembered)
{
    EXPECT_EQ(seen.Servers.at("updates.orvane.test"), (ServerRecord{5, "2.7.0"}));
    ASSERT_TRUE(seen.Keys);
    EXPECT_EQ(*seen.Keys, world.statements.back());

    // The returned state is not assigned to "seen", so the launcher still stands at sequence 5 for
    // the check at the end.
    Result<TrustedManifest> next = verify(world.envelope(world.payload(6, "2.8.0")));
    ASSERT_TRUE(next.ok()) << next.error.text();
    EXPECT_EQ(next.value.Value.Sequence, 6);
    EXPECT_EQ(next.value.State.Servers.at("updates.orvane.test"), (ServerRecord{6, "2.8.0"}));
    // The same manifest again (a second check within one publish) is current, not a replay.
    EXPECT_TRUE(verify(world.envelope(world.payload(5, "2.7.0"))).ok());
}

// Each attack of an update host that may answer anything but holds no offline key: refused as a manifest the
// launcher does not trust, saying why.
TEST_F(TrustTest, RefusesWhatTheHostCanForgeOrReplay)
{
    const test::TrustWorld stranger; // root keys of another operator, or made up by the host
    // A valid key pair that none of the world's statements names, standing for a key the host made
    // up or took from elsewhere.
    const publish::KeyPair stolen = publish::generateKeyPair().value;
    const std::string current = world.envelope(world.payload(6));
    const std::string other = world.envelope(world.payload(7));
    // Bodies are built by functions so that each case works on its own payload when its turn
    // comes; "says" is the part of the error that proves the intended check refused it.
    struct Case {
        const char* name;
        std::function<std::string()> body;
        const char* says;
    };
    const Case cases[] = {
        {"replayed older sequence", [&] { return world.envelope(world.payload(4)); }, "sequence 4 after 5"},
        {"expired",
         [&] {
             // Sequence 6 is newer than the remembered 5, so the expiry one hour before the
             // world's clock is the only thing wrong.
             Json p = world.payload(6);
             p["expires"] = publish::expiryAfter(world.now, -1h);
             return world.envelope(p);
         },
         "expired on"},
        {"made for another server",
         [&] {
             // The payload is signed as usual after the change, so the signature holds and only
             // the server name inside can give it away.
             Json p = world.payload(6);
             p["server"] = "staging.orvane.test";
             return world.envelope(p);
         },
         "server \"staging.orvane.test\""},
        {"made for another channel",
         [&] {
             Json p = world.payload(6);
             p["channel"] = "beta";
             return world.envelope(p);
         },
         "\"beta\" channel"},
        {"lacks its freshness",
         [&] {
             Json p = world.payload(6);
             p.erase("sequence");
             return world.envelope(p);
         },
         "\"sequence\""},
        {"release below one offered", [&] { return world.envelope(world.payload(6, "2.6.0")); }, "older than 2.7.0"},
        {"release signed by the manifest key",
         [&] {
             // The manifest key is good for the envelope but not for the release inside it.
             // Releases have keys of their own, so whoever holds only the manifest key cannot
             // offer a new launcher.
             Json p = world.payload(6, "2.9.0");
             world.signRelease(p, world.manifestKey);
             return world.envelope(p);
         },
         "not signed by the release keys"},
        {"release of the other platform's signature",
         [&] {
             // The signatures are genuine and made for the same version number, but for the other
             // platform's entry. They must not carry over, or a launcher could be offered a build
             // that was signed for another system.
             const bool windows = platform::runsOnWindows();
             Json p = world.payload(6, "2.9.0");
             Json elsewhere = world.payload(6, "2.9.0", !windows);
             p[test::TrustWorld::releaseKeyName()]["signatures"] =
                 elsewhere[test::TrustWorld::releaseKeyName(!windows)]["signatures"];
             return world.envelope(p);
         },
         "not signed by the release keys"},
        {"old envelope without statements",
         [&] { return publish::makeEnvelope(world.payload(6).dump(), world.manifestKey).value; },
         "carries no keys statement"},
        {"signed by a key no statement names", [&] { return world.envelope(world.payload(6), stolen.privateKey); },
         "no manifest key in force"},
        {"statement signed by other root keys",
         [&] {
             // The host appends its own statement to a copy of the genuine chain, naming its root
             // and its manifest key. One signature meets the threshold of 1 that the statement
             // sets for itself, but the root already in force did not sign it.
             test::TrustWorld forged = world;
             forged.addStatement(forged.nextStatement(stranger.rootPublic, 1, {stolen.publicKey}),
                                 {stranger.rootKeys[0]});
             return forged.envelope(forged.payload(6), stolen.privateKey);
         },
         "not signed by enough root keys"},
        {"payload bytes swapped",
         [&] {
             // Keeps the signatures of sequence 6 over a payload of sequence 9, so the signatures
             // no longer match the bytes they come with.
             Json a = Json::parse(current);
             a["payload"] = encodeBase64(world.payload(9).dump(2));
             return a.dump();
         },
         "manifest signature verification failed"},
        {"payload not base64", [&] { return replaced(current, "\"payload\": \"", "\"payload\": \"*"); },
         "not valid base64"},
        {"payload of one envelope, signatures of another",
         [&] {
             // Both halves come from genuine envelopes, sequences 6 and 7; what fails is the
             // pairing.
             Json a = Json::parse(current), b = Json::parse(other);
             a["signatures"] = b["signatures"];
             return a.dump();
         },
         "manifest signature verification failed"},
        {"no signatures at all",
         [&] {
             // The field stays, as an empty list: having no signature to check must not count as
             // having none that failed.
             Json a = Json::parse(current);
             a["signatures"] = Json::array();
             return a.dump();
         },
         "manifest signature verification failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<TrustedManifest> result = verify(c.body());
        ASSERT_TRUE(result.error.is(manifestRefusedKind)) << result.error.text();
        EXPECT_NE(result.error.text().find(c.says), std::string::npos) << result.error.text();
    }
}

TEST_F(TrustTest, NamesAWrongClockAsTheLikelyCauseOfAnExpiry)
{
    const std::string body = world.envelope(world.payload(6));
    // Far enough ahead for the manifest to have expired. With the server still at the world's
    // time, the two clocks are 30 days apart and the local one is blamed; with both in the future
    // they agree, and the manifest itself is taken to be old.
    const auto future = world.now + 24h * 30;
    const Result<TrustedManifest> clockAhead = verify(body, future, world.now);
    EXPECT_NE(clockAhead.error.text().find("clock is likely wrong"), std::string::npos) << clockAhead.error.text();
    const Result<TrustedManifest> stale = verify(body, future, future);
    EXPECT_NE(stale.error.text().find("may be offering an old one"), std::string::npos) << stale.error.text();
}

TEST_F(TrustTest, AManifestKeyRotatedOutIsRefusedFromThen)
{
    const publish::KeyPair replacement = publish::generateKeyPair().value;
    const std::string stolenKey = world.manifestKey;
    // Saved before the rotation, because envelope() otherwise carries the world's current
    // statements; the last check below needs the chain as it was.
    const std::vector<SignedStatement> before = world.statements;
    // Two of the root keys sign, which is the threshold, and the new statement names only the
    // replacement as manifest key.
    world.addStatement(world.nextStatement(world.rootPublic, 2, {replacement.publicKey}),
                       {world.rootKeys[1], world.rootKeys[2]});

    Result<TrustedManifest> rotated = verify(world.envelope(world.payload(6), replacement.privateKey));
    ASSERT_TRUE(rotated.ok()) << rotated.error.text();
    // Storing the new state is what later exposes the old chain: it ends at version 1 while the
    // launcher has now seen version 2.
    seen = rotated.value.State;
    EXPECT_EQ(*seen.Keys, world.statements.back());

    // The thief signs a fresh manifest: with the new statement the key is not in force; with the old one, the
    // statement is older than the one seen.
    const Result<TrustedManifest> withNew = verify(world.envelope(world.payload(7), stolenKey));
    EXPECT_NE(withNew.error.text().find("no manifest key in force"), std::string::npos) << withNew.error.text();
    const Result<TrustedManifest> withOld = verify(world.envelope(world.payload(7), stolenKey, before));
    EXPECT_NE(withOld.error.text().find("older than version 2"), std::string::npos) << withOld.error.text();
    EXPECT_TRUE(withOld.error.is(manifestRefusedKind));
}

TEST_F(TrustTest, ARootIsReplacedByAThresholdOfTheOldKeysAndOfTheNew)
{
    std::vector<std::string> newRoot, newRootPublic;
    for (int i = 0; i < 3; ++i) {
        const publish::KeyPair pair = publish::generateKeyPair().value;
        newRoot.push_back(pair.privateKey);
        newRootPublic.push_back(pair.publicKey);
    }
    // The manifest key stays the same, so the cases below turn only on who signed the change of
    // root.
    const KeysStatement statement = world.nextStatement(newRootPublic, 2, {world.manifestPublic});
    struct Case {
        const char* name;
        std::vector<std::string> signers;
        bool taken;
    };
    // Both roots have a threshold of 2. The last case has enough new signatures, two, but only one
    // old one; in the third, three old signatures do not make up for the missing new ones.
    const Case cases[] = {
        {"old and new thresholds", {world.rootKeys[0], world.rootKeys[2], newRoot[0], newRoot[1]}, true},
        {"only the new keys", {newRoot[0], newRoot[1], newRoot[2]}, false},
        {"only the old keys", {world.rootKeys[0], world.rootKeys[1], world.rootKeys[2]}, false},
        {"one old key short", {world.rootKeys[0], newRoot[0], newRoot[1]}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds the statement to a fresh copy of the world, so chains and signers do not
        // pile up from one case to the next.
        test::TrustWorld rotated = world;
        rotated.addStatement(statement, c.signers);
        const Result<TrustedManifest> result = verify(rotated.envelope(rotated.payload(6)));
        EXPECT_EQ(result.ok(), c.taken) << result.error.text();
        if (!c.taken) {
            EXPECT_TRUE(result.error.is(manifestRefusedKind));
        }
    }

    // A launcher that never saw version 1 walks the chain from its built-in root; after the new root, the old
    // root keys alone sign nothing it takes.
    world.addStatement(statement, {world.rootKeys[0], world.rootKeys[1], newRoot[0], newRoot[1]});
    const Result<TrustedManifest> walked =
        verifyTrustedManifest(world.envelope(world.payload(1)), world.anchors(), {}, world.now);
    ASSERT_TRUE(walked.ok()) << walked.error.text();
    // From here the launcher remembers version 2 and the new root, and the next envelope is judged
    // by that.
    seen = walked.value.State;
    // The old root tries to put itself back with a version 3. Its two signatures would have been
    // enough under version 1, but none of them belongs to the root now in force, hence 0 of 2.
    test::TrustWorld forged = world;
    forged.addStatement(forged.nextStatement(world.rootPublic, 2, {world.manifestPublic}),
                        {world.rootKeys[0], world.rootKeys[1]});
    const Result<TrustedManifest> byOldRoot = verify(forged.envelope(forged.payload(7)));
    EXPECT_NE(byOldRoot.error.text().find("version 3 is not signed by enough root keys (0 of 2 in force"),
              std::string::npos)
        << byOldRoot.error.text();

    // A build made after the change holds the new root: it starts at the statement its root signs, and what the
    // old root signed before it counts for nothing.
    TrustAnchors newBuild = world.anchors();
    newBuild.Root = {newRootPublic, 2};
    const Result<TrustedManifest> built =
        verifyTrustedManifest(world.envelope(world.payload(1)), newBuild, {}, world.now);
    ASSERT_TRUE(built.ok()) << built.error.text();
    EXPECT_EQ(built.value.State.Keys, world.statements.back());
    // This envelope carries only version 1, which the new root never signed, so a launcher built
    // with that root finds no statement to start from.
    const Result<TrustedManifest> oldOnly = verifyTrustedManifest(
        world.envelope(world.payload(1), {}, std::vector{world.statements.front()}), newBuild, {}, world.now);
    EXPECT_TRUE(oldOnly.error.is(manifestRefusedKind));
    EXPECT_NE(oldOnly.error.text().find("no keys statement signed by the root keys"), std::string::npos)
        << oldOnly.error.text();
}

TEST_F(TrustTest, StatementsMustRiseAndAgreeWithTheOneInForce)
{
    // The statement the launcher trusts, re-signed with different content under the same version.
    test::TrustWorld twin = world;
    // With the list cleared, the next statement is numbered 1 again. It is signed by enough root
    // keys and differs from the remembered version 1 only in its content, here the expiry date.
    twin.statements.clear();
    KeysStatement same = twin.nextStatement(world.rootPublic, 2, {world.manifestPublic});
    same.Expires = publish::expiryAfter(world.now, 24h * 700);
    twin.addStatement(same, {world.rootKeys[0], world.rootKeys[1]});
    EXPECT_NE(verify(twin.envelope(twin.payload(6))).error.text().find("differs from the one"), std::string::npos);

    test::TrustWorld backwards = world;
    backwards.addStatement(backwards.nextStatement(world.rootPublic, 2, {world.manifestPublic}),
                           {world.rootKeys[0], world.rootKeys[1]});
    // Both statements are properly signed, so the order, 2 before 1, is all that is wrong.
    std::swap(backwards.statements[0], backwards.statements[1]);
    EXPECT_NE(verify(backwards.envelope(backwards.payload(6))).error.text().find("rising order"), std::string::npos);

    test::TrustWorld expired = world;
    expired.statements.clear();
    KeysStatement old = expired.nextStatement(world.rootPublic, 2, {world.manifestPublic});
    old.Expires = publish::expiryAfter(world.now, -1h);
    expired.addStatement(old, {world.rootKeys[0], world.rootKeys[1]});
    // Checked with an empty memory: against "seen", this version 1 would also differ from the one
    // the launcher remembers, and the expiry would not be what is tested.
    const Result<TrustedManifest> result =
        verifyTrustedManifest(expired.envelope(expired.payload(1)), world.anchors(), {}, world.now);
    EXPECT_NE(result.error.text().find("keys statement version 1 expired"), std::string::npos) << result.error.text();
}

TEST_F(TrustTest, AnEnvelopeFromBeforeStatementsIsTakenOnlyUntilTheFirstWithThem)
{
    // The envelope has a manifest signature but no statements. A launcher with an empty memory
    // takes it on its built-in anchors and still remembers no statement afterwards.
    const std::string old = publish::makeEnvelope(world.payload(1).dump(), world.manifestKey).value;
    const Result<TrustedManifest> fresh = verifyTrustedManifest(old, world.anchors(), {}, world.now);
    ASSERT_TRUE(fresh.ok()) << fresh.error.text();
    EXPECT_FALSE(fresh.value.State.Keys);
    EXPECT_TRUE(verify(old).error.is(manifestRefusedKind));
}

TEST_F(TrustTest, TheNewEnvelopeStillVerifiesWithTheReaderOfOlderLaunchers)
{
    // This reader is given a single manifest public key and neither anchors nor state, so the
    // statements in the envelope must not get in its way; a change to the envelope format has to
    // keep this path working.
    const Result<Manifest> old = verifyManifest(world.envelope(world.payload(6, "2.8.0")), world.manifestPublic);
    ASSERT_TRUE(old.ok()) << old.error.text();
    EXPECT_EQ(launcherReleaseFor(old.value)->Version, "2.8.0");
}

TEST(TrustState, SurvivesItsFileAndForgetsADamagedOne)
{
    TrustState state;
    state.Keys = SignedStatement{"e30=", {{"a2V5", "c2ln"}}};
    state.Servers["updates.orvane.test"] = {42, "2.7.0"};
    EXPECT_EQ(decodeTrustState(trustStateJson(state)), state);
    // Text that does not parse gives an empty state instead of an error, so the launcher then
    // starts again from its built-in root.
    EXPECT_EQ(decodeTrustState("{\"keys\": 3"), TrustState{});
    // The file name depends on the root keys, so these two sets of keys do not share one
    // remembered state.
    EXPECT_NE(trustStateFileName({{"a"}, 1}), trustStateFileName({{"b"}, 1}));
}

TEST(KeysStatement, RefusesMalformedRoles)
{
    const std::string key = publish::generateKeyPair().value.publicKey;
    // Splices raw JSON in for two of the roles and keeps the manifest role valid, so a refusal
    // comes from the role under test.
    const auto statement = [&](const std::string& root, const std::string& release) {
        return R"({"type": "orvane-keys", "version": 1, "expires": "2030-01-01T00:00:00Z", "root": )" + root +
               R"(, "manifest": {"keys": [")" + key + R"("], "threshold": 1}, "release": )" + release + "}";
    };
    const std::string one = R"({"keys": [")" + key + R"("], "threshold": 1})";
    const std::string none = R"({"keys": [], "threshold": 0})";
    EXPECT_TRUE(decodeKeysStatement(statement(one, one)).ok());
    // A release role without keys is allowed, while the same empty role is refused for the root
    // below, as nothing could then sign a later statement.
    EXPECT_TRUE(decodeKeysStatement(statement(one, none)).ok());
    // The second root lists one key twice with a threshold of 2: accepting it would let a single
    // key holder count as two. The last one has neither keys nor a threshold.
    for (const std::string& root :
         {none, R"({"keys": [")" + key + R"(", ")" + key + R"("], "threshold": 2})",
          std::string(R"({"keys": ["c2hvcnQ="], "threshold": 1})"), std::string(R"({"keys": []})")})
        EXPECT_FALSE(decodeKeysStatement(statement(root, one)).ok()) << root;
    // Only the type differs from the statement accepted above, so a document of another kind is
    // not taken for a keys statement merely because its fields fit.
    EXPECT_FALSE(decodeKeysStatement(replaced(statement(one, one), "orvane-keys", "orvane-manifest")).ok());
}

} // namespace
} // namespace orvane
