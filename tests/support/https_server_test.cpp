#include "support/https_server.h"
#include "support/test_ca.h"
#include "support/wine.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

// A plain libcurl transfer with the options the launcher's client uses, so these tests show the server works for
// it without depending on the client itself.
class Transfer {
public:
    explicit Transfer(const std::string& url) : m_curl(curl_easy_init())
    {
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        // Only a backstop, so a broken server fails the test instead of hanging it.
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, 30000L);
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error.data());
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Transfer::writeBody);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &Transfer::writeHeader);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    }
    ~Transfer()
    {
        curl_easy_cleanup(m_curl);
        curl_slist_free_all(m_resolve);
        curl_slist_free_all(m_headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    Transfer& resolve(const std::vector<std::string>& entries)
    {
        for (const std::string& entry : entries)
            m_resolve = curl_slist_append(m_resolve, entry.c_str());
        curl_easy_setopt(m_curl, CURLOPT_RESOLVE, m_resolve);
        return *this;
    }
    Transfer& trust(const std::string& caPem)
    {
        curl_blob blob{const_cast<char*>(caPem.data()), caPem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(m_curl, CURLOPT_CAINFO_BLOB, &blob);
        return *this;
    }
    Transfer& sendHeader(const std::string& line)
    {
        m_headers = curl_slist_append(m_headers, line.c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
        return *this;
    }
    Transfer& timeoutMs(long milliseconds)
    {
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, milliseconds);
        return *this;
    }
    Transfer& followRedirects()
    {
        curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
        return *this;
    }
    Transfer& range(const char* bytes)
    {
        curl_easy_setopt(m_curl, CURLOPT_RANGE, bytes);
        return *this;
    }
    // Called on the transfer's thread with the body received so far, after each piece.
    Transfer& onBody(std::function<void(const std::string&)> callback)
    {
        m_onBody = std::move(callback);
        return *this;
    }

    CURLcode perform() { return curl_easy_perform(m_curl); }

    long status() const
    {
        long code = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    std::string effectiveUrl() const
    {
        char* url = nullptr;
        curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &url);
        return url != nullptr ? url : "";
    }
    const std::string& body() const { return m_body; }
    // The first value of a header of the last response, empty when absent.
    std::string header(const std::string& name) const
    {
        const auto it = m_responseHeaders.find(name);
        return it == m_responseHeaders.end() ? std::string() : it->second;
    }
    bool hasHeader(const std::string& name) const { return m_responseHeaders.count(name) != 0; }
    std::size_t headerCount(const std::string& name) const { return m_responseHeaders.count(name); }
    std::string error() const { return m_error.data(); }

private:
    static size_t writeBody(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->m_body.append(data, size * count);
        if (transfer->m_onBody)
            transfer->m_onBody(transfer->m_body);
        return size * count;
    }
    static size_t writeHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // A status line starts the next response's headers (after a redirect).
        if (line.rfind("HTTP/", 0) == 0) {
            transfer->m_responseHeaders.clear();
        } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            transfer->m_responseHeaders.emplace(line.substr(0, colon),
                                                value == std::string::npos ? std::string() : line.substr(value));
        }
        return size * count;
    }

    CURL* m_curl;
    curl_slist* m_resolve = nullptr;
    curl_slist* m_headers = nullptr;
    std::array<char, CURL_ERROR_SIZE> m_error{};
    std::string m_body;
    httplib::Headers m_responseHeaders;
    std::function<void(const std::string&)> m_onBody;
};

// A binary payload with every byte value, so nothing on the way may treat it as text.
std::string everyByte()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Several of serveFile()'s pieces with no stretch repeated, so that a slice from a wrong offset shows.
std::string fileBytes()
{
    std::minstd_rand random(20240601);
    std::string bytes(200000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() >> 8);
    return bytes;
}

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

