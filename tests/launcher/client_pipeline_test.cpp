#include "launcher/flows/client_pipeline.h"

#include "flow_doubles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui {

namespace {

using namespace testing;

// What the window showed, and the flags, at the moment a service was called.
struct Snapshot {
    // Indexed in chain order: 0 is the validation, 1 the check, 2 the installation.
    std::array<Row, 3> rows;
    std::string status;
    // The messages shown so far, oldest first. A status that a test assigns straight to the view
    // does not enter this log.
    std::vector<std::string> statusLog;
    ControlStates controls;
    ClientState client;
    // Empty when no task holds the gate.
    std::optional<LauncherTask> running;
    bool validated, checked, upToDate;
    // Comes from the latest save, not from the live record, so a test can tell whether a path had
    // been written out before the service was called.
    std::string savedClientPath;
    bool progressVisible;
    double progressValue;
};

// Member order matters here: the gate's callback uses the shell, the shell is built on the flags,
// the gate and the view, and the pipeline on the record, the shell and the runner. Members are
// destroyed in reverse, so the pipeline goes before what it was built on.
class ClientPipelineTest : public ::testing::Test {
protected:
    Settings record;
    ShellFlags flags;
    RecordingView view;
    // Work waiting for the gate runs when the test says, as the window's event loop would run it.
    std::vector<std::function<void()>> later;
    // The gate is declared before the shell, so its refresh callback has to cope with an empty
    // optional until start() has filled it. The second callback only queues the work; it runs when
    // a test calls runLater().
    TaskGate gate{[this] {
                      if (shell)
                          shell->refreshControls();
                  },
                  [this](std::function<void()> next) { later.push_back(std::move(next)); }};
    // Optional, as the pipeline is, so that start() can build both again with another configured
    // folder.
    std::optional<ShellControls> shell;
    TestRunner runner;
    std::optional<ClientPipeline> pipeline;

    // The stand-in services' answers, and what they were asked.
    Result<ValidatedClient> validation{{"C:\\Games\\WoW", "3.3.5.12340"}, {}};
    // By position: content version, whether the folder is up to date, number of outdated files.
    // Some tests add the byte count, the number of extra files and the disk room. This default is
    // up to date, so a chain ends without installing unless a test replaces it.
    Result<ContentStatus> check{{"7", true, 0}, {}};
    Result<std::string> install{"Orvane files installed", {}};
    Result<std::string> verify{"All 7 files verified", {}};
    std::vector<UpdateProgress> reports;
    std::vector<std::string> validatedPaths, checkedFolders, updatedFolders;
    std::vector<Settings> saved;
    std::vector<Snapshot> atValidate, atCheck, atUpdate;
    // What the window showed after each progress report had been delivered.
    std::vector<Snapshot> afterReport;

    // Begins without a configured folder. A test that needs one calls start() again before it runs
    // a task.
    void SetUp() override { start(""); }

    // Builds the shell state as start-up does, with the loaded client folder in the folder box.
    void start(const std::string& clientPath)
    {
        // The same path goes to the record, the folder box and the shell, so the three agree
        // before the first task. Tests of a later choice rely on that common starting point.
        record.ClientPath = clientPath;
        view.clientPathText = clientPath;
        // The shell must exist before the pipeline, which takes a reference to it. On a second
        // start() this replaces the shell while the former pipeline still stands, so nothing may
        // run a pipeline step until pipeline.emplace below.
        shell.emplace(flags, gate, view, clientPath);
        PipelineServices services;
        // The lambdas capture the fixture and read the answer when they are called. A test can
        // therefore change an answer after start(), and even between two steps of held work.
        services.Validate = [this](const std::string& path) {
            validatedPaths.push_back(path);
            // The snapshot precedes the answer, so it shows what the pipeline had set up for this
            // step and nothing that follows from the result.
            atValidate.push_back(take());
            return validation;
        };
        services.CheckContent = [this](const std::string& folder) {
            checkedFolders.push_back(folder);
            atCheck.push_back(take());
            return check;
        };
        services.UpdateWithDetailedProgress = [this](const std::string& folder, const ProgressCallback& progress,
                                                     const CancelSignal&) {
            updatedFolders.push_back(folder);
            atUpdate.push_back(take());
            // With posts delivered at once, a report has reached the view by the time progress()
            // returns, so the snapshot shows its effect. While a test holds posts, these snapshots
            // still show the state before the report.
            for (const UpdateProgress& r : reports) {
                progress(r);
                afterReport.push_back(take());
            }
            return install;
        };
        // Records neither calls nor progress; tests judge a verification by the end it reports to
        // the view.
        services.VerifyFiles = [this](const std::string&, const ProgressCallback&, const CancelSignal&) {
            return verify;
        };
        // Keeps a copy of each save in order, so front() is the first write of a run and back()
        // the latest.
        services.saveSettings = [this](const Settings& s) { saved.push_back(s); };
        pipeline.emplace(record, *shell, runner, std::move(services));
    }

    // Reads the live view, gate and flags without changing them, so it can be called from inside a
    // service.
    Snapshot take() const
    {
        // The values fill Snapshot by position. The three flags in the middle share one type, so
        // swapping two of them would still compile and would make tests compare the wrong flag.
        return {view.rows,
                view.status,
                view.statusLog,
                view.controls,
                view.client,
                gate.holder(),
                flags.clientValidated,
                flags.contentChecked,
                flags.contentUpToDate,
                saved.empty() ? std::string("(nothing saved)") : saved.back().ClientPath,
                view.progressVisible,
                view.progressValue};
    }

