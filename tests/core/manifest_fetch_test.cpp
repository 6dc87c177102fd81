/*
 * Runs FetchManifest against a local test server and checks what it accepts, what it refuses and
 * with which error. A manifest travels as an envelope: JSON holding a base64 payload and a base64
 * signature over the decoded payload bytes. The cases follow the stages of a fetch, from transport
 * and status through the envelope, base64, signature and payload decoding to validation, and the
 * error text tells which stage stopped it. Tests share the fixture's server, key pair and config,
 * and either change that config in place or work on a copy.
 */
#include "core/manifest/manifest.h"

#include "core/crypto/base64.h"
#include "core/server_fixture.h"
#include "publish/publish.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// GoogleTest builds a new object for each test, so a config or route changed in one test does not
// reach the next.
class FetchManifestTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    // 64 characters, the length of a SHA-256 digest in hex, so the files entry passes validation.
    const std::string digest = std::string(64, 'b');

    std::string payload() const
    {
        return R"({"version": "2025.12", "files": [{"path": "Data/patch-T.mpq", "url": "https://cdn/p", "sha256": ")" +
               digest + R"(", "size": 5}], "realms": [{"id": "ptr", "name": "PTR", "realmlist": "logon:3724",
               "realm_name": "PTR"}], "default_environment": "ptr"})";
    }

    // An envelope with the payload and signature texts given as they are.
    static std::string envelope(const std::string& payload, const std::string& signature)
    {
        return nlohmann::json{{"payload", payload}, {"signature", signature}}.dump();
    }

    // Signs the bytes as they are before base64, so callers pass the plain payload here and the
    // encoded one to envelope.
    std::string signatureOf(std::string_view bytes) const
    {
        return encodeBase64(publish::sign(bytes, fixture.privateKey).value);
    }
};

TEST_F(FetchManifestTest, AcceptsAGoodManifest)
{
    fixture.publishPayload(payload());
    const Result<Manifest> m = FetchManifest(fixture.config);
    ASSERT_TRUE(m.ok()) << m.error.text();
    EXPECT_EQ(m.value.Version, "2025.12");
    ASSERT_EQ(m.value.Files.size(), 1u);
    EXPECT_EQ(m.value.Files[0].Path, "Data/patch-T.mpq");
    EXPECT_EQ(m.value.Realms.size(), 1u);
    EXPECT_EQ(m.value.DefaultEnvironment, "ptr");
}

TEST_F(FetchManifestTest, AsksPastEveryCache)
{
    fixture.publishPayload(payload());
    ASSERT_TRUE(FetchManifest(fixture.config).ok());
    ASSERT_TRUE(FetchManifest(fixture.config).ok());
    // Both fetches are recorded in order, which lets the last check compare their queries: the
    // digits after "t=" have to differ between two calls made back to back.
    const auto requests = fixture.server.requestsTo(test::ServerFixture::manifestRoute);
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.header("Cache-Control"), "no-cache, no-store, max-age=0");
        EXPECT_EQ(r.header("Pragma"), "no-cache");
        // With position 0, rfind can match just at the start, so this tests for a prefix.
        ASSERT_EQ(r.query.rfind("t=", 0), 0u) << r.query;
        EXPECT_EQ(r.query.find_first_not_of("0123456789", 2), std::string::npos) << r.query;
    }
    EXPECT_NE(requests[0].query, requests[1].query);
}

TEST_F(FetchManifestTest, RejectsEveryBrokenEnvelope)
{
    const std::string good = payload();
    std::string changed = good;
    changed.back() = ' '; // still valid JSON, no longer the signed bytes

    struct Case {
        const char* name;
        std::string body;
        std::string error;
    };
    // Each row breaks one stage and expects that stage's own text. An empty or short signature is
    // valid base64 and gets as far as verification, while "@@@@" stops at decoding. The signed
    // garbage has a good signature, so it reaches the payload decoder, which takes the "n" as the
    // start of null and fails on the "o" at offset 1.
    const Case cases[] = {
        {"changed trailing byte", envelope(encodeBase64(changed), signatureOf(good)),
         "manifest signature verification failed"},
        {"empty signature", envelope(encodeBase64(good), ""), "manifest signature verification failed"},
        {"short signature", envelope(encodeBase64(good), encodeBase64("short")),
         "manifest signature verification failed"},
        {"payload not base64", envelope("not base64!", signatureOf(good)), "manifest payload is not valid base64"},
        {"signature not base64", envelope(encodeBase64(good), "@@@@"), "manifest signature is not valid base64"},
        {"not json", "<html>maintenance</html>", "decode signed manifest: invalid JSON at offset 0"},
        {"truncated", "{\"payload\": \"", "decode signed manifest: unexpected end of JSON input"},
        {"payload of wrong type", R"({"payload": 5, "signature": ""})",
         "decode signed manifest: payload: expected a string"},
        {"signed garbage", envelope(encodeBase64("not json"), signatureOf("not json")),
         "decode manifest payload: invalid JSON at offset 1"},
    };
    for (const Case& c : cases) {
        fixture.publishBody(c.body);
        const Result<Manifest> m = FetchManifest(fixture.config);
        ASSERT_FALSE(m.ok()) << c.name;
        EXPECT_EQ(m.error.text(), c.error) << c.name;
        // The unreachable kind is kept for failures to get an answer; a bad answer must not carry
        // it.
        EXPECT_FALSE(m.error.is(manifestUnreachableKind)) << c.name << ": it arrived";
        // A refused manifest leaves no partly filled value behind.
        EXPECT_EQ(m.value, Manifest{}) << c.name;
    }
}

