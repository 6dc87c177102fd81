/*
 * Runs the addon search end to end against a loopback HTTPS server, and checks its pure helpers on
 * their own. A test publishes a catalogue and a search answer under fixed paths, calls search, and
 * compares the addons or the error text that come back. Publishing a path again replaces its
 * answer, so one test can walk through several states of the same source. The searches of one test
 * share a catalogue cache that reads the fixture's clock, and the catalogue ages only when the
 * test moves that clock. The last tests skip the search and call the fetching functions directly,
 * to reach the size and redirect limits.
 */
#include "core/addons/repository.h"

#include "support/https_server.h"

#include "build_config.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::HttpsServer;
using namespace std::chrono_literals;

// A loopback server answering for GitHub's four hosts (and one stranger), a configuration pointing at it, and a
// catalogue cache whose clock the test moves.
class AddonRepositoryTest : public ::testing::Test {
protected:
    // The cache keeps a callback that reads now through this, so moving now in a test takes effect
    // at the cache's next look at the time.
    AddonRepositoryTest()
        : server({"api.github.com", "codeload.github.com", "raw.githubusercontent.com", "objects.githubusercontent.com",
                  "evil.example"}),
          cache([this] { return now; })
    {
        // The URLs keep the real host names, so host checks see them as they would in use, while
        // CaPem and Resolve below lead the connection to the loopback server.
        config.AddonCatalogueBaseUrl = server.url("raw.githubusercontent.com", "/cat/main/");
        config.AddonCataloguePage = "https://github.com/example/catalogue";
        config.GithubApiUrl = server.url("api.github.com", "/api");
        config.AddonTrustedHosts = builtInTrustedAddonHosts();
        config.AddonTimeout = 60s;
        config.TestTrust.CaPem = server.caPem();
        config.TestTrust.Resolve = server.resolveEntries();
        server.start();
    }

    // Both paths must match what the search builds from the configured base addresses:
    // "/cat/main/" plus "API/Maddons.json", and "/api" plus "/search/repositories".
    static constexpr const char* cataloguePath = "/cat/main/API/Maddons.json";
    static constexpr const char* searchPath = "/api/search/repositories";

    // Lists, not initializer lists of JSON: a one-element list would turn into its element.
    void serveCatalogue(const std::vector<nlohmann::json>& entries)
    {
        server.serveBytes(cataloguePath, nlohmann::json(entries).dump());
    }
    void serveSearch(const std::vector<nlohmann::json>& items)
    {
        // The items sit inside an object, so an empty list still serves a valid answer with no
        // results, which the search treats differently from a failing GitHub.
        nlohmann::json response = nlohmann::json::object();
        response["items"] = items;
        server.serveBytes(searchPath, response.dump());
    }

    Result<std::vector<Addon>> search(std::string_view query) { return SearchAddons(query, config, cache); }

    static std::vector<std::string> names(const std::vector<Addon>& addons)
    {
        std::vector<std::string> out;
        for (const Addon& a : addons)
            out.push_back(a.Name);
        return out;
    }

    // Members are built in this order: the configuration is filled from the server, and now must
    // exist before the cache that reads it.
    HttpsServer server;
    ServiceConfig config;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + 1h;
    AddonCatalogueCache cache;
};

// The braces yield a JSON object because each element is a pair that starts with a string. The
// description carries blanks at both ends.
nlohmann::json entry(const std::string& title, const std::string& file, nlohmann::json expansion = {"Lichking"})
{
    return {{"title", title}, {"file_name", file}, {"description", "  about " + file + " "}, {"expansion", expansion}};
}

// The name is the part after the slash: for "Owner/Questie" find gives 5 and substr(6) gives
// "Questie". Without a slash, npos + 1 wraps to 0 and the whole text is the name.
nlohmann::json repo(const std::string& fullName, const std::string& description, std::int64_t size = 100)
{
    return {{"full_name", fullName},      {"name", fullName.substr(fullName.find('/') + 1)},
            {"description", description}, {"html_url", "https://github.com/" + fullName},
            {"default_branch", "main"},   {"updated_at", "2024-05-01T10:00:00Z"},
            {"archived", false},          {"size", size},
            {"stargazers_count", 7}};
}