    // Stands in for the event loop: runs the queued work first in, first out, including work that
    // is queued while it runs.
    void runLater()
    {
        while (!later.empty()) {
            // The function is moved out and its slot erased before the call, because the call may
            // push more work. That could reallocate the vector under a function still stored in
            // it.
            std::function<void()> next = std::move(later.front());
            later.erase(later.begin());
            next();
        }
    }
};

// While the chain checks (PLAY waits for it) and while it installs (which can be cancelled).
constexpr ControlStates checking{false, false, false, false, true, false, false};
// Differs from the checking state in the last mark alone: an installation can be cancelled.
constexpr ControlStates installing{false, false, false, false, true, false, true};

// Marks in the order of the controls (select, validate, check, install, PLAY, update check, cancel), or of the
// flags (validated, checked, up to date): a letter for set, '-' for not. An eighth mark 'h' stands for PLAY's hint
// to choose a game folder.
ControlStates controlsMarked(std::string_view m)
{
    // The text needs at least seven marks, since they are read without a length check. For
    // example, "sv--pu-" turns on select, validate, PLAY and the update check, and leaves check,
    // install and cancel off.
    ControlStates c{m[0] != '-', m[1] != '-', m[2] != '-', m[3] != '-', m[4] != '-', m[5] != '-', m[6] != '-'};
    if (m.size() > 7 && m[7] == 'h')
        c.playHint = chooseFolderFirstHint;
    return c;
}

// Pins the rule as a table of plain inputs. Idle, check needs a validated folder, and install
// needs a validated folder whose check found it outdated: "v--" gives "svc-pu-", "vc-" gives
// "svcipu-", and "vcu" takes install away again. PLAY needs a folder that is not blank, but no
// flag.
TEST(ControlRules, FollowTheRunningTaskTheFlagsAndTheFolderText)
{
    using enum LauncherTask;
    struct RuleCase {
        const char* name;
        // Empty means that no task is running.
        std::optional<LauncherTask> running;
        // True when PLAY was already pressed and its launch waits for the running task. PLAY is
        // then off: during an installation "----p-c" becomes "------c".
        bool launchWaiting;
        std::string_view flags;
        // The raw text of the folder box. Tabs and no-break spaces count as blank along with
        // spaces, while blanks around a real path do not make it blank.
        const char* folder;
        std::string_view controls;
    };
    const RuleCase cases[] = {
        {"no folder", {}, false, "---", "", "s----u-h"},
        {"folder of spaces", {}, false, "---", "   ", "s----u-h"},
        {"folder of tabs and no-break spaces", {}, false, "---", "\t\u00a0", "s----u-h"},
        {"folder chosen", {}, false, "---", " C:\\WoW ", "sv--pu-"},
        {"validated", {}, false, "v--", "C:\\WoW", "svc-pu-"},
        {"checked, outdated", {}, false, "vc-", "C:\\WoW", "svcipu-"},
        {"checked, up to date", {}, false, "vcu", "C:\\WoW", "svc-pu-"},
        {"checked but not validated", {}, false, "-c-", "C:\\WoW", "sv--pu-"},
        {"outdated but not checked", {}, false, "v--", "C:\\WoW", "svc-pu-"},
        // A folder may be chosen during start-up, which validates it; PLAY waits for start-up and the checks.
        {"start-up", startup, false, "vc-", "C:\\WoW", "s---p--"},
        {"start-up without folder", startup, false, "---", "", "s------h"},
        {"updating the launcher without folder", launcherUpdate, false, "---", "", "------ch"},
        {"checking", clientCheck, false, "vc-", "C:\\WoW", "----p--"},
        {"installing", contentInstall, false, "vc-", "C:\\WoW", "----p-c"},
        {"a launch waits", contentInstall, true, "vc-", "C:\\WoW", "------c"},
        {"launching", play, false, "vc-", "C:\\WoW", "------c"},
        {"updating the launcher", launcherUpdate, false, "vcu", "C:\\WoW", "------c"},
        {"installing an addon", addonInstall, false, "vcu", "C:\\WoW", "------c"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The three marks are passed as validated, checked and up to date, in that order.
        EXPECT_EQ(controlStatesFor(c.running, c.launchWaiting, c.flags[0] != '-', c.flags[1] != '-', c.flags[2] != '-',
                                   c.folder),
                  controlsMarked(c.controls));
    }
}

// The error is recognised by its text: "rename" followed by a space, in upper or lower case,
// anywhere in the message, even under a wrapping error. The system's reason after it plays no
// part.
TEST(InstallErrorStatus, ALockedFileAsksToCloseTheGame)
{
    const std::string closeGame = "Error: you need to close your game before updating it.";
    struct ErrorCase {
        Error error;
        std::string status;
    };
    // The near misses mark the edge. "could not rename" ends at the word, so no space follows, and
    // "renamed a b" continues it with a letter; both keep their own text. "could not rename the
    // file" has the space and is replaced.
    const ErrorCase cases[] = {
        {Error("rename C:\\WoW\\Data\\patch-O.MPQ C:\\WoW\\.orvane-backup\\patch-O.MPQ: access is denied"), closeGame},
        {Error::wrap("install Data/patch-O.MPQ", Error("rename a b: the process cannot access the file")), closeGame},
        {Error("Rename a b: sharing violation"), closeGame},
        {Error("RENAME a b"), closeGame},
        {Error("could not rename"), "could not rename"},
        {Error("could not rename the file"), closeGame},
        {Error("renamed a b"), "renamed a b"},
        {Error("download patch-O.MPQ: status 404"), "download patch-O.MPQ: status 404"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.error.text());
        // An error that is not about a rename must come through unchanged, which the download case
        // checks.
        EXPECT_EQ(installErrorStatus(c.error), c.status);
    }
}

// Each outcome of a folder choice and the chain it starts, as the window is left when the chain stops.
struct OutcomeCase {
    const char* name;
    // The three answers are given to the services before the chain starts. An empty {} marks a
    // service that the chain should not reach, which the counts at the end confirm.
    Result<ValidatedClient> validation;
    Result<ContentStatus> check;
    Result<std::string> install;
    std::array<Row, 3> rows;
    std::string status;
    bool validated, checked, upToDate;
    ClientState client;
    ControlStates controls;
    // How often the check and the update service must have been called. They show where the chain
    // stopped: 0 and 0 after an invalid folder, 1 and 0 when there was nothing to install or the
    // check failed.
    int checks, installs;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OutcomeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The path comes back without the trailing backslash that the tests select, so they can tell the
// cleaned folder from the chosen one.
const Result<ValidatedClient> validFolder{{"D:\\Games\\WoW", "3.3.5.12340"}, {}};
// These shared values must stay above the outcomes table, which copies them: objects at namespace
// scope in one file are initialised from top to bottom.
const Result<ContentStatus> threeOutdated{{"7", false, 3}, {}};
const Row validated{StepState::Complete, "Build 3.3.5.12340"};
const Row threeFound{StepState::Complete, "3 files found"};

// The control values leave out cancel and the hint, which keep their defaults, as no task runs at
// the end and a folder is set. Validate stays on in every outcome, so the user can try again. The
// install button is on in the three cases that end checked but not up to date: a failed, a
// cancelled and a blocked patch.
const OutcomeCase outcomes[] = {
    {"WrongFolder",
     Result<ValidatedClient>::failure(Error("wow.exe not found in D:\\Games\\WoW\\")),
     {},
     {},
     {Row{StepState::Failed, "Invalid client"}, pendingRow(PipelineStep::Check), pendingRow(PipelineStep::Install)},
     "wow.exe not found in D:\\Games\\WoW\\",
     false,
     false,
     false,
     ClientState::Failed,
     {true, true, false, false, true, true},
     0,
     0},
    {"AllFilesCurrent",
     validFolder,
     {{"7", true, 0}, {}},
     {},
     {validated, Row{StepState::Complete, "Up to date"}, Row{StepState::Complete, "No patch needed"}},
     "Client ready",
     true,
     true,
     true,
     ClientState::Success,
     {true, true, true, false, true, true},
     1,
     0},
    {"CheckFailed",
     validFolder,
     Result<ContentStatus>::failure(Error("fetch manifest: could not resolve host")),
     {},
     {validated, Row{StepState::Failed, "Check failed"}, pendingRow(PipelineStep::Install)},
     "fetch manifest: could not resolve host",
     true,
     false,
     false,
     ClientState::Success,
     {true, true, true, false, true, true},
     1,
     0},
    {"Installed",
     validFolder,
     threeOutdated,
     {"Installed 3 file(s)", {}},
     {validated, threeFound, Row{StepState::Complete, "Installed"}},
     "Installed 3 file(s)",
     true,
     true,
     true,
     ClientState::Success,
     {true, true, true, false, true, true},
     1,
     1},
    {"ExtraFilesOnly",
     validFolder,
     {{"7", false, 0, 0, 2}, {}},
     {"Installed client content 7 (2 extra files removed).", {}},
     {validated, Row{StepState::Complete, "2 extra files found"}, Row{StepState::Complete, "Installed"}},
     "Installed client content 7 (2 extra files removed).",
     true,
     true,
     true,
     ClientState::Success,
     {true, true, true, false, true, true},
     1,
     1},
    {"OutdatedAndExtraFiles",
     validFolder,
     {{"7", false, 3, 300, 1}, {}},
     {"Installed client content 7 (3 files updated, 1 extra file removed).", {}},
     {validated, Row{StepState::Complete, "3 files found, 1 extra"}, Row{StepState::Complete, "Installed"}},
     "Installed client content 7 (3 files updated, 1 extra file removed).",
     true,
     true,
     true,
     ClientState::Success,
     {true, true, true, false, true, true},
     1,
     1},
    {"PatchFailed",
     validFolder,
     threeOutdated,
     Result<std::string>::failure(Error("download patch-O.MPQ: sha-256 mismatch")),
     {validated, threeFound, Row{StepState::Failed, "Patch failed"}},
     "download patch-O.MPQ: sha-256 mismatch",
     true,
     true,
     false,
     ClientState::Success,
     {true, true, true, true, true, true},
     1,
     1},
    {"InstallCancelled",
     validFolder,
     threeOutdated,
     Result<std::string>::failure(Error::wrap("download Data/patch-O.MPQ", cancelledError())),
     {validated, threeFound, Row{StepState::Pending, "Cancelled"}},
     "Cancelled",
     true,
     true,
     false,
     ClientState::Success,
     {true, true, true, true, true, true},
     1,
     1},
    {"PatchBlockedByTheRunningGame",
     validFolder,
     threeOutdated,
     Result<std::string>::failure(Error::wrap("install Data/patch-O.MPQ", Error("rename D:\\a D:\\b: access denied"))),
     {validated, threeFound, Row{StepState::Failed, "Patch failed"}},
     "Error: you need to close your game before updating it.",
     true,
     true,
     false,
     ClientState::Success,
     {true, true, true, true, true, true},
     1,
     1},
};

// Joins the fixture with a parameter, so every outcome gets a new fixture with its own SetUp().
class ChainOutcome : public ClientPipelineTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Runs the whole chain from one folder choice. The calls finish at once, so the window is already
// in its final state when selectClient() returns.
TEST_P(ChainOutcome, LeavesRowsStatusFlagsAndControlsAsTheOutcomeSays)
{
    const OutcomeCase& c = GetParam();
    validation = c.validation;
    check = c.check;
    install = c.install;

    pipeline->selectClient("D:\\Games\\WoW\\");

    EXPECT_EQ(view.rows, c.rows);
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(flags.clientValidated, c.validated);
    EXPECT_EQ(flags.contentChecked, c.checked);
    EXPECT_EQ(flags.contentUpToDate, c.upToDate);
    // However the chain ends, it must give the gate back; otherwise no later task could start.
    EXPECT_FALSE(gate.busy());
    EXPECT_EQ(view.client, c.client);
    EXPECT_EQ(view.controls, c.controls);
    EXPECT_FALSE(view.progressVisible);
    EXPECT_EQ(view.progressValue, 0);
    // The counts also catch a chain that went on after a failed step but left the right texts
    // behind.
    EXPECT_EQ(checkedFolders.size(), static_cast<std::size_t>(c.checks));
    EXPECT_EQ(updatedFolders.size(), static_cast<std::size_t>(c.installs));
    // The choice is saved before validating; a valid folder is saved again in its cleaned form.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front().ClientPath, "D:\\Games\\WoW\\");
    // The cleaned path replaces the chosen one only after a successful validation. WrongFolder
    // keeps the trailing backslash.
    EXPECT_EQ(record.ClientPath, c.validated ? "D:\\Games\\WoW" : "D:\\Games\\WoW\\");
    EXPECT_EQ(saved.back(), record);
    // The folder box keeps the folder as the user chose it.
    EXPECT_EQ(view.clientPathText, "D:\\Games\\WoW\\");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ChainOutcome, ::testing::ValuesIn(outcomes),
                         [](const ::testing::TestParamInfo<OutcomeCase>& param) {
                             // The names become part of the test names, so they must be unique and
                             // made of letters and digits without spaces.
                             return std::string(param.param.name);
                         });

TEST_F(ClientPipelineTest, EachStepShowsItsWorkWhileTheServiceRuns)
{
    validation = validFolder;
    check = threeOutdated;
    // Set by hand so that the snapshot at the validation can show that starting the chain leaves
    // the status line as it was.
    view.status = "Ready";
    // A setting the pipeline has no part in; it must survive in what is saved along with the new
    // path.
    record.Environment = "orvane";

    pipeline->selectClient("D:\\Games\\WoW\\");

    // Folder chosen: the rows are back to pending and the validation reads the chosen text.
    ASSERT_EQ(atValidate.size(), 1u);
    // The validation gets the text as chosen, backslash included; the cleaned form exists only
    // once it has answered.
    EXPECT_EQ(validatedPaths, std::vector<std::string>{"D:\\Games\\WoW\\"});
    EXPECT_EQ(atValidate[0].rows,
              (std::array<Row, 3>{Row{StepState::Working, "Reading Wow.exe\u2026"}, pendingRow(PipelineStep::Check),
                                  pendingRow(PipelineStep::Install)}));
    EXPECT_EQ(atValidate[0].status, "Ready");
    EXPECT_EQ(atValidate[0].client, ClientState::Working);
    EXPECT_EQ(atValidate[0].savedClientPath, "D:\\Games\\WoW\\");
    EXPECT_EQ(saved.front().Environment, "orvane");
    // The chain holds the gate from its first step: nothing else starts beside it, and PLAY waits for it.
    EXPECT_EQ(atValidate[0].running, LauncherTask::clientCheck);
    EXPECT_EQ(atValidate[0].controls, checking);

    // Valid, checking: the check compares the cleaned folder.
    ASSERT_EQ(atCheck.size(), 1u);
    EXPECT_EQ(checkedFolders, std::vector<std::string>{"D:\\Games\\WoW"});
    EXPECT_EQ(atCheck[0].rows, (std::array<Row, 3>{validated, Row{StepState::Working, "Checking\u2026"},
                                                   pendingRow(PipelineStep::Install)}));
    EXPECT_EQ(atCheck[0].status, "Comparing signed Orvane files\u2026");
    EXPECT_EQ(atCheck[0].client, ClientState::Success);
    // The cleaned path must already be saved when the check starts, so a check that fails still
    // leaves it stored.
    EXPECT_EQ(atCheck[0].savedClientPath, "D:\\Games\\WoW");
    EXPECT_EQ(atCheck[0].running, LauncherTask::clientCheck);
    EXPECT_TRUE(atCheck[0].validated);
    EXPECT_EQ(atCheck[0].controls, checking);
    EXPECT_EQ(atCheck[0].statusLog,
              (std::vector<std::string>{"Client validated", "Comparing signed Orvane files\u2026"}));

    // Files outdated: the install row offers the patch, then the installation starts by itself.
    ASSERT_EQ(atUpdate.size(), 1u);
    EXPECT_EQ(updatedFolders, std::vector<std::string>{"D:\\Games\\WoW"});
    EXPECT_EQ(atUpdate[0].rows,
              (std::array<Row, 3>{validated, threeFound, Row{StepState::Working, "Installing\u2026"}}));
    // The history is read after the chain has ended, because the offer "Patch available" is
    // replaced before the update service is called and no snapshot catches it.
    EXPECT_EQ(view.rowHistory(PipelineStep::Install),
              (std::vector<Row>{pendingRow(PipelineStep::Install), Row{StepState::Pending, "Patch available"},
                                Row{StepState::Working, "Installing\u2026"}, Row{StepState::Complete, "Installed"}}));
    EXPECT_EQ(atUpdate[0].statusLog,
              (std::vector<std::string>{"Client validated", "Comparing signed Orvane files\u2026",
                                        "Installing required files\u2026", "Installing signed Orvane files\u2026"}));
    // The task changes from clientCheck to contentInstall, and it is this change that turns on
    // cancel.
    EXPECT_EQ(atUpdate[0].running, LauncherTask::contentInstall);
    EXPECT_TRUE(atUpdate[0].checked);
    EXPECT_FALSE(atUpdate[0].upToDate);
    EXPECT_EQ(atUpdate[0].controls, installing);
}

// A report with a total of 0 has no share to show, so it changes the texts but not the bar.
TEST_F(ClientPipelineTest, ProgressWithoutAByteCountLeavesTheBarAlone)
{
    check = threeOutdated;
    reports = {{"Fetching the signed manifest\u2026", 0, 0},
               {"Downloading patch-O.MPQ\u2026", 50, 200},
               {"Downloading patch-O.MPQ\u2026", 200, 200},
               {"Installing patch-O.MPQ\u2026", 0, 0}};
    struct Bar {
        bool visible;
        double value;
    };
    // One entry per report. The first finds the bar hidden and leaves it so; 50 of 200 gives 0.25
    // and 200 of 200 gives 1.0; the last has no count, so the bar stays at 1.0.
    const Bar bars[] = {{false, 0}, {true, 0.25}, {true, 1.0}, {true, 1.0}};

    pipeline->selectClient("C:\\Games\\WoW");

    // Asserted, not expected, because the loop indexes both vectors with the same i.
    ASSERT_EQ(afterReport.size(), reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(reports[i].Message + " " + std::to_string(reports[i].BytesDownloaded));
        EXPECT_EQ(afterReport[i].status, reports[i].Message);
        EXPECT_EQ(afterReport[i].rows[2], (Row{StepState::Working, reports[i].Message}));
        EXPECT_EQ(afterReport[i].progressVisible, bars[i].visible);
        EXPECT_EQ(afterReport[i].progressValue, bars[i].value);
        EXPECT_EQ(afterReport[i].running, LauncherTask::contentInstall);
    }
    // The end of the installation hides the bar again.
    EXPECT_FALSE(view.progressVisible);
    EXPECT_EQ(view.progressValue, 0);
    EXPECT_EQ(view.status, "Orvane files installed");
}

// Only a chain that installs, and VERIFY FILES, tell how they ended, with the status they leave.
TEST_F(ClientPipelineTest, AnInstallationTellsHowItEnded)
{
    using enum TaskOutcome;
    const Result<std::string> sums = Result<std::string>::failure(Error("download patch-O.MPQ: sha-256 mismatch"));
    const Result<std::string> locked =
        Result<std::string>::failure(Error::wrap("install Data/patch-O.MPQ", Error("rename D:\\a D:\\b: in use")));
    const Result<std::string> stopped = Result<std::string>::failure(cancelledError());
    const std::string closeGame = "Error: you need to close your game before updating it.";
    struct EndCase {
        const char* name;
        bool verifying;
        Result<ValidatedClient> validation;
        Result<ContentStatus> check;
        // Given to both the installation and the verification; the flag above decides which of
        // them uses it.
        Result<std::string> result;
        // What must be reported by the end of the case; empty when no installation ran.
        std::vector<TaskEnd> ends;
    };
    const EndCase cases[] = {
        {"invalid folder", false, Result<ValidatedClient>::failure(Error("wow.exe not found")), {}, {}, {}},
        {"check failed",
         false,
         validFolder,
         Result<ContentStatus>::failure(Error("fetch manifest: status 500")),
         {},
         {}},
        {"up to date", false, validFolder, {{"7", true, 0}, {}}, {}, {}},
        {"installed",
         false,
         validFolder,
         threeOutdated,
         {"Installed 3 file(s)", {}},
         {{LauncherTask::contentInstall, succeeded, "Installed 3 file(s)"}}},
        {"patch failed",
         false,
         validFolder,
         threeOutdated,
         sums,
         {{LauncherTask::contentInstall, failed, "download patch-O.MPQ: sha-256 mismatch"}}},
        {"held by the game",
         false,
         validFolder,
         threeOutdated,
         locked,
         {{LauncherTask::contentInstall, failed, closeGame}}},
        {"installation cancelled",
         false,
         validFolder,
         threeOutdated,
         stopped,
         {{LauncherTask::contentInstall, cancelled, "Cancelled"}}},
        {"verified",
         true,
         validFolder,
         {{"7", true, 0}, {}},
         {"Repaired 1 of 7 files: Wow.exe", {}},
         {{LauncherTask::contentInstall, succeeded, "Repaired 1 of 7 files: Wow.exe"}}},
        {"verification failed",
         true,
         validFolder,
         {{"7", true, 0}, {}},
         locked,
         {{LauncherTask::contentInstall, failed, closeGame}}},
        {"verification cancelled",
         true,
         validFolder,
         {{"7", true, 0}, {}},
         stopped,
         {{LauncherTask::contentInstall, cancelled, "Cancelled"}}},
    };
    // The cases share one fixture. Choosing a folder starts every case with fresh flags and rows,
    // and the ends are cleared after each.
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        validation = c.validation;
        check = c.check;
        install = c.result;
        verify = c.result;
        pipeline->selectClient("D:\\Games\\WoW\\");
        // A verification needs a chain before it that validates the folder. Those cases answer "up
        // to date", so that chain reports no end and the one seen afterwards belongs to
        // verifyFiles(). It is reported as contentInstall too.
        if (c.verifying) {
            EXPECT_EQ(view.ends, std::vector<TaskEnd>{}) << "the check found nothing to install";
            pipeline->verifyFiles();
        }
        EXPECT_EQ(view.ends, c.ends);
        EXPECT_FALSE(gate.busy());
        view.ends.clear();
    }
}

constexpr std::int64_t mib = 1 << 20;

// The size comes before the download; a disk that cannot hold it stops the chain before anything is downloaded, and
// a run that finds the disk full by then says so the same way.
TEST_F(ClientPipelineTest, AnInstallationSaysItsSizeAndADiskTooSmallRefusesIt)
{
    // The disk room gives the bytes still to download, then the bytes free. The message takes its
    // 80.0 MiB from there and not from the 100 MiB count beside it; 80 fits into 500, so the
    // installation goes ahead.
    check = {{"7", false, 3, 100 * mib, 0, DiskRoom{80 * mib, 500 * mib}}, {}};
    pipeline->selectClient("C:\\Games\\WoW");
    ASSERT_EQ(atUpdate.size(), 1u);
    EXPECT_EQ(atUpdate[0].rows[2], (Row{StepState::Working, "80.0 MiB to download"}));
    EXPECT_EQ(atUpdate[0].status, "Installing signed Orvane files: 80.0 MiB to download\u2026");
    const std::vector<Row> history = view.rowHistory(PipelineStep::Install);
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[history.size() - 3], (Row{StepState::Pending, "80.0 MiB to download"}));

    const std::string refusal = "Not enough disk space: 100.0 MiB to download, 42.0 MiB free in the game folder. Free "
                                "some space and try again.";
    // Now 100 MiB are needed and 42 are free, so the check ends the chain with the refusal and the
    // update service keeps its single call from before.
    check = {{"7", false, 3, 100 * mib, 0, DiskRoom{100 * mib, 42 * mib}}, {}};
    view.ends.clear();
    pipeline->checkUpdates();
    EXPECT_EQ(atUpdate.size(), 1u) << "nothing was downloaded";
    EXPECT_EQ(view.rowOf(PipelineStep::Install), (Row{StepState::Failed, std::string(notEnoughSpaceDetail)}));
    EXPECT_EQ(view.status, refusal);
    EXPECT_FALSE(gate.busy());
    EXPECT_TRUE(view.controls.installRetry) << "once space is freed";
    EXPECT_EQ(view.ends, std::vector<TaskEnd>{}) << "no installation ran";

    // checkDiskRoom() builds the error that an update would return for the same figures.
    // installPatch() does call the service, hence the second update, and this time a failed end is
    // reported because an installation had begun.
    install = Result<std::string>::failure(checkDiskRoom({100 * mib, 42 * mib}));
    pipeline->installPatch();
    EXPECT_EQ(atUpdate.size(), 2u);
    EXPECT_EQ(view.rowOf(PipelineStep::Install), (Row{StepState::Failed, std::string(notEnoughSpaceDetail)}));
    EXPECT_EQ(view.status, refusal);
    EXPECT_EQ(view.ends, (std::vector<TaskEnd>{{LauncherTask::contentInstall, TaskOutcome::failed, refusal}}));
}

// The row shows the short figures, the status line the whole ones and the message; while the download waits, both
// say why, for as long as the reports say so.
TEST_F(ClientPipelineTest, TheRowShowsTheShortFiguresAndTheStatusLineTheWholeOnes)
{
    check = threeOutdated;
    const std::string file = "Downloading update file 1 of 3: patch-T.mpq";
    // The fields are message, bytes done, bytes in total, the whole figures and the short ones.
    // Reports without the last two, as in the earlier progress test, show the message in the row
    // instead.
    reports = {
        {file, 42 * mib, 100 * mib, "42.0 of 100.0 MiB \u00b7 8.0 MiB/s \u00b7 8 s left",
         "42.0/100.0 MiB \u00b7 8 s left"},
        {file, 42 * mib, 100 * mib, "The server is not answering \u00b7 retrying in 4 s (2 of 3)\u2026",
         "No answer \u00b7 retry in 4 s (2/3)"},
        {file, 42 * mib, 100 * mib, "The server is not answering \u00b7 retrying (2 of 3)\u2026",
         "No answer \u00b7 retrying (2/3)\u2026"},
    };
    pipeline->selectClient("C:\\Games\\WoW");
    ASSERT_EQ(afterReport.size(), reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(reports[i].Transfer);
        EXPECT_EQ(afterReport[i].rows[2], (Row{StepState::Working, reports[i].TransferBrief}));
        EXPECT_EQ(afterReport[i].status, reports[i].Transfer + " \u00b7 " + file);
        // Compared exactly: 42 * mib divided by 100 * mib rounds to the same double as the literal
        // 0.42. The waiting reports carry the same counts, so the bar keeps its place meanwhile.
        EXPECT_EQ(afterReport[i].progressValue, 0.42);
    }
}

// A cancelled installation says what it keeps for the next one, when it kept anything.
TEST_F(ClientPipelineTest, ACancelledInstallationSaysWhatItKeeps)
{
    check = threeOutdated;
    install = Result<std::string>::failure(cancelledError());
    const struct {
        const char* name;
        std::vector<UpdateProgress> reports;
        Row row;
        // Checked twice: as the final status line and as the text of the reported end.
        std::string status;
    } cases[] = {
        {"during the download",
         {{"Downloading update file 1 of 3: patch-T.mpq", 42 * mib + mib / 10, 100 * mib, "42.1 of 100.0 MiB"}},
         {StepState::Pending, "Cancelled \u00b7 42.1 MiB kept"},
         "Cancelled \u00b7 42.1 MiB kept, the next update resumes it"},
        // The files are compared before anything is downloaded: their byte count is no download.
        {"while the files were compared",
         {{"Verifying file 2 of 3: Orvane.toc", 60 * mib, 100 * mib}},
         {StepState::Pending, "Cancelled"},
         "Cancelled"},
        {"before any report", {}, {StepState::Pending, "Cancelled"}, "Cancelled"},
    };
    // The download case comes first on purpose: an amount remembered from one run would show up in
    // the two cases after it, which must say just "Cancelled". In that first case mib / 10 is
    // 104857 bytes, so the sum is shown as 42.1 MiB.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports = c.reports;
        view.ends.clear();
        pipeline->selectClient("C:\\Games\\WoW");
        EXPECT_EQ(view.rowOf(PipelineStep::Install), c.row);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.ends, (std::vector<TaskEnd>{{LauncherTask::contentInstall, TaskOutcome::cancelled, c.status}}));
    }
}

