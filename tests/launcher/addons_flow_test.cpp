/*
 * Checks the rules, texts and control flow of addon search and installation without a window, a
 * network or a game. Tables cover the plain functions. The flow runs against a view that records
 * calls, a task gate, and lambdas in place of the shell and the services, while a runner holds
 * each background job until the test releases it. A search needs one release. An installation
 * needs one for the validation, then an answer to the question, then another for the installation
 * itself, so scripted results have to be set before the matching release.
 */
#include "launcher/flows/addons_flow.h"

#include "held_runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::ui {
namespace {

// The defaults describe an addon from the catalogue, so a test spells out source and version only
// when they matter. The name is used twice and therefore copied, while the other strings are
// moved.
Addon addon(std::string name, std::string description, std::string source = "Maddons Manager",
            std::string version = "3.3.5a")
{
    return Addon{"id:" + name, name, std::move(version), std::move(source), std::move(description), "", ""};
}

// Keeps the order, so comparing the names also checks how the rows are sorted.
std::vector<std::string> namesOf(const std::vector<Addon>& addons)
{
    std::vector<std::string> names;
    for (const Addon& a : addons)
        names.push_back(a.Name);
    return names;
}

TEST(AddonControls, FollowBusyFlagsSelectionAndFolder)
{
    struct TestCase {
        bool addonBusy;
        bool launcherBusy;
        // An index into the rows shown, valid from 0 to shown - 1. With 3 rows, 2 is the last good
        // one, 3 is one past the end and -1 means no selection.
        int selected;
        std::size_t shown;
        std::string clientPath;
        AddonControlStates expected;
    };
    const AddonControlStates none{false, false, false};
    // The last flag is the Install button. Without a usable selection or folder only that one goes
    // off.
    const AddonControlStates searchOnly{true, true, false};
    const AddonControlStates all{true, true, true};
    // Either busy flag disables everything, whatever is selected. When both are clear, a bad
    // index, an empty list or a blank folder costs only Install; a folder of just a space and a
    // tab counts as blank.
    const TestCase cases[] = {
        {false, false, 0, 3, "C:/Games/WoW", all},
        {false, false, 2, 3, "C:/Games/WoW", all},
        {true, false, 0, 3, "C:/Games/WoW", none},
        {false, true, 0, 3, "C:/Games/WoW", none},
        {true, true, 0, 3, "C:/Games/WoW", none},
        {false, false, -1, 3, "C:/Games/WoW", searchOnly},
        {false, false, 3, 3, "C:/Games/WoW", searchOnly},
        {false, false, 0, 0, "C:/Games/WoW", searchOnly},
        {false, false, 0, 3, "", searchOnly},
        {false, false, 0, 3, " \t ", searchOnly},
        // A folder that does not hold the game still enables Install; the press validates it.
        {false, false, 0, 3, "/nowhere", all},
    };
    for (const TestCase& c : cases)
        EXPECT_EQ(addonControlStatesFor(c.addonBusy, c.launcherBusy, c.selected, c.shown, c.clientPath), c.expected)
            << c.addonBusy << c.launcherBusy << " " << c.selected << "/" << c.shown << " '" << c.clientPath << "'";
}

TEST(NarrowAddons, EveryWordInNameVersionSourceOrDescription)
{
    // The first two share the default source and version, and the third has its own, so a filter
    // can single out either group by those fields alone.
    const std::vector<Addon> all = {
        addon("Questie", "Quest helper"),
        addon("DBM", "Boss mods for raids"),
        addon("Atlas", "Maps of dungeons", "GitHub", "main \u00b7 2024-05-01"),
    };
    // Every word must be found, in any order and any letter case. "raids boss" finds DBM although
    // its description has the words the other way round, while "quest raids" finds nothing because
    // no single addon has both. A blank filter keeps all rows.
    const struct {
        std::string filter;
        std::vector<std::string> shown;
    } cases[] = {
        {"", {"Questie", "DBM", "Atlas"}},
        {"   ", {"Questie", "DBM", "Atlas"}},
        // Only in the version: the catalogue's addons all carry it.
        {"3.3.5a", {"Questie", "DBM"}},
        {"2024-05", {"Atlas"}},
        {"QUEST", {"Questie"}},
        {"raids boss", {"DBM"}},
        {"github maps", {"Atlas"}},
        {"maddons", {"Questie", "DBM"}},
        {"quest raids", {}},
        // The fields are joined by spaces, so a word does not run across two of them.
        {"questie3.3.5a", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(narrowAddons(all, c.filter)), c.shown) << c.filter;
}

TEST(AddonTexts, DescriptionCountAndConfirmation)
{
    // Spaces and line breaks around the description are trimmed, so one made only of blanks gets
    // the same substitute text as an empty one.
    EXPECT_EQ(addonDescription(addon("DBM", "  Boss mods \n")), "DBM \u2014 Boss mods");
    EXPECT_EQ(addonDescription(addon("DBM", "")), "DBM \u2014 No description was supplied by the repository.");
    EXPECT_EQ(addonDescription(addon("DBM", " \t ")), "DBM \u2014 No description was supplied by the repository.");
    EXPECT_EQ(shownCountText(0), "0 compatible addons shown");
    EXPECT_EQ(shownCountText(12), "12 compatible addons shown");
    EXPECT_EQ(installConfirmationTitle(), "Install third-party addon");
    // The folders are named when they are not just the title's.
    EXPECT_EQ(installedAddonText("Questie", {{"questie"}, "4.2.1"}), "Installed Questie 4.2.1");
    // "questie" differs from the title only in case and gets no note, but "BossMods" lacks the
    // title's space and does. The empty version leaves no gap in the text.
    EXPECT_EQ(installedAddonText("Boss Mods", {{"BossMods"}, ""}), "Installed Boss Mods (folder BossMods)");
    // With several folders all are listed, including the one that equals the title.
    EXPECT_EQ(installedFoldersNote("ElvUI", {"ElvUI", "ElvUI_OptionsUI"}), " (folders ElvUI, ElvUI_OptionsUI)");
    EXPECT_EQ(installConfirmationText(addon("Atlas", "", "GitHub")),
              "Install Atlas from GitHub?\n\nThird-party addons contain Lua code that runs inside the game. The "
              "launcher will verify the 3.3.5a TOC and archive structure, but does not review the addon's behavior.");
}

// Records what the flow told the tab, one line per call, and holds the confirmation it asked for.
class RecordingView final : public AddonsView {
public:
    std::string filter;
    // Holds the calls whose order matters. Descriptions and control states are not added here and
    // keep only their latest value, so an empty list does not prove that those two were left
    // alone.
    std::vector<std::string> events;
    std::vector<std::string> rows;
    std::string status;
    std::string description;
    std::optional<double> progress; // none while hidden
    AddonControlStates controls;
    // Has a value while a question is open, which lets a test tell "not asked" from "not yet
    // answered".
    std::optional<std::function<void()>> pendingConfirmation;
    std::string confirmationText;

    std::string filterText() const override { return filter; }
    void showAddons(const std::vector<Addon>& shown) override
    {
        rows = namesOf(shown);
        events.push_back("rows " + std::to_string(rows.size()));
    }
    void clearAddonSelection() override { events.push_back("clear selection"); }
    void setAddonStatus(const std::string& text) override
    {
        status = text;
        events.push_back("status " + text);
    }
    void setAddonDescription(const std::string& text) override { description = text; }
    void showAddonProgress(double fraction) override
    {
        progress = fraction;
        // std::to_string gives six decimals, so the first four characters leave two of them: 50 of
        // 200 becomes "0.25".
        events.push_back("progress " + std::to_string(fraction).substr(0, 4));
    }
    void hideAddonProgress() override
    {
        progress.reset();
        events.push_back("progress hidden");
    }
    void setAddonControls(const AddonControlStates& states) override { controls = states; }
    void confirmInstall(const std::string& title, const std::string& text, std::function<void()> confirmed) override
    {
        events.push_back("confirm " + title);
        confirmationText = text;
        // The question is only stored here. Nothing goes on until the test calls answer(), as with
        // a dialog the player has not yet closed.
        pendingConfirmation = std::move(confirmed);
    }

    void answer(bool confirm)
    {
        ASSERT_TRUE(pendingConfirmation.has_value());
        // The callback is taken out and the slot emptied before the call, so a new question asked
        // from inside it would not be wiped. A dismissed question simply never runs its callback.
        std::function<void()> confirmed = std::move(*pendingConfirmation);
        pendingConfirmation.reset();
        if (confirm)
            confirmed();
    }
};

using testing::HeldRunner;

// The flow with a recording view, a scripted shell and scripted services.
class AddonsFlowTest : public ::testing::Test {
protected:
    RecordingView view;
    HeldRunner runner;
    // The second function runs what it is given at once instead of posting it, so the tests need
    // no event loop.
    TaskGate gate{[] {}, [](std::function<void()> next) { next(); }};
    // Another launcher task, when a test holds the gate.
    TaskToken other;
    // The shell lambda reads this member on each call, so a test changes the folder just by
    // assigning to it.
    std::string clientPath = "C:/Games/WoW";
    std::vector<std::string> shellEvents;

    // A Result is built from a value and an error, and the empty error makes it a success.
    Result<std::vector<Addon>> searchResult{{addon("Questie", "Quest helper"), addon("DBM", "Boss mods")}, {}};
    std::vector<std::string> queries;
    Result<ValidatedClient> validation{{"C:/Games/WoW", "3.3.5.12340"}, {}};
    std::vector<std::string> validated;
    // What the installation reports before it answers: (message, done, total).
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> reports;
    Result<InstalledAddons> installResult{{{"DBM"}, "3.3.5a"}, {}};
    std::vector<std::string> installed;

    // Declared after everything its lambdas and references use, so it is constructed last and
    // destroyed first. The lambdas name the flow itself, which is fine as long as they run only
    // after construction.
    AddonsFlow flow{
        view,
        {
            .launcherBusy = [this] { return gate.busy(); },
            .begin =
                [this](LauncherTask task, const std::string& message) {
                    // When another task holds the gate the token is empty. No "busy" event is
                    // recorded then, and the flow learns of the refusal from the token it gets
                    // back.
                    TaskToken token = gate.tryTake(task);
                    if (token)
                        shellEvents.push_back("busy " + message);
                    flow.refreshAddonControls();
                    return token;
                },
            .end =
                [this](const TaskToken& token, const std::string& message) {
                    // The gate is released before the controls are refreshed, because launcherBusy
                    // asks the gate; the other way round the buttons would stay disabled.
                    token.release();
                    shellEvents.push_back("idle " + message);
                    flow.refreshAddonControls();
                },
            .clientPath = [this] { return clientPath; },
        },
        runner,
        {
            .SearchAddons =
                [this](const std::string& query) {
                    queries.push_back(query);
                    // Value and error are passed on together, so one scripted result serves for
                    // both success and failure.
                    return Result<AddonSearch>{{searchResult.value, {}}, searchResult.error};
                },
            .Validate =
                [this](const std::string& path) {
                    validated.push_back(path);
                    return validation;
                },
            .InstallAddon =
                [this](const std::string& path, const AddonProgress& progress, const Addon& a, const CancelSignal&) {
                    installed.push_back(path + " " + a.Name);
                    // All scripted reports are made in one go, before the result is returned, just
                    // as a fast download would make them.
                    for (const auto& [message, done, total] : reports)
                        progress(message, done, total);
                    return installResult;
                },
        }};

    // Runs a whole search, from the start to the result in the view. The filter in the view at
    // that moment decides which rows are shown.
    void searchNow()
    {
        ASSERT_TRUE(flow.startAddonSearch());
        runner.releaseNext();
    }

    // Selects the shown addon named `name`.
    void select(const std::string& name)
    {
        // The index counts the rows left after filtering, not all the addons found.
        const auto& shown = flow.shownAddons();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].Name == name) {
                flow.selectAddon(static_cast<int>(i));
                return;
            }
        FAIL() << name << " is not shown";
    }

