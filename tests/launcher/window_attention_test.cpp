// What the whole window shows outside itself, offscreen, while it installs from a loopback HTTPS server: the
// progress on its taskbar button and the notices of a task that ended while the player looked elsewhere. No test
// can see a taskbar or a notification area; the window tells what it showed there.

#include "launcher/shell/main_window.h"

#include "launcher/widgets/hover_icon_button.h"
#include "launcher/widgets/step_row.h"

#include "core/server_fixture.h"
#include "event_wait.h"
#include "held_install.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace orvane::platform {

inline void PrintTo(const TaskbarProgress& p, std::ostream* os)
{
    static const char* const names[] = {"none", "indeterminate", "normal", "paused", "error"};
    *os << names[static_cast<int>(p.State)] << ' ' << p.Fraction;
}

} // namespace orvane::platform

namespace orvane::ui {

inline void PrintTo(const TaskNotice& n, std::ostream* os)
{
    *os << (n.Failed ? "warning \"" : "notice \"") << n.Title << "\" \"" << n.Message << '"';
}

namespace {

namespace fs = std::filesystem;
using platform::TaskbarProgress;
using platform::TaskbarState;
using testing::waitUntil;

// Where the launcher's window is while it works: in front, minimised, or behind another program's window.
enum class Place { front, minimised, behindAnother };

class WindowAttentionTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    // Another program's window, which takes the front from the launcher's.
    QWidget other;
    std::vector<TaskbarProgress> taskbar;
    std::vector<TaskNotice> notices;
    // The install waits at its first byte count until the button has shown a value: reports come faster than
    // frames, and only the newest reaches the window.
    std::atomic<bool> valueShown{false};
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        test::writeGameFolder(gameFolder());
        publish();
        other.setWindowTitle(QStringLiteral("Another program"));
        other.resize(400, 300);
    }

    // Serves the managed files and a signed manifest for them, with `extra` keys merged into the payload.
    void publish(const nlohmann::ordered_json& extra = nlohmann::ordered_json::object())
    {
        std::vector<std::tuple<std::string, std::string, std::string>> entries;
        for (const auto& [path, bytes] :
             {std::pair<std::string, std::string>{"Data/patch-T.mpq", std::string(300000, 'p')},
              {"Interface/AddOns/Orvane/Orvane.toc", "## Interface: 30300\n"}})
            entries.emplace_back(path, fixture.serveFile(path, bytes), bytes);
        nlohmann::ordered_json payload = nlohmann::ordered_json::parse(test::payloadFor(entries));
        for (const auto& [key, value] : extra.items())
            payload[key] = value;
        fixture.publishPayload(payload.dump());
    }

    void TearDown() override
    {
        window.reset();
        backgroundPool().waitForDone(60000);
    }

    std::string gameFolder() const { return pathToUtf8(dir / "World of Warcraft"); }

    WindowServices services()
    {
        WindowServices s = defaultWindowServices(fixture.config);
        s.saveSettings = [folder = pathToUtf8(dir / "config")](const Settings& record) {
            saveSettings(folder, record);
        };
        s.attention.taskbarShown = [this](const TaskbarProgress& progress) {
            taskbar.push_back(progress);
            if (progress.State == TaskbarState::normal)
                valueShown = true;
        };
        s.attention.notified = [this](const TaskNotice& notice) { notices.push_back(notice); };
        s.pipeline.UpdateWithDetailedProgress =
            testing::holdAtFirstByteCount(s.pipeline.UpdateWithDetailedProgress, [this] { return valueShown.load(); });
        s.launcherUpdate.StartLauncherUpdateWithProgress = [](const TextProgress& progress, const Manifest&,
                                                              const CancelSignal&) {
            progress("Downloading launcher 2.6.0\u2026");
            return Result<bool>{false, Error("stage launcher: disk full")};
        };
        return s;
    }

    // Opens the window at `place` and starts it; with a folder, start-up validates, checks and installs it.
    MainWindow& openAt(Place place, Settings loaded = {})
    {
        window = std::make_unique<MainWindow>(std::move(loaded), services());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        moveTo(place);
        window->start();
        return *window;
    }

    void moveTo(Place place)
    {
        switch (place) {
        case Place::front:
            other.hide();
            window->showNormal();
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
            return;
        case Place::minimised:
            window->showMinimized();
            EXPECT_TRUE(waitUntil([&] { return window->isMinimized(); }));
            return;
        case Place::behindAnother:
            other.show();
            other.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
            EXPECT_FALSE(window->isActiveWindow());
            return;
        }
    }

    Settings withFolder() const
    {
        Settings loaded;
        loaded.ClientPath = gameFolder();
        return loaded;
    }

    bool installEnds(StepState state)
    {
        return waitUntil(
            [&] { return window->stepRow(PipelineStep::Install)->state() == state && !window->gate().busy(); });
    }
};

