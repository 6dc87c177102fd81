/*
 * Tests the launcher's update check from both entries, the button (checkLauncherUpdate) and
 * start-up (runAutomaticUpdate), by the texts shown, the service calls made and who holds the task
 * gate afterwards. A test builds ScriptedServices, a Harness and a check on top of them; the check
 * puts its work on a runner, calls the scripted fetch or start, and reports into RecordingView's
 * logs. With ImmediateRunner the whole flow ends before the call returns, so tables compare
 * finished logs. With HeldRunner a test releases one piece of work at a time and looks at the
 * state in between. The checks are all built as version 2.5.2.
 */
#include "launcher/flows/update_check.h"

#include "launcher/flows/task_attention.h"

#include "held_runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::ui {
namespace {

// Records what the update check and the shell were told about the status line and the window, one line per call,
// in order.
class RecordingView : public LauncherUpdateView, public PipelineView {
public:
    std::vector<std::string> events;
    // Kept apart from events, so a reported task end does not change the event lists;
    // AStagingThatRanTellsHowItEnded reads it.
    std::vector<TaskEnd> ends;

    // Shares the "status " prefix with setStatus, so an expected list fixes the text and its place
    // in the order, but not which of the two interfaces delivered it.
    void setStatusText(const std::string& text) override { events.push_back("status " + text); }
    void closeWindowAfter(std::chrono::milliseconds delay) override
    {
        events.push_back("close after " + std::to_string(delay.count()) + " ms");
    }
    void setStatus(const std::string& text) override { events.push_back("status " + text); }
    // This and the empty overrides below drop what they are given: a change in steps, progress
    // bar, client state or controls does not show up in these tests.
    void setStep(PipelineStep, StepState, const std::string&) override {}
    void showProgressValue(double) override {}
    void hideProgress() override {}
    void setClientPathText(const std::string&) override {}
    void setClientState(ClientState) override {}
    void setControls(const ControlStates&) override {}
    void showTaskEnd(const TaskEnd& end) override { ends.push_back(end); }
};

// The check with the shell it reports through and the gate it takes.
struct Harness {
    RecordingView view;
    ShellFlags flags;
    // The second callable runs the continuation it is given at once, so nothing the gate defers is
    // still pending when a test looks at the log. The members are initialised in declaration
    // order, and shell's initialiser names flags, gate and view, so shell has to stay last.
    TaskGate gate{[] {}, [](std::function<void()> next) { next(); }};
    ShellControls shell{flags, gate, view, ""};

    // True only while the update check itself is the holder; a gate held by start-up or another
    // task gives false, where busy() would give true.
    bool updating() const { return gate.holder() == LauncherTask::launcherUpdate; }
};

// Runs each piece of work at once on the calling thread, and what it posts right away.
struct ImmediateRunner final : FlowRunner {
    void run(Work task) override
    {
        // The poster handed to the task also calls straight through, so progress texts and the
        // final result land in the view in the order the work produced them, before run() returns.
        task([](const UiCall& call) { call(); });
    }
};

// Shared by the table tests; it has no fields, so no case can leave anything behind in it for the
// next.
ImmediateRunner atOnce;

using testing::HeldRunner;

// Must stay above progressShown, whose initialiser reads it: namespace-scope objects in one source
// file are initialised in order of definition.
const std::string updaterReady = "Updater ready. Switching to the installation window\u2026";

// Stand-in services: a scripted fetch and a scripted start that reports two messages first.
struct ScriptedServices {
    ScriptedServices(Result<Manifest> fetchResult, Result<bool> startResult)
        : fetched(std::move(fetchResult)), started(std::move(startResult))
    {
    }

    Result<Manifest> fetched;
    Result<bool> started;
    int fetches = 0;
    std::vector<Manifest> startedWith;

