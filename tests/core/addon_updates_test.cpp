// Updates of installed addons against a loopback stand-in for GitHub's API and the catalogue, with real archives
// and a real game folder.

#include "core/addons/updates.h"

#include "core/addons/archive_install.h"
#include "core/addons/manage.h"

#include "support/https_server.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

#include "base/paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

// Forty hexadecimal digits each, the form of a full commit name; the tests tell two commits apart
// by them.
const std::string sha1 = "1111111111111111111111111111111111111111";
const std::string sha2 = "2222222222222222222222222222222222222222";

// Each test plays both sides: it publishes versions on the server, then installs, checks and
// updates through the real functions. The helpers read records and files from disk again at each
// call, so they show what was really stored. A version has to be published before the install or
// check that is to see it.
class AddonUpdatesTest : public ::testing::Test {
protected:
    // The last host is served as well, so a request that wrongly went there would be recorded
    // rather than lost.
    test::HttpsServer server{{"api.github.com", "codeload.github.com", "raw.githubusercontent.com", "evil.example"}};
    ServiceConfig config;
    test::TempDir dir;
    // The two paths below are built from the members above them, so the order of declaration
    // matters.
    fs::path client = dir / "World of Warcraft";
    fs::path addons = client / "Interface" / "AddOns";

    AddonUpdatesTest()
    {
        config.AddonTrustedHosts = builtInTrustedAddonHosts();
        config.AddonTimeout = std::chrono::seconds(60);
        config.GithubApiUrl = server.url("api.github.com", "/api");
        config.TestTrust.CaPem = server.caPem();
        config.TestTrust.Resolve = server.resolveEntries();
        test::writeGameFolder(pathToUtf8(client));
        server.start();
    }

    // An addon of one folder; `padding` bytes that do not compress make the archive large.
    static std::string archive(const std::string& folder, const std::string& version, std::size_t padding = 0)
    {
        std::string noise(padding, '\0');
        // The fixed seed makes equal arguments give equal noise, so a test can build an archive a
        // second time just to learn its size.
        std::mt19937 random(7);
        for (char& c : noise)
            c = static_cast<char>(random());
        // The outer "repo-main" folder is not part of the installed path: the files end up in
        // AddOns under the addon's own folder. The version stands in the .toc file, from which the
        // record gets it, and in code.lua, where code() reads it to tell which archive was
        // installed.
        return test::buildZip({ZipEntry::file("repo-main/" + folder + "/" + folder + ".toc",
                                              "## Interface: 30300\n## Version: " + version + "\n"),
                               ZipEntry::file("repo-main/" + folder + "/code.lua", "-- " + version),
                               ZipEntry::file("repo-main/" + folder + "/media.blp", noise)});
    }

    // The addons as the search finds them: the repository "owner/dbm" (default branch "main") and a catalogue entry.
    Addon githubAddon() const
    {
        // The address names the branch. When a release or commit is found, its name takes the
        // place of "main", as in "zipball/v1.0", while the record keeps this address as its origin
        // for later checks.
        return {"github:owner/dbm",
                "dbm",
                "main \u00b7 2026-12-01",
                std::string(githubAddonSource),
                "",
                "",
                config.GithubApiUrl + "/repos/owner/dbm/zipball/main"};
    }

    Addon catalogueAddon() const
    {
        // This address is the same for each version of the archive, and the entry carries no
        // version, so only the server's ETag can tell two versions apart.
        return {"maddons:atlas",
                "Atlas",
                "",
                std::string(catalogueAddonSource),
                "",
                "",
                server.url("raw.githubusercontent.com", "/cat/Atlas/Atlas.zip")};
    }

    // Publishing a second release changes what "latest" names, but the archive of the first stays
    // available under its own tag.
    void publishRelease(const std::string& tag, const std::string& version)
    {
        server.serveBytes("/api/repos/owner/dbm/releases/latest", nlohmann::json{{"tag_name", tag}}.dump(), 200,
                          "application/json");
        server.serveBytes("/api/repos/owner/dbm/zipball/" + tag, archive("DBM", version));
    }