TEST_F(FetchManifestTest, ABodyOverOneMebibyteIsNotReadToTheEnd)
{
    // A valid envelope padded past the cap: the cut-off text no longer decodes.
    std::string body = R"({"payload": ")" + encodeBase64(payload()) + R"(", "signature": ")" + signatureOf(payload()) +
                       R"(", "padding": ")" + std::string(1048576, 'x') + R"("})";
    // The padding alone is 1048576 bytes, one mebibyte, so the cut falls inside it, after a
    // complete payload and signature. Those must not be used on their own: the envelope as a whole
    // has to decode first.
    fixture.publishBody(body);
    const Result<Manifest> m = FetchManifest(fixture.config);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error.text(), "decode signed manifest: unexpected end of JSON input");
}

TEST_F(FetchManifestTest, ABadStatusIsReportedWithItsText)
{
    fixture.publishBody("down for maintenance", 503);
    const Result<Manifest> m = FetchManifest(fixture.config);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error.text(), "manifest server returned 503 Service Unavailable");
    // A server that answers with an error status counts as unreachable too, just like one that
    // does not answer at all.
    EXPECT_TRUE(m.error.is(manifestUnreachableKind));
}

TEST_F(FetchManifestTest, AServerNobodyAnswersOnIsUnreachable)
{
    // Nothing is expected to listen on port 1 of the local machine, so the connection itself
    // fails.
    fixture.config.ManifestBaseUrl = "https://127.0.0.1:1";
    const Result<Manifest> m = FetchManifest(fixture.config);
    ASSERT_FALSE(m.ok());
    EXPECT_TRUE(m.error.is(manifestUnreachableKind)) << m.error.text();
    EXPECT_EQ(m.error.text().rfind("get \"https://127.0.0.1:1/", 0), 0u) << m.error.text();
}

TEST_F(FetchManifestTest, AWrongKeyFailsVerification)
{
    fixture.publishPayload(payload());
    // An unrelated key and malformed key texts share one error. A key that is not base64 gets no
    // text of its own, unlike a signature that is not base64.
    for (const std::string& key : {publish::generateKeyPair().value.publicKey, std::string("c2hvcnQ="),
                                   std::string("not base64"), std::string()}) {
        // A copy, so the fixture keeps its matching key while the loop swaps in others.
        ServiceConfig config = fixture.config;
        config.ManifestPublicKey = key;
        const Result<Manifest> m = FetchManifest(config);
        ASSERT_FALSE(m.ok()) << key;
        EXPECT_EQ(m.error.text(), "manifest signature verification failed") << key;
    }
}

TEST_F(FetchManifestTest, ValidationErrorsComeThroughUnchanged)
{
    // The payload is properly signed, so it passes verification and the validator's text must
    // arrive without a prefix.
    fixture.publishPayload(R"({"version": "1", "files": [{"path": "../Wow.exe", "url": "u", "sha256": ")" + digest +
                           R"(", "size": 1}]})");
    EXPECT_EQ(FetchManifest(fixture.config).error.text(), "unsafe managed path \"../Wow.exe\"");
    fixture.publishPayload(R"({"version": "1", "files": []})");
    EXPECT_EQ(FetchManifest(fixture.config).error.text(), "manifest has no version or files");
}

TEST_F(FetchManifestTest, ASlowServerRunsIntoTheTimeLimit)
{
    // The server sends the start of an envelope and then stalls well beyond the 300 ms limit set
    // below.
    fixture.server.serveStalled(std::string(test::ServerFixture::manifestRoute), "{\"payload\"", 5000);
    fixture.config.ManifestTimeout = std::chrono::milliseconds(300);
    const Result<Manifest> m = FetchManifest(fixture.config);
    ASSERT_FALSE(m.ok());
    EXPECT_TRUE(m.error.is(httpTimeoutKind));
    // One error answers to both kinds, so a caller can single out a timeout or treat it as any
    // other unreachable server.
    EXPECT_TRUE(m.error.is(manifestUnreachableKind));
    // The client's own error, without a prefix.
    EXPECT_EQ(m.error.text().rfind("get \"https://updates.orvane.test:", 0), 0u) << m.error.text();
}

} // namespace
} // namespace orvane
