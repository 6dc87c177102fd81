/*
 * Runs an HTTPS GET through libcurl's easy interface and follows redirects itself, with one
 * perform per hop on a single handle. Each hop fills a fresh Transfer: the header callback records
 * the status and a few headers and may decline the body, then the body callback hands the bytes to
 * the caller's sink. A Watch lives for the whole request and lets the progress callback end it on
 * a cancel or a low rate. Because curl reports such deliberate stops only as generic codes, the
 * request loop reads the flags left in both structs to tell them from real failures. The curl
 * table must be loaded before it is used, so both httpGet and parseUrl start with loadCurl().
 */
#include "core/http/http_client.h"

#include "core/http/curl_api.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace orvane {

// Errors carry a pointer to these objects, so they are defined at namespace scope and outlive the
// errors made here. A stall and a rate below the floor count as time-outs too.
const ErrorKind httpTimeoutKind{"http timeout"};
const ErrorKind httpConnectionLostKind{"http connection lost"};

namespace {

// Goes through the loaded table, so a handle may exist only after loadCurl() has succeeded. An
// empty unique_ptr never calls its deleter.
struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Adds a copy of the item to the list; false when memory runs out, and the list then stays as it
// was.
bool appendToList(CurlList& list, const std::string& item)
{
    curl_slist* grown = curl().slist_append(list.get(), item.c_str());
    // On failure curl returns null and leaves the old list alone, so the owner must still hold it
    // here. On success the returned head is usually the same pointer as before: without the
    // release, reset would free the very list it is about to keep.
    if (!grown)
        return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// State of one hop of the exchange, shared with curl's callbacks.
struct Transfer {
    const HttpRequest* request = nullptr;
    const BodySink* sink = nullptr;
    CURL* handle = nullptr;

    // Read from the status line while headers arrive, then replaced by curl's own figure once the
    // hop has ended.
    int statusCode = 0;
    std::string reason;
    std::string etag;
    std::string lastModified;
    std::string contentRange;
    std::string date;
    // Only the presence of the header matters here; curl works out the absolute address of the
    // next hop.
    bool hasLocation = false;
    bool redirecting = false; // this hop's body is skipped
    bool skippedBody = false; // stopped on purpose after the headers
    bool capReached = false;  // stopped on purpose at MaxBody
    // Body bytes accepted in this hop; a redirect's body and whatever lies beyond MaxBody are not
    // counted.
    std::int64_t received = 0;
    // Kept here because curl can only report that a callback refused the data; httpGet returns
    // this error in place of curl's code.
    Error sinkError;
};

// Other 3xx codes, such as 300 and 304, are final answers and go back to the caller.
bool isRedirect(int code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Used twice for a final response: before its body, when WantBody is asked, and again when the
// exchange is over. Both times it needs the handle in the state of the current hop.
HttpResponse responseOf(const Transfer& t)
{
    HttpResponse r;
    r.StatusCode = t.statusCode;
    std::string reason = t.reason;
    // HTTP/2 sends no reason phrase, so "HTTP/2 503" still becomes "503 Service Unavailable"; a
    // code without a standard phrase leaves just the number.
    if (reason.empty())
        reason = standardReasonPhrase(t.statusCode);
    r.Status = std::to_string(t.statusCode);
    if (!reason.empty())
        r.Status += " " + reason;
    // curl reports -1 when the server announced no length.
    curl_off_t length = -1;
    if (curl().easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        r.ContentLength = length;
    char* url = nullptr;
    if (curl().easy_getinfo(t.handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        r.Url = url;
    r.ETag = t.etag;
    r.LastModified = t.lastModified;
    r.ContentRange = t.contentRange;
    r.Date = t.date;
    return r;
}

// "HTTP/1.1 503 Service Unavailable" or "HTTP/2 503"; every response of the exchange (interim 1xx ones and
// redirects too) starts with such a line, so the state is reset each time.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // curl's header data is not null-terminated, so the length has to come from size * count.
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        t->statusCode = 0;
        t->reason.clear();
        t->etag.clear();
        t->lastModified.clear();
        t->contentRange.clear();
        t->date.clear();
        t->hasLocation = false;
        const size_t first = line.find(' ');
        // For "HTTP/2 503" the rest is "503" with no second space, so the whole rest is read as
        // the code and the reason stays empty.
        if (first != std::string_view::npos) {
            const std::string_view rest = line.substr(first + 1);
            const size_t second = rest.find(' ');
            int value = 0;
            for (char c : rest.substr(0, second)) {
                // The bound is tested before the next digit is added, so the value never exceeds
                // 9999 and cannot overflow. Any other character makes the code 0, which the check
                // for final headers below ignores.
                if (c < '0' || c > '9' || value > 999) {
                    value = 0;
                    break;
                }
                value = value * 10 + (c - '0');
            }
            t->statusCode = value;
            if (second != std::string_view::npos)
                t->reason = std::string(trimSpace(rest.substr(second + 1)));
        }
        return n;
    }
    // The name with its colon is 9 characters long, so a line with nothing after the colon does
    // not count as a redirect target.
    if (line.size() > 9 && equalsIgnoreAsciiCase(line.substr(0, 9), "location:")) {
        t->hasLocation = true;
        return n;
    }
    // When a header is repeated within one response, the last value wins.
    for (auto [name, value] : {std::pair{std::string_view("etag:"), &t->etag},
                               std::pair{std::string_view("last-modified:"), &t->lastModified},
                               std::pair{std::string_view("content-range:"), &t->contentRange},
                               std::pair{std::string_view("date:"), &t->date}}) {
        if (line.size() > name.size() && equalsIgnoreAsciiCase(line.substr(0, name.size()), name)) {
            *value = std::string(trimSpace(line.substr(name.size())));
            return n;
        }
    }
    if (line.empty() && t->statusCode >= 200) {
        // The end of a final response's headers.
        t->redirecting = isRedirect(t->statusCode) && t->hasLocation;
        // WantBody is asked before any body byte reaches the sink, and not for redirects that will
        // be followed. Returning 0 instead of the line's length makes curl abort; skippedBody
        // tells httpGet that this was intended.
        if (!t->redirecting && t->request->WantBody && !t->request->WantBody(responseOf(*t))) {
            t->skippedBody = true;
            return 0;
        }
    }
    return n;
}

// Passes body bytes to the sink up to MaxBody; a negative MaxBody means no limit. With a limit of
// 10 and 8 bytes received, a piece of 5 delivers 2 and then stops the transfer. A body of exactly
// 10 bytes ends normally, without capReached.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Claiming the whole piece lets curl read the redirect's body to its end, while the sink sees
    // only the final response.
    if (t->redirecting)
        return n;
    size_t take = n;
    const std::int64_t cap = t->request->MaxBody;
    if (cap >= 0 && t->received + static_cast<std::int64_t>(n) > cap) {
        take = static_cast<size_t>(cap - t->received);
        t->capReached = true;
    }
    if (take > 0 && t->sink && *t->sink) {
        if (Error e = (*t->sink)(std::string_view(data, take)); e.failed()) {
            t->sinkError = std::move(e);
            return CURL_WRITEFUNC_ERROR;
        }
    }
    t->received += static_cast<std::int64_t>(take);
    return t->capReached ? CURL_WRITEFUNC_ERROR : n;
}

// What curl's progress callback serves: the cancel request, the ticks and the floor.
struct Watch {
    // One Watch serves all hops, so ticks and the rate floor run on across redirects.
    const HttpRequest* request = nullptr;
    std::chrono::steady_clock::time_point lastTick{};
    RateFloorCheck floor;
    std::int64_t earlierHops = 0; // body bytes of the redirects before this hop
    bool belowFloor = false;
};

// curl asks about once a second, and after every read: a requested cancel or a transfer below its floor ends it.
int onTransferInfo(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* watch = static_cast<Watch*>(user);
    const HttpRequest& request = *watch->request;
    const auto now = std::chrono::steady_clock::now();
    // Calls after each read are thinned out to this interval. As the idle calls come only about
    // once a second, one arriving after 980 ms still ticks; a full second here would put it off to
    // the next call.
    if (request.Tick && now - watch->lastTick >= std::chrono::milliseconds(900)) {
        watch->lastTick = now;
        request.Tick();
    }
    if (request.Cancel && request.Cancel->requested())
        return 1;
    // curl counts from zero in each hop; adding the earlier hops keeps the total from falling back
    // after a redirect.
    if (watch->floor.below(watch->earlierHops + received, now)) {
        // A cancel and a low rate both end in CURLE_ABORTED_BY_CALLBACK; this flag tells them
        // apart.
        watch->belowFloor = true;
        return 1;
    }
    return 0;
}

std::string transportReason(CURLcode code, const char* detail)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "cannot resolve host";
    case CURLE_COULDNT_CONNECT:
        return "connection refused";
    case CURLE_OPERATION_TIMEDOUT:
        return "time limit exceeded";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "unsupported protocol scheme";
    case CURLE_URL_MALFORMAT:
        return "malformed address";
    case CURLE_PEER_FAILED_VERIFICATION:
        return std::string("tls: certificate not trusted") +
               (detail && *detail ? std::string(" (") + detail + ")" : "");
    default:
        break;
    }
    // The error buffer says more than the general text for the code but may be empty. A second
    // capital marks an abbreviation: "SSL connect error" keeps its first letter, while "Server
    // returned nothing" becomes "server returned nothing".
    std::string text = detail && *detail ? detail : curl().easy_strerror(code);
    // curl's texts start with a capital and may end with a full stop; errors here are lower-case phrases.
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        !(text.size() > 1 && std::isupper(static_cast<unsigned char>(text[1]))))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    while (!text.empty() && (text.back() == '.' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Sorts out time-outs and connections that broke off; for other codes, such as an unresolved host
// or a refused connection, the error carries no kind.
const ErrorKind* transportKind(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return &httpTimeoutKind;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return &httpConnectionLostKind;
    default:
        return nullptr;
    }
}

// The detail may be null, as when the time limit runs out between two hops and curl has said
// nothing.
Error transportError(const std::string& url, CURLcode code, const char* detail)
{
    return Error::wrap("get " + quote(url), Error(transportReason(code, detail), transportKind(code)));
}

// curl's own text for a transfer ended by its low-speed limit.
bool endedByStall(CURLcode code, const char* detail)
{
    // The overall limit and the connect time-out end with the same code, so only the text
    // identifies a stall.
    return code == CURLE_OPERATION_TIMEDOUT && detail && std::string_view(detail).rfind("Operation too slow", 0) == 0;
}

} // namespace

// Success means that a final response arrived, whatever its status: a 404 is no error here. A body
// declined by WantBody or cut at MaxBody is a success too.
Result<HttpResponse> httpGet(const HttpRequest& request, const BodySink& sink)
{
    using Clock = std::chrono::steady_clock;
    if (const Result<const CurlApi*> loaded = loadCurl(); !loaded.ok())
        return Result<HttpResponse>::failure(Error::wrap("get " + quote(request.Url), loaded.error));
    CurlHandle handle(curl().easy_init());
    if (!handle)
        return Result<HttpResponse>::failure(Error("get " + quote(request.Url) + ": cannot create http client"));

    // curl keeps only a pointer to these lists, so they must live through every perform of the
    // loop.
    CurlList headers;
    for (const auto& [name, value] : request.Headers) {
        if (!appendToList(headers, name + ": " + value))
            return Result<HttpResponse>::failure(Error("get " + quote(request.Url) + ": out of memory"));
    }
    CurlList resolve;
    if (request.Trust) {
        for (const std::string& entry : request.Trust->Resolve)
            appendToList(resolve, entry);
    }

    CURL* h = handle.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps curl from using signals for its time-outs, which would be unsound in a program with
    // several threads.
    curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Fewer, larger pieces: large downloads spend their time in the callbacks otherwise.
    curl().easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
    // Holds for each hop, since the handle keeps its options: a redirect to "http" fails as an
    // unsupported protocol scheme.
    curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // A proxy's own answer to CONNECT is not the server's response.
    curl().easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate was issued for the host being asked.
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are followed here, one hop at a time, so that every new address can be checked.
    curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_blob ca{};
    if (request.Trust && !request.Trust->CaPem.empty()) {
        ca.data = const_cast<char*>(request.Trust->CaPem.data());
        ca.len = request.Trust->CaPem.size();
        // curl takes its own copy of the certificates. With an empty CaPem this option is not set
        // and curl's default authorities apply.
        ca.flags = CURL_BLOB_COPY;
        curl().easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
    }
    if (resolve)
        curl().easy_setopt(h, CURLOPT_RESOLVE, resolve.get());
    const Clock::time_point started = Clock::now();
    // The tick clock begins at the start of the request, so the first tick comes 900 ms later at
    // the earliest.
    Watch watch{&request, started, RateFloorCheck(request.Floor, started)};
    if (request.Cancel || request.Tick || request.Floor.active()) {
        // Progress calls are off by default; without this option curl would never call
        // onTransferInfo.
        curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
        curl().easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
    }
    const auto cancelled = [&request] { return request.Cancel && request.Cancel->requested(); };

    if (request.StallTimeout.count() > 0) {
        // curl takes whole seconds, so the time is rounded up: 1500 ms becomes 2 seconds and 200
        // ms becomes 1. Rounding down could give 0, which switches the low-speed check off.
        const auto seconds = std::max<long>(1, static_cast<long>((request.StallTimeout.count() + 999) / 1000));
        curl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME, seconds);
        curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, seconds);
    }
    const bool limited = request.Timeout.count() > 0;
    // One deadline covers the whole chain: with a limit of 30 seconds and a first hop of 12, the
    // second hop gets 18.
    const Clock::time_point deadline = Clock::now() + request.Timeout;
    std::vector<std::string> chain;
    std::string url = request.Url;
    for (;;) {
        if (cancelled())
            return Result<HttpResponse>::failure(Error::wrap("get " + quote(url), cancelledError()));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Must come before the time-out is set below, because curl reads 0 as no limit at all.
        if (limited && left.count() <= 0)
            return Result<HttpResponse>::failure(transportError(url, CURLE_OPERATION_TIMEDOUT, nullptr));

        Transfer t;
        t.request = &request;
        t.sink = &sink;
        t.handle = h;
        // The chain holds each address requested so far, the current one included, for the
        // redirect check further down.
        chain.push_back(url);
        // Cleared so that an earlier hop's text cannot pass for the reason of this one.
        errorBuffer[0] = '\0';
        curl().easy_setopt(h, CURLOPT_URL, url.c_str());
        curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, limited ? static_cast<long>(left.count()) : 0L);
        // The previous hop's Transfer is gone by now, so both pointers must be renewed before each
        // perform.
        curl().easy_setopt(h, CURLOPT_HEADERDATA, &t);
        curl().easy_setopt(h, CURLOPT_WRITEDATA, &t);

        const CURLcode code = curl().easy_perform(h);
        // Checked first because curl's code would say only that writing failed; the sink's error
        // goes back unchanged, without the address.
        if (t.sinkError.failed())
            return Result<HttpResponse>::failure(t.sinkError);
        // Comes before the floor, so a cancel wins when both apply.
        if (code == CURLE_ABORTED_BY_CALLBACK && cancelled())
            return Result<HttpResponse>::failure(Error::wrap("get " + quote(url), cancelledError()));
        if (code == CURLE_ABORTED_BY_CALLBACK && watch.belowFloor)
            return Result<HttpResponse>::failure(
                Error::wrap("get " + quote(url), Error(belowFloorText(request.Floor), &httpTimeoutKind)));
        // A callback's refusal may surface as either code; the flags show that it was deliberate,
        // and the response is then returned as usual.
        const bool stoppedOnPurpose =
            (code == CURLE_WRITE_ERROR || code == CURLE_RECV_ERROR) && (t.skippedBody || t.capReached);
        // Must precede the general branch, which would report a stall as "time limit exceeded".
        if (endedByStall(code, errorBuffer)) {
            const auto seconds = (request.StallTimeout.count() + 999) / 1000;
            return Result<HttpResponse>::failure(Error::wrap(
                "get " + quote(url),
                Error("no data received for " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"),
                      &httpTimeoutKind)));
        }
        if (code != CURLE_OK && !stoppedOnPurpose)
            return Result<HttpResponse>::failure(transportError(url, code, errorBuffer));

        long status = 0;
        curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        t.statusCode = static_cast<int>(status);
        char* location = nullptr;
        curl().easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        // A redirect code without a usable address is a final answer as well; without a Location
        // header its body has already gone to the sink.
        if (!isRedirect(t.statusCode) || !location || !*location)
            return {responseOf(t), {}};

        // The text belongs to the handle, so it is copied before the handle is used again.
        const std::string next = location;
        // A check given by the caller replaces the built-in limit, so it must end endless chains
        // itself. It sees the addresses already requested, not yet the next one.
        if (request.Redirects) {
            // The chain includes the first address: with a limit of 3, a chain of 4 means that
            // three redirects were followed and a fourth is refused.
            if (Error refused = request.Redirects(next, chain); refused.failed())
                return Result<HttpResponse>::failure(Error::wrap("get " + quote(next), refused));
        } else if (static_cast<int>(chain.size()) > maxRedirects) {
            return Result<HttpResponse>::failure(
                Error("get " + quote(next) + ": stopped after " + std::to_string(maxRedirects) + " redirects"));
        }
        curl_off_t hopBytes = 0;
        if (curl().easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &hopBytes) == CURLE_OK)
            watch.earlierHops += hopBytes;
        url = next;
    }
}