TEST(AddonUrlEscaping, PathSegmentAndQuery)
{
    // A blank is "%20" in a path segment but "+" in a query component. A slash must be escaped
    // too, or one segment would become two; letters outside ASCII are escaped byte by byte.
    EXPECT_EQ(escapePathSegment("Deadly Boss Mods"), "Deadly%20Boss%20Mods");
    EXPECT_EQ(escapePathSegment("a/b?c;d,e+f&g=h@i:j$"), "a%2Fb%3Fc%3Bd%2Ce%2Bf%26g%3Dh%40i%3Aj%24");
    EXPECT_EQ(escapePathSegment("Az09-._~\xC3\xA4"), "Az09-._~%C3%A4");
    EXPECT_EQ(escapeQueryComponent("dbm 3.3.5a in:name,description"), "dbm+3.3.5a+in%3Aname%2Cdescription");
}

TEST(MaddonsAddons, KeepsSafeLichKingEntries)
{
    ServiceConfig config;
    config.AddonCatalogueBaseUrl = "https://raw.githubusercontent.com/x/y/main/";
    config.AddonCataloguePage = "https://github.com/x/y";
    // The first entry needs its expansion trimmed and compared without regard to letter case. The
    // second has a blank title, so its file name becomes the addon's name; one matching expansion
    // among several is enough.
    std::vector<MaddonsEntry> entries = {
        {"Atlas", "Atlas", "Maps ", {" lichking "}},
        {"  ", "Deadly Boss Mods", "", {"Vanilla", "LICHKING"}},
        {"Classic only", "Classic", "", {"Vanilla"}},
    };
    // The file name becomes a path, so names that Windows cannot hold as plain files are dropped:
    // device names in either letter case and with an extension, a trailing dot or blank, a colon,
    // and the empty name.
    for (const char* unsafe : {"CON", "aux.lua", "Lpt3", "dot.", "space ", "a:b", ""})
        entries.push_back({"Bad", unsafe, "", {"Lichking"}});

    // Ten entries go in: one has the wrong expansion and seven have unusable file names, which
    // leaves two.
    const std::vector<Addon> addons = maddonsAddons(entries, config);
    ASSERT_EQ(addons.size(), 2u);
    // No version: the catalogue names the game's expansion, never the addon's own version.
    EXPECT_EQ(addons[0], (Addon{"maddons:atlas", "Atlas", "", "Maddons Manager", "Maps", "https://github.com/x/y",
                                "https://raw.githubusercontent.com/x/y/main/API/Addons/Lichking/Atlas/Atlas.zip"}));
    // The ID is in lower case, while the name and the address keep the letter case. The file name
    // appears twice in the address, as folder and as archive, escaped both times.
    EXPECT_EQ(addons[1].ID, "maddons:deadly boss mods");
    EXPECT_EQ(addons[1].Name, "Deadly Boss Mods");
    EXPECT_EQ(addons[1].DownloadURL, "https://raw.githubusercontent.com/x/y/main/API/Addons/Lichking/"
                                     "Deadly%20Boss%20Mods/Deadly%20Boss%20Mods.zip");
}

