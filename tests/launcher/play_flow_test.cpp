/*
 * Runs PlayFlow through PLAY and tile launches against scripted services and checks what each
 * launch leaves in the rows, status line, flags and call log. A test fills the script, builds a
 * flow over the fixture's shared settings, shell, gate and runner, starts a launch and then reads
 * the recording view. The script logs calls from its services into one list, so the order check,
 * update, second check, configure, credential, clipboard, start can be compared as a whole.
 * Outcomes of a plain PLAY sit in one table that two parameterised tests share, while waiting,
 * refusal, cancelling and tile launches have tests of their own.
 */
#include "launcher/flows/play_flow.h"

#include "flow_doubles.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

using namespace testing;

// The address and PTR come back in the expected "configure" log line and in the "configure PTR:"
// error, so a change here must be repeated there.
const RealmEnvironment ptr{"ptr", "PTR", "logon.test:3724", "PTR"};
// The id a1 is what DefaultAccount names and what the credential is read by. The shown name
// differs from the stored real-account, so a launch that passed the wrong one would fail the log
// comparison.
const AccountProfile mainAccount{"a1", "Main", "shown-name"};

// The second brace is an empty Error, which makes the result a success.
Result<ContentStatus> current()
{
    return {{"7", true, 0}, {}};
}

// The count reaches the texts: outdated(2) gives "2 files found" in the check row, and outdated(1)
// after the update gives "1 managed file is still outdated".
Result<ContentStatus> outdated(int files)
{
    return {{"7", false, files}, {}};
}

// Entries of the managed addon folders that the manifest does not name, and no file to download.
Result<ContentStatus> extra(int entries)
{
    // Although the file count is 0, the content is not up to date, so the launch still runs the
    // update and checks again.
    return {{"7", false, 0, 0, entries}, {}};
}

// Scripted services that log every call in order.
struct ScriptedLaunch {
    // Answers for CheckContent, used up from the front; once empty, each further check answers
    // current(). A test that needs a failing second check must script both.
    std::deque<Result<ContentStatus>> checks;
    Result<std::string> update{"Installed", {}};
    // Sent once per update, before its result and whether or not that result is a failure.
    UpdateProgress updateReport{"Downloading patch-T.mpq", 40, 100};
    Error configureError;
    Error launchError;
    Result<platform::StoredCredential> credential{{"real-account", "s3cret"}, {}};
    // One log for all services, so that the order between different services can be compared too.
    std::vector<std::string> calls;

    // The callbacks hold a pointer to this script, so it must outlive the flow and stay in place.
    // They read the fields when called, which lets a test change launchError between two launches
    // of the same flow.
    LaunchServices services()
    {
        LaunchServices s;
        s.CheckContent = [this](const std::string& folder) {
            calls.push_back("check " + folder);
            // Copied out before the pop, which destroys the front element.
            Result<ContentStatus> next = checks.empty() ? current() : checks.front();
            if (!checks.empty())
                checks.pop_front();
            return next;
        };
        s.UpdateWithDetailedProgress = [this](const std::string& folder, const ProgressCallback& progress,
                                              const CancelSignal&) {
            calls.push_back("update " + folder);
            // The progress callback runs before the result returns, so the install row and a
            // tile's status show the download first.
            progress(updateReport);
            return update;
        };
        s.ConfigureRealm = [this](const std::string& folder, const std::string& realmlist, const std::string& name) {
            calls.push_back("configure " + folder + " " + realmlist + " " + name);
            return configureError;
        };
        s.Launch = [this](const std::string& folder) {
            calls.push_back("launch " + folder);
            return launchError;
        };
        s.LaunchWithAccount = [this](const std::string& folder, const std::string& account) {
            calls.push_back("launch " + folder + " as " + account);
            return launchError;
        };
        s.ReadAccountCredential = [this](const std::string& id) {
            calls.push_back("read credential " + id);
            return credential;
        };
        s.copyPassword = [this](const std::string& password) {
            calls.push_back("clipboard " + password);
            return std::string();
        };
        // The script sets no closeWindow; tests that watch for closing add it to the returned
        // object before building their flow.
        return s;
    }
};