// An empty optional is a dialog closed without a choice. The view must not be called even once,
// not even to refresh the controls.
TEST_F(ClientPipelineTest, CancellingTheFolderDialogChangesNothing)
{
    pipeline->selectClient(std::nullopt);

    EXPECT_EQ(view.calls, 0);
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(validatedPaths.empty());
    EXPECT_EQ(record.ClientPath, "");
}

TEST_F(ClientPipelineTest, AFolderChoiceStartsAfresh)
{
    // A first folder that was checked and patched, then a folder without Wow.exe.
    check = threeOutdated;
    pipeline->selectClient("C:\\Games\\WoW");
    // The test means something only if the first chain left its flags set, so it stops here if
    // they are not.
    ASSERT_TRUE(flags.contentUpToDate);
    validation = Result<ValidatedClient>::failure(Error("open E:\\Wow.exe: file not found"));

    pipeline->selectClient("E:\\");

    EXPECT_EQ(atValidate.back().rows,
              (std::array<Row, 3>{Row{StepState::Working, "Reading Wow.exe\u2026"}, pendingRow(PipelineStep::Check),
                                  pendingRow(PipelineStep::Install)}));
    // The flags are already cleared when the validation is called, so a refused folder cannot
    // inherit the results of the one before it.
    EXPECT_FALSE(atValidate.back().validated);
    EXPECT_FALSE(atValidate.back().checked);
    EXPECT_FALSE(atValidate.back().upToDate);
    EXPECT_EQ(atValidate.back().controls, checking);
    EXPECT_EQ(view.status, "open E:\\Wow.exe: file not found");
    EXPECT_EQ(view.client, ClientState::Failed);
    // A refused folder is still kept and saved, so the user finds the own choice again and can
    // validate it anew.
    EXPECT_EQ(record.ClientPath, "E:\\");
    EXPECT_EQ(saved.back().ClientPath, "E:\\");
    EXPECT_EQ(view.controls, (ControlStates{true, true, false, false, true, true}));
}