    // The answer is the bare commit name, not JSON. No release is published here: a test that also
    // called publishRelease would get the release, because the lookup tries that first.
    void publishCommit(const std::string& sha, const std::string& version)
    {
        server.serveBytes("/api/repos/owner/dbm/commits/main", sha, 200, "application/vnd.github.sha");
        server.serveBytes("/api/repos/owner/dbm/zipball/" + sha, archive("DBM", version));
    }

    // The ETag is passed with its quotes, which belong to the value and are also found in the
    // recorded revision.
    void publishCatalogue(const std::string& etag, const std::string& version, std::size_t padding = 0)
    {
        server.serveFile("/cat/Atlas/Atlas.zip", {.body = archive("Atlas", version, padding), .etag = etag});
    }

    // A failed ASSERT in a helper leaves only the helper; the calling test goes on and fails at
    // its later expectations.
    void install(const Addon& addon)
    {
        const Result<InstalledAddons> installed = InstallAddon(pathToUtf8(client), nullptr, addon, config);
        ASSERT_TRUE(installed.ok()) << installed.error.text();
    }

    // Installs what the given state names, without a new check, so a test can apply a state that
    // has since become outdated.
    void update(const AddonUpdateState& state)
    {
        const Result<InstalledAddons> installed = installAddonUpdate(pathToUtf8(client), nullptr, state, config);
        ASSERT_TRUE(installed.ok()) << installed.error.text();
    }

    // A missing record marks the test as failed and gives an empty one, so callers can read the
    // result without a null check.
    AddonRecord record(const std::string& id) const
    {
        for (const AddonRecord& r : readAddonRecords(addons).Addons)
            if (r.ID == id)
                return r;
        ADD_FAILURE() << "no record of " << id;
        return {};
    }

    std::vector<AddonUpdateState> check() const { return checkAddonUpdates(pathToUtf8(client), config); }

    // Whether the check offers an update of the first addon as it is recorded now.
    bool offered() const
    {
        // Each call runs a check of its own and so adds requests to the server's counts. An empty
        // list of states or records counts as no offer, which also guards the two accesses to
        // element 0.
        const std::vector<AddonUpdateState> states = check();
        const AddonRecords records = readAddonRecords(addons);
        return !states.empty() && !records.Addons.empty() && states[0].availableFor(records.Addons[0]);
    }

    std::string code(const std::string& folder) const { return test::readFile(addons / folder / "code.lua"); }
};

TEST_F(AddonUpdatesTest, AGitHubAddonFollowsItsLatestRelease)
{
    publishRelease("v1.0", "1.0");
    install(githubAddon());
    EXPECT_EQ(code("DBM"), "-- 1.0");
    const AddonRecord first = record("github:owner/dbm");
    EXPECT_EQ(first.Installed.Revision, "v1.0");
    EXPECT_EQ(first.Origin, githubAddon().DownloadURL);
    EXPECT_EQ(server.requestCount("/api/repos/owner/dbm/zipball/main"), 0u) << "the release is what is installed";

    std::vector<AddonUpdateState> states = check();
    ASSERT_EQ(states.size(), 1u);
    // The latest tag equals the recorded revision, so nothing is offered, and the check must not
    // have failed either.
    EXPECT_FALSE(states[0].availableFor(first));
    EXPECT_TRUE(states[0].Failure.ok()) << states[0].Failure.text();

    publishRelease("v2.0", "2.0");
    // The edit stands between the two versions: it must be reported as a local change, be replaced
    // by the update, and come back with the rollback.
    test::writeFile(addons / "DBM" / "code.lua", "-- my change");
    states = check();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].availableFor(first));
    EXPECT_EQ(states[0].LatestVersion, "v2.0");
    EXPECT_EQ(locallyEditedFilesOf(pathToUtf8(client), "github:owner/dbm"), std::vector<std::string>{"DBM/code.lua"});

    update(states[0]);
    EXPECT_EQ(code("DBM"), "-- 2.0");
    const AddonRecord second = record("github:owner/dbm");
    // Revision is the release's tag, "v2.0", by which versions are compared; Version is the text
    // of the .toc file, "2.0".
    EXPECT_EQ(second.Installed.Revision, "v2.0");
    EXPECT_EQ(second.Installed.Version, "2.0");
    // Previous is optional and must be present before it is read. It holds the version that the
    // update replaced.
    ASSERT_TRUE(second.Previous);
    EXPECT_EQ(second.Previous->Revision, "v1.0");
    EXPECT_EQ(second.Origin, first.Origin) << "updates keep looking where the addon was found";
    EXPECT_FALSE(offered());
    EXPECT_TRUE(states[0].availableFor(first)) << "an earlier check holds for the version it saw";

    // Rolled back, the older release is installed and the newer one is offered again.
    ASSERT_TRUE(rollBackAddon(pathToUtf8(client), "github:owner/dbm").ok());
    // The rollback restores the folder as it was just before the update, with the local edit, and
    // not the archive as it was published.
    EXPECT_EQ(code("DBM"), "-- my change");
    EXPECT_TRUE(offered());
}

