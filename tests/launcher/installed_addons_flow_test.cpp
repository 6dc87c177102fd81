#include "launcher/flows/installed_addons_flow.h"

#include "flow_doubles.h"

#include <gtest/gtest.h>

#include <deque>

namespace orvane::ui {
namespace {

// Builds an addon the launcher has a record for. The record names one folder while the addon
// itself has two, so a text that lists DBM-Party took its folders from the addon and not from its
// record.
InstalledAddon recorded(bool withPrevious, bool removed)
{
    AddonRecord record;
    record.ID = "github:a/dbm";
    record.Name = "Deadly Boss Mods";
    record.Source = "GitHub";
    record.Installed.Version = "2.0";
    record.Installed.InstalledAt = "2026-12-14T19:02:11Z";
    record.Installed.Folders = {"DBM-Core"};
    // A previous version is what the roll back button and the "Roll back returns to" text depend
    // on; without it the same addon can still be removed but not rolled back.
    if (withPrevious) {
        record.Previous = AddonVersionRecord();
        record.Previous->Version = "1.0";
        record.Previous->Folders = {"DBM-Core"};
        record.Previous->Backup = ".orvane-backup/addons/x";
    }
    return {"Deadly Boss Mods", "2.0", "30300", {"DBM-Core", "DBM-Party"}, record, removed};
}

// Each row gives the state of the flow and the selected addon, and the buttons that may be
// pressed. A running task, the view's own or another, turns everything off, while a check for
// updates turns off just refresh and the two update buttons.
TEST(InstalledControls, FollowWhatTheSelectedAddonAllows)
{
    const InstalledAddon byHand{"Bagnon", "1.7", "30300", {"Bagnon"}, std::nullopt, false};
    const InstalledAddon once = recorded(false, false);
    const InstalledAddon twice = recorded(true, false);
    const InstalledAddon removed = recorded(true, true);
    const InstalledAddon server{"Orvane", "7", "30300", {"orvane"}, std::nullopt, false, true};
    const struct {
        const char* name;
        bool busy;
        bool launcherBusy;
        const InstalledAddon* selected;
        InstalledControlStates expected;
        // The last three fields have defaults so that rows without updates can leave them out. A
        // control that a row does not name keeps the default of its own type.
        bool selectedHasUpdate = false;
        bool anyUpdate = false;
        bool checking = false;
    } cases[] = {
        {"nothing selected", false, false, nullptr, {.refresh = true}},
        {"by hand", false, false, &byHand, {.refresh = true, .remove = true}},
        {"one version", false, false, &once, {.refresh = true, .remove = true}},
        {"two versions", false, false, &twice, {.refresh = true, .rollBack = true, .remove = true}},
        {"removed", false, false, &removed, {.refresh = true, .restore = true}},
        {"working", true, false, &twice, {.refresh = false}},
        {"another task", false, true, &twice, {.refresh = false}},
        {"an update elsewhere", false, false, &once, {.refresh = true, .remove = true, .updateAll = true}, false, true},
        {"its own update",
         false,
         false,
         &once,
         {.refresh = true, .remove = true, .update = true, .updateAll = true},
         true,
         true},
        {"an update while working", true, false, &once, {.refresh = false}, true, true},
        // The content update keeps the server's addons.
        {"the server's", false, false, &server, {.refresh = true}},
        {"the server's, with an update elsewhere",
         false,
         false,
         &server,
         {.refresh = true, .updateAll = true},
         true,
         true},
        {"asking the sources",
         false,
         false,
         &twice,
         {.refresh = false, .rollBack = true, .remove = true},
         true,
         true,
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            installedControlStatesFor(c.busy, c.launcherBusy, c.selected, c.selectedHasUpdate, c.anyUpdate, c.checking),
            c.expected)
            << c.name;
}

// The details are put together from parts that depend on the addon: its source and install time
// when there is a record, "installed by hand" when there is none, and a fixed sentence for the
// server's own addon. The recorded time 19:02:11 is shown without its seconds.
TEST(InstalledTexts, SayWhereAnAddonCameFromAndWhatARollBackReturnsTo)
{
    EXPECT_EQ(installedDetailText(recorded(true, false)),
              "Deadly Boss Mods \u00b7 folders: DBM-Core, DBM-Party \u00b7 GitHub version 2.0, installed 2026-12-14 "
              "19:02 UTC \u00b7 Roll back returns to version 1.0");
    // Interface 90200 differs from the 30300 that this client uses, so the text says so; the
    // addons made for 30300 get no such part.
    EXPECT_EQ(installedDetailText({"Details", "9.2", "90200", {"Details"}, std::nullopt, false}),
              "Details \u00b7 folders: Details \u00b7 made for interface 90200, not 3.3.5a's 30300 \u00b7 installed by "
              "hand");
    EXPECT_EQ(installedTitleText(recorded(true, true)), "Deadly Boss Mods (removed)");
    EXPECT_EQ(installedSourceText({"Bagnon", "1.7", "30300", {"Bagnon"}, std::nullopt, false}), "manually installed");
    const InstalledAddon server{"Orvane", "7", "30300", {"orvane"}, std::nullopt, false, true};
    EXPECT_EQ(installedSourceText(server), "Orvane server");
    EXPECT_EQ(installedDetailText(server),
              "Orvane \u00b7 folders: orvane \u00b7 Orvane server addon, kept up to date by the launcher");
}

TEST(InstalledTexts, SayWhatUpdatesFoundAndWhatTheyReplace)
{
    AddonUpdateState release;
    release.LatestVersion = "v2.1";
    EXPECT_EQ(installedDetailText(recorded(false, false), &release),
              "Deadly Boss Mods \u00b7 folders: DBM-Core, DBM-Party \u00b7 GitHub version 2.0, installed 2026-12-14 "
              "19:02 UTC \u00b7 Update available: v2.1");
    EXPECT_EQ(installedSummaryText(4, 0, {}), "4 addons installed");
    // Two sources failed, but the summary quotes the first and counts the rest as "(and 1 more)".
    // In the call before it, zero updates and no failures leave just the number of addons.
    EXPECT_EQ(installedSummaryText(4, 2, {"Atlas: repository returned 503", "DBM: timed out"}),
              "4 addons installed \u00b7 2 updates available \u00b7 could not check for updates: Atlas: "
              "repository returned 503 (and 1 more)");
    // Of four changed files three are named and the fourth is counted, which keeps the question
    // short however many files were edited.
    EXPECT_EQ(updateConfirmationText({{"Atlas", {"Atlas/a.lua", "Atlas/b.lua", "Atlas/c.lua", "Atlas/d.lua"}}}),
              "You changed files since the launcher installed this addon:\n\u2022 Atlas: Atlas/a.lua, Atlas/b.lua, "
              "Atlas/c.lua and 1 more\n\nThe update replaces them. The changed copy goes to the launcher's backup, so "
              "Roll back returns to it.");
}

// The view's decisions with a runner that holds the work: what it tells the view, and which folder it acts on.
class InstalledFlowTest : public ::testing::Test, public InstalledAddonsView {
protected:
    testing::TestRunner runner;
    TaskGate gate{[] {}, [](std::function<void()> call) { call(); }};
    // The shell reads this string again at each call, so a test plays a player who picks another
    // folder just by assigning to it.
    std::string folder = "/games/a";
    std::string status;
    InstalledControlStates controls;
    std::vector<std::string> marks;
    std::vector<std::string> installedInto; // "<folder> <id> <revision>"
    // Answers for the coming installs, taken from the front. Once the queue is empty, an install
    // answers with a default result.
    std::deque<Result<InstalledAddons>> installResults;
    // Declared last, so it is destroyed first, before the runner, the gate and the strings that
    // its shell and services reach through the fixture.
    std::unique_ptr<InstalledAddonsFlow> flow;

    InstalledFlowTest()
    {
        runner.holdWork = true;
        InstalledAddonServices services;
        services.ListInstalled = [](const std::string& clientPath) {
            std::vector<InstalledAddon> addons;
            for (const std::string id : {"github:a/one", "github:a/two"}) {
                InstalledAddon addon = recorded(false, false);
                // For "github:a/one", substr(9) gives the title "one", and substr(7) below gives
                // "a/one" for the origin.
                addon.Title = id.substr(9);
                addon.Record->ID = id;
                addon.Record->Origin = "https://api.github.com/repos/" + id.substr(7) + "/zipball/main";
                // The installed revision ends in r1 and the one CheckUpdates reports ends in r2,
                // so both addons have an update until a test says otherwise.
                addon.Record->Installed.Revision = clientPath + " r1";
                addons.push_back(addon);
            }
            return Result<std::vector<InstalledAddon>>{addons, {}};
        };
        services.CheckUpdates = [](const std::string& clientPath, const CancelSignal&) {
            std::vector<AddonUpdateState> states(2);
            states[0].ID = "github:a/one";
            states[1].ID = "github:a/two";
            for (AddonUpdateState& state : states)
                state.LatestRevision = clientPath + " r2";
            return states;
        };
        services.InstallUpdate = [this](const std::string& clientPath, const AddonProgress&,
                                        const AddonUpdateState& update, const CancelSignal&) {
            installedInto.push_back(clientPath + " " + update.ID + " " + update.LatestRevision);
            Result<InstalledAddons> result =
                installResults.empty() ? Result<InstalledAddons>{} : installResults.front();
            if (!installResults.empty())
                installResults.pop_front();
            return result;
        };
        services.LocalEdits = [](const std::string&, const std::string&) { return std::vector<std::string>(); };
        AddonShell shell{[this] { return gate.busy(); },
                         [this](LauncherTask task, const std::string&) { return gate.tryTake(task); },
                         [](const TaskToken& token, const std::string&) { token.release(); },
                         [this] { return folder; }};
        InstalledAddonsView& view = *this;
        flow = std::make_unique<InstalledAddonsFlow>(view, shell, runner, services);
    }

    // Runs the held work until none is left.
    void settle()
    {
        // Work that a released piece starts joins the same queue and runs here too, such as the
        // check that follows a listing.
        while (runner.heldWork() > 0)
            runner.releaseWork(0);
    }

    void showInstalled(const std::vector<InstalledAddon>& addons, const std::vector<std::string>& updates) override
    {
        (void)addons;
        // Both showInstalled and markUpdates write the marks, so they hold whatever the flow said
        // last, by either way.
        marks = updates;
    }
    void markUpdates(const std::vector<std::string>& updates) override { marks = updates; }
    void setInstalledStatus(const std::string& text) override { status = text; }
    void setInstalledDetail(const std::string&) override {}
    void setInstalledControls(const InstalledControlStates& c) override { controls = c; }
    void confirmRemoval(const std::string&, const std::string&, std::function<void()> confirmed) override
    {
        confirmed();
    }
    void confirmUpdate(const std::string&, const std::string&, std::function<void()> confirmed) override
    {
        confirmed();
    }
    void showInstalledProgress(double) override {}
    void hideInstalledProgress() override {}
};

TEST_F(InstalledFlowTest, TheRestOfTheViewWorksWhileTheSourcesAreAsked)
{
    flow->refresh();
    runner.releaseWork(0); // the listing; the check is held
    ASSERT_TRUE(flow->checking());
    EXPECT_EQ(status, "Checking for updates\u2026");
    flow->select(0);
    EXPECT_EQ(controls, (InstalledControlStates{.refresh = false, .remove = true}));
    // The addons are listed but the sources have not answered, so there is nothing to update yet
    // and the call is refused.
    EXPECT_FALSE(flow->updateAll());

    settle();
    EXPECT_EQ(status, "2 addons installed \u00b7 2 updates available");
    EXPECT_EQ(marks, (std::vector<std::string>{"Update available", "Update available"}));
    EXPECT_EQ(controls, (InstalledControlStates{.remove = true, .update = true, .updateAll = true}));
}

// updateAll() notices that the shell's folder is no longer the listed one, installs nothing and
// starts a new listing. Had it gone on, it would have put updates found for /games/a into
// /games/b.
TEST_F(InstalledFlowTest, AChangedGameFolderIsReadAgainBeforeAnythingChanges)
{
    flow->refresh();
    settle();
    folder = "/games/b";
    EXPECT_FALSE(flow->updateAll());
    EXPECT_EQ(status, "The game folder changed: reading it again\u2026");
    EXPECT_TRUE(installedInto.empty());
    runner.releaseWork(0); // the listing of the new folder
    EXPECT_EQ(marks, (std::vector<std::string>{"", ""})) << "the old folder's answers are not this folder's";
    settle();
    ASSERT_TRUE(flow->updateAll());
    settle();
    EXPECT_EQ(installedInto,
              (std::vector<std::string>{"/games/b github:a/one /games/b r2", "/games/b github:a/two /games/b r2"}));
}

// The held work is followed by its place: after the second refresh the queue is the check of
// /games/a, then the listing of /games/b. Releasing place 1 and then place 0 makes the old check
// end after the new listing, and its answers must not mark the new folder's addons.
TEST_F(InstalledFlowTest, AFolderListedDuringACheckIsCheckedNext)
{
    flow->refresh();
    runner.releaseWork(0); // the listing of /games/a; its check is held
    folder = "/games/b";
    flow->refresh();
    runner.releaseWork(1); // the listing of /games/b
    runner.releaseWork(0); // the check of /games/a ends and the one of /games/b starts
    EXPECT_TRUE(flow->checking());
    EXPECT_EQ(marks, (std::vector<std::string>{"", ""}));
    settle();
    EXPECT_EQ(marks, (std::vector<std::string>{"Update available", "Update available"}));
    EXPECT_EQ(status, "2 addons installed \u00b7 2 updates available");
}

// A failed install does not stop the run, but a cancelled one does, and failures from before the
// cancel are still named. The folder One is left out since it differs from the title "one" just in
// case.
TEST_F(InstalledFlowTest, UpdateAllSaysWhatFailedAndWhatWasCancelled)
{
    const auto done = [](std::string version, std::vector<std::string> folders = {}) {
        InstalledAddons installed;
        installed.Version = std::move(version);
        installed.Names = std::move(folders);
        return Result<InstalledAddons>{installed, {}};
    };
    // Each updated addon is named, with its folders when they are not just its title's.
    const struct {
        const char* name;
        std::vector<Result<InstalledAddons>> results;
        std::string outcome;
    } cases[] = {
        {"both",
         {done("2.0", {"One"}), done("", {"TwoCore", "TwoData"})},
         "Updated 2 addons: one to version 2.0, two (folders TwoCore, TwoData)"},
        {"one fails",
         {Result<InstalledAddons>::failure(Error("boom")), done("2.0")},
         "Updated 1 of 2 addons: two to version 2.0; update failed: one: boom"},
        {"a failure, then a cancel",
         {Result<InstalledAddons>::failure(Error("boom")), Result<InstalledAddons>::failure(cancelledError())},
         "Cancelled; update failed: one: boom"},
        {"cancelled after one",
         {done("2.0"), Result<InstalledAddons>::failure(cancelledError())},
         "Cancelled after updating 1 of 2 addons: one to version 2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // There are two addons and two answers in each case, so one case uses up its queue and
        // leaves nothing for the next.
        installResults.assign(c.results.begin(), c.results.end());
        flow->refresh(true);
        settle();
        ASSERT_TRUE(flow->updateAll());
        settle();
        EXPECT_EQ(status, c.outcome);
        EXPECT_FALSE(gate.busy());
    }
}

} // namespace
} // namespace orvane::ui