// validateClient() clears the flags and runs the chain again from the first step, but unlike a new
// folder choice it does not put the rows back to pending.
TEST_F(ClientPipelineTest, RetryingTheValidationForgetsTheCheck)
{
    check = threeOutdated;
    install = Result<std::string>::failure(Error("download patch-O.MPQ: status 503"));
    pipeline->selectClient("C:\\Games\\WoW");
    // Makes sure the first chain ended with a patch that failed, since the old row is looked for
    // below.
    ASSERT_TRUE(view.controls.installRetry);

    check = {{"7", true, 0}, {}};
    pipeline->validateClient();

    EXPECT_EQ(validatedPaths.back(), "C:\\Games\\WoW");
    ASSERT_EQ(atCheck.size(), 2u);
    EXPECT_TRUE(atCheck.back().validated);
    EXPECT_FALSE(atCheck.back().checked);
    EXPECT_FALSE(atCheck.back().upToDate);
    // The rows of the earlier run stay until the chained steps replace them.
    EXPECT_EQ(atCheck.back().rows[2], (Row{StepState::Failed, "Patch failed"}));
    EXPECT_EQ(view.rows, (std::array<Row, 3>{validated, Row{StepState::Complete, "Up to date"},
                                             Row{StepState::Complete, "No patch needed"}}));
}

