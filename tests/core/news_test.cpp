/*
 * Tests news in two layers: decodeNews on plain text, then FetchNews against a local test server.
 * The decoder tests are tables, one of documents that give a list and one of documents that are
 * refused. The fetch tests check the request that goes out, the status rule, the size cap and the
 * time limit, and that decoder and transport errors come back with their text unchanged. On
 * failure the result holds an error and an empty list, so a caller sees no partial news.
 */
#include "core/news/news.h"

#include "core/server_fixture.h"

#include <gtest/gtest.h>

#include "support/wine.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvane {
namespace {

struct DecodeCase {
    // Used as the test's name, so it must be unique within the table and made of letters, digits
    // or underscores.
    const char* name;
    std::string body;
    std::vector<NewsItem> expected;
};

// Takes one document per test; the expected items are in the order in which the document lists its
// pages.
class DecodeNewsTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeNewsTest, GivesThePagesInTheServersOrder)
{
    const Result<std::vector<NewsItem>> decoded = decodeNews(GetParam().body);
    ASSERT_TRUE(decoded.ok()) << decoded.error.text();
    EXPECT_EQ(decoded.value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DecodeNewsTest,
    ::testing::Values(
        DecodeCase{"EmptyPages", R"({"pages": []})", {}}, DecodeCase{"MissingPages", R"({"total": 3})", {}},
        DecodeCase{"NullPages", R"({"pages": null})", {}}, DecodeCase{"NullDocument", "null", {}},
        DecodeCase{"AllFields",
                   R"({"pages": [{"slug": "s", "title": "T", "body": "*b*", "published_at": "2025-03-14T18:00:00Z"}]})",
                   {{"s", "T", "*b*", "2025-03-14T18:00:00Z"}}},
        DecodeCase{"NullAndMissingFieldsAreEmpty",
                   R"({"pages": [{"slug": null, "title": "Only title", "body": null}, null, {}]})",
                   {{"", "Only title", "", ""}, {}, {}}},
        DecodeCase{"KeysWithoutRegardToCase",
                   R"({"PAGES": [{"Slug": "a", "TITLE": "B", "Body": "c", "Published_At": "2025"}]})",
                   {{"a", "B", "c", "2025"}}},
        DecodeCase{"ExactKeyBeatsOtherCases",
                   R"({"Pages": [], "pages": [{"Title": "upper", "title": "exact", "TITLE": "shout"}]})",
                   {{"", "exact", "", ""}}},
        DecodeCase{"UnknownKeysIgnored",
                   R"({"type": "news", "pages": [{"title": "x", "author": {"name": "GM"}, "tags": [1, 2]}]})",
                   {{"", "x", "", ""}}},
        DecodeCase{
            "ServerOrderKeptWhateverTheDates",
            R"({"pages": [{"slug": "b", "published_at": "2024-01-01"}, {"slug": "c", "published_at": "2026-01-01"},
                                 {"slug": "a", "published_at": "2025-01-01"}]})",
            {{"b", "", "", "2024-01-01"}, {"c", "", "", "2026-01-01"}, {"a", "", "", "2025-01-01"}}},
        DecodeCase{"OnlyTheFirstValueCounts",
                   R"({"pages": [{"slug": "one"}]} {"pages": 7} trailing words)",
                   {{"one", "", "", ""}}},
        DecodeCase{"UnicodeTextKept",
                   R"({"pages": [{"title": "Ny\u00e5r \u2014 \u00e9v\u00e9nement"}]})",
                   {{"", "Ny\u00e5r \u2014 \u00e9v\u00e9nement", "", ""}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct RefusedCase {
    const char* name;
    std::string body;
    // The full text, including the path to the faulty value, since the test compares it whole.
    std::string error;
};

class RefusedNewsTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedNewsTest, GivesTheDecodersErrorAndNoList)
{
    const Result<std::vector<NewsItem>> decoded = decodeNews(GetParam().body);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error.text(), GetParam().error);
    // The list must be empty even when pages before the faulty one were fine.
    EXPECT_TRUE(decoded.value.empty());
}

