/*
 * Drives httpGetBody and httpGet against a local HTTPS server that each test fills with its own
 * paths. The fixture starts the server and builds requests whose URL and trust lead to it; a test
 * then changes the one field it is about, such as the cap, the time limit or a callback. The
 * checks look at the returned error or response, and in some tests also at what the server
 * recorded, which shows whether a request was sent at all. An HTTP error status counts as a
 * successful result here, while transport, policy and sink failures come back as errors.
 */
#include "core/http/http_client.h"

#include "support/https_server.h"
#include "support/wine.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    // Paths must be registered on the server by the test itself. The URL comes from the running
    // server, so this is called after SetUp.
    HttpRequest request(const std::string& path, const std::string& host = "updates.orvane.test")
    {
        HttpRequest r;
        r.Url = server.url(host, path);
        r.Timeout = std::chrono::seconds(5);
        // The request keeps a pointer, not a copy. The fixture's trust outlives the requests made
        // in a test body; a local trust must be declared so that it does too.
        r.Trust = &trust;
        return r;
    }

    test::HttpsServer server;
    // Initialized from the server, so it has to stay declared after it. Both calls run while the
    // fixture is constructed, before SetUp starts the server.
    HttpTestTrust trust{server.caPem(), server.resolveEntries()};
};

TEST_F(HttpClientTest, GetsTheBodyStatusAndLength)
{
    server.serveBytes("/hello", "hello, world");
    HttpRequest r = request("/hello");
    r.Headers = {{"Cache-Control", "no-cache, no-store, max-age=0"}, {"Pragma", "no-cache"}};
    const Result<HttpBodyResponse> got = httpGetBody(r);
    ASSERT_TRUE(got.ok()) << got.error.text();
    EXPECT_EQ(got.value.Response.StatusCode, 200);
    EXPECT_EQ(got.value.Response.Status, "200 OK");
    // The length of "hello, world" in bytes, as announced by the server.
    EXPECT_EQ(got.value.Response.ContentLength, 12);
    EXPECT_EQ(got.value.Body, "hello, world");

    const std::vector<test::RecordedRequest> seen = server.requestsTo("/hello");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Cache-Control"), "no-cache, no-store, max-age=0");
    EXPECT_EQ(seen[0].header("Pragma"), "no-cache");
}

TEST_F(HttpClientTest, AnErrorStatusIsAnAnswerWithItsReasonPhrase)
{
    server.serveBytes("/busy", "try later", 503);
    server.serveBytes("/missing", "", 404);
    const Result<HttpBodyResponse> busy = httpGetBody(request("/busy"));
    // ok() only says that an answer arrived. Callers have to look at the status to tell a 503 from
    // a 200.
    ASSERT_TRUE(busy.ok()) << busy.error.text();
    EXPECT_EQ(busy.value.Response.Status, "503 Service Unavailable");
    const Result<HttpBodyResponse> missing = httpGetBody(request("/missing"));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value.Response.Status, "404 Not Found");
}

TEST_F(HttpClientTest, StandardReasonPhrases)
{
    EXPECT_EQ(standardReasonPhrase(503), "Service Unavailable");
    EXPECT_EQ(standardReasonPhrase(200), "OK");
    // A code without a standard phrase gives an empty text, not an error.
    EXPECT_EQ(standardReasonPhrase(599), "");
}

TEST_F(HttpClientTest, ReadingStopsAtTheCapWithoutAnError)
{
    server.serveBytes("/big", std::string(1000, 'x'));
    server.serveChunked("/chunked", {std::string(300, 'a'), std::string(300, 'b'), std::string(400, 'c')});
    for (const char* path : {"/big", "/chunked"}) {
        HttpRequest r = request(path);
        // The cap falls inside the second chunk of the chunked body: 300 bytes of the first and
        // 150 of the second are kept. The body is cut to the exact byte, not to a chunk boundary,
        // and the caller gets no error that tells of the cut.
        r.MaxBody = 450;
        const Result<HttpBodyResponse> got = httpGetBody(r);
        ASSERT_TRUE(got.ok()) << path << ": " << got.error.text();
        EXPECT_EQ(got.value.Body.size(), 450u) << path;
    }
    // A body exactly as long as the cap arrives whole.
    HttpRequest exact = request("/big");
    exact.MaxBody = 1000;
    EXPECT_EQ(httpGetBody(exact).value.Body.size(), 1000u);
}

TEST_F(HttpClientTest, ChunkedBodyHasNoAnnouncedLength)
{
    server.serveChunked("/chunked", {"ab", "cd"});
    const Result<HttpBodyResponse> got = httpGetBody(request("/chunked"));
    ASSERT_TRUE(got.ok()) << got.error.text();
    EXPECT_EQ(got.value.Body, "abcd");
    // -1 stands for an unknown length, which keeps it apart from an announced length of 0.
    EXPECT_EQ(got.value.Response.ContentLength, -1);
}

TEST_F(HttpClientTest, AStalledBodyRunsIntoTheTimeLimit)
{
    server.serveStalled("/stall", "partial", 100);
    HttpRequest r = request("/stall");
    // Replaces the fixture's five seconds, so the test reaches the limit quickly.
    r.Timeout = std::chrono::milliseconds(300);
    const Result<HttpBodyResponse> got = httpGetBody(r);
    ASSERT_FALSE(got.ok());
    // The kind lets callers recognize a timeout without comparing the text.
    EXPECT_TRUE(got.error.is(httpTimeoutKind));
    EXPECT_EQ(got.error.text(), "get \"" + r.Url + "\": time limit exceeded");
}

