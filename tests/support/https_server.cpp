#include "support/https_server.h"

#include "support/test_ca.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace orvane::test {

namespace {

// Answers that stall hold a worker each until the server stops; enough workers keep a test with several stalled
// downloads and their retries from starving the other requests.
constexpr std::size_t workerCount = 32;

// How long a stalled answer waits when nobody stops the server.
constexpr std::chrono::minutes stallLimit{1};

struct OpenSslFree {
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

template <typename T> using Owned = std::unique_ptr<T, OpenSslFree>;

// httplib answers a Range request by slicing the body, but keeps a status the handler set. Leaving 200 unset lets
// it choose between 200 and 206, so a resumed download sees the same status a real web server would send.
void setStatus(httplib::Response& response, int status)
{
    if (status != 200)
        response.status = status;
}

Owned<BIO> memoryBio(const std::string& text)
{
    Owned<BIO> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio)
        throw std::runtime_error("https server: cannot make a memory bio");
    return bio;
}

Owned<X509> readCertificate(const std::string& pem)
{
    const Owned<BIO> bio = memoryBio(pem);
    Owned<X509> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert)
        throw std::runtime_error("https server: cannot read the server certificate");
    return cert;
}

Owned<EVP_PKEY> readKey(const std::string& pem)
{
    const Owned<BIO> bio = memoryBio(pem);
    Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        throw std::runtime_error("https server: cannot read the server key");
    return key;
}

} // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::vector<std::string> HttpsServer::defaultHosts()
{
    return {"updates.orvane.test", "cdn.orvane.test", "www.orvane.test"};
}

HttpsServer::HttpsServer(std::vector<std::string> hosts) : m_hosts(std::move(hosts))
{
    const TestCa ca(m_hosts);
    m_caPem = ca.caCertificatePem();
    // The TLS context takes references of its own to the certificate and key; ours are freed on return.
    const Owned<X509> cert = readCertificate(ca.serverCertificatePem());
    const Owned<EVP_PKEY> key = readKey(ca.serverKeyPem());
    m_server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    if (!m_server->is_valid())
        throw std::runtime_error("https server: the TLS context refused the certificate");

    // Without it every response waits on Nagle's algorithm for the client's delayed acknowledgement (about 40 ms).
    m_server->set_tcp_nodelay(true);
    // httplib only notices stop() between requests, so an idle keep-alive connection would hold stop() back for
    // the whole keep-alive time (five seconds by default).
    m_server->set_keep_alive_timeout(1);
    m_server->new_task_queue = [] { return new httplib::ThreadPool(workerCount); };
    m_server->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) { return preRoute(request, response); });

    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("https server: cannot listen on 127.0.0.1");
}

HttpsServer::~HttpsServer()
{
    stop();
}

void HttpsServer::start()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            throw std::logic_error("https server: start() after stop()");
    }
    if (m_listener.joinable())
        return;
    if (!runListener())
        throw std::runtime_error("https server: the listener ended at once");
}

bool HttpsServer::runListener()
{
    m_listener = std::thread([this] {
        m_server->listen_after_bind();
        m_listenerExited = true;
    });
    // httplib's stop() does nothing until the listener runs, so returning earlier would let a quick stop() miss it
    // and leave the destructor waiting for a listener that never ends.
    while (!m_server->is_running()) {
        if (m_listenerExited)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void HttpsServer::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    // Only a running listener closes the socket bound in the constructor, so a server that never started runs
    // its listener for a moment to release the port.
    if (!m_listener.joinable() && !m_listenerExited)
        runListener();
    m_server->stop();
    if (m_listener.joinable())
        m_listener.join();
}

std::string HttpsServer::url(std::string_view host, std::string_view path) const
{
    std::string result = "https://";
    result += host;
    result += ':';
    result += std::to_string(m_port);
    if (path.empty() || path.front() != '/')
        result += '/';
    result += path;
    return result;
}

std::vector<std::string> HttpsServer::resolveEntries() const
{
    std::vector<std::string> entries;
    entries.reserve(m_hosts.size());
    for (const std::string& host : m_hosts)
        entries.push_back(host + ':' + std::to_string(m_port) + ":127.0.0.1");
    return entries;
}

void HttpsServer::serveBytes(const std::string& path, std::string body, int status, std::string contentType)
{
    setRoute(path, [body = std::move(body), status, contentType = std::move(contentType)](const httplib::Request&,
                                                                                          httplib::Response& response) {
        setStatus(response, status);
        response.set_content(body, contentType);
    });
}

void HttpsServer::serveChunked(const std::string& path, std::vector<std::string> chunks)
{
    setRoute(path, [chunks = std::move(chunks)](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream",
                                              [chunks](std::size_t, httplib::DataSink& sink) {
                                                  for (const std::string& chunk : chunks)
                                                      if (!chunk.empty() && !sink.write(chunk.data(), chunk.size()))
                                                          return false;
                                                  sink.done();
                                                  return true;
                                              });
    });
}