// Members are destroyed in reverse order, so the flow goes before the script, runner, shell and
// settings it was built over. Keep it declared last.
class PlayFlowTest : public ::testing::Test {
protected:
    Settings record;
    ShellFlags flags;
    RecordingView view;
    // Steps the gate puts off. Nothing runs them by itself: a test calls them by hand, which lets
    // it look at the state between the end of a task and the step that follows.
    std::vector<std::function<void()>> later;
    // The first callback tests the shell because the gate is built with the fixture, while the
    // shell stays empty until SetUp.
    TaskGate gate{[this] {
                      if (shell)
                          shell->refreshControls();
                  },
                  [this](std::function<void()> next) { later.push_back(std::move(next)); }};
    std::optional<ShellControls> shell;
    TestRunner runner;
    ScriptedLaunch script;
    // The flow asks for this through a lambda, so resetting it before play() is enough to act out
    // a launch with no environment selected.
    std::optional<RealmEnvironment> selected = ptr;
    std::optional<PlayFlow> flow;

    void SetUp() override
    {
        record.ClientPath = "/games/wow";
        record.Accounts = {mainAccount};
        // Built after ClientPath is set, since the path is handed to the constructor.
        shell.emplace(flags, gate, view, record.ClientPath);
    }

    // Replaces an earlier flow with one that has fresh callbacks. Settings, flags, view and call
    // log carry over from launch to launch within a test.
    PlayFlow& make()
    {
        flow.emplace(
            record, [this] { return selected; }, *shell, runner, script.services());
        return *flow;
    }
};

// One scripted launch and its expected outcome. Rows are filled by position, so a new field must
// be added to each row in the same place.
struct LaunchCase {
    const char* name;
    std::vector<Result<ContentStatus>> checks;
    Result<std::string> update;
    Error configureError;
    Error launchError;
    // An account id, not a name. Empty starts the game without an account, and an id missing from
    // the settings stops the launch after the realm is configured.
    std::string defaultAccount;
    bool environmentKnown;
    Result<platform::StoredCredential> credential;
    // The rows as the launch leaves them.
    Row check, install;
    std::string status;
    // Expected value of both contentChecked and contentUpToDate. It can be true for a launch that
    // fails later, as when the realm cannot be written.
    bool contentKnownCurrent;
    std::vector<std::string> calls;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const LaunchCase& c, std::ostream* os)
{
    *os << c.name;
}

const Result<std::string> installed{"Installed", {}};
const Result<platform::StoredCredential> saved{{"real-account", "s3cret"}, {}};
const Row upToDate{StepState::Complete, "Up to date"};
const Row noPatch{StepState::Complete, "No patch needed"};
const Row installedRow{StepState::Complete, "Installed"};
// These strings must match what services() logs character for character, because the tests compare
// whole lists.
const std::string check = "check /games/wow";
const std::string update = "update /games/wow";
const std::string configure = "configure /games/wow logon.test:3724 PTR";
const std::string launch = "launch /games/wow";

