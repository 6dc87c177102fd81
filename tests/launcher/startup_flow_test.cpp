#include "launcher/flows/startup_flow.h"

#include "core/crypto/sha256.h"
#include "core/selfupdate/release_return.h"
#include "flow_doubles.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

using namespace testing;

// The status line as every flow of start-up tells it, in order.
class StatusView : public RecordingView, public LauncherUpdateView, public ServerEnvironmentsView {
public:
    std::vector<std::string> closes;

    void setStatus(const std::string& text) override { RecordingView::setStatus(text); }
    void setStatusText(const std::string& text) override { RecordingView::setStatus(text); }
    std::string statusText() const override { return status; }
    void closeWindowAfter(std::chrono::milliseconds delay) override
    {
        closes.push_back(std::to_string(delay.count()) + " ms");
    }
    void setServerName(const std::string&) override {}
    void showServerMenu(const std::vector<ServerMenuEntry>&) override {}
    void hideServerMenu() override {}
};

// Start-up with the record of the update cache and its marks as they are, a manifest offering 2.7.0, and a launcher
// 2.5.2 whose program is the one the record's digest names, or another.
class StartupFlowTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string cache = pathToUtf8(dir / "cache");
    const std::string launcher = pathToUtf8(dir / "app" / ("Orvane Launcher" + platform::executableSuffix()));
    const std::string program = "the program of release 2.7.0";
    const std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    Settings record;
    ShellFlags flags;
    StatusView view;
    TaskGate gate{[] {}, [](std::function<void()> next) { next(); }};
    ShellControls shell{flags, gate, view, ""};
    TestRunner runner;
    std::vector<RealmEnvironment> environments = builtInEnvironments("logon.test");
    ServerEnvironments servers{record, environments, view, [](const Settings&) {}, [] { return false; }};
    ClientPipeline pipeline{record, shell, runner, {}};
    Manifest offered;
    int updatesStarted = 0;

    LauncherUpdateServices updateServices()
    {
        LauncherUpdateServices s;
        s.FetchManifest = [this] { return Result<Manifest>{offered, {}}; };
        s.StartLauncherUpdateWithProgress = [this](const TextProgress& progress, const Manifest&, const CancelSignal&) {
            ++updatesStarted;
            progress("Updater ready. Switching to the installation window\u2026");
            return Result<bool>{true, {}};
        };
        s.HeldBackReturn = [this](const LauncherRelease& release) { return heldBackReturnIn(cache, release); };
        s.CheckReleaseReturn = [this] { return checkReleaseReturnIn(cache, launcher, "2.5.2", now); };
        return s;
    }

    void SetUp() override
    {
        record.AutoUpdate = true;
        std::filesystem::create_directories(pathFromUtf8(cache));
        test::writeFile(pathFromUtf8(launcher), program);
        const LauncherRelease release{"2.7.0", "https://downloads.test/launcher", sha256Hex(program), 1024, {}};
        offered.Launcher = release;
        offered.LauncherLinux = release;
    }

    // One start of the window: start-up's task runs to its end (there is no client folder to validate).
    void startUp(LauncherUpdateCheck& update)
    {
        view.statusLog.clear();
        LauncherUpdateServices s = updateServices();
        StartupFlow startup(record, shell, runner, {{}, s.FetchManifest, s.CheckReleaseReturn}, servers, update,
                            pipeline);
        startup.start();
    }
};

// The release that the last updater installed comes back as 2.5.2: start-up says so in place of "Ready" and from
// then on passes over that release, while the button still tries it and says why it was held back.
TEST_F(StartupFlowTest, AReleaseThatComesBackAsAnotherVersionIsHeldBackAndSaidOnce)
{
    struct Case {
        const char* name;
        // The program that came back: the release's (it reports the wrong version), or the old one still.
        std::string programThatCameBack;
        std::string said;
        std::string later;
        std::string onDemand;
    };
    const std::vector<Case> cases = {
        {"the release reports the old version", program,
         "Launcher 2.7.0 was installed but reports version 2.5.2: it is no longer installed automatically",
         "Launcher 2.7.0 is not installed automatically: once installed here it reported version 2.5.2",
         "Launcher 2.7.0 reported version 2.5.2 when it was installed here; trying it again\u2026"},
        {"the old program is still there", "the program of launcher 2.5.2",
         "Launcher 2.7.0 could not be installed: it is no longer installed automatically",
         "Launcher 2.7.0 is not installed automatically: it could not be installed here last time",
         "Launcher 2.7.0 could not be installed here last time; trying it again\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(pathFromUtf8(cache));
        std::filesystem::create_directories(pathFromUtf8(cache));
        test::writeFile(pathFromUtf8(launcher), c.programThatCameBack);
        ASSERT_TRUE(recordExpectedReleaseIn(cache, {"2.7.0", sha256Hex(program), launcher, now}).ok());
        updatesStarted = 0;
        LauncherUpdateCheck update(view, shell, runner, updateServices(), "2.5.2");

        startUp(update);
        EXPECT_EQ(view.status, c.said);
        EXPECT_EQ(updatesStarted, 0);
        EXPECT_FALSE(gate.busy());

        // The next start says nothing more of it, and still passes over it.
        startUp(update);
        EXPECT_EQ(view.statusLog, (std::vector<std::string>{c.later, "Ready"}));
        EXPECT_EQ(updatesStarted, 0);

        ASSERT_TRUE(update.checkLauncherUpdate());
        EXPECT_EQ(view.statusLog,
                  (std::vector<std::string>{c.later, "Ready", "Checking for launcher updates\u2026", c.onDemand,
                                            "Updater ready. Switching to the installation window\u2026"}));
        EXPECT_EQ(updatesStarted, 1);
    }
}

TEST_F(StartupFlowTest, TheReleaseExpectedComingBackStartsAsUsual)
{
    // This launcher is 2.5.2: the release 2.5.2 came back, and the manifest offers 2.7.0 as the next one.
    ASSERT_TRUE(recordExpectedReleaseIn(cache, {"2.5.2", sha256Hex(program), launcher, now}).ok());
    LauncherUpdateCheck update(view, shell, runner, updateServices(), "2.5.2");
    startUp(update);
    EXPECT_EQ(view.statusLog, (std::vector<std::string>{"Downloading launcher update\u2026",
                                                        "Updater ready. Switching to the installation window\u2026"}));
    EXPECT_EQ(updatesStarted, 1);
    EXPECT_EQ(view.closes, std::vector<std::string>{"500 ms"});
}

} // namespace
} // namespace orvane::ui
