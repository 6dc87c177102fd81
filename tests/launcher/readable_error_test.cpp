/*
 * Checks how raw error texts are turned into what a player reads: a known cause gets a plain
 * sentence in front, and quoted web addresses shrink to their host. Each table pairs an input with
 * its expected text, and withExplanation is checked as the combination of the other two functions.
 */
#include "launcher/flows/readable_error.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::ui {
namespace {

// Different wordings of one cause must lead to the same sentence, so system messages from more
// than one platform stand beside the launcher's own.
TEST(ReadableError, CommonCausesGetAFirstSentenceAPlayerUnderstands)
{
    const std::string unreachable = "The server cannot be reached: check your connection, or try again later.";
    const std::string slow = "The server did not answer in time: try again later.";
    const std::string full = "The disk is full: free some space and try again.";
    const std::string held = "A game file is in use: close the game and try again.";
    const std::string untrusted =
        "The update server sent an update this launcher does not trust, so nothing was changed.";
    const std::string denied = "The launcher may not write there: check that your user may change that folder.";
    // An empty explanation means that nothing is added. "file locked" alone gets the sentence
    // about a file in use, but not when the text already ends with advice to close the game.
    const struct {
        const char* text;
        std::string explanation;
    } cases[] = {
        {"Launch error: get \"https://x/manifest.json\": cannot resolve host", unreachable},
        {"fetch manifest: connection refused", unreachable},
        {"Unable to load news: get \"https://x\": Could not connect to server", unreachable},
        {"get \"https://x\": time limit exceeded", slow},
        {"Patch failed: write Data/patch-T.mpq: No space left on device", full},
        {"Patch failed: There is not enough space on the disk.", full},
        {"rename Data/patch-T.mpq: file locked", held},
        {"The process cannot access the file because it is being used by another process.", held},
        {"configure Duskhollow: write enUS realmlist: open x: Permission denied", denied},
        {"install: Access is denied.", denied},
        {"mkdir Interface/AddOns: Read-only file system", denied},
        {"manifest refused: it is older than one this launcher has taken (sequence 4 after 5)", untrusted},
        {"Launch error: manifest signature verification failed", untrusted},
        // Nothing to add: no known cause, or the text already says what to do.
        {"Ready", ""},
        {"Launch error: configure x: file locked. Close the game and check that the client folder is writable.", ""},
    };
    for (const auto& c : cases) {
        // The cause is looked up in the full text, before any address is shortened.
        EXPECT_EQ(explanationFor(c.text), c.explanation) << c.text;
        const std::string shown = withHostsOnly(c.text);
        // With no explanation the result is just the shortened text, without a leading space;
        // otherwise a single space joins the two.
        EXPECT_EQ(withExplanation(c.text), c.explanation.empty() ? shown : c.explanation + " " + shown) << c.text;
    }
}

// The cache-busting query of a manifest request, and every path, are for the log: a player sees the host.
TEST(ReadableError, WebAddressesShowTheirHostOnly)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"get \"https://updates.orvane.example/downloads/orvane/v2/manifest.json?t=1798968428324754984\": connection "
         "refused",
         "get updates.orvane.example: connection refused"},
        {"download Data/patch-T.mpq: get \"https://cdn.example:8443/p?x=1#y\": timed out",
         "download Data/patch-T.mpq: get cdn.example:8443: timed out"},
        {"install \"Questie\": get \"HTTPS://user@codeload.github.com/a\": 404",
         "install \"Questie\": get codeload.github.com: 404"},
        {"unsafe managed path \"../Wow.exe\"", "unsafe managed path \"../Wow.exe\""},
        {"an unclosed \"https://x/y", "an unclosed \"https://x/y"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withHostsOnly(c.text), c.shown) << c.text;
    // One call must do both steps, adding the sentence and cutting the address. The std::string
    // around the shown text is needed because a literal and a char pointer cannot be added.
    EXPECT_EQ(withExplanation(cases[0].text),
              "The server cannot be reached: check your connection, or try again later. " +
                  std::string(cases[0].shown));
}

} // namespace
} // namespace orvane::ui
