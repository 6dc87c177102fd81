// An update host that may answer anything but cannot sign, against a launcher that took the current manifest and
// installed its files: every attack is refused, and neither the game folder nor what the launcher remembers
// changes.

#include "core/content/content.h"
#include "core/manifest/trust.h"

#include "core/crypto/base64.h"
#include "core/crypto/sha256.h"
#include "core/server_fixture.h"
#include "core/trust_world.h"
#include "publish/keys.h"
#include "publish/publish.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Each test starts from a launcher that has already completed one genuine update, so the state
// file and the game folder both hold something that a wrongly accepted manifest would change.
class UpdateAttackTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    test::TrustWorld world{"updates.orvane.test"};
    Json october;  // the files of the previous publish, sequence 4
    Json december; // the current ones, sequence 5

    // The order counts: the configuration must name the state folder before the update runs, and
    // the December list must be in world.files before payload(5) is built from it.
    void SetUp() override
    {
        world.configure(fixture.config, pathToUtf8(dir / "state"));
        test::writeGameFolder(pathToUtf8(client()));
        // October is served as well, so a manifest that lists its files points at real downloads
        // and cannot be turned down merely because a download fails.
        october = files("october", {"Interface/AddOns/OrvaneMultiSpecs/Retired.lua"});
        december = files("december", {});
        world.files = december;
        fixture.publishBody(world.envelope(world.payload(5)));
        const Result<std::string> installed = UpdateWithDetailedProgress(fixture.config, pathToUtf8(client()), {});
        // A fatal failure here keeps the test body from running, so no test compares against a
        // half-installed folder.
        ASSERT_TRUE(installed.ok()) << installed.error.text();
    }

    fs::path client() const { return dir / "World of Warcraft"; }
    fs::path stateFile() const { return dir / "state" / pathFromUtf8(trustStateFileName(world.anchors().Root)); }

    // The patch archive and an addon file of one publish, served under its name, and any extra files.
    Json files(const std::string& publish, const std::vector<std::string>& extra)
    {
        Json list = Json::array();
        std::vector<std::string> paths = {"Data/patch-T.mpq", "Interface/AddOns/Orvane/Orvane.lua"};
        paths.insert(paths.end(), extra.begin(), extra.end());
        for (const std::string& path : paths) {
            // The publish name is part of the bytes, so one path has different content in each
            // publish: "october Data/patch-T.mpq" against "december Data/patch-T.mpq".
            const std::string bytes = publish + " " + path;
            list.push_back({{"path", path},
                            {"url", fixture.serveFile(publish + "/" + path, bytes)},
                            {"sha256", sha256Hex(bytes)},
                            {"size", bytes.size()}});
        }
        return list;
    }

    Json payloadWith(const Json& files, std::int64_t sequence, const std::string& launcher = {})
    {
        // Works on a copy, which has the same keys and statements but its own file list, so
        // world.files stays as SetUp left it.
        test::TrustWorld w = world;
        w.files = files;
        return w.payload(sequence, launcher);
    }
};