// Gathers the whole body in memory, bounded only by MaxBody; a longer body still succeeds and
// holds just the first MaxBody bytes. On failure the part received so far is dropped.
Result<HttpBodyResponse> httpGetBody(const HttpRequest& request)
{
    HttpBodyResponse out;
    const Result<HttpResponse> r = httpGet(request, [&out](std::string_view chunk) {
        out.Body.append(chunk);
        return Error();
    });
    if (!r.ok())
        return Result<HttpBodyResponse>::failure(r.error);
    out.Response = r.value;
    return {std::move(out), {}};
}

Result<UrlParts> parseUrl(std::string_view url)
{
    if (const Result<const CurlApi*> loaded = loadCurl(); !loaded.ok())
        return Result<UrlParts>::failure(Error::wrap("parse " + quote(url), loaded.error));
    std::unique_ptr<CURLU, decltype(CurlApi::url_cleanup)> handle(curl().url(), curl().url_cleanup);
    if (!handle)
        return Result<UrlParts>::failure(Error("parse " + quote(url) + ": out of memory"));
    const std::string text(url);
    // curl reads up to the first null character, so without this check only the text before it
    // would be judged.
    if (text.find('\0') != std::string::npos)
        return Result<UrlParts>::failure(Error("parse " + quote(url) + ": invalid character"));
    // The flag lets curl accept schemes it cannot fetch, so the caller gets to see them and
    // decide.
    if (const CURLUcode code = curl().url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME))
        return Result<UrlParts>::failure(Error("parse " + quote(url) + ": " + asciiLower(curl().url_strerror(code))));
    UrlParts parts;
    for (auto [part, target] : {std::pair{CURLUPART_SCHEME, &parts.Scheme}, std::pair{CURLUPART_HOST, &parts.Host}}) {
        char* value = nullptr;
        if (const CURLUcode code = curl().url_get(handle.get(), part, &value, 0))
            return Result<UrlParts>::failure(
                Error("parse " + quote(url) + ": " + asciiLower(curl().url_strerror(code))));
        *target = asciiLower(value);
        // curl allocated the text, so curl's own function has to free it.
        curl().free(value);
    }
    return {std::move(parts), {}};
}

// Returns views of string literals, which stay valid for the life of the program.
std::string_view standardReasonPhrase(int code)
{
    switch (code) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Request Entity Too Large";
    case 414:
        return "Request URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Requested Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 424:
        return "Failed Dependency";
    case 425:
        return "Too Early";
    case 426:
        return "Upgrade Required";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    case 506:
        return "Variant Also Negotiates";
    case 507:
        return "Insufficient Storage";
    case 508:
        return "Loop Detected";
    case 510:
        return "Not Extended";
    case 511:
        return "Network Authentication Required";
    // An empty phrase tells responseOf to show the number alone.
    default:
        return "";
    }
}

} // namespace orvane