    // The callables capture this, so the object must outlive each check built from them and must
    // not be moved; tests declare it before the check, which is therefore destroyed first. The
    // four empty members are optional hooks: tests that need one assign it by name on the returned
    // struct, and the others run with them unset.
    LauncherUpdateServices services()
    {
        return {
            [this] {
                ++fetches;
                return fetched;
            },
            [this](const TextProgress& progress, const Manifest& manifest, const CancelSignal&) {
                // Recorded before any progress is reported, so a non-empty startedWith means that
                // staging was entered, whatever result it gave. The cancel signal is ignored: a
                // cancelled staging is scripted as a returned error instead.
                startedWith.push_back(manifest);
                progress("Downloading launcher 9.9.9\u2026");
                progress(updaterReady);
                return started;
            },
            {},
            {},
            {},
            {},
        };
    }
};

// A manifest naming the release on every platform's key, or none.
Manifest offering(std::optional<std::string> version)
{
    Manifest manifest;
    // The manifest's own version, not the launcher's. It is far above 2.5.2 on purpose of the
    // comparison: a check that read this field would see an update in the "no release" cases,
    // which expect none.
    manifest.Version = "42";
    if (version) {
        // The digest is 64 equal characters, the length of a SHA-256 in hex.
        // AReleaseThatDidNotComeBackAsItselfIsLeftToTheButton replaces it to tell two builds of
        // one version apart.
        LauncherRelease release{*version, "https://downloads.test/launcher", std::string(64, 'a'), 1024};
        manifest.Launcher = release;
        manifest.LauncherLinux = release;
    }
    return manifest;
}

Result<Manifest> fetchFailure()
{
    // The wrapped error reads "fetch manifest: connection refused": the outer text, a colon, then
    // the cause. The expected status puts "Launcher update check failed: " in front of that.
    return Result<Manifest>::failure(Error::wrap("fetch manifest", Error("connection refused")));
}

Result<bool> startFailure()
{
    return Result<bool>::failure(Error::wrap("verify launcher", Error("sha-256 mismatch")));
}

const std::string checking = "status Checking for launcher updates\u2026";
// Shown by start-up in place of the checking text, since start-up comes with its manifest already
// fetched and has only the download left to announce.
const std::string downloading = "status Downloading launcher update\u2026";
// The two messages ScriptedServices reports while staging, in that order and as RecordingView logs
// them. They appear in each case where the start service is called, even if it then fails.
const std::string progressShown[] = {"status Downloading launcher 9.9.9\u2026", "status " + updaterReady};

TEST(LauncherUpdateCheck, OnDemandOutcomes)
{
    struct TestCase {
        std::string name;
        Result<Manifest> fetched;
        Result<bool> started;
        bool startCalled;
        // The complete log, not a subset: an additional or reordered status fails the case too.
        std::vector<std::string> events;
        // Whether the update still holds the gate once the call has returned. Only a started
        // updater leaves it held.
        bool running;
    };
    // The versions probe the comparison. 2.5.10 is newer than 2.5.2 because the parts compare as
    // numbers, 10 against 2; as plain text it would sort earlier. "v2.5.2" counts as equal to
    // 2.5.2, and the one-part "3" as newer. The results probe precedence: {true, error} is
    // reported as an error and does not close the window, while {false, no error} falls back to
    // "Launcher is up to date" after the progress texts.
    std::vector<TestCase> cases{
        {"no network",
         fetchFailure(),
         {true, {}},
         false,
         {checking, "status Launcher update check failed: fetch manifest: connection refused"},
         false},
        {"no release",
         {offering(std::nullopt), {}},
         {true, {}},
         false,
         {checking, "status Launcher is up to date"},
         false},
        {"same release",
         {offering("2.5.2"), {}},
         {true, {}},
         false,
         {checking, "status Launcher is up to date"},
         false},
        {"same release with a prefix",
         {offering("v2.5.2"), {}},
         {true, {}},
         false,
         {checking, "status Launcher is up to date"},
         false},
        {"older release",
         {offering("2.5.1"), {}},
         {true, {}},
         false,
         {checking, "status Launcher is up to date"},
         false},
        {"newer release started",
         {offering("2.5.10"), {}},
         {true, {}},
         true,
         {checking, progressShown[0], progressShown[1], "close after 500 ms"},
         true},
        {"newer release failed",
         {offering("2.6.0"), {}},
         startFailure(),
         true,
         {checking, progressShown[0], progressShown[1],
          "status Launcher update error: verify launcher: sha-256 mismatch"},
         false},
        {"an error even though started",
         {offering("2.6.0"), {}},
         {true, Error("start updater: denied")},
         true,
         {checking, progressShown[0], progressShown[1], "status Launcher update error: start updater: denied"},
         false},
        {"newer release but nothing started",
         {offering("3"), {}},
         {false, {}},
         true,
         {checking, progressShown[0], progressShown[1], "status Launcher is up to date"},
         false},
    };
    for (const TestCase& c : cases) {
        // Built anew for each case, so the fetch count and the list of started manifests begin
        // empty.
        ScriptedServices services{c.fetched, c.started};
        Harness h;
        LauncherUpdateCheck check(h.view, h.shell, atOnce, services.services(), "2.5.2");
        EXPECT_TRUE(check.checkLauncherUpdate()) << c.name;
        EXPECT_EQ(h.view.events, c.events) << c.name;
        EXPECT_EQ(services.fetches, 1) << c.name;
        // An ASSERT, because front() below is undefined on an empty vector. Failing here leaves
        // the test, so later cases do not run.
        ASSERT_EQ(services.startedWith.size(), c.startCalled ? 1u : 0u) << c.name;
        if (c.startCalled) {
            EXPECT_EQ(services.startedWith.front(), c.fetched.value) << c.name;
        }
        // After the updater has started the window is closing: the check keeps the gate.
        EXPECT_EQ(h.updating(), c.running) << c.name;
    }
}

TEST(LauncherUpdateCheck, StartUpOutcomes)
{
    struct TestCase {
        std::string name;
        bool autoUpdate;
        Result<Manifest> fetched;
        Result<bool> started;
        bool startCalled;
        std::vector<std::string> events;
    };
    // Start-up keeps quiet unless it has something to download: a failed fetch, an equal or an
    // older release gives "go on" with no status. A failed staging shows its error first and then
    // goes on, so a broken update does not stop the launcher from starting. Only a started updater
    // omits "go on", as the window is about to close.
    std::vector<TestCase> cases{
        {"auto update off", false, {offering("2.6.0"), {}}, {true, {}}, false, {"go on"}},
        {"no network", true, fetchFailure(), {true, {}}, false, {"go on"}},
        {"no release", true, {offering(std::nullopt), {}}, {true, {}}, false, {"go on"}},
        {"same release", true, {offering("2.5.2"), {}}, {true, {}}, false, {"go on"}},
        {"older release", true, {offering("2.4.9"), {}}, {true, {}}, false, {"go on"}},
        // No "Ready" and no validation: the start-up task ends with the window.
        {"newer release started",
         true,
         {offering("2.5.3"), {}},
         {true, {}},
         true,
         {downloading, progressShown[0], progressShown[1], "close after 500 ms"}},
        {"newer release failed",
         true,
         {offering("2.5.3"), {}},
         startFailure(),
         true,
         {downloading, progressShown[0], progressShown[1],
          "status Launcher update error: verify launcher: sha-256 mismatch", "go on"}},
        {"newer release but nothing started",
         true,
         {offering("2.5.3"), {}},
         {false, {}},
         true,
         {downloading, progressShown[0], progressShown[1], "go on"}},
    };
    for (const TestCase& c : cases) {
        // The scripted fetch result stays empty: start-up hands its own manifest to the check, and
        // the zero fetch count below proves that the service is not asked again.
        ScriptedServices services({}, c.started);
        Harness h;
        LauncherUpdateCheck check(h.view, h.shell, atOnce, services.services(), "2.5.2");
        // Held in a variable up to the end of the iteration, which is why the gate is still busy
        // after the check has gone on.
        const TaskToken startup = h.gate.tryTake(LauncherTask::startup);
        // The continuation writes into the same log as the statuses, so the comparison also proves
        // that it runs after the last status, and once at most.
        check.runAutomaticUpdate(c.autoUpdate, c.fetched, startup, [&h] { h.view.events.push_back("go on"); });
        EXPECT_EQ(h.view.events, c.events) << c.name;
        // Start-up keeps the gate: it goes on, or the window closes.
        EXPECT_TRUE(h.gate.busy()) << c.name;
        EXPECT_EQ(services.fetches, 0) << c.name;
        ASSERT_EQ(services.startedWith.size(), c.startCalled ? 1u : 0u) << c.name;
        if (c.startCalled) {
            EXPECT_EQ(services.startedWith.front(), c.fetched.value) << c.name;
        }
    }
}

// The button (which must take the gate), or start-up's automatic update with start-up's fetch.
void runCheck(LauncherUpdateCheck& check, Harness& h, bool onDemand, const Result<Manifest>& fetched)
{
    // The button path fetches through the services and ignores the manifest passed in. The
    // start-up path passes its token as a temporary, so nothing here keeps the gate after start-up
    // has gone on; the package manager test relies on that when it expects an idle gate.
    if (onDemand)
        EXPECT_TRUE(check.checkLauncherUpdate());
    else
        check.runAutomaticUpdate(true, fetched, h.gate.tryTake(LauncherTask::startup),
                                 [&h] { h.view.events.push_back("go on"); });
}

// A launcher that the system's package manager installs (its folder is not the user's to write) never stages a
// release of its own: the check names the newer release and the package manager, start-up goes on.
TEST(LauncherUpdateCheck, APackagedLauncherLeavesNewerReleasesToThePackageManager)
{
    struct TestCase {
        std::string name;
        std::optional<std::string> offered;
        bool onDemand;
        std::vector<std::string> events;
    };
    // Only the button names the newer release; start-up passes over it without a status. With
    // nothing newer on offer, a packaged launcher answers just like any other.
    const std::vector<TestCase> cases{
        {"on demand, newer",
         "2.6.0",
         true,
         {checking, "status Launcher 2.6.0 is available: update it with your system's package manager"}},
        {"on demand, same", "2.5.2", true, {checking, "status Launcher is up to date"}},
        {"on demand, none", std::nullopt, true, {checking, "status Launcher is up to date"}},
        {"start-up, newer", "2.6.0", false, {"go on"}},
    };
    for (const TestCase& c : cases) {
        ScriptedServices services{{offering(c.offered), {}}, {true, {}}};
        LauncherUpdateServices packaged = services.services();
        // Counts how often the hook is consulted: once for 2.6.0, and not at all for 2.5.2 or an
        // empty offer.
        int probes = 0;
        packaged.UpdatedByPackageManager = [&probes] {
            ++probes;
            return true;
        };
        Harness h;
        LauncherUpdateCheck check(h.view, h.shell, atOnce, packaged, "2.5.2");
        runCheck(check, h, c.onDemand, services.fetched);
        EXPECT_EQ(h.view.events, c.events) << c.name;
        EXPECT_TRUE(services.startedWith.empty()) << c.name;
        EXPECT_FALSE(h.gate.busy()) << c.name;
        // Asked only once a newer release is offered.
        EXPECT_EQ(probes, c.offered == "2.6.0" ? 1 : 0) << c.name;
    }
}

// A release whose updater did not come up here is not downloaded again at every start; the button still installs
// it, and other releases are not held back by it.
TEST(LauncherUpdateCheck, AReleaseThatDidNotStartHereIsLeftToTheButton)
{
    struct TestCase {
        std::string name;
        std::string offered;
        bool onDemand;
        bool startCalled;
        std::vector<std::string> events;
    };
    // With 2.6.0 held back, start-up explains why and goes on without staging. 2.6.1 does not
    // match the hook and installs as usual, and the button stages even 2.6.0 with no additional
    // message.
    const std::vector<TestCase> cases{
        {"start-up, held back",
         "2.6.0",
         false,
         false,
         {"status Launcher 2.6.0 is not installed automatically: it did not start here last time", "go on"}},
        {"start-up, another release",
         "2.6.1",
         false,
         true,
         {downloading, progressShown[0], progressShown[1], "close after 500 ms"}},
        {"on demand, held back",
         "2.6.0",
         true,
         true,
         {checking, progressShown[0], progressShown[1], "close after 500 ms"}},
    };
    for (const TestCase& c : cases) {
        ScriptedServices services{{offering(c.offered), {}}, {true, {}}};
        LauncherUpdateServices held = services.services();
        // Matches on the version alone, unlike HeldBackReturn in the next test, which is given the
        // whole release.
        held.HeldBack = [](const std::string& version) { return version == "2.6.0"; };
        Harness h;
        LauncherUpdateCheck check(h.view, h.shell, atOnce, held, "2.5.2");
        runCheck(check, h, c.onDemand, services.fetched);
        EXPECT_EQ(h.view.events, c.events) << c.name;
        EXPECT_EQ(services.startedWith.size(), c.startCalled ? 1u : 0u) << c.name;
    }
}

// A release that came back as another version, or not at all, is not installed again at every start; the button
// still installs it, and says what happened last time. Another build of the same version is not held back by it.
TEST(LauncherUpdateCheck, AReleaseThatDidNotComeBackAsItselfIsLeftToTheButton)
{
    struct TestCase {
        std::string name;
        ReturnKind came;
        std::string offeredDigest;
        bool onDemand;
        bool startCalled;
        std::vector<std::string> events;
    };
    // The same digest that offering() writes; the "another build" case offers 64 times 'b'
    // instead.
    const std::string held(64, 'a');
    // The kind of return picks the wording, and the entry decides what follows: start-up reports
    // it and goes on, the button reports it between the checking text and the progress and then
    // stages anyway.
    const std::vector<TestCase> cases{
        {"start-up, reported another version",
         ReturnKind::reportsAnotherVersion,
         held,
         false,
         false,
         {"status Launcher 2.7.0 is not installed automatically: once installed here it reported version 2.5.2",
          "go on"}},
        {"start-up, not installed",
         ReturnKind::notInstalled,
         held,
         false,
         false,
         {"status Launcher 2.7.0 is not installed automatically: it could not be installed here last time", "go on"}},
        {"start-up, another build of it",
         ReturnKind::reportsAnotherVersion,
         std::string(64, 'b'),
         false,
         true,
         {downloading, progressShown[0], progressShown[1], "close after 500 ms"}},
        {"on demand, reported another version",
         ReturnKind::reportsAnotherVersion,
         held,
         true,
         true,
         {checking, "status Launcher 2.7.0 reported version 2.5.2 when it was installed here; trying it again\u2026",
          progressShown[0], progressShown[1], "close after 500 ms"}},
        {"on demand, not installed",
         ReturnKind::notInstalled,
         held,
         true,
         true,
         {checking, "status Launcher 2.7.0 could not be installed here last time; trying it again\u2026",
          progressShown[0], progressShown[1], "close after 500 ms"}},
    };
    for (const TestCase& c : cases) {
        Manifest offered = offering("2.7.0");
        // Set on both platform entries, so the case means the same whichever one the check reads.
        // The arrows need both to be filled, which offering() guarantees when it is given a
        // version.
        offered.Launcher->SHA256 = offered.LauncherLinux->SHA256 = c.offeredDigest;
        ScriptedServices services{{offered, {}}, {true, {}}};
        LauncherUpdateServices marked = services.services();
        marked.HeldBackReturn = [&](const LauncherRelease& release) -> std::optional<ReleaseReturn> {
            // Both version and digest must match. For 2.7.0 with the 'b' digest this gives
            // nullopt, so start-up installs that build without mentioning the earlier one.
            if (release.Version != "2.7.0" || release.SHA256 != held)
                return std::nullopt;
            // 2.7.0 is the release that was installed and 2.5.2 the version it reported; the
            // second appears only in the texts for reportsAnotherVersion.
            return ReleaseReturn{c.came, "2.7.0", "2.5.2"};
        };
        Harness h;
        LauncherUpdateCheck check(h.view, h.shell, atOnce, marked, "2.5.2");
        runCheck(check, h, c.onDemand, services.fetched);
        EXPECT_EQ(h.view.events, c.events) << c.name;
        EXPECT_EQ(services.startedWith.size(), c.startCalled ? 1u : 0u) << c.name;
    }
}

// Calls the comparison directly, without a check or a gate. An equal version is not newer, and a
// manifest without a release offers nothing even against "0". automaticUpdateDue adds the user's
// setting: the same 2.5.3 offer is due with it on and not due with it off.
TEST(LauncherUpdateCheck, TheVersionComparedIsTheOneGiven)
{
    EXPECT_TRUE(offersNewerLauncher(offering("2.5.3"), "2.5.2"));
    EXPECT_FALSE(offersNewerLauncher(offering("2.5.3"), "2.5.3"));
    EXPECT_FALSE(offersNewerLauncher(offering(std::nullopt), "0"));
    EXPECT_TRUE(automaticUpdateDue(true, {offering("2.5.3"), {}}, "2.5.2"));
    EXPECT_FALSE(automaticUpdateDue(false, {offering("2.5.3"), {}}, "2.5.2"));
}

TEST(LauncherUpdateCheck, ATapWhileACheckRunsIsRefused)
{
    ScriptedServices services{{offering("2.5.2"), {}}, {true, {}}};
    Harness h;
    HeldRunner held;
    LauncherUpdateCheck check(h.view, h.shell, held, services.services(), "2.5.2");

    // The gate is taken and the status shown inside the call, before the queued work runs; that is
    // what lets the second tap be refused while no fetch has been made yet.
    EXPECT_TRUE(check.checkLauncherUpdate());
    EXPECT_EQ(h.view.events, std::vector<std::string>{checking});
    EXPECT_TRUE(h.updating());
    EXPECT_EQ(services.fetches, 0);

    // The button is already disabled; a tap delivered before that is refused.
    EXPECT_FALSE(check.checkLauncherUpdate());
    // Still the first check's work alone: the refused tap queued nothing.
    EXPECT_EQ(held.held.size(), 1u);

    // One release finishes this check, because an equal version needs no staging. The refused
    // tap's "please wait" sits between the two statuses of the first check.
    held.releaseNext();
    EXPECT_EQ(h.view.events, (std::vector<std::string>{checking, "status " + std::string(pleaseWaitStatus),
                                                       "status Launcher is up to date"}));
    EXPECT_FALSE(h.gate.busy());

    // Once idle the button works again.
    EXPECT_TRUE(check.checkLauncherUpdate());
    EXPECT_EQ(held.held.size(), 1u);
}

// An update check during an install, a launch, start-up or an addon install is refused with "please wait".
TEST(LauncherUpdateCheck, ATapWhileAnotherLauncherTaskRunsIsRefused)
{
    for (const LauncherTask other : {LauncherTask::startup, LauncherTask::clientCheck, LauncherTask::contentInstall,
                                     LauncherTask::play, LauncherTask::addonInstall}) {
        ScriptedServices services{{offering("2.6.0"), {}}, {true, {}}};
        Harness h;
        // The token needs a name: as a discarded temporary it would not keep the gate through the
        // tap below.
        const TaskToken running = h.gate.tryTake(other);
        LauncherUpdateCheck check(h.view, h.shell, atOnce, services.services(), "2.5.2");
        EXPECT_FALSE(check.checkLauncherUpdate());
        // The refusal is the only entry: the checking text must not appear, since no check began.
        EXPECT_EQ(h.view.events, std::vector<std::string>{"status " + std::string(pleaseWaitStatus)});
        EXPECT_EQ(services.fetches, 0);
        EXPECT_EQ(h.gate.holder(), other);
    }
}

TEST(LauncherUpdateCheck, ProgressArrivesBeforeTheWindowCloses)
{
    ScriptedServices services{{offering("2.6.0"), {}}, {true, {}}};
    Harness h;
    HeldRunner held;
    LauncherUpdateCheck check(h.view, h.shell, held, services.services(), "2.5.2");

    ASSERT_TRUE(check.checkLauncherUpdate());
    held.releaseNext(); // the fetch
    // The fetch and the staging are separate pieces of work. Finding a newer release only queues
    // the second, so the start service has not been called yet and no new text is shown.
    EXPECT_EQ(h.view.events, std::vector<std::string>{checking});
    EXPECT_TRUE(services.startedWith.empty());
    held.releaseNext(); // the staging
    EXPECT_EQ(h.view.events,
              (std::vector<std::string>{checking, progressShown[0], progressShown[1], "close after 500 ms"}));

    // The window is closing: nothing starts again.
    EXPECT_FALSE(check.checkLauncherUpdate());
    // Neither the finished staging nor the refused tap put more work on the runner.
    EXPECT_TRUE(held.held.empty());
}

TEST(LauncherUpdateCheck, ATapDuringTheStartUpUpdateIsRefused)
{
    ScriptedServices services{{offering("2.6.0"), {}}, startFailure()};
    Harness h;
    HeldRunner held;
    LauncherUpdateCheck check(h.view, h.shell, held, services.services(), "2.5.2");

    bool wentOn = false;
    // The gate passes from start-up to the update for the length of the download, and back to
    // start-up when the staging fails, before the launcher goes on with starting.
    const TaskToken startup = h.gate.tryTake(LauncherTask::startup);
    check.runAutomaticUpdate(true, {offering("2.6.0"), {}}, startup, [&wentOn] { wentOn = true; });
    EXPECT_EQ(h.view.events, std::vector<std::string>{downloading});
    EXPECT_EQ(h.gate.holder(), LauncherTask::launcherUpdate) << "the download can be cancelled";
    EXPECT_FALSE(wentOn);
    EXPECT_FALSE(check.checkLauncherUpdate());

    // Start-up does not fetch, so the first piece of work released here is already the staging,
    // and its scripted failure makes start-up go on.
    held.releaseNext();
    EXPECT_TRUE(wentOn);
    EXPECT_EQ(h.gate.holder(), LauncherTask::startup);
    EXPECT_EQ(services.fetches, 0);
}

TEST(LauncherUpdateCheck, ACancelledUpdateSaysSo)
{
    // The scripted start returns the cancellation as its error. The check recognises it and shows
    // plain "Cancelled" rather than the "Launcher update error" text used for other failures.
    ScriptedServices services{{offering("2.6.0"), {}}, Result<bool>::failure(cancelledError())};
    Harness h;
    LauncherUpdateCheck check(h.view, h.shell, atOnce, services.services(), "2.5.2");
    ASSERT_TRUE(check.checkLauncherUpdate());
    EXPECT_EQ(h.view.events.back(), "status Cancelled");
    EXPECT_FALSE(h.gate.busy());
}

// A staging that ran tells the window how it ended, on demand and at start-up; a check that staged nothing tells
// nothing.
TEST(LauncherUpdateCheck, AStagingThatRanTellsHowItEnded)
{
    using enum TaskOutcome;
    using Ends = std::vector<std::pair<TaskOutcome, std::string>>;
    // The same text the status line shows for this failure; the task end carries it without the
    // log's "status " prefix.
    const std::string mismatch = "Launcher update error: verify launcher: sha-256 mismatch";
    struct EndCase {
        std::string name;
        bool onDemand;
        Result<Manifest> fetched;
        Result<bool> started;
        Ends ends;
    };
    const Result<Manifest> newer{offering("2.6.0"), {}};
    // An end is reported for a started, failed or cancelled staging, the same from both entries,
    // and a success carries an empty status. A start that returns false without an error counts as
    // nothing staged and reports no end, although the service was called.
    const std::vector<EndCase> cases{
        {"on demand, no network", true, fetchFailure(), {true, {}}, {}},
        {"on demand, up to date", true, {offering("2.5.2"), {}}, {true, {}}, {}},
        {"on demand, started", true, newer, {true, {}}, {{succeeded, ""}}},
        {"on demand, failed", true, newer, startFailure(), {{failed, mismatch}}},
        {"on demand, cancelled", true, newer, Result<bool>::failure(cancelledError()), {{cancelled, "Cancelled"}}},
        {"on demand, nothing started", true, newer, {false, {}}, {}},
        {"start-up, started", false, newer, {true, {}}, {{succeeded, ""}}},
        {"start-up, failed", false, newer, startFailure(), {{failed, mismatch}}},
        {"start-up, cancelled", false, newer, Result<bool>::failure(cancelledError()), {{cancelled, "Cancelled"}}},
        {"start-up, nothing started", false, newer, {false, {}}, {}},
    };
    for (const EndCase& c : cases) {
        ScriptedServices services{c.fetched, c.started};
        Harness h;
        LauncherUpdateCheck check(h.view, h.shell, atOnce, services.services(), "2.5.2");
        if (c.onDemand)
            EXPECT_TRUE(check.checkLauncherUpdate()) << c.name;
        else
            check.runAutomaticUpdate(true, c.fetched, h.gate.tryTake(LauncherTask::startup), [] {});
        // Reduced to pairs of outcome and status for comparison with the table; the task is
        // checked separately, as it is the same for each end.
        Ends ends;
        for (const TaskEnd& end : h.view.ends) {
            EXPECT_EQ(end.Task, LauncherTask::launcherUpdate) << c.name;
            ends.emplace_back(end.Outcome, end.Status);
        }
        EXPECT_EQ(ends, c.ends) << c.name;
    }
}

} // namespace
} // namespace orvane::ui