bool showsAValue(const std::vector<TaskbarProgress>& shown)
{
    for (const TaskbarProgress& p : shown)
        if (p.State == TaskbarState::normal && p.Fraction >= 0 && p.Fraction <= 1)
            return true;
    return false;
}

TEST_F(WindowAttentionTest, AnInstallationRunsOnTheTaskbarButtonAndIsToldOnlyWhenTheWindowIsNotInFront)
{
    for (const Place place : {Place::front, Place::minimised, Place::behindAnother}) {
        SCOPED_TRACE(static_cast<int>(place));
        taskbar.clear();
        notices.clear();
        valueShown = false;
        // What the place before installed.
        fs::remove(fs::path(gameFolder()) / "Data" / "patch-T.mpq");
        fs::remove_all(fs::path(gameFolder()) / "Interface" / "AddOns" / "Orvane");

        MainWindow& w = openAt(place, withFolder());
        ASSERT_TRUE(installEnds(StepState::Complete)) << w.status().toStdString();

        // Running from the moment the installation takes over from the check, with the bar's values once bytes are
        // counted, and nothing once it is over.
        ASSERT_GE(taskbar.size(), 3u);
        EXPECT_EQ(taskbar.front(), (TaskbarProgress{TaskbarState::indeterminate, 0}));
        EXPECT_TRUE(showsAValue(taskbar));
        EXPECT_EQ(taskbar.back(), TaskbarProgress{});
        if (place == Place::front)
            EXPECT_TRUE(notices.empty());
        else
            EXPECT_EQ(notices,
                      (std::vector<TaskNotice>{{"Client files are up to date", w.status().toStdString(), false}}));
        EXPECT_TRUE(w.status().startsWith(QStringLiteral("Installed client content "))) << w.status().toStdString();
        window.reset();
        other.hide();
    }
}

TEST_F(WindowAttentionTest, AFailedInstallationBehindThePlayersBackStaysRedUntilTheWindowComesToFront)
{
    fixture.server.serveBytes("/files/Data/patch-T.mpq", "gone", 404);
    MainWindow& w = openAt(Place::behindAnother, withFolder());
    ASSERT_TRUE(installEnds(StepState::Failed)) << w.status().toStdString();

    EXPECT_EQ(taskbar.front(), (TaskbarProgress{TaskbarState::indeterminate, 0}));
    ASSERT_EQ(taskbar.back().State, TaskbarState::error);
    for (const TaskbarProgress& p : taskbar)
        EXPECT_NE(p, TaskbarProgress{}) << "the button went blank between the bar and the failure";
    EXPECT_EQ(notices, (std::vector<TaskNotice>{{"Patch failed", w.status().toStdString(), true}}));

    taskbar.clear();
    moveTo(Place::front);
    EXPECT_EQ(taskbar, std::vector<TaskbarProgress>{TaskbarProgress{}});
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(WindowAttentionTest, AFailedLauncherUpdateIsToldAndAnUpToDateCheckIsNot)
{
    MainWindow& w = openAt(Place::minimised);
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Ready"); }));
    EXPECT_TRUE(taskbar.empty()) << "start-up without a folder is short";

    w.updateCheckButton()->activate();
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Launcher is up to date"); }));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(taskbar, (std::vector<TaskbarProgress>{{TaskbarState::indeterminate, 0}, {}}));

    const nlohmann::ordered_json release = {
        {"version", "2.6.0"}, {"url", "https://cdn.orvane.test/l"}, {"sha256", std::string(64, 'a')}, {"size", 9}};
    publish({{"launcher", release}, {"launcher_linux", release}});
    taskbar.clear();
    w.updateCheckButton()->activate();
    const QString failure = QStringLiteral("Launcher update error: stage launcher: disk full");
    ASSERT_TRUE(waitUntil([&] { return w.status() == failure; })) << w.status().toStdString();
    EXPECT_EQ(notices, (std::vector<TaskNotice>{{"Launcher update failed", failure.toStdString(), true}}));
    EXPECT_EQ(taskbar, (std::vector<TaskbarProgress>{{TaskbarState::indeterminate, 0}, {TaskbarState::error, 1}}));

    moveTo(Place::front);
    EXPECT_EQ(taskbar.back(), TaskbarProgress{});
}

// A task cancelled because the window closed ends as a failure does, and tells nobody.
TEST_F(WindowAttentionTest, ClosingTheWindowDuringAnInstallationTellsNothing)
{
    fixture.server.serveStalled("/files/Interface/AddOns/Orvane/Orvane.toc", "## Inter", 20);
    MainWindow& w = openAt(Place::behindAnother, withFolder());
    ASSERT_TRUE(waitUntil([&] { return w.gate().holder() == LauncherTask::contentInstall; }));

    w.close();
    EXPECT_TRUE(w.finishRunningTask(std::chrono::seconds(2)));
    EXPECT_TRUE(notices.empty());
    ASSERT_FALSE(taskbar.empty());
    EXPECT_EQ(taskbar.back(), TaskbarProgress{});
}

} // namespace
} // namespace orvane::ui
