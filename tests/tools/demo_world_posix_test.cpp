#include "site/demo_world.h"

#include "build_config.h"

#include "base/text.h"
#include "base/time_stamp.h"
#include "core/config/demo_config.h"
#include "core/http/http_client.h"
#include "core/manifest/trust.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane::site {
namespace {

namespace fs = std::filesystem;

// Every regular file under the folder by its "/"-separated relative path, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = test::readFile(entry.path());
    return files;
}

class DemoWorldTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path world() const { return dir / "world"; }
    fs::path in(std::string_view relative) const { return world() / relative; }

    void makeWorld()
    {
        const test::ToolRun made = test::runTool(dir, {"demo-world", "--out", world().string()});
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // `orvane-manifest serve` for the world's site on its port; returns once it accepts connections.
    std::unique_ptr<test::ChildProcess> serve()
    {
        auto server = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            ORVANE_MANIFEST_EXE, "serve", "--folder", in("site").string(), "--cert", in(demoServerCertificate).string(),
            "--key", in(demoServerKey).string(), "--port", port()});
        const std::string first = server->line();
        EXPECT_EQ(first.rfind("serving ", 0), 0u) << first;
        return server;
    }

    std::string port() const { return std::to_string(std::stoi(test::readFile(in(demoPortFile)))); }

    Result<HttpBodyResponse> get(std::string_view host, std::string_view path,
                                 std::vector<std::pair<std::string, std::string>> headers = {}) const
    {
        const std::string p = port();
        m_trust.CaPem = test::readFile(in(demoCaCertificate));
        m_trust.Resolve = {std::string(host) + ":" + p + ":127.0.0.1"};
        HttpRequest request;
        request.Url = "https://" + std::string(host) + ":" + p + std::string(path);
        request.Headers = std::move(headers);
        request.Trust = &m_trust;
        return httpGetBody(request);
    }

private:
    mutable HttpTestTrust m_trust;
};

TEST_F(DemoWorldTest, MadeWorldVerifiesWithThePublisherTool)
{
    makeWorld();
    const std::string publicKey = test::readFile(in(demoPublicKeyFile));
    const test::ToolRun verified =
        test::runTool(dir, {"verify", "--public-key", publicKey.substr(0, publicKey.find('\n')), "--envelope",
                            in("site/downloads/orvane/v2/manifest.json").string()});
    ASSERT_EQ(verified.status, 0) << verified.err;

    const nlohmann::json payload = nlohmann::json::parse(verified.out);
    EXPECT_EQ(payload["default_environment"], "live");
    EXPECT_EQ(payload["realms"].size(), 2u);
    // The release it announces is the running one, so the update check finds the launcher up to date.
    EXPECT_EQ(payload["launcher"]["version"], build::launcherVersion);

    // Every listed file is served, under its address, with the listed bytes; the game folder starts one patch
    // behind.
    const auto release = filesUnder(in(demoReleaseFolder));
    ASSERT_EQ(payload["files"].size(), release.size());
    for (const auto& file : payload["files"]) {
        const std::string path = file["path"];
        ASSERT_TRUE(release.count(path)) << path;
        const std::string url = file["url"];
        const std::string served = url.substr(url.find("/downloads/"));
        EXPECT_EQ(test::readFile(in("site") / served.substr(1)), release.at(path)) << path;
    }
    EXPECT_NE(test::readFile(in("game/Data/patch-T.mpq")), release.at("Data/patch-T.mpq"));

    // A demo build reads the world's settings.
    const Result<ServiceConfig> config = loadDemoConfig(in(demoConfigFileName), defaultServiceConfig());
    ASSERT_TRUE(config.ok()) << config.error.text();
    EXPECT_EQ(config.value.ManifestPublicKey, publicKey.substr(0, publicKey.find('\n')));
    EXPECT_EQ(config.value.AddonTrustedHosts, defaultServiceConfig().AddonTrustedHosts);
    ASSERT_EQ(config.value.RootKeys.size(), 2u);
    EXPECT_EQ(config.value.RootThreshold, 1);
    EXPECT_EQ(config.value.UpdateChannel, demoChannel);

    // The manifest is one for launchers that check keys statements, under the world's root keys: fresh for a
    // month, made for its update host, with both platforms' releases signed by its release key.
    EXPECT_EQ(payload["sequence"], 1);
    EXPECT_EQ(payload["server"], demoUpdatesHost);
    EXPECT_EQ(payload["launcher_linux"]["version"], build::launcherVersion);
    const test::ToolRun report =
        test::runTool(dir, {"verify", "--envelope", in("site/downloads/orvane/v2/manifest.json").string(), "--root",
                            config.value.RootKeys[0], "--root", config.value.RootKeys[1], "--root-threshold", "1",
                            "--server", std::string(demoUpdatesHost), "--public-key", config.value.ManifestPublicKey});
    EXPECT_EQ(report.status, 0) << report.out << report.err;
    const auto expires = parseRfc3339(payload["expires"].get<std::string>());
    ASSERT_TRUE(expires);
    EXPECT_GT(*expires, std::chrono::system_clock::now() + std::chrono::hours(24 * (demoManifestDays - 1)));
    EXPECT_LE(*expires, std::chrono::system_clock::now() + std::chrono::hours(24 * demoManifestDays));
    const test::ToolRun keys = test::runTool(dir, {"keys", "show", "--keys", in(demoKeysFile).string()});
    EXPECT_EQ(keys.status, 0) << keys.out << keys.err;
}