    // Presses Install and lets the validation answer, which opens the confirmation when the folder is valid.
    void pressInstall()
    {
        // Leaves the flow at the question when the folder is valid. The installation itself is
        // then a second job, which starts only after the answer.
        ASSERT_TRUE(flow.installSelectedAddon());
        runner.releaseNext();
    }
};

TEST_F(AddonsFlowTest, ASearchDisablesTheTabAndShowsItsResult)
{
    view.filter = "  dbm  ";
    ASSERT_TRUE(flow.startAddonSearch());
    EXPECT_TRUE(flow.addonBusy());
    EXPECT_EQ(view.status, "Searching Maddons Manager and GitHub\u2026");
    EXPECT_EQ(view.controls, (AddonControlStates{false, false, false}));
    // The second press is refused outright and not queued, so only one job is held.
    EXPECT_FALSE(flow.startAddonSearch()) << "one search at a time";
    EXPECT_EQ(runner.held.size(), 1u);

    runner.releaseNext();
    // The query is the filter text without the blanks around it.
    EXPECT_EQ(queries, std::vector<std::string>{"dbm"});
    EXPECT_FALSE(flow.addonBusy());
    // Both addons found are kept although one row is shown, so changing the filter later needs no
    // new search.
    EXPECT_EQ(flow.allAddons().size(), 2u);
    // The result is narrowed by the filter at once.
    EXPECT_EQ(view.rows, std::vector<std::string>{"DBM"});
    EXPECT_EQ(view.status, "1 compatible addon shown");
    EXPECT_EQ(view.description, addonDescriptionPrompt);
    // Searching works again, but a fresh result has nothing selected and Install stays off.
    EXPECT_EQ(view.controls, (AddonControlStates{true, true, false}));
}