TEST_F(HttpClientTest, VerificationNeedsTheTestAuthority)
{
    if (test::runsUnderWine())
        GTEST_SKIP() << test::wineTrustsEveryServer;
    server.serveBytes("/hello", "x");
    HttpRequest r = request("/hello");
    // Has the fixture's resolve entries but not its authority, so the host name still leads to the
    // server and the failure comes from TLS, not from the name lookup.
    const HttpTestTrust namesOnly{"", server.resolveEntries()};
    r.Trust = &namesOnly;
    const Result<HttpBodyResponse> got = httpGetBody(r);
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error.text().find("tls"), std::string::npos) << got.error.text();
}

TEST_F(HttpClientTest, OnlyHttpsIsSpoken)
{
    HttpRequest r = request("/hello");
    // Uses the port of the running server, so the scheme is what the request is refused for and
    // not a closed port.
    r.Url = "http://updates.orvane.test:" + std::to_string(server.port()) + "/hello";
    const Result<HttpBodyResponse> got = httpGetBody(r);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error.text(), "get \"" + r.Url + "\": unsupported protocol scheme");
}

TEST_F(HttpClientTest, FollowsRedirectsAcrossHosts)
{
    server.serveBytes("/final", "arrived");
    server.redirect("/hop2", server.url("cdn.orvane.test", "/final"));
    // This target has no scheme or host and is resolved against the URL that sent it, while the
    // second hop names another host in full. Both forms are followed in one chain.
    server.redirect("/hop1", "/hop2", 301);
    const Result<HttpBodyResponse> got = httpGetBody(request("/hop1"));
    ASSERT_TRUE(got.ok()) << got.error.text();
    EXPECT_EQ(got.value.Body, "arrived");
    // The response carries the URL that finally answered, not the one asked for.
    EXPECT_EQ(got.value.Response.Url, server.url("cdn.orvane.test", "/final"));
}

TEST_F(HttpClientTest, ARedirectPolicySeesEveryHopAndMayRefuse)
{
    server.serveBytes("/final", "arrived");
    server.redirect("/hop1", server.url("cdn.orvane.test", "/final"));
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    HttpRequest r = request("/hop1");
    // Called before a redirect is followed, with the next URL and the URLs requested so far. On
    // the first hop the chain holds just the original URL. An Error that is set ends the transfer;
    // an empty one lets it go on.
    r.Redirects = [&](const std::string& next, const std::vector<std::string>& chain) {
        seen.emplace_back(next, chain);
        return next.find("cdn.") != std::string::npos ? Error("redirect to an untrusted host") : Error();
    };
    const Result<HttpBodyResponse> got = httpGetBody(r);
    ASSERT_FALSE(got.ok());
    const std::string final = server.url("cdn.orvane.test", "/final");
    // The message names the refused target, not the URL the caller asked for.
    EXPECT_EQ(got.error.text(), "get \"" + final + "\": redirect to an untrusted host");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, final);
    EXPECT_EQ(seen[0].second, std::vector<std::string>{r.Url});
    // The refusal comes before the target is contacted.
    EXPECT_EQ(server.requestCount("/final"), 0u);
}

TEST_F(HttpClientTest, ARedirectLoopStopsAfterTenHops)
{
    server.redirect("/loop", "/loop");
    const Result<HttpBodyResponse> got = httpGetBody(request("/loop"));
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error.text().find("stopped after 10 redirects"), std::string::npos) << got.error.text();
    // The first request and ten followed redirects make 11; the redirect in the eleventh answer is
    // the one refused.
    EXPECT_EQ(server.requestCount("/loop"), 11u);
}

TEST_F(HttpClientTest, TheCallerMaySkipTheBody)
{
    server.serveBytes("/busy", std::string(100000, 'x'), 503);
    HttpRequest r = request("/busy");
    int calls = 0;
    // Asked once, when the status and headers are known but the body is not yet delivered.
    // Returning false leaves the body empty and the result successful, so a caller can turn down a
    // large error page by its status.
    r.WantBody = [&](const HttpResponse& response) {
        ++calls;
        EXPECT_EQ(response.Status, "503 Service Unavailable");
        EXPECT_EQ(response.ContentLength, 100000);
        return false;
    };
    const Result<HttpBodyResponse> got = httpGetBody(r);
    ASSERT_TRUE(got.ok()) << got.error.text();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.value.Response.StatusCode, 503);
    EXPECT_TRUE(got.value.Body.empty());
}

TEST_F(HttpClientTest, ASinkErrorStopsTheTransferUnchanged)
{
    server.serveBytes("/data", std::string(100000, 'x'));
    // httpGet hands the body to the sink in pieces instead of collecting it. The sink's error
    // comes back word for word, without the 'get "URL": ' prefix that the client puts before its
    // own errors.
    const Result<HttpResponse> got = httpGet(request("/data"), [](std::string_view) { return Error("disk full"); });
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error.text(), "disk full");
}

TEST_F(HttpClientTest, AClosedPortFails)
{
    HttpRequest r = request("/x");
    r.Url = "https://updates.orvane.test:1/x";
    // The entry reads host:port:address, and its port has to match the one in the URL for the name
    // to resolve to this machine.
    const HttpTestTrust closed{server.caPem(), {"updates.orvane.test:1:127.0.0.1"}};
    r.Trust = &closed;
    const Result<HttpBodyResponse> got = httpGetBody(r);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error.text(), "get \"" + r.Url + "\": connection refused");
}

} // namespace
} // namespace orvane