std::unique_ptr<X509, X509Free> parseCertificate(const std::string& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    return std::unique_ptr<X509, X509Free>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

TEST(TestCaTest, MakesACaAndAServerCertificateItSigned)
{
    const TestCa ca({"updates.orvane.test", "cdn.orvane.test"});
    const auto caCert = parseCertificate(ca.caCertificatePem());
    const auto serverCert = parseCertificate(ca.serverCertificatePem());
    ASSERT_TRUE(caCert);
    ASSERT_TRUE(serverCert);

    EXPECT_EQ(X509_check_ca(caCert.get()), 1);
    EXPECT_EQ(X509_check_ca(serverCert.get()), 0);
    EXPECT_EQ(X509_check_issued(caCert.get(), serverCert.get()), X509_V_OK);
    EXPECT_EQ(X509_verify(serverCert.get(), X509_get0_pubkey(caCert.get())), 1);
    EXPECT_EQ(X509_check_purpose(serverCert.get(), X509_PURPOSE_SSL_SERVER, 0), 1);

    EXPECT_EQ(X509_check_host(serverCert.get(), "updates.orvane.test", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_host(serverCert.get(), "cdn.orvane.test", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_host(serverCert.get(), "www.orvane.test", 0, 0, nullptr), 0);
    EXPECT_EQ(X509_check_ip_asc(serverCert.get(), "127.0.0.1", 0), 1);

    EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(serverCert.get())), 0);
    EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(serverCert.get())), 0);
    EXPECT_NE(ca.serverKeyPem().find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
}

TEST(TestCaTest, EveryCaIsNew)
{
    const TestCa first({"updates.orvane.test"});
    const TestCa second({"updates.orvane.test"});
    EXPECT_NE(first.caCertificatePem(), second.caCertificatePem());
    EXPECT_NE(first.serverKeyPem(), second.serverKeyPem());
}

TEST(HttpsServerTest, ServesTlsThatCurlVerifiesWithTheTestCa)
{
    HttpsServer server;
    server.serveBytes("/downloads/file.bin", everyByte());
    server.start();

    for (const std::string& host : server.hosts()) {
        Transfer transfer(server.url(host, "/downloads/file.bin"));
        transfer.resolve(server.resolveEntries()).trust(server.caPem());
        ASSERT_EQ(transfer.perform(), CURLE_OK) << host << ": " << transfer.error();
        EXPECT_EQ(transfer.status(), 200);
        EXPECT_EQ(transfer.body(), everyByte());
    }

    // The certificate names the loopback address too, for tests that skip the resolve entries. libcurl's Schannel
    // backend matches host names only, never addresses.
#ifdef _WIN32
    return;
#endif
    Transfer byAddress(server.url("127.0.0.1", "downloads/file.bin"));
    byAddress.trust(server.caPem());
    ASSERT_EQ(byAddress.perform(), CURLE_OK) << byAddress.error();
    EXPECT_EQ(byAddress.body(), everyByte());
}

