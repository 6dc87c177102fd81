#include "launcher/flows/task_attention.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orvane::ui {

inline void PrintTo(const TaskNotice& n, std::ostream* os)
{
    *os << (n.Failed ? "warning \"" : "notice \"") << n.Title << "\" \"" << n.Message << '"';
}

namespace {

using platform::TaskbarState;

// One line per call, in order: "bar none", "bar running", "bar normal 0.250", "bar red 1.000", "notice <title> |
// <message>" ("warning" in place of "notice" for a failure).
class RecordingAttention final : public AttentionView {
public:
    WindowPlace place = WindowPlace::front;
    std::vector<std::string> calls;

    WindowPlace windowPlace() const override { return place; }
    void showTaskbarProgress(const platform::TaskbarProgress& progress) override
    {
        static const char* const names[] = {"none", "running", "normal", "paused", "red"};
        std::string line = std::string("bar ") + names[static_cast<int>(progress.State)];
        if (progress.State != TaskbarState::none && progress.State != TaskbarState::indeterminate) {
            char value[16];
            std::snprintf(value, sizeof value, " %.3f", progress.Fraction);
            line += value;
        }
        calls.push_back(line);
    }
    void notify(const TaskNotice& notice) override
    {
        calls.push_back((notice.Failed ? "warning " : "notice ") + notice.Title + " | " + notice.Message);
    }
};

TEST(NoticeFor, TellsAPlayerWhoLooksElsewhereOfAnInstallationsEndAndALauncherUpdatesFailure)
{
    using enum LauncherTask;
    using enum TaskOutcome;
    using enum WindowPlace;
    const char* const installed = "Installed client content 7 (2 files updated).";
    const char* const locked = "Error: you need to close your game before updating it.";
    const char* const updateError = "Launcher update error: stage launcher: disk full";
    // The message is the status the task left; no title: nothing is told.
    struct NoticeCase {
        const char* name;
        LauncherTask task;
        TaskOutcome outcome;
        const char* status;
        WindowPlace place;
        const char* title;
        bool failed;
    };
    const NoticeCase cases[] = {
        {"installed, behind", contentInstall, succeeded, installed, behind, "Client files are up to date", false},
        {"verified, behind", contentInstall, succeeded, "All 2 files verified", behind, "Client files are up to date",
         false},
        {"patch failed, behind", contentInstall, failed, locked, behind, "Patch failed", true},
        {"installed, in front", contentInstall, succeeded, installed, front, nullptr, false},
        {"patch failed, in front", contentInstall, failed, locked, front, nullptr, false},
        {"installed as the window closed", contentInstall, succeeded, installed, closed, nullptr, false},
        {"installation cancelled, behind", contentInstall, cancelled, "Cancelled", behind, nullptr, false},
        {"launcher update failed, behind", launcherUpdate, failed, updateError, behind, "Launcher update failed", true},
        {"launcher update failed, in front", launcherUpdate, failed, updateError, front, nullptr, false},
        {"launcher update cancelled, behind", launcherUpdate, cancelled, "Cancelled", behind, nullptr, false},
        {"updater started, behind", launcherUpdate, succeeded, "", behind, nullptr, false},
        {"a launch, behind", play, failed, "Launch error: select a server environment", behind, nullptr, false},
        {"an addon, behind", addonInstall, succeeded, "Addon installed", behind, nullptr, false},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TaskNotice> notice = noticeFor({c.task, c.outcome, c.status}, c.place);
        if (c.title)
            EXPECT_EQ(notice, (TaskNotice{c.title, c.status, c.failed}));
        else
            EXPECT_EQ(notice, std::nullopt);
    }
}

class TaskAttentionTest : public ::testing::Test {
protected:
    RecordingAttention view;
    TaskAttention attention{view};

