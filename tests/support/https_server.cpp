#include "support/https_server.h"

#include "support/test_ca.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>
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

// A served file goes out in pieces this large, so that a fault lands mid-body and a stopped client leaves the rest
// unsent (and uncounted).
constexpr std::size_t filePiece = 64 * 1024;

// What every answer for one serveFile() call shares.
struct ServedFileState {
    ServedFile file;
    std::atomic<int> dropsLeft;
    std::atomic<int> stallsLeft;
    std::atomic<int> pacesLeft;
    std::atomic<int> pausesLeft;
    std::shared_ptr<std::atomic<std::uint64_t>> bytesServed;
    std::shared_ptr<std::atomic<int>> answering;
};

// Takes one of the faults left, also when several answers reach the offset at once.
bool takeFault(std::atomic<int>& left)
{
    int count = left.load();
    while (count > 0)
        if (left.compare_exchange_weak(count, count - 1))
            return true;
    return false;
}

// The part of the file one answer sends: [first, end).
struct FileSpan {
    std::size_t first = 0;
    std::size_t end = 0;
    bool partial = false;

    // Whether this answer runs into a fault at `offset`. A resumed download that starts at the offset must get
    // through, or every retry would be spent without progress.
    bool reaches(std::size_t offset) const { return offset < end && (offset > first || (offset == 0 && !partial)); }
};

std::optional<std::size_t> parseOffset(std::string_view text)
{
    std::size_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// "bytes=N-" or "bytes=N-M" as the first and last offsets asked for; nullopt for every other form, which gets the
// whole file, as servers answer ranges they do not support. (httplib answers 416 to the forms it cannot parse itself,
// before any handler runs.)
std::optional<std::pair<std::size_t, std::optional<std::size_t>>> parseRange(std::string_view header)
{
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit)
        return std::nullopt;
    header.remove_prefix(unit.size());
    const std::size_t dash = header.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::size_t> first = parseOffset(header.substr(0, dash));
    if (!first)
        return std::nullopt;
    if (dash + 1 == header.size())
        return std::pair{*first, std::optional<std::size_t>()};
    const std::optional<std::size_t> last = parseOffset(header.substr(dash + 1));
    if (!last || *last < *first)
        return std::nullopt;
    return std::pair{*first, last};
}

// If-Range names the version the client already holds part of; a range of another version would corrupt its copy.
bool ifRangeHolds(const httplib::Request& request, const ServedFile& file)
{
    if (!request.has_header("If-Range"))
        return true;
    const std::string validator = request.get_header_value("If-Range");
    return (!file.etag.empty() && validator == file.etag) ||
           (!file.lastModified.empty() && validator == file.lastModified);
}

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