TEST_F(AddonsFlowTest, AFailedSearchKeepsTheListAndTheSelection)
{
    searchNow();
    select("DBM");
    // Remembered so that the failed search can be shown to leave the rows as they were.
    const std::vector<std::string> rowsBefore = view.rows;

    searchResult = Result<std::vector<Addon>>::failure(
        Error("addon repositories are unavailable: Maddons Manager: timeout; GitHub: timeout"));
    searchNow();
    EXPECT_EQ(view.status, "Unable to load addon repositories: addon repositories are unavailable: Maddons Manager: "
                           "timeout; GitHub: timeout");
    EXPECT_EQ(view.rows, rowsBefore);
    // The selected index must still point at the same addon, which is why Install stays enabled
    // too.
    EXPECT_EQ(flow.shownAddons()[static_cast<std::size_t>(flow.selectedAddon())].Name, "DBM");
    EXPECT_EQ(view.controls, (AddonControlStates{true, true, true}));
}

TEST_F(AddonsFlowTest, SelectionDescribesTheAddonAndFilteringDropsIt)
{
    // A third row makes 0 to 2 the valid indices, so 3 in the loop below is the first one past the
    // end.
    searchResult.value.push_back(addon("Atlas", "   "));
    searchNow();
    EXPECT_EQ(view.controls.install, false);

    select("Atlas");
    EXPECT_EQ(view.description, "Atlas \u2014 No description was supplied by the repository.");
    EXPECT_TRUE(view.controls.install);
    select("Questie");
    EXPECT_EQ(view.description, "Questie \u2014 Quest helper");

    // A selection outside the rows is undone and changes nothing else.
    for (int outside : {-1, 3, 99}) {
        // Emptied in each round, so the list holds only what this one call caused.
        view.events.clear();
        flow.selectAddon(outside);
        EXPECT_EQ(view.events, std::vector<std::string>{"clear selection"}) << outside;
        EXPECT_EQ(view.description, "Questie \u2014 Quest helper");
        // The flow keeps its earlier selection although it told the view to clear its own.
        EXPECT_EQ(flow.shownAddons()[static_cast<std::size_t>(flow.selectedAddon())].Name, "Questie");
    }

    view.filter = "quest";
    flow.filterChanged();
    // Questie still matches the filter, yet the selection is dropped: it is an index, and the rows
    // it counted have been replaced.
    EXPECT_EQ(flow.selectedAddon(), -1);
    EXPECT_EQ(view.rows, std::vector<std::string>{"Questie"});
    EXPECT_EQ(view.description, addonDescriptionPrompt);
    EXPECT_EQ(view.status, "1 compatible addon shown");
    EXPECT_FALSE(view.controls.install);
    EXPECT_TRUE(queries.size() == 1) << "filtering never searches";
}