TEST_F(AddonUpdatesTest, WithoutReleasesTheBranchsNewestCommitIsTheVersion)
{
    // With no release published, the lookup falls back to the branch's newest commit, and the
    // archive is fetched under that commit's name.
    publishCommit(sha1, "1.0");
    install(githubAddon());
    EXPECT_EQ(code("DBM"), "-- 1.0");
    EXPECT_EQ(record("github:owner/dbm").Installed.Revision, sha1);
    EXPECT_EQ(server.requestsTo("/api/repos/owner/dbm/commits/main").at(0).header("Accept"),
              "application/vnd.github.sha")
        << "the SHA alone, not the whole commit";
    EXPECT_FALSE(offered());

    publishCommit(sha2, "2.0");
    // The states are taken before offered() runs its own check; both see the same commit.
    const std::vector<AddonUpdateState> states = check();
    ASSERT_TRUE(offered());
    // A commit has no version text, so the first seven digits of its name are shown.
    EXPECT_EQ(states.at(0).LatestVersion, "commit 2222222");
    update(states[0]);
    EXPECT_EQ(code("DBM"), "-- 2.0");
}

TEST_F(AddonUpdatesTest, ACatalogueAddonIsKnownByItsArchivesValidator)
{
    // 32 << 20 is 33554432 bytes of noise, which does not compress. The installation serves the
    // archive once; if the check fetched it as well, the total would reach twice this size.
    const std::size_t size = archive("Atlas", "1.0", 32 << 20).size();
    publishCatalogue("\"a1\"", "1.0", 32 << 20);
    install(catalogueAddon());
    EXPECT_EQ(record("maddons:atlas").Installed.Revision, "\"a1\"");
    EXPECT_FALSE(offered());
    EXPECT_LT(server.bytesServed("/cat/Atlas/Atlas.zip"), 2 * size) << "a check does not download the archive";

    publishCatalogue("\"a2\"", "2.0");
    const std::vector<AddonUpdateState> states = check();
    ASSERT_TRUE(offered());
    // An ETag means nothing to a reader, so no version text is offered, although the update itself
    // is.
    EXPECT_EQ(states.at(0).LatestVersion, "");
    update(states[0]);
    EXPECT_EQ(code("Atlas"), "-- 2.0");
    EXPECT_EQ(record("maddons:atlas").Installed.Revision, "\"a2\"");
    EXPECT_FALSE(offered());
}

TEST_F(AddonUpdatesTest, AHostileUpdateIsRefusedAndTheInstalledVersionStays)
{
    publishRelease("v1.0", "1.0");
    install(githubAddon());
    const AddonRecords before = readAddonRecords(addons);

    // The answers are served directly because publishRelease would put a well-formed archive
    // behind the tag.
    server.serveBytes("/api/repos/owner/dbm/releases/latest", R"({"tag_name":"v2.0"})", 200, "application/json");
    // Seen from AddOns, the second path climbs from DBM through AddOns and Interface to the client
    // folder and would replace the game's executable. The first entry is harmless, so the refusal
    // has to cover the whole archive, not just the bad entry.
    server.serveBytes("/api/repos/owner/dbm/zipball/v2.0",
                      test::buildZip({ZipEntry::file("DBM/DBM.toc", "## Interface: 30300\n"),
                                      ZipEntry::file("DBM/../../../Wow.exe", "MZ")}));
    const std::vector<AddonUpdateState> states = check();
    ASSERT_TRUE(offered());
    const Result<InstalledAddons> refused = installAddonUpdate(pathToUtf8(client), nullptr, states[0], config);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(code("DBM"), "-- 1.0");
    // Neither the files nor the records may change, so the old version stays installed and the
    // same update is offered again.
    EXPECT_EQ(readAddonRecords(addons).Addons, before.Addons);
    EXPECT_TRUE(offered()) << "the update is still offered";
}