    // The calls since the last look.
    std::vector<std::string> take() { return std::exchange(view.calls, {}); }
};

using Calls = std::vector<std::string>;

// The order in which the window reports an installation: the gate taken, byte counts coalesced by the bar, the
// flow's end, the gate freed, the bar hidden.
TEST_F(TaskAttentionTest, AnInstallationRunsWithoutAValueUntilItsFirstByteCount)
{
    attention.setRunning(LauncherTask::clientCheck);
    EXPECT_EQ(take(), Calls{}) << "a check is short";
    attention.setRunning(LauncherTask::contentInstall);
    EXPECT_EQ(take(), Calls{"bar running"});
    attention.showProgressValue(0.25);
    attention.showProgressValue(0.2504);
    attention.showProgressValue(0.5);
    attention.showProgressValue(0.5);
    EXPECT_EQ(take(), (Calls{"bar normal 0.250", "bar normal 0.500"})) << "only what the button would show anew";

    attention.taskEnded({LauncherTask::contentInstall, TaskOutcome::succeeded, "Installed"});
    attention.setRunning(std::nullopt);
    attention.hideProgress();
    EXPECT_EQ(take(), Calls{"bar none"});
}

TEST(TaskAttention, AnEndBehindThePlayersBackIsToldAndAFailureStaysRedUntilTheWindowComesToFront)
{
    struct EndCase {
        const char* name;
        WindowPlace place;
        TaskOutcome outcome;
        std::optional<double> reached;
        Calls atEnd;
        Calls atFront;
    };
    const EndCase cases[] = {
        {"installed behind",
         WindowPlace::behind,
         TaskOutcome::succeeded,
         0.5,
         {"notice Client files are up to date | status", "bar none"},
         {}},
        {"failed behind",
         WindowPlace::behind,
         TaskOutcome::failed,
         0.5,
         {"bar red 0.500", "warning Patch failed | status"},
         {"bar none"}},
        // An empty red bar would show nothing.
        {"failed behind before any byte count",
         WindowPlace::behind,
         TaskOutcome::failed,
         std::nullopt,
         {"bar red 1.000", "warning Patch failed | status"},
         {"bar none"}},
        {"failed in front", WindowPlace::front, TaskOutcome::failed, 0.5, {"bar none"}, {}},
        {"cancelled behind", WindowPlace::behind, TaskOutcome::cancelled, 0.5, {"bar none"}, {}},
        {"failed as the window closed", WindowPlace::closed, TaskOutcome::failed, 0.5, {"bar none"}, {}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAttention shown;
        TaskAttention flow(shown);
        flow.setRunning(LauncherTask::contentInstall);
        if (c.reached)
            flow.showProgressValue(*c.reached);
        shown.calls.clear();
        shown.place = c.place;

        flow.taskEnded({LauncherTask::contentInstall, c.outcome, "status"});
        flow.setRunning(std::nullopt);
        flow.hideProgress();
        EXPECT_EQ(shown.calls, c.atEnd);

        shown.calls.clear();
        shown.place = WindowPlace::front;
        flow.windowCameToFront();
        EXPECT_EQ(shown.calls, c.atFront);
    }
}

TEST_F(TaskAttentionTest, AFailureSeenOnTheButtonGivesWayToTheNextInstallation)
{
    view.place = WindowPlace::behind;
    attention.setRunning(LauncherTask::contentInstall);
    attention.taskEnded({LauncherTask::contentInstall, TaskOutcome::failed, "download patch-O.MPQ: status 503"});
    attention.setRunning(std::nullopt);
    attention.hideProgress();
    EXPECT_EQ(take(),
              (Calls{"bar running", "bar red 1.000", "warning Patch failed | download patch-O.MPQ: status 503"}));

    // A retry's validation and check are short: the red stays until the installation itself starts again.
    attention.setRunning(LauncherTask::clientCheck);
    EXPECT_EQ(take(), Calls{});
    attention.setRunning(LauncherTask::contentInstall);
    EXPECT_EQ(take(), Calls{"bar running"});
    attention.showProgressValue(0.1);
    EXPECT_EQ(take(), Calls{"bar normal 0.100"});
}

// Start-up's automatic launcher update fails and start-up goes on: the red stays through start-up's own steps.
TEST_F(TaskAttentionTest, AFailedAutomaticUpdateStaysRedWhileStartUpGoesOn)
{
    const std::string failure = "Launcher update error: verify launcher: sha-256 mismatch";
    view.place = WindowPlace::behind;
    attention.setRunning(LauncherTask::startup);
    attention.setRunning(LauncherTask::launcherUpdate);
    EXPECT_EQ(take(), Calls{"bar running"});

    attention.taskEnded({LauncherTask::launcherUpdate, TaskOutcome::failed, failure});
    attention.setRunning(LauncherTask::startup);
    attention.setRunning(LauncherTask::clientCheck);
    attention.setRunning(std::nullopt);
    EXPECT_EQ(take(), (Calls{"bar red 1.000", "warning Launcher update failed | " + failure}));
}

// A launch shows its installation's byte counts, and nothing while it only checks and starts the game.
TEST_F(TaskAttentionTest, ALaunchShowsOnlyItsInstallationsProgress)
{
    attention.setRunning(LauncherTask::play);
    EXPECT_EQ(take(), Calls{});
    attention.showProgressValue(0.75);
    attention.hideProgress();
    attention.setRunning(std::nullopt);
    EXPECT_EQ(take(), (Calls{"bar normal 0.750", "bar none"}));
}

} // namespace
} // namespace orvane::ui