TEST_F(AddonsFlowTest, TheFilterWaitsWhileASearchRuns)
{
    searchNow();
    ASSERT_TRUE(flow.startAddonSearch());
    view.events.clear();
    view.filter = "quest";
    flow.filterChanged();
    // While a search runs, a changed filter does not touch the rows or the status.
    EXPECT_TRUE(view.events.empty());
    runner.releaseNext();
    // The finished search reads the filter afresh, so the text typed in the meantime is applied
    // after all.
    EXPECT_EQ(view.rows, std::vector<std::string>{"Questie"});
}

TEST_F(AddonsFlowTest, WithoutAFolderInstallStaysDisabled)
{
    // A folder name made only of spaces counts as none.
    clientPath = "  ";
    searchNow();
    select("DBM");
    EXPECT_FALSE(view.controls.install);
    EXPECT_TRUE(view.controls.search);
}

TEST_F(AddonsFlowTest, AnInvalidClientIsReportedWithoutAQuestion)
{
    searchNow();
    select("DBM");
    // Set after the search but before the press, so the validation job meets the failure.
    validation = Result<ValidatedClient>::failure(Error("Wow.exe not found in client path"));
    pressInstall();
    EXPECT_EQ(validated, std::vector<std::string>{"C:/Games/WoW"});
    EXPECT_EQ(view.status,
              "Select and validate a WoW 3.3.5a client before installing addons: Wow.exe not found in client path");
    EXPECT_FALSE(view.pendingConfirmation.has_value());
    EXPECT_TRUE(installed.empty());
    // Validation does not take the launcher's gate, so the shell hears nothing of an attempt that
    // ends here.
    EXPECT_TRUE(shellEvents.empty());
    EXPECT_FALSE(flow.addonBusy());
}