TEST_F(AddonUpdatesTest, SourcesThatCannotBeAskedAreReportedPerAddon)
{
    publishRelease("v1.0", "1.0");
    install(githubAddon());
    publishCatalogue("\"a1\"", "1.0");
    install(catalogueAddon());

    // serve sets the server up for one case. What it sets stays for the following cases, so each
    // case replaces the answer for the latest release itself.
    struct Case {
        const char* name;
        std::function<void()> serve;
        std::string failure; // a part of the GitHub addon's failure
    };
    // Only a 404 for the latest release means that there is none and leads on to the branch's
    // commit. A 403, a 503, a blank tag or an unreadable answer ends the lookup as a failure, so
    // that an unknown state is not taken for a missing release.
    const std::vector<Case> cases = {
        {"server error", [&] { server.serveBytes("/api/repos/owner/dbm/releases/latest", "busy", 503); },
         "503 Service Unavailable"},
        {"no tag", [&] { server.serveBytes("/api/repos/owner/dbm/releases/latest", R"({"tag_name":" "})", 200); },
         "no usable tag"},
        {"not a commit",
         [&] {
             server.serveBytes("/api/repos/owner/dbm/releases/latest", "{}", 404);
             // The commit name becomes part of the archive's address, so an answer that is not one
             // is refused even with status 200.
             server.serveBytes("/api/repos/owner/dbm/commits/main", "../../x", 200);
         },
         "\"../../x\" is not a commit"},
        {"not JSON", [&] { server.serveBytes("/api/repos/owner/dbm/releases/latest", "<html>", 200); },
         "decode repository response"},
        {"rate limited", [&] { server.serveBytes("/api/repos/owner/dbm/releases/latest", "{}", 403); },
         "403 Forbidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        const std::vector<AddonUpdateState> states = check();
        // The GitHub addon was installed first and is the first state here; the catalogue addon's
        // archive stays available throughout.
        ASSERT_EQ(states.size(), 2u);
        EXPECT_TRUE(states[0].LatestRevision.empty());
        EXPECT_NE(states[0].Failure.text().find(c.failure), std::string::npos) << states[0].Failure.text();
        EXPECT_EQ(states[0].Failure.text().rfind("dbm: ", 0), 0u) << "the failure names the addon";
        EXPECT_TRUE(states[1].Failure.ok()) << "the other addon is still checked";
    }
}

TEST_F(AddonUpdatesTest, OnlyAddonsInstalledFromASourceAreAsked)
{
    // By hand, removed, or recorded with an address that leaves the trusted hosts.
    test::writeFile(addons / "Bagnon" / "Bagnon.toc", "## Interface: 30300\n");
    publishCatalogue("\"a1\"", "1.0");
    install(catalogueAddon());
    InstalledAddon atlas;
    // The folder made by hand has no record, so the addon that has one is the one installed above.
    for (const InstalledAddon& a : listInstalledAddons(addons).value)
        if (a.Record)
            atlas = a;
    ASSERT_TRUE(removeAddon(pathToUtf8(client), atlas).ok());
    // Counted after the removal, so a later request of any kind shows up. The record outlives the
    // removal, as the restore below needs it, yet a removed addon must not be asked about.
    const std::size_t asked = server.requests().size();
    EXPECT_TRUE(check().empty());
    EXPECT_EQ(server.requests().size(), asked);

    ASSERT_TRUE(restoreAddon(pathToUtf8(client), "maddons:atlas").ok());
    AddonRecords records = readAddonRecords(addons);
    // The changed origin points to a host that this server does answer for, so a request to it
    // would raise the count. The address has to be refused before a connection is made.
    records.Addons.at(0).Origin = server.url("evil.example", "/Atlas.zip");
    ASSERT_TRUE(writeAddonRecords(addons, records).ok());
    const std::vector<AddonUpdateState> states = check();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_NE(states[0].Failure.text().find("not from a trusted repository"), std::string::npos)
        << states[0].Failure.text();
    EXPECT_EQ(server.requests().size(), asked) << "an untrusted address is never contacted";
}

TEST_F(AddonUpdatesTest, AGitHubInstallWithoutAnAnswerTakesTheBranchArchive)
{
    // GitHub names neither a release nor a commit: the branch's archive is installed, with no revision. The check
    // asks as the installation did and finds that archive: nothing failed and nothing is offered. Only an archive
    // that is gone too (or cannot be asked) fails, and the next check that gets a named version offers it.
    const std::string branchArchive = "/api/repos/owner/dbm/zipball/main";
    // Only the branch's archive is served, so the lookups for a release and a commit both find
    // nothing.
    server.serveBytes(branchArchive, archive("DBM", "1.0"));
    install(githubAddon());
    EXPECT_EQ(code("DBM"), "-- 1.0");
    EXPECT_EQ(record("github:owner/dbm").Installed.Revision, "");
    const std::vector<AddonUpdateState> found = check();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].Failure.ok()) << found[0].Failure.text();
    // An empty revision without a failure means that no version could be named, so there is
    // nothing to compare and nothing to offer.
    EXPECT_EQ(found[0].LatestRevision, "");
    EXPECT_FALSE(offered());
    EXPECT_EQ(server.requestCount(branchArchive), 3u) << "the installation's download, then each check's question";

    const struct {
        const char* name;
        int status;
        std::string failure;
    } gone[] = {
        {"the branch is gone", 404, "dbm: the repository has no release and no branch \"main\""},
        {"GitHub is down", 503, "dbm: look up the branch's archive: repository returned 503 Service Unavailable"},
    };
    for (const auto& c : gone) {
        SCOPED_TRACE(c.name);
        server.serveBytes(branchArchive, "", c.status);
        const std::vector<AddonUpdateState> states = check();
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].Failure.text(), c.failure);
        // Only the missing branch is marked with this kind, so a caller can tell an addon that has
        // no version left from a source that is down for now.
        EXPECT_EQ(states[0].Failure.is(addonNoVersionKind), c.status == 404);
    }

    publishRelease("v1.0", "1.0");
    // The recorded revision is still empty and differs from "v1.0", so the first named version
    // counts as an update.
    EXPECT_TRUE(offered());
}