TEST_F(UpdateAttackTest, EveryAttackIsRefusedAndChangesNothing)
{
    // A valid key pair, but one that none of the world's statements names.
    const publish::KeyPair stolen = publish::generateKeyPair().value;
    const std::string current = world.envelope(world.payload(5));
    struct Case {
        const char* name;
        std::function<std::string()> body;
        bool refusedKind; // else refused by the manifest's rules
    };
    // Each body departs from a good manifest in one respect. Where the sequence is 6 it is newer
    // than the remembered 5, so age cannot be the reason for the refusal.
    const Case cases[] = {
        {"rollback to the previous publish", [&] { return world.envelope(payloadWith(october, 4)); }, true},
        {"freeze on an expired manifest",
         [&] {
             // Files and sequence equal the installed ones, and only the expiry, one hour before
             // world.now, is wrong.
             Json p = payloadWith(december, 5);
             p["expires"] = publish::expiryAfter(world.now, -std::chrono::hours(1));
             return world.envelope(p);
         },
         true},
        {"made for a staging server",
         [&] {
             Json p = payloadWith(october, 6);
             p["server"] = "staging.orvane.test";
             return world.envelope(p);
         },
         true},
        {"made for the beta channel",
         [&] {
             Json p = payloadWith(october, 6);
             p["channel"] = "beta";
             return world.envelope(p);
         },
         true},
        {"signed by a key no statement names",
         [&] { return world.envelope(payloadWith(october, 6), stolen.privateKey); }, true},
        {"an old envelope without statements",
         [&] { return publish::makeEnvelope(payloadWith(october, 6).dump(), world.manifestKey).value; }, true},
        {"a launcher release signed by no release key",
         [&] {
             // The envelope itself is signed by the proper manifest key; only the signature on the
             // release inside it is replaced.
             Json p = payloadWith(december, 6, "9.0.0");
             world.signRelease(p, stolen.privateKey);
             return world.envelope(p);
         },
         true},
        {"swapped payload bytes",
         [&] {
             // Only the payload changes, so the signatures still belong to the December bytes.
             Json envelope = Json::parse(current);
             envelope["payload"] = encodeBase64(payloadWith(october, 6).dump());
             return envelope.dump();
         },
         true},
        {"a digest that is a path",
         [&] {
             // Signatures, sequence and names are all in order here, so the refusal has to come
             // from the check of the file entry and is of another kind.
             Json p = payloadWith(october, 6);
             p["files"][0]["sha256"] = "../../../../../../../../../../../../../../../../../../../../../x";
             return world.envelope(p);
         },
         false},
    };
    // Both snapshots are taken once, before the first case, so a change made by one attack also
    // shows in the cases after it.
    const auto gameFiles = test::filesBelow(client());
    const std::string remembered = test::readFile(stateFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.publishBody(c.body());
        const Result<ContentStatus> check = CheckContent(fixture.config, pathToUtf8(client()));
        ASSERT_FALSE(check.ok());
        EXPECT_EQ(check.error.is(manifestRefusedKind), c.refusedKind) << check.error.text();
        const Result<std::string> update = UpdateWithDetailedProgress(fixture.config, pathToUtf8(client()), {});
        // The check and the update must refuse with the same text, so neither path is more lenient
        // than the other.
        EXPECT_EQ(update.error.text(), check.error.text());
        EXPECT_EQ(test::filesBelow(client()), gameFiles);
        EXPECT_EQ(test::readFile(stateFile()), remembered);
        EXPECT_FALSE(fs::exists(dir / "x"));
    }

    // The current manifest again: the files are as it says.
    fixture.publishBody(current);
    // Sequence 5 equals the remembered one and is still accepted: only a lower number counts as a
    // rollback. It also shows that the nine refusals left the launcher able to go on.
    const Result<ContentStatus> check = CheckContent(fixture.config, pathToUtf8(client()));
    ASSERT_TRUE(check.ok()) << check.error.text();
    EXPECT_TRUE(check.value.UpToDate);
}

TEST_F(UpdateAttackTest, TheNextPublishIsTakenAndRemembered)
{
    world.files = files("january", {});
    fixture.publishBody(world.envelope(world.payload(6)));
    ASSERT_TRUE(UpdateWithDetailedProgress(fixture.config, pathToUtf8(client()), {}).ok());
    EXPECT_EQ(test::readFile(client() / "Data" / "patch-T.mpq"), "january Data/patch-T.mpq");
    // The remembered sequence has moved from 5 to 6, which is what turns the next manifest into a
    // rollback.
    EXPECT_EQ(decodeTrustState(test::readFile(stateFile())).Servers.at("updates.orvane.test").Sequence, 6);

    // December is now a replay.
    fixture.publishBody(world.envelope(payloadWith(december, 5)));
    // The same sequence that SetUp installed is refused now, because 5 is below 6.
    EXPECT_TRUE(CheckContent(fixture.config, pathToUtf8(client())).error.is(manifestRefusedKind));
}

} // namespace
} // namespace orvane