TEST_F(AddonsFlowTest, InstallIsRefusedWhileSomethingRunsOrNothingIsSelected)
{
    searchNow();
    EXPECT_FALSE(flow.installSelectedAddon()) << "nothing selected";
    select("DBM");
    // Holds the gate as another launcher task would, while the addons tab itself is idle.
    other = gate.tryTake(LauncherTask::play);
    EXPECT_FALSE(flow.installSelectedAddon()) << "a launcher task runs";
    // Given back first, so the next refusal can only be due to the running search.
    other.release();
    ASSERT_TRUE(flow.startAddonSearch());
    EXPECT_FALSE(flow.installSelectedAddon()) << "a search runs";
    runner.releaseNext();
    select("DBM");
    ASSERT_TRUE(flow.installSelectedAddon());
    EXPECT_FALSE(flow.installSelectedAddon()) << "the first press is still being validated";
    // The refused second press added no validation job of its own.
    EXPECT_EQ(runner.held.size(), 1u);
}

TEST_F(AddonsFlowTest, ADismissedQuestionInstallsNothing)
{
    searchNow();
    select("DBM");
    pressInstall();
    EXPECT_EQ(view.confirmationText, installConfirmationText(addon("DBM", "Boss mods")));
    view.answer(false);
    // No installation job was started, and the shell was never told of a busy task.
    EXPECT_TRUE(runner.held.empty());
    EXPECT_TRUE(shellEvents.empty());
    EXPECT_FALSE(flow.addonBusy());
    // The status goes back to the row count rather than keeping a text about the installation.
    EXPECT_EQ(view.status, "2 compatible addons shown");
}