// In TwoOutdatedInstalledThenLaunched the first check reports 2 files, the update runs, the second
// check answers current, and only then are the realm configured and the game started. In
// AFileLeftOutdated the second check still reports 1 file, so the launch ends there: the check row
// keeps "2 files found" from the first check and the error counts the 1 that remains. The last
// list in each row also proves what was not called, for example no update when the first check
// fails.
const LaunchCase launchCases[] = {
    {"CurrentWithoutAnAccount",
     {current()},
     installed,
     {},
     {},
     "",
     true,
     saved,
     upToDate,
     noPatch,
     "Game launched",
     true,
     {check, configure, launch}},
    {"TwoOutdatedInstalledThenLaunched",
     {outdated(2), current()},
     installed,
     {},
     {},
     "",
     true,
     saved,
     upToDate,
     installedRow,
     "Game launched",
     true,
     {check, update, check, configure, launch}},
    {"AFileLeftOutdated",
     {outdated(2), outdated(1)},
     installed,
     {},
     {},
     "",
     true,
     saved,
     Row{StepState::Complete, "2 files found"},
     Row{StepState::Failed, "Update failed"},
     "Launch error: update verification failed: 1 managed file is still outdated",
     false,
     {check, update, check}},
    {"AnExtraFileLeftBehind",
     {extra(2), extra(1)},
     installed,
     {},
     {},
     "",
     true,
     saved,
     Row{StepState::Complete, "2 extra files found"},
     Row{StepState::Failed, "Update failed"},
     "Launch error: update verification failed: 1 extra file is still in the managed addon folders",
     false,
     {check, update, check}},
    {"UpdateFailed",
     {outdated(2)},
     Result<std::string>::failure(Error("download patch-T.mpq: status 404")),
     {},
     {},
     "",
     true,
     saved,
     Row{StepState::Complete, "2 files found"},
     Row{StepState::Failed, "Update failed"},
     "Launch error: download patch-T.mpq: status 404",
     false,
     {check, update}},
    {"CheckFailed",
     {Result<ContentStatus>::failure(Error("fetch manifest: could not resolve host"))},
     installed,
     {},
     {},
     "",
     true,
     saved,
     Row{StepState::Failed, "Check failed"},
     pendingRow(PipelineStep::Install),
     "Launch error: fetch manifest: could not resolve host",
     false,
     {check}},
    {"RealmNotWritable",
     {current()},
     installed,
     Error("write Config.wtf: permission denied"),
     {},
     "",
     true,
     saved,
     upToDate,
     noPatch,
     "Launch error: configure PTR: write Config.wtf: permission denied. Close the game and check that the client "
     "folder is writable.",
     true,
     {check, configure}},
    {"NoEnvironment",
     {current()},
     installed,
     {},
     {},
     "",
     false,
     saved,
     upToDate,
     noPatch,
     "Launch error: select a server environment",
     true,
     {check}},
    {"GameDidNotStart",
     {current()},
     installed,
     {},
     Error("start Wow.exe: no such file"),
     "",
     true,
     saved,
     upToDate,
     noPatch,
     "Launch error: start Wow.exe: no such file",
     true,
     {check, configure, launch}},
    {"DefaultAccount",
     {current()},
     installed,
     {},
     {},
     "a1",
     true,
     saved,
     upToDate,
     noPatch,
     "Game launched",
     true,
     {check, configure, "read credential a1", "clipboard s3cret", "launch /games/wow as real-account"}},
    {"DefaultAccountGone",
     {current()},
     installed,
     {},
     {},
     "gone",
     true,
     saved,
     upToDate,
     noPatch,
     "Launch error: select a saved account",
     true,
     {check, configure}},
    {"CredentialUnreadable",
     {current()},
     installed,
     {},
     {},
     "a1",
     true,
     Result<platform::StoredCredential>::failure(Error("no such item")),
     upToDate,
     noPatch,
     "Launch error: cannot read the saved " + credentialStoreName() + " credential: no such item",
     true,
     {check, configure, "read credential a1"}},
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PlayLaunch : public PlayFlowTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(PlayLaunch, LeavesTheRowsFlagsAndStatusOfItsOutcome)
{
    const LaunchCase& c = GetParam();
    script.checks.assign(c.checks.begin(), c.checks.end());
    script.update = c.update;
    script.configureError = c.configureError;
    script.launchError = c.launchError;
    script.credential = c.credential;
    record.DefaultAccount = c.defaultAccount;
    if (!c.environmentKnown)
        selected.reset();

    // The runner holds no work here, so the launch has ended when play() returns and the results
    // can be read at once.
    make().play();

    EXPECT_EQ(script.calls, c.calls);
    EXPECT_EQ(view.rowOf(PipelineStep::Check), c.check);
    EXPECT_EQ(view.rowOf(PipelineStep::Install), c.install);
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(flags.contentChecked, c.contentKnownCurrent);
    EXPECT_EQ(flags.contentUpToDate, c.contentKnownCurrent);
    EXPECT_FALSE(gate.busy());
    EXPECT_FALSE(view.progressVisible);
    // Success is read from the expected status. clientValidated must follow it and not the content
    // flags: with RealmNotWritable the content is known current, yet the client is not validated.
    const bool launched = c.status == "Game launched";
    EXPECT_EQ(flags.clientValidated.load(), launched);
    EXPECT_EQ(view.client == ClientState::Success, launched);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(PlayFlow, PlayLaunch, ::testing::ValuesIn(launchCases),
                         [](const ::testing::TestParamInfo<LaunchCase>& test) { return test.param.name; });

// The window is asked to close only after a launch that started the game, and only when the player chose so.
TEST_P(PlayLaunch, ClosesTheWindowOnlyAfterAStartedGameWhenAsked)
{
    const LaunchCase& c = GetParam();
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "close after launch" : "stay open");
        // Filled again on each pass, because the pass before has popped its answers.
        script.checks.assign(c.checks.begin(), c.checks.end());
        script.update = c.update;
        script.configureError = c.configureError;
        script.launchError = c.launchError;
        script.credential = c.credential;
        record.DefaultAccount = c.defaultAccount;
        record.CloseAfterLaunch = asked;
        if (!c.environmentKnown)
            selected.reset();
        int closeRequests = 0;
        LaunchServices services = script.services();
        // The checks inside the callback fix the order: the gate is already free and the final
        // status is shown when the window is asked to close.
        services.closeWindow = [&] {
            ++closeRequests;
            EXPECT_FALSE(gate.busy()) << "after the launch's end";
            EXPECT_EQ(view.status, "Game launched");
        };
        flow.emplace(
            record, [this] { return selected; }, *shell, runner, services);
        flow->play();
        // CurrentWithoutAnAccount expects 0 requests on the first pass and 1 on the second;
        // UpdateFailed expects 0 on both.
        EXPECT_EQ(closeRequests, asked && c.status == "Game launched" ? 1 : 0);
    }
}