// A retry does not repeat the steps before its own, though a check that finds outdated files still
// goes on to install them.
TEST_F(ClientPipelineTest, RetriesRunOnlyTheirOwnStep)
{
    check = threeOutdated;
    install = Result<std::string>::failure(Error("rename a b: in use"));
    pipeline->selectClient("C:\\Games\\WoW");
    ASSERT_EQ(updatedFolders.size(), 1u);

    install = {"Orvane files installed", {}};
    // Calls the update service a second time without a new check, so the check row keeps the
    // earlier count.
    pipeline->installPatch();
    EXPECT_EQ(atCheck.size(), 1u);
    EXPECT_EQ(updatedFolders.size(), 2u);
    EXPECT_EQ(view.rows[1], threeFound);
    EXPECT_EQ(view.rows[2], (Row{StepState::Complete, "Installed"}));
    EXPECT_EQ(view.status, "Orvane files installed");
    EXPECT_TRUE(flags.contentUpToDate);

    pipeline->checkUpdates();
    EXPECT_EQ(atValidate.size(), 1u);
    EXPECT_EQ(atCheck.size(), 2u);
    // The check still answers three outdated files, so checkUpdates() leads to a third update,
    // while the folder is not validated again.
    EXPECT_EQ(updatedFolders.size(), 3u);
}