void HttpsServer::serveFile(const std::string& path, ServedFile file)
{
    auto state = std::make_shared<ServedFileState>();
    state->dropsLeft = file.dropTimes;
    state->stallsLeft = file.stallTimes;
    state->pacesLeft = file.paceTimes;
    state->pausesLeft = file.pauseTimes;
    state->file = std::move(file);
    {
        const std::lock_guard lock(m_mutex);
        std::shared_ptr<std::atomic<std::uint64_t>>& served = m_bytesServed[path];
        if (!served)
            served = std::make_shared<std::atomic<std::uint64_t>>(0);
        state->bytesServed = served;
        std::shared_ptr<std::atomic<int>>& answering = m_answering[path];
        if (!answering)
            answering = std::make_shared<std::atomic<int>>(0);
        state->answering = answering;
    }
    setRoute(path, [this, state](const httplib::Request& request, httplib::Response& response) {
        // httplib parsed the Range header into request.ranges before routing and, after the handler, slices any
        // body or length-announcing provider by it, even under a status the handler chose (a 200 with the whole
        // file would carry a slice; several ranges would turn the Content-Type into multipart/byteranges). This
        // answer applies the range itself, so httplib must not see it. The request is httplib's own non-const
        // object, lent to the handler as const.
        const_cast<httplib::Request&>(request).ranges.clear();

        const ServedFile& current = state->file;
        const std::size_t size = current.body.size();
        FileSpan span{0, size, false};
        const auto range = current.ignoreRange || !request.has_header("Range")
                               ? std::nullopt
                               : parseRange(request.get_header_value("Range"));
        if (range && ifRangeHolds(request, current)) {
            if (range->first >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            const std::size_t end = range->second && *range->second < size ? *range->second + 1 : size;
            span = FileSpan{range->first, end, true};
            const std::size_t claimed = current.claimedSize.value_or(size);
            const std::size_t claimedEnd = current.claimedSize ? claimed : span.end;
            response.set_header("Content-Range", "bytes " + std::to_string(span.first) + '-' +
                                                     std::to_string(claimedEnd - 1) + '/' + std::to_string(claimed));
        }
        response.status = span.partial ? 206 : 200;
        response.set_header("Accept-Ranges", current.ignoreRange ? "none" : "bytes");
        if (!current.etag.empty())
            response.set_header("ETag", current.etag);
        if (!current.lastModified.empty())
            response.set_header("Last-Modified", current.lastModified);
        if (span.first == span.end) {
            // A provider announcing no length would be taken for one that sends until it says done.
            response.set_content("", "application/octet-stream");
            return;
        }
        // Whether this answer goes at the slow line's pace, decided when it reaches the offset.
        auto paced = std::make_shared<std::optional<bool>>();
        // httplib calls it until the announced length is written or it fails, with the count written so far.
        const auto sendPiece = [this, state, span, paced](std::size_t sent, std::size_t, httplib::DataSink& sink) {
            const ServedFile& served = state->file;
            const std::size_t at = span.first + sent;
            std::size_t stop = std::min(span.end, at + filePiece);
            if (served.dropAt && span.reaches(*served.dropAt)) {
                // Failing makes httplib drop the connection, short of the length it announced.
                if (at == *served.dropAt && takeFault(state->dropsLeft))
                    return false;
                if (at < *served.dropAt)
                    stop = std::min(stop, *served.dropAt);
            }
            if (served.stallAt && span.reaches(*served.stallAt)) {
                if (at == *served.stallAt && takeFault(state->stallsLeft)) {
                    waitForStop(stallLimit);
                    return false;
                }
                if (at < *served.stallAt)
                    stop = std::min(stop, *served.stallAt);
            }
            if (served.pauseAt && span.reaches(*served.pauseAt)) {
                if (at == *served.pauseAt && takeFault(state->pausesLeft) && waitForStop(served.pauseFor))
                    return false;
                if (at < *served.pauseAt)
                    stop = std::min(stop, *served.pauseAt);
            }
            if (served.paceFrom && span.reaches(*served.paceFrom)) {
                if (at < *served.paceFrom) {
                    stop = std::min(stop, *served.paceFrom);
                } else {
                    if (!paced->has_value())
                        *paced = takeFault(state->pacesLeft);
                    if (**paced) {
                        // The first slow piece goes at once, the others after the gap.
                        if (at > *served.paceFrom && waitForStop(served.paceGap))
                            return false;
                        stop = std::min(stop, at + std::max<std::size_t>(1, served.pacePiece));
                    }
                }
            }
            // Counted before the write, so a client that has the bytes never sees a count without them.
            *state->bytesServed += stop - at;
            return sink.write(served.body.data() + at, stop - at);
        };
        // httplib lets the provider go once the answer ended, whichever way.
        ++*state->answering;
        response.set_content_provider(span.end - span.first, "application/octet-stream", sendPiece,
                                      [answering = state->answering](bool) { --*answering; });
    });
}

int HttpsServer::answering(std::string_view path) const
{
    const std::lock_guard lock(m_mutex);
    const auto answering = m_answering.find(path);
    return answering == m_answering.end() ? 0 : answering->second->load();
}

std::uint64_t HttpsServer::bytesServed(std::string_view path) const
{
    const std::lock_guard lock(m_mutex);
    const auto served = m_bytesServed.find(path);
    return served == m_bytesServed.end() ? 0 : served->second->load();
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