TEST_F(AddonsFlowTest, InstallationOutcomes)
{
    // Wrapping joins the two texts with a colon: "download DBM: repository returned 404 Not
    // Found".
    const Error failure = Error::wrap("download DBM", Error("repository returned 404 Not Found"));
    struct TestCase {
        const char* title;
        std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> reports;
        Result<InstalledAddons> result;
        std::vector<std::string> progressEvents;
        std::string status;
        std::string shellStatus;
    };
    const std::string downloading = "Downloading DBM\u2026";
    const std::string checking = "Validating 3.3.5a addon files\u2026";
    // Only the last usable report is shown. With 0 and then 50 of 200 that is 0.25. A total of -1
    // gives no fraction, so the second case shows only 70 of 70, which is 1.00. On a failure the
    // tab gets the full error and the shell a short sentence.
    const TestCase cases[] = {
        {"known length",
         {{downloading, 0, 200}, {downloading, 50, 200}},
         {{{"DBM"}, "4.1"}, {}},
         {"progress 0.25"},
         "2 compatible addons shown",
         "Installed DBM 4.1"},
        {"unknown length: the bar shows only for the final check",
         {{downloading, 0, -1}, {downloading, 70, -1}, {checking, 70, 70}},
         {{{"DBM-Core", "DBM-GUI"}, ""}, {}},
         {"progress 1.00"},
         "2 compatible addons shown",
         "Installed DBM (folders DBM-Core, DBM-GUI)"},
        {"failure",
         {{downloading, 0, 10}},
         Result<InstalledAddons>::failure(failure),
         {"progress 0.00"},
         "Addon installation failed: download DBM: repository returned 404 Not Found",
         "Addon installation failed"},
    };
    // All cases run through the same flow, so each one also shows that the outcome before it left
    // the flow ready for another installation.
    for (const TestCase& c : cases) {
        SCOPED_TRACE(c.title);
        searchNow();
        select("DBM");
        reports = c.reports;
        installResult = c.result;
        installed.clear();
        shellEvents.clear();
        pressInstall();
        view.answer(true);

        // Checked between the answer and the release: the installation has been accepted, but its
        // job has not run.
        EXPECT_TRUE(flow.addonBusy());
        EXPECT_EQ(gate.holder(), LauncherTask::addonInstall);
        EXPECT_EQ(view.status, "Preparing DBM\u2026");
        EXPECT_EQ(shellEvents, std::vector<std::string>{"busy Installing addon DBM\u2026"});
        EXPECT_EQ(view.controls, (AddonControlStates{false, false, false}));
        EXPECT_FALSE(flow.startAddonSearch());

        // Drops the events of the preparation, so only those of the job and its end are examined.
        view.events.clear();
        runner.releaseNext();
        EXPECT_EQ(installed, std::vector<std::string>{"C:/Games/WoW DBM"});
        // Reports are coalesced: the worker posts one request and the latest report is the one shown.
        std::vector<std::string> progressEvents;
        // "progress hidden" starts with the same word as a progress value and has to be left out
        // explicitly.
        for (const std::string& e : view.events)
            if (e.rfind("progress ", 0) == 0 && e != "progress hidden")
                progressEvents.push_back(e);
        EXPECT_EQ(progressEvents, c.progressEvents);
        EXPECT_FALSE(view.progress.has_value());
        // rfind with position 0 tests for a prefix. The status must be the last event, after the
        // bar is hidden, or it would be set while the bar still shows.
        EXPECT_EQ(view.events.back().rfind("status ", 0), 0u);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(shellEvents, (std::vector<std::string>{"busy Installing addon DBM\u2026", "idle " + c.shellStatus}));
        EXPECT_FALSE(flow.addonBusy());
        EXPECT_FALSE(gate.busy());
        // Install is enabled again as well, so the selection outlives the installation, even a
        // failed one.
        EXPECT_EQ(view.controls, (AddonControlStates{true, true, true}));
    }
}

TEST_F(AddonsFlowTest, TheQuestionInstallsTheAddonSelectedWhenInstallWasPressed)
{
    searchNow();
    select("Questie");
    pressInstall();
    // A search finishes while the question is open and replaces the rows.
    searchResult = {{addon("Atlas", "Maps")}, {}};
    // The open question blocks neither the gate nor a new search.
    searchNow();
    ASSERT_EQ(view.rows, std::vector<std::string>{"Atlas"});
    view.answer(true);
    runner.releaseNext();
    // The addon was fixed when Install was pressed. Looking up the selection or row 0 at the time
    // of the answer would have given Atlas or nothing.
    EXPECT_EQ(installed, std::vector<std::string>{"C:/Games/WoW Questie"});
}

TEST_F(AddonsFlowTest, AConfirmationWhileAnotherTaskRunsStartsNothing)
{
    searchNow();
    select("DBM");
    pressInstall();
    // Start-up's content check began while the question was open.
    other = gate.tryTake(LauncherTask::startup);
    // The gate was free at the press but is taken now, so it has to be tried again here; the
    // confirmation alone gives no right to start.
    view.answer(true);
    EXPECT_TRUE(runner.held.empty());
    EXPECT_TRUE(shellEvents.empty());
    EXPECT_FALSE(flow.addonBusy());
    // A refusal at this stage is reported in the tab, because the player has just agreed and would
    // otherwise see nothing happen.
    EXPECT_EQ(view.status, "Addon installation failed: another launcher task is running");
}

} // namespace
} // namespace orvane::ui