TEST_F(ClientPipelineTest, StartUpWithoutAFolderOnlyReportsReady)
{
    // Switched on by hand, so that the test can see the end of start-up hide it.
    view.progressVisible = true;

    // finishStartup() takes over the token of the start-up task; with no folder configured it
    // gives the gate back without starting a chain.
    pipeline->finishStartup(gate.tryTake(LauncherTask::startup));

    EXPECT_EQ(view.status, "Ready");
    EXPECT_TRUE(validatedPaths.empty());
    EXPECT_TRUE(view.rowLog.empty());
    EXPECT_FALSE(gate.busy());
    EXPECT_FALSE(view.progressVisible);
    EXPECT_EQ(view.controls, (ControlStates{true, false, false, false, false, true, false, chooseFolderFirstHint}));
}

// A folder chosen while start-up fetches the manifest is kept at once and validated as start-up's last step: once,
// and never lost.
TEST_F(ClientPipelineTest, AFolderChosenDuringStartUpIsTheOneStartUpValidates)
{
    start("C:\\Games\\WoW");
    // Holds the gate as a start-up still at work would, while selecting a folder remains possible.
    const TaskToken startup = gate.tryTake(LauncherTask::startup);
    ASSERT_TRUE(view.controls.selectClient);

    pipeline->selectClient("D:\\Games\\WoW\\");

    EXPECT_TRUE(validatedPaths.empty());
    EXPECT_EQ(saved.back().ClientPath, "D:\\Games\\WoW\\");
    EXPECT_EQ(view.clientPathText, "D:\\Games\\WoW\\");
    EXPECT_EQ(gate.holder(), LauncherTask::startup);

    // The single validated path below shows that the configured folder is passed over in favour of
    // the later choice.
    pipeline->finishStartup(startup);
    runLater();

    EXPECT_EQ(validatedPaths, std::vector<std::string>{"D:\\Games\\WoW\\"});
    // The default validation answers with this folder whatever path it is asked about, and the
    // check uses the answer. It is no sign that the old folder was chosen.
    EXPECT_EQ(checkedFolders, std::vector<std::string>{"C:\\Games\\WoW"});
    EXPECT_FALSE(gate.busy());
}