TEST_F(AddonUpdatesTest, AnInstallOrUpdateNeverTakesAnotherVersionThanTheOneNamed)
{
    // GitHub refuses to say (a rate limit): the installation fails rather than take the branch as it is.
    server.serveBytes("/api/repos/owner/dbm/releases/latest", "{}", 403);
    // The branch's archive is available, so the installation below fails by its own rule and not
    // for want of a file.
    server.serveBytes("/api/repos/owner/dbm/zipball/main", archive("DBM", "0.9"));
    const Result<InstalledAddons> refused = InstallAddon(pathToUtf8(client), nullptr, githubAddon(), config);
    EXPECT_EQ(refused.error.text(), "download dbm: look up the latest release: repository returned 403 Forbidden");
    EXPECT_FALSE(fs::exists(addons / "DBM"));

    // The update installs what the check found, even when a newer release appears meanwhile.
    publishRelease("v1.0", "1.0");
    // publishRelease replaces the 403 answer, so this installation finds its release.
    install(githubAddon());
    publishRelease("v2.0", "2.0");
    const std::vector<AddonUpdateState> states = check();
    // The latest release changes after the check, but the state still names v2.0, whose archive
    // remains under its own tag.
    publishRelease("v3.0", "3.0");
    update(states.at(0));
    EXPECT_EQ(code("DBM"), "-- 2.0");
    EXPECT_EQ(record("github:owner/dbm").Installed.Revision, "v2.0");
    EXPECT_TRUE(offered()) << "v3.0 is the next update";
    // The branch's archive was available from the start of the test, so the zero shows that
    // neither the installations nor the update fell back to it.
    EXPECT_EQ(server.requestCount("/api/repos/owner/dbm/zipball/main"), 0u);
}

} // namespace
} // namespace orvane