TEST_F(PlayFlowTest, WhileALaunchRunsTheControlsWaitAndASecondLaunchIsRefused)
{
    script.checks = {outdated(2), current()};
    // Held work makes play() return while the launch is still under way, with the gate taken.
    runner.holdWork = true;
    PlayFlow& play = make();
    play.play();
    EXPECT_EQ(view.status, "Checking for game updates before launch\u2026");
    EXPECT_EQ(gate.holder(), LauncherTask::play);
    EXPECT_EQ(view.controls, (ControlStates{false, false, false, false, false, false, true}));
    // A second PLAY leaves the status as it was, whereas the refused tile launch below replaces it
    // and also tells its own tab.
    play.play();
    EXPECT_EQ(runner.heldWork(), 1u) << "a second tap on PLAY launches once";
    EXPECT_EQ(view.status, "Checking for game updates before launch\u2026");

    std::vector<std::string> accountsStatus;
    play.launchFromTile(mainAccount, [&](const std::string& text) { accountsStatus.push_back(text); });
    EXPECT_EQ(accountsStatus, (std::vector<std::string>{
                                  "Checking for game updates before launching Main\u2026",
                                  "Launch stopped: please wait for the current launcher task to finish",
                              }));
    EXPECT_EQ(view.status, "Launch stopped: please wait for the current launcher task to finish");
    EXPECT_EQ(runner.heldWork(), 1u);

    // Holding ends before the release, so the launch can run through to its outcome within
    // releaseWork.
    runner.holdWork = false;
    runner.releaseWork(0);
    EXPECT_EQ(view.status, "Game launched");
    // The install row followed the download before the outcome.
    const std::vector<Row> installHistory = view.rowHistory(PipelineStep::Install);
    // Must stop the test on failure, as the lines below index into the history. More than three
    // entries are allowed.
    ASSERT_GE(installHistory.size(), 3u);
    EXPECT_EQ(installHistory[0], (Row{StepState::Working, "Installing\u2026"}));
    EXPECT_EQ(installHistory[1], (Row{StepState::Working, "Downloading patch-T.mpq"}));
    EXPECT_EQ(installHistory.back(), installedRow);
}

