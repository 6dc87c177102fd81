// Two launcher tasks asked for at once, on the window's real runner: the work runs on the launcher's pool, and a
// service of the first task waits on its worker until the second request has been made on the UI thread.

#include "launcher/flows/client_pipeline.h"
#include "launcher/flows/play_flow.h"
#include "launcher/flows/update_check.h"
#include "launcher/tasks/background_task.h"

#include "event_wait.h"
#include "flow_doubles.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::ui {
namespace {

using testing::waitUntil;

// The window's status line and the launcher update's window, recorded.
class OverlapView final : public testing::RecordingView, public LauncherUpdateView {
public:
    // The launcher update and the shell write into the same recorded status, so a case can follow
    // the one visible line across both tasks.
    void setStatusText(const std::string& text) override { setStatus(text); }
    void closeWindowAfter(std::chrono::milliseconds) override {}
};

// The members are public: the table's cases act on them.
class TaskOverlapTest : public ::testing::Test {
public:
    // Receiver of the gate's timer calls. Declared first, so it is destroyed after the gate, the
    // runner and the flows that depend on it.
    QObject context;
    Settings record;
    ShellFlags flags;
    OverlapView view;
    // The gate is built before the shell, hence the test for an empty shell. The next waiting task
    // goes through a zero timer: it starts from the event loop, after the call that freed the gate
    // has returned.
    TaskGate gate{[this] {
                      if (shell)
                          shell->refreshControls();
                  },
                  [this](std::function<void()> next) { QTimer::singleShot(0, &context, std::move(next)); }};
    // Filled in SetUp in order of need: the shell takes the gate, the flows take the shell and the
    // runner. Destruction goes the other way round, flows first.
    std::optional<ShellControls> shell;
    std::optional<BackgroundFlowRunner> runner;
    std::optional<ClientPipeline> pipeline;
    std::optional<PlayFlow> launcher;
    std::optional<LauncherUpdateCheck> update;

    // Every service call, in the order the workers made them. The first content check, installation and manifest
    // fetch wait until the test lets them go.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Set on the UI thread and polled by workers, hence atomic. It stays true, so later held calls
    // pass at once: after "check" is let go, the "install" that follows does not stop.
    std::atomic<bool> released{false};