TEST_F(DemoWorldTest, OffersTheReleaseFilesItIsGiven)
{
    test::writeFile(dir / "next.exe", "the next Windows release");
    test::writeFile(dir / "next-linux", "the next Linux release");
    const test::ToolRun made =
        test::runTool(dir, {"demo-world", "--out", world().string(), "--launcher-version", "9.1.0", "--launcher-file",
                            (dir / "next.exe").string(), "--linux-launcher-file", (dir / "next-linux").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const test::ToolRun verified =
        test::runTool(dir, {"verify", "--envelope", in("site/downloads/orvane/v2/manifest.json").string(),
                            "--public-key", std::string(trimSpace(test::readFile(in(demoPublicKeyFile))))});
    ASSERT_EQ(verified.status, 0) << verified.err;
    const nlohmann::json payload = nlohmann::json::parse(verified.out);
    for (const auto& [record, file] : {std::pair{"launcher", "next.exe"}, std::pair{"launcher_linux", "next-linux"}}) {
        SCOPED_TRACE(record);
        EXPECT_EQ(payload[record]["version"], "9.1.0");
        const std::string url = payload[record]["url"];
        EXPECT_EQ(test::readFile(in("site") / url.substr(url.find("/downloads/") + 1)), test::readFile(dir / file));
        EXPECT_EQ(payload[record]["signatures"].size(), 1u);
    }
}

TEST_F(DemoWorldTest, RefusesAFolderThatIsNotEmpty)
{
    test::writeFile(world() / "notes.txt", "mine");
    const test::ToolRun made = test::runTool(dir, {"demo-world", "--out", world().string()});
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find("is not empty"), std::string::npos) << made.err;
    EXPECT_EQ(filesUnder(world()).size(), 1u);
}

TEST_F(DemoWorldTest, ServeAnswersFilesAndRangesAndRefusesPathsOutsideItsFolder)
{
    makeWorld();
    const auto server = serve();

    const Result<HttpBodyResponse> news = get(demoWebsiteHost, "/api/pages?type=news");
    ASSERT_TRUE(news.ok()) << news.error.text();
    EXPECT_EQ(news.value.Response.StatusCode, 200);
    EXPECT_EQ(news.value.Body, test::readFile(in("site/api/pages")));
    // The welcome sends the player where the folder is chosen.
    EXPECT_NE(news.value.Body.find("Open the *Client* tab, press **SELECT CLIENT**"), std::string::npos);
    EXPECT_EQ(news.value.Body.find("Configuration"), std::string::npos);

    const Result<HttpBodyResponse> slice =
        get(demoUpdatesHost, "/downloads/orvane/v2/files/Data/patch-T.mpq", {{"Range", "bytes=2-9"}});
    ASSERT_TRUE(slice.ok()) << slice.error.text();
    EXPECT_EQ(slice.value.Response.StatusCode, 206);
    EXPECT_EQ(slice.value.Body, test::readFile(in("release/Data/patch-T.mpq")).substr(2, 8));

    // The server decodes the path before it looks: escaped dots must not climb out of the folder.
    for (const char* outside :
         {"/%2e%2e/publisher.key", "/api/%2E%2E/%2e%2e/tls/server-key.pem", "/..%5cpublisher.key"}) {
        const Result<HttpBodyResponse> refused = get(demoUpdatesHost, outside);
        ASSERT_TRUE(refused.ok()) << refused.error.text();
        EXPECT_EQ(refused.value.Response.StatusCode, 403) << outside;
        EXPECT_EQ(refused.value.Body.find("PRIVATE"), std::string::npos);
    }
    const Result<HttpBodyResponse> missing = get(demoUpdatesHost, "/nothing/here.json");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value.Response.StatusCode, 404);
}