TEST_F(ClientPipelineTest, StartUpWithAFolderValidatesChecksAndPatches)
{
    start("C:\\Games\\WoW");
    check = threeOutdated;

    pipeline->finishStartup(gate.tryTake(LauncherTask::startup));

    // "Ready" is shown before the folder is validated, and at() throws instead of reading past the
    // end if no validation ran.
    EXPECT_EQ(atValidate.at(0).status, "Ready");
    EXPECT_EQ(validatedPaths, std::vector<std::string>{"C:\\Games\\WoW"});
    EXPECT_EQ(updatedFolders.size(), 1u);
    EXPECT_EQ(view.rows, (std::array<Row, 3>{validated, threeFound, Row{StepState::Complete, "Installed"}}));
    EXPECT_EQ(view.status, "Orvane files installed");
}

TEST_F(ClientPipelineTest, StartUpValidatesTheFolderBoxText)
{
    // A folder of blanks is configured: the start-up validates it and the validation refuses it.
    start("  ");
    validation = Result<ValidatedClient>::failure(Error("select the game folder"));

    pipeline->finishStartup(gate.tryTake(LauncherTask::startup));

    // Two blanks are not an empty text, so start-up passes them on untrimmed. The control rules do
    // treat them as no folder, which is why validate and PLAY end up off and the hint appears.
    EXPECT_EQ(validatedPaths, std::vector<std::string>{"  "});
    EXPECT_EQ(view.rows[0], (Row{StepState::Failed, "Invalid client"}));
    EXPECT_EQ(view.controls, (ControlStates{true, false, false, false, false, true, false, chooseFolderFirstHint}));
}

