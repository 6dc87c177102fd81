#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
// Without it httplib.h silently leaves out SSLServer; the pkg-config module sets it.
#error "link PkgConfig::HTTPLIB (pkg-config module cpp-httplib) to get CPPHTTPLIB_OPENSSL_SUPPORT"
#endif

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvane::test {

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::string query; // the raw text after '?', empty when there is none
    httplib::Headers headers;

    // The first value of a header (names compare case-insensitively), empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.count(name) != 0; }
};

// One canned answer for serveSequence().
struct CannedResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    httplib::Headers headers{};
};

// One file served with ranges, validators and faults, for download tests.
struct ServedFile {
    std::string body{};
    std::string etag = "\"1\""; // sent as ETag when not empty
    std::string lastModified{}; // sent as Last-Modified when not empty
    bool ignoreRange = false;   // every request gets 200 and the whole body, as servers without range support do
    // The connection is dropped once the body has reached this offset of the file (counted from the file's start,
    // also for a range request that starts later), for the first dropTimes requests that reach it. A range that
    // starts at or after the offset is not dropped and does not count, so a resumed download gets through; nor is an
    // answer that ends at or before it. At 0 an answer with the whole file sends its headers and no body.
    std::optional<std::size_t> dropAt{};
    int dropTimes = 1;
    // The body stops at this offset of the file and nothing more is sent until the server stops or the stall limit
    // passes, for the first stallTimes requests that reach it (counted as for dropAt); then the connection is closed.
    std::optional<std::size_t> stallAt{};
    int stallTimes = 1;
    // A slow line: from this offset of the file the body goes out in pieces of pacePiece bytes, paceGap apart, for
    // the first paceTimes answers that reach it (counted as for dropAt), until it ends or the client goes.
    std::optional<std::size_t> paceFrom{};
    std::size_t pacePiece = 16;
    std::chrono::milliseconds paceGap{100};
    int paceTimes = 1;
    // The body stops at this offset of the file for pauseFor and then goes on, for the first pauseTimes answers that
    // reach it (counted as for dropAt).
    std::optional<std::size_t> pauseAt{};
    std::chrono::milliseconds pauseFor{};
    int pauseTimes = 1;
    // A range is answered with a Content-Range naming this as the file's size, as if the file ended there, while the
    // body goes on to the end of `body`: a server that sends more than it announces.
    std::optional<std::size_t> claimedSize{};
};

// A real HTTPS server on 127.0.0.1 for the HTTP client's tests. It presents a certificate, from a CA made for this
// server alone, for every host name it was given; a client reaches those names through resolveEntries() (libcurl's
// CURLOPT_RESOLVE) and trusts caPem() (CURLOPT_CAINFO_BLOB), so the tests run the same verification as production.
//
// The port is bound in the constructor, so port() and url() work before start(). Requests that arrive before
// start() wait in the listen queue. Every request is recorded, whichever handler answers it.
class HttpsServer {
public:
    static std::vector<std::string> defaultHosts();

    // Throws std::runtime_error when the certificate or the listening socket cannot be made.
    explicit HttpsServer(std::vector<std::string> hosts = defaultHosts());
    // Stops the server; see stop().
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // The underlying server, for handlers the helpers below do not cover. Patterns are regular expressions over the
    // decoded path without the query. httplib's handler tables are not locked: register before start(). Its
    // pre-routing handler is taken by the request log and the helpers; do not replace it.
    httplib::Server& routes() { return *m_server; }

    // Serves on a background thread; returns once the server accepts connections. Throws std::runtime_error when
    // it cannot, std::logic_error after stop().
    void start();
    // Ends every stalled response, stops accepting and waits for the background threads. An idle keep-alive
    // connection still held open by a client delays it by at most a second. Safe to call more than once.
    void stop();

    int port() const { return m_port; }
    // "https://host:port/path"; a missing leading '/' on the path is added.
    std::string url(std::string_view host, std::string_view path) const;
    const std::string& caPem() const { return m_caPem; }
    const std::vector<std::string>& hosts() const { return m_hosts; }
    // "host:port:127.0.0.1" for every certified host, ready for CURLOPT_RESOLVE.
    std::vector<std::string> resolveEntries() const;

    // The helpers answer GET and HEAD at a literal path (not a pattern; the query is ignored) and may be called at
    // any time, also while serving; a later call for the same path replaces the earlier answer. httplib answers a
    // Range request to a fixed body with 206 and the slice, as a real web server would. A Range header httplib cannot
    // parse (another unit, a last byte before the first) gets 416 from httplib itself, before any helper runs or the
    // request is recorded.
    void serveBytes(const std::string& path, std::string body, int status = 200,
                    std::string contentType = "application/octet-stream");
    // Sends the chunks with chunked transfer encoding and no Content-Length; empty chunks are skipped because an
    // empty chunk would end the body.
    void serveChunked(const std::string& path, std::vector<std::string> chunks);
    // Announces announcedLength bytes, sends sentPart (which must be shorter) and then sends nothing more until the
    // server stops or a minute passes, when the connection is closed.
    void serveStalled(const std::string& path, std::string sentPart, std::size_t announcedLength);
    // The first request gets the first answer, the next the next; the last one repeats. For retry tests.
    void serveSequence(const std::string& path, std::vector<CannedResponse> responses);
    // Answers with `status` and a Location header; location may be a path or a full URL.
    void redirect(const std::string& path, std::string location, int status = 302);
    // Unlike serveBytes(), answers only "bytes=N-" and "bytes=N-M" with 206 (and If-Range), a start past the end with
    // 416, any other range with 200 and the whole file. A later call starts the fault counts afresh.
    void serveFile(const std::string& path, ServedFile file);
    // Body bytes of the file at this path handed to clients so far, over every request (for "how much was downloaded
    // again"), each piece counted as it is written; a later serveFile() at the path does not reset it.
    std::uint64_t bytesServed(std::string_view path) const;
    // Answers of serveFile() at this path whose body is still being sent: a client killed mid-body leaves one until
    // the server notices. Wait for 0 before comparing bytesServed() across such a moment.
    int answering(std::string_view path) const;

    // Requests received so far, oldest first.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(std::string_view path) const;
    std::size_t requestCount(std::string_view path) const;

private:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    void setRoute(const std::string& path, Handler handler);
    httplib::Server::HandlerResponse preRoute(const httplib::Request& request, httplib::Response& response);
    // Starts the background thread; false when httplib's listener ended before it ran.
    bool runListener();
    // Returns true when the server is stopping, false when the limit passed first.
    bool waitForStop(std::chrono::milliseconds limit);

    std::vector<std::string> m_hosts;
    std::string m_caPem;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    std::thread m_listener;
    std::atomic<bool> m_listenerExited{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    std::map<std::string, Handler, std::less<>> m_routes;
    std::map<std::string, std::shared_ptr<std::atomic<std::uint64_t>>, std::less<>> m_bytesServed;
    std::map<std::string, std::shared_ptr<std::atomic<int>>, std::less<>> m_answering;
    std::vector<RecordedRequest> m_requests;
};

} // namespace orvane::test