// One bad value refuses the whole document. Errors give the way to the value with positions
// counted from 0, so "x" after an empty page is pages[1]. The field is named by its expected key:
// the document has "Body", the error says body.
INSTANTIATE_TEST_SUITE_P(
    Documents, RefusedNewsTest,
    ::testing::Values(RefusedCase{"Empty", "", "unexpected end of JSON input"},
                      RefusedCase{"NotJson", "<html>busy</html>", "invalid JSON at offset 0"},
                      RefusedCase{"Truncated", R"({"pages": [{"title": "x")", "unexpected end of JSON input"},
                      RefusedCase{"ArrayAtTheTop", R"([{"title": "x"}])", "news response: expected an object"},
                      RefusedCase{"PagesNotAList", R"({"pages": {"title": "x"}})", "pages: expected a list"},
                      RefusedCase{"PageNotAnObject", R"({"pages": [{}, "x"]})", "pages[1]: expected an object"},
                      RefusedCase{"NumberForText", R"({"pages": [{"title": 5}]})",
                                  "pages[0]: title: expected a string"},
                      RefusedCase{"NumberForTextUnderAnotherCase", R"({"pages": [{"Body": true}]})",
                                  "pages[0]: body: expected a string"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class FetchNewsTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    // The path without its query, which the server records separately.
    static constexpr const char* route = "/api/pages";

    // Calling this again replaces the former answer, which lets one test serve several bodies in
    // turn.
    void serve(std::string body, int status = 200)
    {
        fixture.server.serveBytes(route, std::move(body), status, "application/json");
    }
};

TEST_F(FetchNewsTest, AsksTheWebsiteForTheNewsPages)
{
    serve(
        R"({"pages": [{"slug": "patch", "title": "Patch day", "body": "Notes", "published_at": "2025-03-14T18:00:00Z"},
                        {"slug": "event", "title": "Event"}]})");
    const Result<std::vector<NewsItem>> news = FetchNews(fixture.config);
    ASSERT_TRUE(news.ok()) << news.error.text();
    ASSERT_EQ(news.value.size(), 2u);
    EXPECT_EQ(news.value[0], (NewsItem{"patch", "Patch day", "Notes", "2025-03-14T18:00:00Z"}));
    // The second page has no body or date, which must not keep it out of the list.
    EXPECT_EQ(news.value[1].Title, "Event");

    const auto requests = fixture.server.requestsTo(route);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, "type=news");
    // Just the start is compared, because a port may follow the host name.
    EXPECT_EQ(requests[0].header("Host").rfind("www.orvane.test", 0), 0u);
    // News is requested without the cache headers that a manifest fetch sends.
    EXPECT_FALSE(requests[0].hasHeader("Cache-Control"));
}

TEST_F(FetchNewsTest, EveryCallFetchesAgain)
{
    serve(R"({"pages": [{"title": "first"}]})");
    ASSERT_TRUE(FetchNews(fixture.config).ok());
    serve(R"({"pages": [{"title": "second"}]})");
    const Result<std::vector<NewsItem>> news = FetchNews(fixture.config);
    ASSERT_TRUE(news.ok()) << news.error.text();
    ASSERT_EQ(news.value.size(), 1u);
    EXPECT_EQ(news.value[0].Title, "second");
    // Two calls made two requests, so the second list came from the server and not from a stored
    // answer.
    EXPECT_EQ(fixture.server.requestCount(route), 2u);
}

TEST_F(FetchNewsTest, AStatusOtherThan200GivesTheStatusLine)
{
    // 204 is in the list because a success status other than 200 is refused as well.
    for (const auto& [status, text] : {std::pair{404, "news server returned 404 Not Found"},
                                       std::pair{503, "news server returned 503 Service Unavailable"},
                                       std::pair{204, "news server returned 204 No Content"}}) {
        // The body is a valid document, so the error can come just from the status.
        serve(R"({"pages": [{"title": "not for this status"}]})", status);
        const Result<std::vector<NewsItem>> news = FetchNews(fixture.config);
        ASSERT_FALSE(news.ok()) << status;
        EXPECT_EQ(news.error.text(), text);
        EXPECT_TRUE(news.value.empty());
    }
}