TEST_F(ClientPipelineTest, TheAddonHookRunsLastAtEveryRefresh)
{
    std::vector<std::pair<bool, ControlStates>> seen;
    // Records what the hook could see at each refresh: whether a task held the gate, and the
    // controls as the view had them then.
    shell->setAddonControlsHook([&] { seen.emplace_back(gate.busy(), view.controls); });
    check = threeOutdated;

    pipeline->selectClient("C:\\Games\\WoW");

    ASSERT_FALSE(seen.empty());
    // The hook sees the shell's controls already set from the same state.
    for (const auto& [busy, controls] : seen)
        EXPECT_EQ(controls.selectClient, !busy);
    // The last refresh must come after the gate is released, or an addon control would stay as it
    // was during the task.
    EXPECT_EQ(seen.back(), std::make_pair(false, view.controls));
}

// A folder chosen while the chain of another runs (a dialog answered as a retry began) waits for that chain, and
// then starts its own: two chains never run together, and the later choice is the one kept.
TEST_F(ClientPipelineTest, AFolderChosenDuringACheckWaitsForIt)
{
    // Held work stays in the runner until the test releases it, which keeps the first chain in its
    // validation step while the second folder is chosen.
    runner.holdWork = true;
    pipeline->selectClient("C:\\Old");
    ASSERT_EQ(runner.heldWork(), 1u);
    pipeline->selectClient("D:\\New");
    EXPECT_EQ(runner.heldWork(), 1u);
    // During a check the new choice is not even recorded yet, unlike during start-up, where it is
    // saved at once.
    EXPECT_EQ(record.ClientPath, "C:\\Old");
    // Only the validation should be held: the steps that follow its release must run through
    // without a stop.
    runner.holdWork = false;

    // The answer is read when the held work runs, so it can still be set here for the first folder
    // and changed below for the second.
    validation = {{"C:\\Old", "3.3.5.12340"}, {}};
    runner.releaseWork(0);
    EXPECT_EQ(checkedFolders, std::vector<std::string>{"C:\\Old"});
    EXPECT_FALSE(gate.busy());
    validation = {{"D:\\New", "3.3.5.12340"}, {}};
    // Ending the first chain only queued the second choice; it starts here, after the gate has
    // become free.
    runLater();

    EXPECT_EQ(validatedPaths, (std::vector<std::string>{"C:\\Old", "D:\\New"}));
    EXPECT_EQ(checkedFolders, (std::vector<std::string>{"C:\\Old", "D:\\New"}));
    EXPECT_EQ(record.ClientPath, "D:\\New");
    EXPECT_EQ(saved.back().ClientPath, "D:\\New");
}

// A flood of reports reaches the UI thread as the newest one, before the result.
TEST_F(ClientPipelineTest, ProgressReportsQueuedTogetherShowOnlyTheNewest)
{
    check = threeOutdated;
    reports = {{"Downloading patch-O.MPQ\u2026", 10, 200},
               {"Downloading patch-O.MPQ\u2026", 20, 200},
               {"Downloading patch-O.MPQ\u2026", 150, 200}};
    // A complete run first, with posts delivered at once, gives installPatch() a validated and
    // checked folder. Its log entries are cleared below so that just the second run is compared.
    pipeline->selectClient("C:\\Games\\WoW");
    ASSERT_EQ(updatedFolders.size(), 1u);
    view.statusLog.clear();
    view.rowLog.clear();

    // Now the work finishes while its posts wait, so all three reports are made before the first
    // one is shown.
    runner.holdPosts = true;
    pipeline->installPatch();
    // One delivery shows the newest of the three: 150 of 200 bytes, a bar at 0.75. The counts 10
    // and 20 never reach the view.
    runner.deliverPosts(1);
    EXPECT_TRUE(view.progressVisible);
    EXPECT_EQ(view.progressValue, 0.75);
    // Delivers what is left, the result among it. The result has to come after the progress, or
    // the row would end as working.
    runner.deliverPosts();

    EXPECT_EQ(view.rowHistory(PipelineStep::Install),
              (std::vector<Row>{Row{StepState::Working, "Installing\u2026"},
                                Row{StepState::Working, "Downloading patch-O.MPQ\u2026"},
                                Row{StepState::Complete, "Installed"}}));
    EXPECT_EQ(view.statusLog, (std::vector<std::string>{"Installing signed Orvane files\u2026",
                                                        "Downloading patch-O.MPQ\u2026", "Orvane files installed"}));
    EXPECT_FALSE(view.progressVisible);
}

// Uses the shell directly, without the pipeline, to pin what begin(), showProgress() and end()
// each do to the status line, the bar and the gate.
TEST_F(ClientPipelineTest, ATasksBeginAndEndAndItsProgress)
{
    // Leaves a message and a visible bar behind, so that the checks after begin() can show that
    // both are kept.
    shell->showProgress("Downloading\u2026", 1, 4);
    const TaskToken token = shell->begin(LauncherTask::addonInstall, "");
    ASSERT_TRUE(token);
    EXPECT_EQ(view.status, "Downloading\u2026") << "an empty message leaves the status line";
    EXPECT_TRUE(view.progressVisible) << "beginning leaves the bar";
    EXPECT_EQ(view.controls, (ControlStates{false, false, false, false, false, false, true, chooseFolderFirstHint}));
    // While the first token holds the gate, begin() returns an empty token and must not show its
    // message.
    EXPECT_FALSE(shell->begin(LauncherTask::play, "Launching")) << "one task at a time";
    EXPECT_EQ(view.status, "Downloading\u2026");

    shell->showProgress("", 3, 4);
    EXPECT_EQ(view.status, "") << "an empty report message still replaces the status line";
    EXPECT_EQ(view.progressValue, 0.75);

    // One call shows the closing message, hides and resets the bar, frees the gate and brings the
    // controls back.
    shell->end(token, "Addon installed");
    EXPECT_EQ(view.status, "Addon installed");
    EXPECT_FALSE(view.progressVisible);
    EXPECT_EQ(view.progressValue, 0);
    EXPECT_FALSE(gate.busy());
    EXPECT_TRUE(view.controls.selectClient);
}

} // namespace
} // namespace orvane::ui
