/*
 * Turns a failure's technical text into what the player reads: quoted web addresses shrink to
 * their hosts, and a plain sentence goes in front when a known cause shows. withExplanation
 * shortens first and searches the result, so words in an address's path or query cannot pick a
 * cause. The functions keep no state between calls.
 */
#include "launcher/flows/readable_error.h"

#include "base/text.h"

#include <array>

namespace orvane::ui {

namespace {

struct Cause {
    std::array<std::string_view, 6> signs; // lower-case pieces of the technical texts that show it
    std::string_view explanation;
};

// In order: the first cause whose sign appears wins. The signs are the texts this launcher's HTTP client, its file
// services and the two systems' own messages use.
constexpr Cause causes[] = {
    {{"manifest refused", "manifest signature verification failed"},
     "The update server sent an update this launcher does not trust, so nothing was changed."},
    {{"cannot resolve host", "connection refused", "could not connect", "couldn't connect", "network is unreachable",
      "connection reset"},
     "The server cannot be reached: check your connection, or try again later."},
    {{"time limit exceeded", "timed out"}, "The server did not answer in time: try again later."},
    {{"no space left", "not enough space", "disk full", "disk is full"},
     "The disk is full: free some space and try again."},
    {{"file locked", "being used by another process", "sharing violation", "text file busy"},
     "A game file is in use: close the game and try again."},
    {{"permission denied", "access is denied", "read-only file system", "operation not permitted"},
     "The launcher may not write there: check that your user may change that folder."},
};

} // namespace

std::string explanationFor(std::string_view text)
{
    // The signs are written in lower case and compared with this copy, so a sign with a capital
    // letter would never match.
    const std::string lowered = asciiLower(text);
    // A text that already tells the player what to do needs no second sentence.
    if (lowered.find("close the game") != std::string::npos)
        return {};
    // A text with both "timed out" and "disk full" gets the time-out sentence, as that row stands
    // earlier. Places a row leaves unfilled are empty views; find reports an empty piece in every
    // text, so without the empty test the first row would always win.
    for (const Cause& cause : causes)
        for (const std::string_view sign : cause.signs)
            if (!sign.empty() && lowered.find(sign) != std::string::npos)
                return std::string(cause.explanation);
    return {};
}

std::string withHostsOnly(std::string_view text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('"', at);
        // Without an opening quote this is npos too, so one test ends the loop for a missing and
        // an unpaired quote; the remainder is copied after the loop.
        const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        const std::string_view quoted = text.substr(open + 1, close - open - 1);
        const std::size_t scheme = quoted.find("://");
        const bool web = scheme != std::string_view::npos && (asciiLower(quoted.substr(0, scheme)) == "https" ||
                                                              asciiLower(quoted.substr(0, scheme)) == "http");
        out.append(text.substr(at, open - at));
        if (web) {
            // The path and query are cut before the search for '@', so an '@' inside them cannot
            // be taken for the end of a user part. From user@host:81/a?b=1 remains user@host:81,
            // then host:81: the port stays, the quotes go.
            std::string_view host = quoted.substr(scheme + 3);
            host = host.substr(0, host.find_first_of("/?#"));
            host = host.substr(host.rfind('@') == std::string_view::npos ? 0 : host.rfind('@') + 1);
            out.append(host);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        at = close + 1;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

std::string withExplanation(std::string_view text)
{
    const std::string shown = withHostsOnly(text);
    const std::string explanation = explanationFor(shown);
    return explanation.empty() ? shown : explanation + " " + shown;
}

} // namespace orvane::ui