TEST(HttpsServerTest, VerificationFailsWithoutTheTestCa)
{
    if (test::runsUnderWine())
        GTEST_SKIP() << test::wineTrustsEveryServer;
    HttpsServer server;
    server.serveBytes("/manifest.json", "{}");
    server.start();

    Transfer transfer(server.url("updates.orvane.test", "/manifest.json"));
    transfer.resolve(server.resolveEntries());
    EXPECT_EQ(transfer.perform(), CURLE_PEER_FAILED_VERIFICATION) << transfer.error();
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST(HttpsServerTest, VerificationFailsWithAnotherCa)
{
    HttpsServer server;
    server.serveBytes("/manifest.json", "{}");
    server.start();
    const TestCa stranger(HttpsServer::defaultHosts());

    Transfer transfer(server.url("updates.orvane.test", "/manifest.json"));
    transfer.resolve(server.resolveEntries()).trust(stranger.caCertificatePem());
    EXPECT_EQ(transfer.perform(), CURLE_PEER_FAILED_VERIFICATION) << transfer.error();
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST(HttpsServerTest, VerificationFailsForAHostTheCertificateDoesNotName)
{
    HttpsServer server({"updates.orvane.test"});
    server.serveBytes("/manifest.json", "{}");
    server.start();

    Transfer transfer(server.url("cdn.orvane.test", "/manifest.json"));
    transfer.resolve({"cdn.orvane.test:" + std::to_string(server.port()) + ":127.0.0.1"}).trust(server.caPem());
    EXPECT_EQ(transfer.perform(), CURLE_PEER_FAILED_VERIFICATION) << transfer.error();
    EXPECT_EQ(server.resolveEntries(),
              std::vector<std::string>{"updates.orvane.test:" + std::to_string(server.port()) + ":127.0.0.1"});
}

TEST(HttpsServerTest, ServesTheStatusAndBodyItWasGiven)
{
    HttpsServer server;
    server.serveBytes("/missing.json", "{\"error\":\"gone\"}", 404, "application/json");
    server.start();

    Transfer transfer(server.url("www.orvane.test", "/missing.json"));
    transfer.resolve(server.resolveEntries()).trust(server.caPem());
    ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
    EXPECT_EQ(transfer.status(), 404);
    EXPECT_EQ(transfer.body(), "{\"error\":\"gone\"}");
    EXPECT_EQ(transfer.header("Content-Type"), "application/json");
}

TEST(HttpsServerTest, AnswersARangeWithThePartAsked)
{
    HttpsServer server;
    server.serveBytes("/client/patch.mpq", "0123456789");
    server.start();

    Transfer transfer(server.url("cdn.orvane.test", "/client/patch.mpq"));
    transfer.resolve(server.resolveEntries()).trust(server.caPem()).range("4-");
    ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
    EXPECT_EQ(transfer.status(), 206);
    EXPECT_EQ(transfer.header("Content-Range"), "bytes 4-9/10");
    EXPECT_EQ(transfer.body(), "456789");
}

TEST(HttpsServerTest, SendsAChunkedBodyWithoutContentLength)
{
    HttpsServer server;
    server.serveChunked("/api/pages", {"[{\"title\":", "", "\"News\"}", "]"});
    server.start();

    Transfer transfer(server.url("www.orvane.test", "/api/pages"));
    transfer.resolve(server.resolveEntries()).trust(server.caPem());
    ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
    EXPECT_EQ(transfer.body(), "[{\"title\":\"News\"}]");
    EXPECT_EQ(transfer.header("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(transfer.hasHeader("Content-Length"));
}

TEST(HttpsServerTest, StalledAnswerSendsItsPartAndThenNothing)
{
    HttpsServer server;
    server.serveStalled("/client/big.mpq", "first part", 1000);
    server.start();

    Transfer transfer(server.url("cdn.orvane.test", "/client/big.mpq"));
    transfer.resolve(server.resolveEntries()).trust(server.caPem()).timeoutMs(300);
    EXPECT_EQ(transfer.perform(), CURLE_OPERATION_TIMEDOUT) << transfer.error();
    EXPECT_EQ(transfer.status(), 200);
    EXPECT_EQ(transfer.header("Content-Length"), "1000");
    EXPECT_EQ(transfer.body(), "first part");
}

TEST(HttpsServerTest, StopEndsAStalledAnswer)
{
    HttpsServer server;
    server.serveStalled("/client/big.mpq", "first part", 1000);
    server.start();

    std::promise<void> partReceived;
    bool signalled = false;
    // Also when the transfer ends early, so a broken server fails the test instead of hanging it.
    const auto signal = [&] {
        if (!std::exchange(signalled, true))
            partReceived.set_value();
    };
    CURLcode result = CURLE_OK;
    std::string body;
    std::thread client([&] {
        Transfer transfer(server.url("cdn.orvane.test", "/client/big.mpq"));
        transfer.resolve(server.resolveEntries()).trust(server.caPem()).onBody([&](const std::string& soFar) {
            if (soFar == "first part")
                signal();
        });
        result = transfer.perform();
        body = transfer.body();
        signal();
    });
    partReceived.get_future().wait();
    server.stop();
    client.join();

    // Cut short by the server, not by the client's own time limit.
    EXPECT_NE(result, CURLE_OK);
    EXPECT_NE(result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(body, "first part");
}

struct RangeCase {
    const char* name;
    bool ignoreRange;
    const char* range;   // CURLOPT_RANGE, nullptr for none
    const char* ifRange; // nullptr for none
    long status;
    std::size_t from, to; // the part of the file expected as the body
    const char* contentRange;
};

TEST(HttpsServerTest, ServedFileAnswersRangesAsAWebServerDoes)
{
    const std::string file = fileBytes();
    const std::size_t size = file.size();
    // Each case is something a resuming download meets; most also need httplib kept from applying the range its own
    // way (a second Content-Range, a sliced 200, a multipart type).
    const std::vector<RangeCase> cases{
        {"no range", false, nullptr, nullptr, 200, 0, size, nullptr},
        {"resume with the ETag", false, "70000-", "\"1\"", 206, 70000, size, "bytes 70000-199999/200000"},
        {"resume with the date", false, "10-19", "Sat, 01 Jun 2024 10:00:00 GMT", 206, 10, 20, "bytes 10-19/200000"},
        {"last byte past the end", false, "199990-300000", nullptr, 206, 199990, size, "bytes 199990-199999/200000"},
        {"stale ETag", false, "70000-", "\"0\"", 200, 0, size, nullptr},
        {"stale date", false, "70000-", "Fri, 31 May 2024 10:00:00 GMT", 200, 0, size, nullptr},
        {"server without ranges", true, "70000-", nullptr, 200, 0, size, nullptr},
        {"start at the end", false, "200000-", nullptr, 416, 0, 0, "bytes */200000"},
        {"stale ETag past the end", false, "300000-", "\"0\"", 200, 0, size, nullptr},
        {"several ranges", false, "0-1,3-4", nullptr, 200, 0, size, nullptr},
        {"suffix range", false, "-5", nullptr, 200, 0, size, nullptr},
    };
    HttpsServer server;
    server.start();
    std::uint64_t bodyBytes = 0;
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.serveFile("/client/patch.mpq",
                         {.body = file, .lastModified = "Sat, 01 Jun 2024 10:00:00 GMT", .ignoreRange = c.ignoreRange});
        Transfer transfer(server.url("cdn.orvane.test", "/client/patch.mpq"));
        transfer.resolve(server.resolveEntries()).trust(server.caPem());
        if (c.range != nullptr)
            transfer.range(c.range);
        if (c.ifRange != nullptr)
            transfer.sendHeader(std::string("If-Range: ") + c.ifRange);
        ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
        EXPECT_EQ(transfer.status(), c.status);
        EXPECT_TRUE(transfer.body() == file.substr(c.from, c.to - c.from))
            << transfer.body().size() << " bytes, expected file bytes " << c.from << " to " << c.to;
        EXPECT_EQ(transfer.headerCount("Content-Length"), 1u);
        EXPECT_EQ(transfer.header("Content-Length"), std::to_string(c.to - c.from));
        bodyBytes += transfer.body().size();
        EXPECT_EQ(transfer.headerCount("Content-Range"), c.contentRange != nullptr ? 1u : 0u);
        if (c.contentRange != nullptr) {
            EXPECT_EQ(transfer.header("Content-Range"), c.contentRange);
        }
        if (c.status != 416) {
            EXPECT_EQ(transfer.header("Content-Type"), "application/octet-stream");
            EXPECT_EQ(transfer.header("ETag"), "\"1\"");
            EXPECT_EQ(transfer.header("Last-Modified"), "Sat, 01 Jun 2024 10:00:00 GMT");
        }
    }
    // Each case served the file anew at the same path; the count went on. Stopping waits for the last count.
    server.stop();
    EXPECT_EQ(server.bytesServed("/client/patch.mpq"), bodyBytes);
}

enum class Outcome { Completes, Dropped, Stalls };

struct Fetch {
    const char* range; // CURLOPT_RANGE, nullptr for none
    Outcome outcome;
    long status;
    std::size_t from, to; // the part of the file expected as the body
};

struct FaultCase {
    const char* name;
    ServedFile file; // the body is filled in
    std::vector<Fetch> fetches;
    std::uint64_t bytesServed;
};

TEST(HttpsServerTest, ServedFileFaultsHitTheirOffsetAndWearOff)
{
    const std::string file = fileBytes();
    const std::size_t size = file.size();
    using enum Outcome;
    // 70000 lies in the second piece the server writes, so a drop cuts a piece short.
    const std::vector<FaultCase> cases{
        {"a resume at the drop gets through and leaves the next drop",
         {.dropAt = 70000, .dropTimes = 2},
         {{nullptr, Dropped, 200, 0, 70000},
          {"70000-", Completes, 206, 70000, size},
          {"1000-", Dropped, 206, 1000, 70000},
          {nullptr, Completes, 200, 0, size}},
         70000 + 130000 + 69000 + size},
        {"a range that ends before the drop leaves it for the next",
         {.dropAt = 70000},
         {{"0-9999", Completes, 206, 0, 10000}, {nullptr, Dropped, 200, 0, 70000}, {nullptr, Completes, 200, 0, size}},
         10000 + 70000 + size},
        {"drop at 0 sends no body",
         {.dropAt = 0},
         {{nullptr, Dropped, 200, 0, 0}, {nullptr, Completes, 200, 0, size}},
         size},
        {"a server without ranges sends everything again",
         {.ignoreRange = true, .dropAt = 70000},
         {{nullptr, Dropped, 200, 0, 70000}, {"70000-", Completes, 200, 0, size}},
         70000 + size},
        {"stall, then resume at the stall",
         {.stallAt = 70000},
         {{nullptr, Stalls, 200, 0, 70000}, {"70000-", Completes, 206, 70000, size}},
         size},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsServer server;
        ServedFile served = c.file;
        served.body = file;
        server.serveFile("/client/patch.mpq", std::move(served));
        server.start();
        for (const Fetch& fetch : c.fetches) {
            SCOPED_TRACE(fetch.range != nullptr ? fetch.range : "whole file");
            Transfer transfer(server.url("cdn.orvane.test", "/client/patch.mpq"));
            transfer.resolve(server.resolveEntries()).trust(server.caPem());
            if (fetch.range != nullptr)
                transfer.range(fetch.range);
            if (fetch.outcome == Stalls)
                transfer.timeoutMs(1000);
            const CURLcode result = transfer.perform();
            switch (fetch.outcome) {
            case Completes:
                EXPECT_EQ(result, CURLE_OK) << transfer.error();
                break;
            case Dropped:
                // Closed short of the announced length, not left waiting: seen as the end of the data, or (where
                // the system resets the connection, as Windows does) as a failed read.
                EXPECT_TRUE(result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR) << transfer.error();
                break;
            case Stalls:
                EXPECT_EQ(result, CURLE_OPERATION_TIMEDOUT) << transfer.error();
                break;
            }
            EXPECT_EQ(transfer.status(), fetch.status);
            EXPECT_TRUE(transfer.body() == file.substr(fetch.from, fetch.to - fetch.from))
                << transfer.body().size() << " bytes, expected file bytes " << fetch.from << " to " << fetch.to;
        }
        // The server counts a piece after writing it, which may be after the client has it; stopping waits for
        // every answer.
        server.stop();
        EXPECT_EQ(server.bytesServed("/client/patch.mpq"), c.bytesServed);
    }
}

TEST(HttpsServerTest, RecordsRequestHeadersAndQuery)
{
    HttpsServer server;
    server.serveBytes("/downloads/orvane/v2/manifest.json", "{}");
    server.start();

    Transfer transfer(server.url("updates.orvane.test", "/downloads/orvane/v2/manifest.json?t=1700000000"));
    transfer.resolve(server.resolveEntries())
        .trust(server.caPem())
        .sendHeader("Cache-Control: no-cache")
        .sendHeader("Pragma: no-cache");
    ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();

    ASSERT_EQ(server.requestCount("/downloads/orvane/v2/manifest.json"), 1u);
    const RecordedRequest request = server.requestsTo("/downloads/orvane/v2/manifest.json").front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.query, "t=1700000000");
    EXPECT_EQ(request.header("cache-control"), "no-cache");
    EXPECT_EQ(request.header("Pragma"), "no-cache");
    EXPECT_EQ(request.header("Host"), "updates.orvane.test:" + std::to_string(server.port()));
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST(HttpsServerTest, RecordsRequestsNoHandlerAnswered)
{
    HttpsServer server;
    server.start();

    Transfer transfer(server.url("www.orvane.test", "/nowhere"));
    transfer.resolve(server.resolveEntries()).trust(server.caPem());
    ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
    EXPECT_EQ(transfer.status(), 404);
    EXPECT_EQ(server.requestCount("/nowhere"), 1u);
}

TEST(HttpsServerTest, RedirectsToAnotherHost)
{
    HttpsServer server;
    server.redirect("/latest", server.url("cdn.orvane.test", "/files/launcher.zip"));
    server.serveBytes("/files/launcher.zip", "zip bytes");
    server.start();

    Transfer transfer(server.url("updates.orvane.test", "/latest"));
    transfer.resolve(server.resolveEntries()).trust(server.caPem()).followRedirects();
    ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
    EXPECT_EQ(transfer.status(), 200);
    EXPECT_EQ(transfer.body(), "zip bytes");
    EXPECT_EQ(transfer.effectiveUrl(), server.url("cdn.orvane.test", "/files/launcher.zip"));

    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/latest");
    EXPECT_EQ(requests[1].header("Host"), "cdn.orvane.test:" + std::to_string(server.port()));
}

TEST(HttpsServerTest, RedirectWithoutFollowingShowsTheLocation)
{
    HttpsServer server;
    server.redirect("/latest", "/files/launcher.zip");
    server.start();

    Transfer transfer(server.url("updates.orvane.test", "/latest"));
    transfer.resolve(server.resolveEntries()).trust(server.caPem());
    ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
    EXPECT_EQ(transfer.status(), 302);
    EXPECT_EQ(transfer.header("Location"), "/files/launcher.zip");
}

TEST(HttpsServerTest, SequenceAnswersInTurnAndRepeatsTheLast)
{
    HttpsServer server;
    server.serveSequence("/manifest.json",
                         {{503, "busy", "text/plain", {}}, {200, "{}", "application/json", {{"ETag", "\"v1\""}}}});
    server.start();

    const std::vector<std::pair<long, std::string>> expected{{503, "busy"}, {200, "{}"}, {200, "{}"}};
    for (const auto& [status, body] : expected) {
        Transfer transfer(server.url("updates.orvane.test", "/manifest.json"));
        transfer.resolve(server.resolveEntries()).trust(server.caPem());
        ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
        EXPECT_EQ(transfer.status(), status);
        EXPECT_EQ(transfer.body(), body);
        EXPECT_EQ(transfer.header("ETag"), status == 200 ? "\"v1\"" : "");
    }
}

TEST(HttpsServerTest, AnswersCanChangeWhileServing)
{
    HttpsServer server;
    server.start();
    for (const std::string body : {"first", "second"}) {
        server.serveBytes("/manifest.json", body);
        Transfer transfer(server.url("updates.orvane.test", "/manifest.json"));
        transfer.resolve(server.resolveEntries()).trust(server.caPem());
        ASSERT_EQ(transfer.perform(), CURLE_OK) << transfer.error();
        EXPECT_EQ(transfer.body(), body);
    }
}

TEST(HttpsServerTest, UrlAddsTheMissingSlashAndThePort)
{
    const HttpsServer server;
    const std::string port = std::to_string(server.port());
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.url("cdn.orvane.test", "a/b.bin"), "https://cdn.orvane.test:" + port + "/a/b.bin");
    EXPECT_EQ(server.url("cdn.orvane.test", "/a/b.bin?x=1"), "https://cdn.orvane.test:" + port + "/a/b.bin?x=1");
}

TEST(HttpsServerTest, StartAfterStopIsRefused)
{
    HttpsServer server;
    server.start();
    server.stop();
    server.stop();
    EXPECT_THROW(server.start(), std::logic_error);
}

} // namespace
} // namespace orvane::test