    // Records the call before waiting, so the test can see that a worker has arrived. The lock
    // ends before the wait, since callsMade would otherwise block the UI thread. The 60 second
    // limit lets a worker end even if nobody releases it.
    void call(const std::string& what, bool held)
    {
        {
            std::lock_guard lock(mutex);
            calls.push_back(what);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (held && !released && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::vector<std::string> callsMade()
    {
        std::lock_guard lock(mutex);
        return calls;
    }

    void SetUp() override
    {
        record.ClientPath = "/games/wow";
        shell.emplace(flags, gate, view, record.ClientPath);
        runner.emplace(&context);

        PipelineServices services;
        services.Validate = [this](const std::string& path) {
            call("validate " + path, false);
            return Result<ValidatedClient>{{path, "3.3.5.12340"}, {}};
        };
        // This check reports false and 1, and the pipeline is expected to go on to an
        // installation. The launch check below reports true and 0, and play goes straight to the
        // launch.
        services.CheckContent = [this](const std::string&) {
            call("check", true);
            return Result<ContentStatus>{{"7", false, 1}, {}};
        };
        services.UpdateWithDetailedProgress = [this](const std::string&, const ProgressCallback&, const CancelSignal&) {
            call("install", true);
            return Result<std::string>{"Installed", {}};
        };
        services.saveSettings = [](const Settings&) {};
        pipeline.emplace(record, *shell, *runner, services);

        LaunchServices play;
        play.CheckContent = [this](const std::string&) {
            call("launch check", false);
            return Result<ContentStatus>{{"7", true, 0}, {}};
        };
        play.ConfigureRealm = [](const std::string&, const std::string&, const std::string&) { return Error(); };
        play.Launch = [this](const std::string&) {
            call("launch", false);
            return Error();
        };
        const RealmEnvironment realm{"ptr", "PTR", "logon.test:3724", "PTR"};
        launcher.emplace(
            record, [realm] { return std::optional<RealmEnvironment>(realm); }, *shell, *runner, play);

        // Nothing is set for starting an updater: the empty manifest offers no release, so the
        // check ends after the fetch.
        LauncherUpdateServices updates;
        updates.FetchManifest = [this] {
            call("fetch", true);
            return Result<Manifest>{Manifest{}, {}};
        };
        update.emplace(view, *shell, *runner, updates, "2.5.2");
    }

    void TearDown() override
    {
        // Release first, then wait: a held worker would otherwise keep the pool busy until its own
        // limit. The services capture the fixture, so the workers have to finish before its
        // members go.
        released = true;
        backgroundPool().waitForDone(60000);
    }
};

struct OverlapCase {
    const char* name;
    std::function<void(TaskOverlapTest&)> first;
    std::function<void(TaskOverlapTest&)> second;
    // What the status line says between the second request and the release of the first task.
    std::string statusMeanwhile;
    // The calls of both tasks together, from the start of the first to the end of the second.
    std::vector<std::string> calls;
    std::string statusAtEnd;
};

// Lets GoogleTest print a failing case by its name instead of the bytes of a struct that holds
// functions.
void PrintTo(const OverlapCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string pleaseWait = "Please wait for the current launcher task to finish";
const std::string launchPleaseWait = "Launch error: please wait for the current launcher task to finish";
const auto validate = [](TaskOverlapTest& t) { t.pipeline->validateClient(); };
const auto install = [](TaskOverlapTest& t) { t.pipeline->installPatch(); };
const auto play = [](TaskOverlapTest& t) { t.launcher->play(); };
const auto playTwice = [](TaskOverlapTest& t) {
    t.launcher->play();
    t.launcher->play();
};
const auto checkUpdate = [](TaskOverlapTest& t) { t.update->checkLauncherUpdate(); };

// Play waits behind a client check or an installation, and asking twice still gives one launch.
// Between play and an update check the later request is refused, so its services are missing from
// the calls. A folder chosen during an installation waits without touching the status line, then
// runs the whole chain for the new path.
const OverlapCase overlaps[] = {
    {"PlayDuringTheCheckWaitsAndLaunches",
     validate,
     play,
     std::string(launchWaitingStatus),
     {"validate /games/wow", "check", "install", "launch check", "launch"},
     "Game launched"},
    {"PlayTwiceDuringTheInstallLaunchesOnce",
     install,
     playTwice,
     std::string(launchWaitingStatus),
     {"install", "launch check", "launch"},
     "Game launched"},
    {"AnUpdateCheckDuringTheInstallIsRefused", install, checkUpdate, pleaseWait, {"install"}, "Installed"},
    {"PlayDuringAnUpdateCheckIsRefused", checkUpdate, play, launchPleaseWait, {"fetch"}, "Launcher is up to date"},
    {"AFolderChosenDuringTheInstallWaitsForIt",
     install,
     [](TaskOverlapTest& t) { t.pipeline->selectClient(std::string("/games/other")); },
     "Installing signed Orvane files\u2026",
     {"install", "validate /games/other", "check", "install"},
     "Installed"},
};

class TaskOverlap : public TaskOverlapTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(TaskOverlap, OneTaskAtATime)
{
    const OverlapCase& c = GetParam();
    c.first(*this);
    // The first task waits in its first held service.
    ASSERT_TRUE(waitUntil([&] {
        // Looking at the last call matters: validation is recorded first and is not held, so a
        // list holding just "validate /games/wow" means the worker is still on its way to "check".
        const std::vector<std::string> made = callsMade();
        return !made.empty() && (made.back() == "check" || made.back() == "install" || made.back() == "fetch");
    }));
    c.second(*this);
    // Read straight after the request while the worker is still held, so the first task cannot
    // have replaced the text.
    EXPECT_EQ(view.status, c.statusMeanwhile);
    released = true;

    // All three conditions are needed. In the folder case "Installed" can already show after the
    // first installation, and the last call is recorded before its result reaches the UI thread
    // and frees the gate.
    ASSERT_TRUE(waitUntil([&] { return callsMade() == c.calls && !gate.busy() && view.status == c.statusAtEnd; }))
        << "status " << view.status;
    EXPECT_FALSE(shell->launchWaiting());
    // The wait above stops at the first match. Running events a little longer gives a surplus
    // task, such as a second launch, time to show up.
    testing::runEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(callsMade(), c.calls) << "nothing more started";
}

// The case name becomes part of the test name, so it may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Overlaps, TaskOverlap, ::testing::ValuesIn(overlaps),
                         [](const ::testing::TestParamInfo<OverlapCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace orvane::ui