TEST_F(PlayFlowTest, ATileLaunchReportsToTheAccountsTabAndCopiesThePassword)
{
    script.checks = {outdated(1), current()};
    std::vector<std::string> accountsStatus;
    // No default account is set, so the account can only come from the tile.
    make().launchFromTile(mainAccount, [&](const std::string& text) { accountsStatus.push_back(text); });
    EXPECT_EQ(accountsStatus, (std::vector<std::string>{
                                  "Checking for game updates before launching Main\u2026",
                                  "Downloading patch-T.mpq",
                                  "Game launched",
                              }));
    EXPECT_EQ(script.calls.back(), "launch /games/wow as real-account");
    // The password is copied directly before the start, as the last two log entries show.
    EXPECT_EQ(script.calls[script.calls.size() - 2], "clipboard s3cret");
    EXPECT_EQ(view.status, "Game launched");
}

TEST_F(PlayFlowTest, ATileLaunchClosesTheWindowAfterTheTabHasItsStatus)
{
    record.CloseAfterLaunch = true;
    std::vector<std::string> events;
    LaunchServices services = script.services();
    services.closeWindow = [&] { events.push_back("close"); };
    flow.emplace(
        record, [this] { return selected; }, *shell, runner, services);
    flow->launchFromTile(mainAccount, [&](const std::string& text) { events.push_back(text); });
    // The tab must get its final text before the close request, so the last two events are
    // compared in order.
    EXPECT_EQ(events.back(), "close");
    EXPECT_EQ(events[events.size() - 2], "Game launched");

    events.clear();
    // The same flow sees this new error, and its check finds the queue empty and answers
    // current().
    script.launchError = Error("start Wow.exe: no such file");
    flow->launchFromTile(mainAccount, [&](const std::string& text) { events.push_back(text); });
    EXPECT_EQ(events.back(), "Launch stopped: start Wow.exe: no such file");
    EXPECT_EQ(std::count(events.begin(), events.end(), "close"), 0);
}

TEST_F(PlayFlowTest, AFailedTileLaunchStopsWithTheErrorInBothPlaces)
{
    script.launchError = Error("start Wow.exe: no such file");
    std::vector<std::string> accountsStatus;
    make().launchFromTile(mainAccount, [&](const std::string& text) { accountsStatus.push_back(text); });
    // A tile launch reports failure as "Launch stopped:", where PLAY uses "Launch error:".
    EXPECT_EQ(accountsStatus.back(), "Launch stopped: start Wow.exe: no such file");
    EXPECT_EQ(view.status, "Launch stopped: start Wow.exe: no such file");
    // The clipboard keeps the password whatever the start does.
    EXPECT_NE(std::find(script.calls.begin(), script.calls.end(), "clipboard s3cret"), script.calls.end());
}

