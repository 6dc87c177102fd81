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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    httplib::Headers headers;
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
    // Range request to a fixed body with 206 and the slice, as a real web server would.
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
    std::vector<RecordedRequest> m_requests;
};

} // namespace orvane::test