void HttpsServer::serveStalled(const std::string& path, std::string sentPart, std::size_t announcedLength)
{
    if (sentPart.size() >= announcedLength)
        throw std::invalid_argument("https server: a stalled answer must announce more than it sends");
    setRoute(path, [this, sentPart = std::move(sentPart), announcedLength](const httplib::Request&,
                                                                           httplib::Response& response) {
        // httplib calls the provider again until the announced length is written, starting at a Range's offset.
        response.set_content_provider(
            announcedLength, "application/octet-stream",
            [this, sentPart](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset < sentPart.size())
                    return sink.write(sentPart.data() + offset, std::min(length, sentPart.size() - offset));
                waitForStop(stallLimit);
                // Failing makes httplib drop the connection, short of the length it announced.
                return false;
            });
    });
}

void HttpsServer::serveSequence(const std::string& path, std::vector<CannedResponse> responses)
{
    if (responses.empty())
        throw std::invalid_argument("https server: a sequence needs at least one answer");
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    setRoute(path, [responses = std::move(responses), next](const httplib::Request&, httplib::Response& response) {
        const CannedResponse& answer = responses[std::min(next->fetch_add(1), responses.size() - 1)];
        setStatus(response, answer.status);
        for (const auto& [name, value] : answer.headers)
            response.set_header(name, value);
        response.set_content(answer.body, answer.contentType);
    });
}

void HttpsServer::redirect(const std::string& path, std::string location, int status)
{
    setRoute(path, [location = std::move(location), status](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(location, status);
    });
}

std::vector<RecordedRequest> HttpsServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<RecordedRequest> HttpsServer::requestsTo(std::string_view path) const
{
    std::vector<RecordedRequest> matching;
    const std::lock_guard lock(m_mutex);
    for (const RecordedRequest& request : m_requests)
        if (request.path == path)
            matching.push_back(request);
    return matching;
}

std::size_t HttpsServer::requestCount(std::string_view path) const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(
        m_requests.begin(), m_requests.end(), [path](const RecordedRequest& request) { return request.path == path; }));
}

void HttpsServer::setRoute(const std::string& path, Handler handler)
{
    const std::lock_guard lock(m_mutex);
    m_routes.insert_or_assign(path, std::move(handler));
}

httplib::Server::HandlerResponse HttpsServer::preRoute(const httplib::Request& request, httplib::Response& response)
{
    const std::size_t queryStart = request.target.find('?');
    RecordedRequest record{request.method, request.path,
                           queryStart == std::string::npos ? std::string() : request.target.substr(queryStart + 1),
                           request.headers};
    Handler handler;
    {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(record));
        if (request.method == "GET" || request.method == "HEAD") {
            const auto route = m_routes.find(request.path);
            if (route != m_routes.end())
                handler = route->second;
        }
    }
    // Answer outside the lock, so one connection's answer never holds up another's.
    if (!handler)
        return httplib::Server::HandlerResponse::Unhandled;
    handler(request, response);
    return httplib::Server::HandlerResponse::Handled;
}

bool HttpsServer::waitForStop(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_stopSignal.wait_for(lock, limit, [this] { return m_stopping; });
}

} // namespace orvane::test