// The update stamp as GitHub sends it: kept when it is a valid RFC 3339 time, dropped when it is the zero time
// ("never"), an error otherwise.
TEST(GithubSearchDecoding, UpdateStamps)
{
    struct StampCase {
        std::string stamp;
        std::string kept; // UpdatedAt after decoding
        bool valid;
    };
    // The zero time is recognised by its instant, not its spelling: "+00:00" and a fraction of
    // zeros count as zero, but ".1" or an offset of one hour is another instant and stays. Kept
    // stamps pass through unchanged, trailing zeros and offset included. A leap second is
    // accepted; hour 24, a dot without digits, and an offset without a colon are not.
    const std::vector<StampCase> cases = {
        {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z", true},
        {"2024-05-01T10:00:00.5Z", "2024-05-01T10:00:00.5Z", true},
        {"2024-05-01T10:00:00.000120+02:00", "2024-05-01T10:00:00.000120+02:00", true},
        {"2024-05-01T23:59:60-05:00", "2024-05-01T23:59:60-05:00", true},
        {"0001-01-01T00:00:00Z", "", true},
        {"0001-01-01T00:00:00.000Z", "", true},
        {"0001-01-01T00:00:00+00:00", "", true},
        {"0001-01-01T00:00:00.1Z", "0001-01-01T00:00:00.1Z", true},
        {"0001-01-01T00:00:00+01:00", "0001-01-01T00:00:00+01:00", true},
        {"2024-05-01T10:00:00.Z", "", false},
        {"2024-05-01T10:00:00.5", "", false},
        {"2024-05-01T10:00:00.5x", "", false},
        {"2024-05-01 10:00:00Z", "", false},
        {"2024-13-01T10:00:00Z", "", false},
        {"2024-05-00T10:00:00Z", "", false},
        {"2024-05-01T24:00:00Z", "", false},
        {"2024-05-01T10:00:00+0200", "", false},
        {"2024-05-01", "", false},
    };
    for (const StampCase& c : cases) {
        nlohmann::json document = nlohmann::json::object();
        // json::array keeps the outer list an array; the inner list of pairs becomes the one
        // object in it.
        document["items"] = nlohmann::json::array({{{"full_name", "a/b"}, {"updated_at", c.stamp}}});
        GithubSearchResponse response;
        const Error e = decodeGithubSearch(document, response);
        // For a refused stamp only the message counts, which quotes the stamp as received; the
        // response is not looked at.
        if (!c.valid) {
            EXPECT_EQ(e.text(), "parsing time \"" + c.stamp + "\" as RFC 3339") << c.stamp;
            continue;
        }
        ASSERT_FALSE(e.failed()) << c.stamp << ": " << e.text();
        ASSERT_EQ(response.Items.size(), 1u);
        EXPECT_EQ(response.Items[0].UpdatedAt, c.kept) << c.stamp;
    }
}

TEST_F(AddonRepositoryTest, ShortQueryListsTheCatalogueOnly)
{
    serveCatalogue({entry("Zeta", "Zeta"), entry("alpha", "alpha"), entry("Mid", "Mid")});
    serveSearch({repo("someone/alpha", "x")});
    // The query is trimmed before its length counts, so " z " is one character and GitHub is not
    // asked.
    for (const char* query : {"", "  ", "a", " z "}) {
        const auto found = search(query);
        ASSERT_TRUE(found.ok()) << found.error.text();
        // Sorting ignores letter case: in byte order "alpha" would come after "Zeta". The query "
        // z " does not narrow the catalogue either.
        EXPECT_EQ(names(found.value), (std::vector<std::string>{"alpha", "Mid", "Zeta"})) << query;
    }
    EXPECT_EQ(server.requestCount(searchPath), 0u);

    // The four searches share one cached catalogue, so the first recorded request is the one to
    // inspect.
    const test::RecordedRequest request = server.requestsTo(cataloguePath).at(0);
    EXPECT_EQ(request.header("Accept"), "application/vnd.github+json, application/json");
    EXPECT_EQ(request.header("User-Agent"), std::string("OrvaneLauncher/") + build::launcherVersion);
    EXPECT_EQ(request.header("X-GitHub-Api-Version"), "2022-11-28");
}

TEST_F(AddonRepositoryTest, CatalogueIsFetchedAtMostOncePerFifteenMinutes)
{
    serveCatalogue({entry("Atlas", "Atlas")});
    ASSERT_TRUE(search("").ok());
    // The limit is exact: at 899 seconds the cached list still serves, and one second later, at
    // 900, the catalogue is fetched again.
    now += 899s;
    ASSERT_TRUE(search("").ok());
    EXPECT_EQ(server.requestCount(cataloguePath), 1u);
    now += 1s;
    serveCatalogue({entry("Atlas", "Atlas"), entry("Bagnon", "Bagnon")});
    const auto refreshed = search("");
    EXPECT_EQ(server.requestCount(cataloguePath), 2u);
    EXPECT_EQ(names(refreshed.value), (std::vector<std::string>{"Atlas", "Bagnon"}));
}

TEST_F(AddonRepositoryTest, FailedRefreshKeepsNothingStale)
{
    serveCatalogue({entry("Atlas", "Atlas")});
    ASSERT_TRUE(search("").ok());
    // Sixteen minutes put the cached list past its fifteen. The empty query asks the catalogue
    // alone, so its failure is the result of the whole search, and the expired list is not used as
    // a fallback.
    now += 16min;
    server.serveBytes(cataloguePath, "down", 503);
    const auto failed = search("");
    EXPECT_EQ(failed.error.text(),
              "Maddons Manager catalogue is unavailable: repository returned 503 Service Unavailable");
    // A catalogue without a usable entry is an error too, and does not replace the list either.
    serveCatalogue({entry("Classic", "Classic", {"Vanilla"})});
    // The clock has not moved since the failed refresh, so this different message shows that a
    // failure is not cached: the next search asks again at once.
    EXPECT_EQ(search("").error.text(),
              "Maddons Manager catalogue is unavailable: catalogue contains no Lich King addons");
}

TEST_F(AddonRepositoryTest, GitHubResultsAreConvertedFilteredAndSorted)
{
    serveCatalogue({entry("Questie", "Questie")});
    nlohmann::json archived = repo("old/questie-archive", "quest helper");
    // Archived repositories are dropped from the answer as well, although the query already asks
    // GitHub to leave them out.
    archived["archived"] = true;
    nlohmann::json noTime = repo("b/QuestHelper", "quest helper for wotlk");
    noTime.erase("updated_at");
    nlohmann::json nullDescription = repo("c/nothing", "");
    // A null description must not fail the decoding of the whole answer; this repository is
    // dropped only because neither query word occurs in it.
    nullDescription["description"] = nullptr;
    // 262144 is the largest size that is kept; the repository one above it is dropped although its
    // name and description match.
    serveSearch({repo("Owner/Questie", "  Quest helper, all 3.3.5a quests  ", 262144), noTime,
                 repo("big/quest-helper-huge", "quest helper", 262145), archived, nullDescription,
                 repo("d/wrong", "no match here")});

    // Each word must occur, in either order and letter case, so "helper QUEST" finds "Quest
    // helper". Two repositories pass; the third result is the catalogue's entry, which is not
    // filtered by the query.
    const auto found = search("  helper QUEST ");
    ASSERT_TRUE(found.ok()) << found.error.text();
    ASSERT_EQ(found.value.size(), 3u);
    // "questhelper" sorts before "questie" because h precedes i. Without an update stamp the
    // version is the branch alone.
    EXPECT_EQ(found.value[0].Name, "QuestHelper");
    EXPECT_EQ(found.value[0].Version, "main");
    // The same name in another letter case: "GitHub" sorts before "Maddons Manager".
    EXPECT_EQ(found.value[1], (Addon{"github:owner/questie", "Questie", "main \u00B7 2024-05-01", "GitHub",
                                     "Quest helper, all 3.3.5a quests", "https://github.com/Owner/Questie",
                                     config.GithubApiUrl + "/repos/Owner/Questie/zipball/main"}));
    EXPECT_EQ(found.value[2].Source, "Maddons Manager");

    const test::RecordedRequest request = server.requestsTo(searchPath).at(0);
    // The typed words come first, trimmed but in their own letter case, followed by the fixed
    // search terms. The comparison is exact, so the order of the parameters matters here.
    EXPECT_EQ(request.query, "per_page=20&sort=stars&order=desc&q=helper+QUEST+3.3.5a+addon+in%3Aname%2Cdescription%"
                             "2Creadme+archived%3Afalse+fork%3Afalse");
}

TEST_F(AddonRepositoryTest, UpdateDateIsTakenInTheStampsOwnZone)
{
    serveCatalogue({entry("Atlas", "Atlas")});
    nlohmann::json late = repo("a/zone-addon", "zone");
    // In UTC this instant is 04:30 on 2 May; the version must still show 1 May, the date written
    // in the stamp.
    late["updated_at"] = "2024-05-01T23:30:00-05:00";
    late["default_branch"] = "release/3.3.5";
    serveSearch({late});
    const auto found = search("zone");
    ASSERT_EQ(found.value.size(), 2u);
    EXPECT_EQ(found.value[1].Version, "release/3.3.5 \u00B7 2024-05-01");
    // The branch keeps its slash in the version text, but in the address it must be "%2F" to stay
    // one path segment.
    EXPECT_EQ(found.value[1].DownloadURL, config.GithubApiUrl + "/repos/a/zone-addon/zipball/release%2F3.3.5");
}

TEST_F(AddonRepositoryTest, OneSourceDownIsNotAnError)
{
    server.serveBytes(cataloguePath, "", 500);
    serveSearch({repo("a/Recount", "damage meter")});
    auto found = search("recount");
    ASSERT_TRUE(found.ok()) << found.error.text();
    EXPECT_EQ(names(found.value), std::vector<std::string>{"Recount"});

    // The catalogue's failure above was not cached, so it is asked again without moving the clock.
    // Now GitHub is the failing source: its status is 200, but the JSON is cut off.
    serveCatalogue({entry("Atlas", "Atlas")});
    server.serveBytes(searchPath, "{", 200);
    found = search("atlas");
    ASSERT_TRUE(found.ok()) << found.error.text();
    EXPECT_EQ(names(found.value), std::vector<std::string>{"Atlas"});
}

TEST_F(AddonRepositoryTest, FailuresWithNothingFound)
{
    server.serveBytes(cataloguePath, "", 500);
    server.serveBytes(searchPath, "", 403);
    // With both sources down, one message names each source with its own reason.
    EXPECT_EQ(search("recount").error.text(),
              "addon repositories are unavailable: Maddons Manager: repository returned 500 Internal Server Error; "
              "GitHub: repository returned 403 Forbidden");

    // GitHub now answers with an empty list. That is no failure, so the error speaks of the
    // catalogue alone.
    serveSearch({});
    EXPECT_EQ(search("recount").error.text(),
              "Maddons Manager catalogue is unavailable: repository returned 500 Internal Server Error");

    serveCatalogue({entry("Atlas", "Atlas")});
    // "[1]" is valid JSON but not the object a search answer has to be; the catalogue's list is
    // returned all the same.
    server.serveBytes(searchPath, "[1]", 200);
    EXPECT_EQ(search("zzz").value.size(), 1u) << "the catalogue list is not filtered";
}

TEST_F(AddonRepositoryTest, AnswerThatIsNotJson)
{
    server.serveBytes(searchPath, "not json", 200);
    const auto found = searchGitHubAddons("abc", config);
    // rfind from position 0 tests for a prefix; what follows it is the decoder's own wording and
    // is left open.
    EXPECT_EQ(found.error.text().rfind("decode repository response: ", 0), 0u) << found.error.text();
}

TEST_F(AddonRepositoryTest, ResponseSizeLimit)
{
    // A JSON array padded with white space to an exact length.
    auto padded = [](std::size_t length) { return "[" + std::string(length - 2, ' ') + "]"; };
    // The limit itself is still accepted and one byte more is refused. Two brackets plus length -
    // 2 blanks give the exact length, and an empty array decodes without an error, so only the
    // size can make the difference.
    server.serveBytes("/cat/exact.json", padded(addonJsonLimit));
    server.serveBytes("/cat/over.json", padded(addonJsonLimit + 1));
    std::vector<MaddonsEntry> entries;
    auto decode = [&](const nlohmann::json& d) { return decodeMaddonsCatalogue(d, entries); };
    EXPECT_FALSE(
        fetchAddonJSON(config, server.url("raw.githubusercontent.com", "/cat/exact.json"), addonJsonLimit, decode)
            .failed());
    EXPECT_EQ(fetchAddonJSON(config, server.url("raw.githubusercontent.com", "/cat/over.json"), addonJsonLimit, decode)
                  .text(),
              "repository response is too large");
}

TEST_F(AddonRepositoryTest, RedirectsStayOnTrustedHosts)
{
    const std::string body = nlohmann::json::array({entry("Atlas", "Atlas")}).dump();
    server.serveBytes("/final.json", body);
    server.redirect("/to-codeload", server.url("codeload.github.com", "/final.json"));
    server.redirect("/to-stranger", server.url("evil.example", "/final.json"));
    // The host is a trusted one, so only the change from HTTPS to plain HTTP can cause the
    // refusal.
    server.redirect("/to-plain", "http://codeload.github.com:" + std::to_string(server.port()) + "/final.json");
    // A chain: /hop1 -> /hop2 -> ... -> /final.json
    for (int i = 1; i <= 5; ++i)
        server.redirect("/hop" + std::to_string(i), i == 5 ? "/final.json" : "/hop" + std::to_string(i + 1));

    std::vector<MaddonsEntry> entries;
    auto fetch = [&](const std::string& host, const std::string& path) {
        return fetchAddonJSON(config, server.url(host, path), addonJsonLimit,
                              [&](const nlohmann::json& d) { return decodeMaddonsCatalogue(d, entries); });
    };
    const std::string refused = "addon download redirected outside trusted repositories";

    EXPECT_FALSE(fetch("api.github.com", "/to-codeload").failed());
    EXPECT_EQ(entries.size(), 1u);
    for (const char* path : {"/to-stranger", "/to-plain"}) {
        // The refusal is searched for inside the message, since other text may surround it.
        const Error e = fetch("api.github.com", path);
        EXPECT_NE(e.text().find(refused), std::string::npos) << path << ": " << e.text();
    }
    // The one request came from "/to-codeload". The count has to be taken before the chains below,
    // which reach the same file.
    EXPECT_EQ(server.requestCount("/final.json"), 1u) << "no request may reach a refused address";

    // Four redirects are followed (five requests); the fifth redirect is refused.
    EXPECT_FALSE(fetch("api.github.com", "/hop2").failed());
    // From "/hop1" the chain needs five redirects to arrive, one more than from "/hop2". The
    // refusal reads the same as for an untrusted host.
    const Error fifth = fetch("api.github.com", "/hop1");
    EXPECT_NE(fifth.text().find(refused), std::string::npos) << fifth.text();
}

} // namespace
} // namespace orvane
