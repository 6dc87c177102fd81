/*
 * Checks the publisher's signing steps: reading durations, writing the payload, and keeping a
 * release's signatures in a JSON text of their own. The payload test signs a release with a fresh
 * key, writes the payload and reads it back through acceptManifestPayload, so the writer and the
 * launcher's reader are held to the same format. The ReleaseSignatures tests share a fixture with
 * a key and a still unsigned Windows release. One signs it, writes it and parses it back; the
 * other compares it with releases that differ from it.
 */
#include "publish/keys.h"
#include "publish/publish.h"
#include "publish/release_signature.h"
#include "publish/statements.h"

#include "core/crypto/sha256.h"
#include "core/manifest/manifest.h"
#include "core/manifest/trust.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvane::publish {
namespace {

using namespace std::chrono_literals;

TEST(Duration, TakesOneWholeNumberAndOneUnit)
{
    // nullopt stands for a refused text. Zero and negative lengths are refused like malformed
    // ones, and the unit is a lower-case letter right after the digits: "7d" gives 604800 seconds,
    // "7D" nothing.
    const std::pair<const char*, std::optional<std::chrono::seconds>> cases[] = {
        {"7d", 7 * 24h},
        {"36h", 36h},
        {"90m", 90min},
        {"3600s", 3600s},
        {"0d", std::nullopt},
        {"-1d", std::nullopt},
        {"7", std::nullopt},
        {"d", std::nullopt},
        {"7w", std::nullopt},
        {"1.5h", std::nullopt},
        {" 7d", std::nullopt},
        {"7D", std::nullopt},
        // Far past any expiry, and past what the clock could add without overflowing.
        {"99999999999d", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseDuration(text), expected) << text;
}

// The payload's freshness and a release's signatures reach the launcher's reader as written.
TEST(PayloadJson, WritesFreshnessAndReleaseSignaturesTheLauncherReads)
{
    const KeyPair releaseKey = generateKeyPair().value;
    LauncherRelease release{"2.7.0", "https://cdn.example/orvane-launcher", sha256Hex("program"), 7};
    // Version, size and hash must equal those in release. The signature is made over this
    // statement, but it is checked below against one rebuilt from the payload, so a field that
    // differed would bring the count of valid signatures to 0.
    orvane::LauncherRelease statement;
    statement.Version = release.version;
    statement.Size = release.size;
    statement.SHA256 = release.sha256;
    release.signatures = signRelease("linux", statement, {releaseKey.privateKey}).value;
    Payload payload{"v1", {{"Data/patch-T.mpq", "https://cdn.example/p", sha256Hex("p"), 1}}, {}, release, {}, ""};
    payload.freshness = Freshness{12, "2027-01-10T00:00:00Z", "updates.example.org", "beta"};

    const Result<Manifest> read = acceptManifestPayload(payloadJson(payload));
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.Sequence, 12);
    EXPECT_EQ(read.value.Expires, "2027-01-10T00:00:00Z");
    EXPECT_EQ(read.value.Server, "updates.example.org");
    EXPECT_EQ(read.value.Channel, "beta");
    ASSERT_TRUE(read.value.LauncherLinux);
    // The key set holds one key with a threshold of 1. The platform name has to be "linux" again,
    // as it is part of what was signed.
    EXPECT_EQ(validSignatures({{releaseKey.publicKey}, 1}, releaseStatement("linux", *read.value.LauncherLinux),
                              read.value.LauncherLinux->Signatures),
              1);

    // Without them, the payload is the one older launchers read, key for key.
    payload.freshness.reset();
    payload.launcherLinux->signatures.clear();
    const nlohmann::json plain = nlohmann::json::parse(payloadJson(payload));
    // contains() is also true for a key whose value is null, so this asks for the keys to be left
    // out, not written empty.
    for (const char* key : {"sequence", "expires", "server", "channel"})
        EXPECT_FALSE(plain.contains(key)) << key;
    EXPECT_FALSE(plain["launcher_linux"].contains("signatures"));
}

class ReleaseSignaturesTest : public ::testing::Test {
protected:
    const KeyPair key = generateKeyPair().value;
    // Starts without signatures. The fixture is built anew for each test, so what one test adds is
    // not there in the next.
    ReleaseSignatures signatures{"windows", "2.7.0", 1024, sha256Hex("the program"), {}};
};

TEST_F(ReleaseSignaturesTest, ReadBackAsWrittenAndRefusedOnceChanged)
{
    ASSERT_TRUE(addReleaseSignature(signatures, key.privateKey).ok());
    // A second signature by the same key is refused, so one key cannot count twice. The comparison
    // below therefore expects a single signature.
    EXPECT_FALSE(addReleaseSignature(signatures, key.privateKey).ok());
    const std::string text = releaseSignaturesJson(signatures);
    const Result<ReleaseSignatures> read = parseReleaseSignatures(text);
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value, signatures);

    // A file edited to name another release carries signatures that no longer verify.
    for (const auto& [from, to] :
         {std::pair{"\"2.7.0\"", "\"2.7.1\""}, std::pair{"1024", "1025"}, std::pair{"\"windows\"", "\"linux\""}}) {
        std::string edited = text;
        // Replaces the first occurrence only. The searched text has to be in the JSON: find would
        // otherwise return npos, and replace would throw out_of_range.
        edited.replace(edited.find(from), std::string(from).size(), to);
        EXPECT_FALSE(parseReleaseSignatures(edited).ok()) << from;
    }
    // The hash has the right length and no signature is there to fail.
    EXPECT_FALSE(parseReleaseSignatures(R"({"platform": "macos", "version": "1", "size": 1, "sha256": ")" +
                                        std::string(64, 'a') + R"(", "signatures": []})")
                     .ok());
}

TEST_F(ReleaseSignaturesTest, MatchNamesWhatDiffers)
{
    const LauncherRelease same{"2.7.0", "https://x", sha256Hex("the program"), 1024};
    EXPECT_TRUE(checkSignaturesMatch(signatures, "windows", same).ok());
    // "2.7" is the same version to the launcher, but the signed statement names the text.
    const std::pair<LauncherRelease, const char*> others[] = {
        {{"2.7", "https://x", sha256Hex("the program"), 1024}, "not of 2.7"},
        {{"2.7.0", "https://x", sha256Hex("the program"), 1000}, "not of this file's 1000"},
        {{"2.7.0", "https://x", sha256Hex("another program"), 1024}, "whose SHA-256 is"},
    };
    // The first three fields vary one at a time, so each message can only come from the field that
    // differs. No signature has been added in this test: the match compares descriptions and does
    // not ask for signatures.
    for (const auto& [release, says] : others) {
        const Error e = checkSignaturesMatch(signatures, "windows", release);
        EXPECT_NE(e.text().find(says), std::string::npos) << e.text();
    }
    EXPECT_NE(checkSignaturesMatch(signatures, "linux", same).text().find("not of a linux one"), std::string::npos);
}

} // namespace
} // namespace orvane::publish
