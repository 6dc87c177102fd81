#pragma once

#include "base/error.h"
#include "core/progress/cancel.h"
#include "core/progress/rate_floor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// Extra trust for tests only: a certificate authority made at test time and host names mapped to loopback.
// Production code never sets it; TLS is verified in every case, there is no way to switch verification off.
struct HttpTestTrust {
    std::string CaPem;                // replaces the system's roots when not empty
    std::vector<std::string> Resolve; // "host:port:address" entries
};

// Decides whether a redirect may be followed: it sees the next address and the addresses requested so far
// (the first request first) and returns an error to stop.
using RedirectPolicy = std::function<Error(const std::string& next, const std::vector<std::string>& chain)>;

struct HttpResponse {
    int StatusCode = 0;
    std::string Status;              // "200 OK", "503 Service Unavailable"
    std::int64_t ContentLength = -1; // as announced; -1 when the server announced none
    std::string Url;                 // the address that answered, after redirects
    // Validators and the range of the final response, as the server sent them; empty when absent.
    std::string ETag;
    std::string LastModified;
    std::string ContentRange;
    // The server's clock when it answered ("Sun, 06 Nov 1994 08:49:37 GMT"), as it sent it; empty when absent.
    std::string Date;
};

struct HttpRequest {
    std::string Url;
    std::vector<std::pair<std::string, std::string>> Headers;
    // The whole exchange, redirects and body included; zero for no limit on the whole.
    std::chrono::milliseconds Timeout{std::chrono::seconds(30)};
    // Ends the exchange when no byte arrives for this long (whole seconds, at least one; zero for no such limit).
    // It also bounds the connection's set-up. Long downloads use it in place of a limit on the whole.
    std::chrono::milliseconds StallTimeout{0};
    // Ends the exchange once its body has arrived slower than this, on average over the last window: a line that
    // crawls ends as a stalled one does. An exchange younger than the window is left to the stall limit.
    RateFloor Floor{};
    // Reading stops after this many body bytes, without an error; negative for no cap.
    std::int64_t MaxBody = -1;
    // Without a policy redirects are followed up to maxRedirects times.
    RedirectPolicy Redirects;
    // Called once the final response's headers are in; returning false skips its body.
    std::function<bool(const HttpResponse&)> WantBody;
    const HttpTestTrust* Trust = nullptr;
    // A request to stop, honoured within about a second even while no byte arrives; the exchange then fails with
    // a cancelledKind error.
    const CancelSignal* Cancel = nullptr;
    // Called on the transfer's thread about once a second while it runs, whether bytes arrive or not: a progress
    // display keeps its speed current through a stall.
    std::function<void()> Tick;
};

inline constexpr int maxRedirects = 10;

// Marks an exchange that ran out of time, on the whole or waiting for the next byte, or that arrived below its
// floor.
extern const ErrorKind httpTimeoutKind;
// Marks an exchange whose connection broke off: reset, closed before the announced end, or answered with nothing.
extern const ErrorKind httpConnectionLostKind;

// Receives the body piece by piece as it arrives; an error stops the transfer and is returned as it is.
using BodySink = std::function<Error(std::string_view chunk)>;

// GET over HTTPS. Fails on transport errors (connection, TLS, time limit, a refused redirect) with texts of the form
// "get \"<url>\": <reason>"; any status code is a successful exchange for the caller to judge.
Result<HttpResponse> httpGet(const HttpRequest& request, const BodySink& sink);

struct HttpBodyResponse {
    HttpResponse Response;
    std::string Body;
};

// GET with the body collected in memory (up to MaxBody bytes).
Result<HttpBodyResponse> httpGetBody(const HttpRequest& request);

// The scheme and host of an absolute address, both in lower case, the host without port (IPv6 hosts keep their
// brackets). Parsed by the same parser that later connects, so a check on these parts holds for the connection.
struct UrlParts {
    std::string Scheme;
    std::string Host;
};
Result<UrlParts> parseUrl(std::string_view url);

// The standard reason phrase for a status code ("Service Unavailable" for 503), or "" for an unknown code.
std::string_view standardReasonPhrase(int code);

} // namespace orvane