TEST_F(DemoWorldTest, WineStandInReportsWhatTheGameWasGiven)
{
    makeWorld();
    test::writeFile(in("game/Data/enUS/realmlist.wtf"), "set realmlist logon.orvane.test\n");
    test::writeFile(in("game/WTF/Config.wtf"), "SET realmName \"Orvane\"\nSET accountName \"demo\"\n");
    const test::ToolRun started = test::runTool(
        dir, {"-c", "cd \"$1\" && \"$2\" Wow.exe", "sh", in(demoGameFolder).string(), in(demoWineStandIn).string()},
        "/bin/sh");
    ASSERT_EQ(started.status, 0) << started.err;
    const std::string log = test::readFile(in(demoGameLog));
    for (const std::string& line :
         {std::string("[demo game] started: Wow.exe"), "[demo game] folder:  " + in(demoGameFolder).string(),
          std::string("[demo game] realm:   logon.orvane.test (Orvane)"), std::string("[demo game] account: demo")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The real launcher, built for the demo, against the served world: the saved settings select the demo game folder,
// the launcher validates, checks and installs it, saves its picture once the client is ready and ends.
TEST_F(DemoWorldTest, DemoLauncherInstallsTheReleaseIntoTheSelectedFolder)
{
    makeWorld();
    const auto server = serve();
    const fs::path config = dir / "config";
    test::writeFile(config / "Orvane" / "launcher-settings.json",
                    nlohmann::json{{"client_path", in(demoGameFolder).string()}, {"environment", "gone"}}.dump());
    const fs::path picture = dir / "window.png";

    const test::ToolRun launcher =
        test::runTool(dir,
                      {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + config.string(),
                       "XDG_CACHE_HOME=" + (dir / "cache").string(), "XDG_DATA_HOME=" + (dir / "data").string(),
                       "XDG_STATE_HOME=" + (dir / "state").string(), "ORVANE_DEMO_WORLD=" + world().string(),
                       "ORVANE_DEMO_SCREENSHOT=" + picture.string(),
                       // Under the sanitizers: whole stacks, so that the suppressions can name where OpenSSL's
                       // per-thread state was made. Other builds ignore both.
                       "ASAN_OPTIONS=fast_unwind_on_malloc=0", "LSAN_OPTIONS=suppressions=" ORVANE_LAUNCHER_LEAKS,
                       ORVANE_LAUNCHER_DEMO_EXE},
                      "/usr/bin/env");
    ASSERT_EQ(launcher.status, 0) << launcher.out << launcher.err;
    EXPECT_EQ(test::readFile(picture).substr(0, 4), "\x89PNG");

    // Every released file is now in the game folder, byte for byte.
    const auto game = filesUnder(in(demoGameFolder));
    for (const auto& [path, bytes] : filesUnder(in(demoReleaseFolder))) {
        ASSERT_TRUE(game.count(path)) << path;
        EXPECT_EQ(game.at(path), bytes) << path;
    }
    // The launcher took the manifest under the world's root keys and remembers it in its own state folder.
    const Result<ServiceConfig> demo = loadDemoConfig(in(demoConfigFileName), defaultServiceConfig());
    ASSERT_TRUE(demo.ok()) << demo.error.text();
    const TrustState state = decodeTrustState(
        test::readFile(dir / "state" / "orvane" / trustStateFileName({demo.value.RootKeys, demo.value.RootThreshold})));
    EXPECT_TRUE(state.Keys);
    ASSERT_TRUE(state.Servers.count(std::string(demoUpdatesHost)));
    EXPECT_EQ(state.Servers.at(std::string(demoUpdatesHost)).Sequence, 1);

    // The settings keep the folder, and the unknown server environment was replaced and saved.
    const nlohmann::json saved = nlohmann::json::parse(test::readFile(config / "Orvane" / "launcher-settings.json"));
    EXPECT_EQ(saved["client_path"], in(demoGameFolder).string());
    EXPECT_NE(saved["environment"], "gone");
}

// A release build has no demo path: it never reads ORVANE_DEMO_WORLD, so the name is not even in the program.
TEST(ReleaseBuildTest, CarriesNoDemoPath)
{
    EXPECT_EQ(test::readFile(ORVANE_LAUNCHER_EXE).find("ORVANE_DEMO_WORLD"), std::string::npos);
    EXPECT_NE(test::readFile(ORVANE_LAUNCHER_DEMO_EXE).find("ORVANE_DEMO_WORLD"), std::string::npos);
}

} // namespace
} // namespace orvane::site