TEST_F(FetchNewsTest, ABodyThatIsNoDocumentGivesTheDecodersError)
{
    // Valid JSON of the wrong shape: it passes the transport and the parser and fails in the
    // decoder, whose text must arrive without a prefix.
    serve("[1, 2, 3]");
    const Result<std::vector<NewsItem>> news = FetchNews(fixture.config);
    ASSERT_FALSE(news.ok());
    EXPECT_EQ(news.error.text(), "news response: expected an object");
}

TEST_F(FetchNewsTest, AnswersUpToTheCapAreReadAndLongerOnesRefused)
{
    const std::string head = R"({"pages": [{"title": "big", "body": ")";
    const std::string tail = R"("}]})";
    // Sized so that head, filler and tail add up to exactly maxNewsBytes. The subtraction is
    // unsigned, so the cap has to stay larger than head and tail together.
    const std::string filler(static_cast<std::size_t>(maxNewsBytes) - head.size() - tail.size(), 'x');

    serve(head + filler + tail);
    const Result<std::vector<NewsItem>> atCap = FetchNews(fixture.config);
    ASSERT_TRUE(atCap.ok()) << atCap.error.text();
    ASSERT_EQ(atCap.value.size(), 1u);
    EXPECT_EQ(atCap.value[0].Body.size(), filler.size());

    // The one extra "y" makes the answer a byte longer than the cap. It is still valid JSON, so
    // size alone is the reason for the refusal.
    serve(head + filler + "y" + tail);
    const Result<std::vector<NewsItem>> overCap = FetchNews(fixture.config);
    ASSERT_FALSE(overCap.ok());
    EXPECT_EQ(overCap.error.text(), "news response is too large");
    EXPECT_TRUE(overCap.value.empty());
}

TEST_F(FetchNewsTest, AnEndlessAnswerIsCutAtTheCap)
{
    // Sent in pieces without a length, as a server streaming forever would; reading stops one byte past the cap.
    std::vector<std::string> chunks(9, std::string(256 * 1024, ' '));
    // Ten characters replace ten blanks, so the chunk keeps its length and the answer totals 9 x
    // 256 KiB, or 2359296 bytes. The cap must stay below that for this test to work. The cut text
    // is also incomplete JSON, and the size error has to win over the decoder's.
    chunks.front().replace(0, 10, R"({"pages":[)");
    fixture.server.serveChunked(route, chunks);
    const Result<std::vector<NewsItem>> news = FetchNews(fixture.config);
    ASSERT_FALSE(news.ok());
    EXPECT_EQ(news.error.text(), "news response is too large");
}

TEST_F(FetchNewsTest, ATransportErrorComesBackUnchanged)
{
    // Skipped under Wine, where the missing certificate authority would not make the connection
    // fail.
    if (test::runsUnderWine())
        GTEST_SKIP() << test::wineTrustsEveryServer;
    // A copy, so the fixture's own config keeps its certificate.
    ServiceConfig config = fixture.config;
    config.TestTrust.CaPem.clear(); // the test server's certificate is then not trusted
    const Result<std::vector<NewsItem>> untrusted = FetchNews(config);
    ASSERT_FALSE(untrusted.ok());
    EXPECT_NE(untrusted.error.text().find("tls: certificate not trusted"), std::string::npos) << untrusted.error.text();
    EXPECT_EQ(untrusted.error.text().rfind("get \"" + config.NewsBaseUrl + "/api/pages?type=news\": ", 0), 0u)
        << untrusted.error.text();
    // The TLS handshake fails before any HTTP is sent, so the route has seen no request.
    EXPECT_EQ(fixture.server.requestCount(route), 0u);
}

TEST_F(FetchNewsTest, AStalledAnswerEndsAtTheTimeLimit)
{
    ServiceConfig config = fixture.config;
    config.NewsTimeout = std::chrono::milliseconds(500);
    // The answer starts as a proper document and then stalls for longer than the 500 ms limit. The
    // error must be the timeout and not one about incomplete JSON.
    fixture.server.serveStalled(route, R"({"pages": [)", 1000);
    const Result<std::vector<NewsItem>> news = FetchNews(config);
    ASSERT_FALSE(news.ok());
    EXPECT_TRUE(news.error.is(httpTimeoutKind)) << news.error.text();
}

} // namespace
} // namespace orvane