// PLAY during a client check (start-up's, or a folder's) waits for it and then launches, once however often it is
// pressed; during any other task it is refused.
TEST_F(PlayFlowTest, PlayDuringACheckWaitsForItAndOtherTasksRefuseIt)
{
    PlayFlow& play = make();
    // The test holds the gate itself, standing in for a running client check.
    TaskToken checking = gate.tryTake(LauncherTask::clientCheck);
    play.play();
    play.play();
    EXPECT_EQ(view.status, launchWaitingStatus);
    EXPECT_TRUE(shell->launchWaiting());
    EXPECT_FALSE(view.controls.play);
    EXPECT_TRUE(script.calls.empty());

    checking.release();
    EXPECT_TRUE(script.calls.empty()) << "the launch starts after the step that ended the check";
    // Two presses leave one queued step. The assertion also guards the front() call below, which
    // is undefined on an empty vector.
    ASSERT_EQ(later.size(), 1u);
    later.front()();
    // Emptied so that the loop below can prove that a refused launch queues nothing.
    later.clear();
    EXPECT_EQ(script.calls, (std::vector<std::string>{"check /games/wow", configure, "launch /games/wow"}));
    EXPECT_EQ(view.status, "Game launched");
    EXPECT_FALSE(shell->launchWaiting());

    for (const LauncherTask other : {LauncherTask::launcherUpdate, LauncherTask::addonInstall}) {
        script.calls.clear();
        // The token needs a name: a temporary would be gone before play() is called.
        const TaskToken running = gate.tryTake(other);
        play.play();
        EXPECT_EQ(view.status, "Launch error: please wait for the current launcher task to finish");
        EXPECT_FALSE(shell->launchWaiting());
        running.release();
        EXPECT_TRUE(later.empty());
        EXPECT_TRUE(script.calls.empty());
    }
}

TEST_F(PlayFlowTest, ACancelledLaunchChangesNothingAndSaysSo)
{
    script.checks = {outdated(2)};
    // The cancellation is wrapped in a download error and must still be recognised, giving
    // "Cancelled" and not "Launch error:".
    script.update = Result<std::string>::failure(Error::wrap("download patch-T.mpq", cancelledError()));
    make().play();
    EXPECT_EQ(view.status, "Cancelled");
    EXPECT_EQ(view.rowOf(PipelineStep::Install), (Row{StepState::Pending, "Cancelled"}));
    // A cancelled update is followed by no second check and no configuring.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"check /games/wow", "update /games/wow"}));
    EXPECT_FALSE(gate.busy());

    // What the download kept waits for the next update, and the status line and the tile say so.
    script.checks = {outdated(2)};
    // 3 << 20 is 3,145,728 bytes, the 3.0 MiB reported as kept. The first launch's report of 40
    // out of 100 adds no such note.
    script.updateReport = {"Downloading update file 1 of 2: patch-T.mpq", 3 << 20, 10 << 20, "3.0 of 10.0 MiB"};
    std::vector<std::string> tileStatus;
    make().launchFromTile({"a", "Main", "main"}, [&](const std::string& text) { tileStatus.push_back(text); });
    EXPECT_EQ(view.status, "Cancelled \u00b7 3.0 MiB kept, the next update resumes it");
    // The row has the short form; the status line and the tile also say that the next update
    // resumes.
    EXPECT_EQ(view.rowOf(PipelineStep::Install), (Row{StepState::Pending, "Cancelled \u00b7 3.0 MiB kept"}));
    ASSERT_FALSE(tileStatus.empty());
    EXPECT_EQ(tileStatus.back(), "Cancelled \u00b7 3.0 MiB kept, the next update resumes it");
}

TEST(LaunchErrorStatus, AddsAdviceOnlyToARealmThatCouldNotBeWritten)
{
    const std::string advice = ". Close the game and check that the client folder is writable.";
    EXPECT_EQ(launchErrorStatus(Error("configure PTR: denied")), "Launch error: configure PTR: denied" + advice);
    // The match ignores the case of the first letter.
    EXPECT_EQ(launchErrorStatus(Error("Configure x")), "Launch error: Configure x" + advice);
    // The word must end after "configure", and in the next line it must also open the text, so
    // neither gets the advice.
    EXPECT_EQ(launchErrorStatus(Error("configured")), "Launch error: configured");
    EXPECT_EQ(launchErrorStatus(Error("start: configure failed")), "Launch error: start: configure failed");
}

} // namespace
} // namespace orvane::ui
