// The Configuration tab inside the whole window, offscreen: its preferences saved to a real settings file, the log
// written by the window, and launches that start a stand-in game against a loopback HTTPS server.

#include "launcher/shell/main_window.h"

#include "launcher/shell/diagnostics_clipboard.h"
#include "launcher/shell/secret_clipboard.h"
#include "launcher/tabs/configuration_tab.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/hover_tab_button.h"
#include "launcher/widgets/step_row.h"

#include "core/log/log.h"
#include "core/server_fixture.h"
#include "event_wait.h"
#include "system_clipboard.h"

#include "support/pe_builder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;
using testing::seenClipboard;
using testing::waitUntil;

std::string diagnosticsOnClipboard()
{
    return QGuiApplication::clipboard()->text().toStdString();
}

// Counts the close events a widget receives: a window that is closed, not merely hidden.
class CloseCounter final : public QObject {
public:
    int closes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return QObject::eventFilter(watched, event);
    }
};

class ConfigurationWindowTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::unique_ptr<MainWindow> window;
    CloseCounter closes;
    // What the stand-in file manager was asked to show, on a worker, and what it answers.
    std::mutex shownMutex;
    std::vector<std::string> shown;
    Error showAnswer;

    fs::path client() const { return dir / "World of Warcraft"; }
    fs::path logs() const { return dir / "logs"; }
    fs::path record() const { return dir / "record.txt"; }
    std::string settingsFolder() const { return pathToUtf8(dir / "config"); }
    Settings savedSettings() const { return loadSettings(settingsFolder()); }

    void SetUp() override
    {
        test::writeGameFolder(pathToUtf8(client()));
        fs::create_directories(client() / "Data" / "enUS");
        // Installed already: a launch checks, writes the realm and starts the game.
        const std::string archive(1000, 'p');
        test::writeFile(client() / "Data" / "patch-T.mpq", archive);
        fixture.publishPayload(
            test::payloadFor({{"Data/patch-T.mpq", fixture.serveFile("Data/patch-T.mpq", archive), archive}}));
        test::useStandInGame(client(), dir / "bin", ORVANE_RECORD_ARGS, oldPath);
        test::setEnv("ORVANE_RECORD", pathToUtf8(record()));
    }

    void TearDown() override
    {
        window.reset();
        backgroundPool().waitForDone(60000);
        test::setEnv("PATH", oldPath);
        test::unsetEnv("ORVANE_RECORD");
    }

    WindowServices services()
    {
        WindowServices s = defaultWindowServices(fixture.config);
        s.saveSettings = [folder = settingsFolder()](const Settings& record) { saveSettings(folder, record); };
        s.log = [log = std::make_shared<RotatingLog>(pathToUtf8(logs()))](const std::string& line) {
            log->write(line);
        };
        s.logFolder = pathToUtf8(logs());
        s.showFolder = [this](const std::string& folder) {
            const std::lock_guard lock(shownMutex);
            shown.push_back(folder);
            return showAnswer;
        };
        return s;
    }

    MainWindow& open(Settings loaded, WindowServices s)
    {
        window = std::make_unique<MainWindow>(std::move(loaded), std::move(s));
        window->installEventFilter(&closes);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    MainWindow& open(Settings loaded = {}) { return open(std::move(loaded), services()); }

    ConfigurationTab& configuration()
    {
        window->tabButton(static_cast<int>(TabIndex::Configuration))->activate();
        return *window->configurationTab();
    }

    bool launchEnds()
    {
        return waitUntil([&] {
            return window->status() == QStringLiteral("Game launched") ||
                   window->status().startsWith(QStringLiteral("Launch error: "));
        });
    }

    // Runs what the window has queued so far (a close it decided on included), and nothing it queues later.
    void runQueuedEvents()
    {
        bool reached = false;
        QTimer::singleShot(0, window.get(), [&reached] { reached = true; });
        ASSERT_TRUE(waitUntil([&] { return reached; }));
    }

    Settings configured() const
    {
        Settings loaded;
        loaded.ClientPath = pathToUtf8(client());
        return loaded;
    }
};

TEST_F(ConfigurationWindowTest, ThePreferencesAreSavedAndReachedWithTab)
{
    MainWindow& w = open(configured());
    ConfigurationTab& tab = configuration();
    ASSERT_TRUE(tab.closeAfterLaunchCheck()->isVisible());
    EXPECT_FALSE(tab.closeAfterLaunchCheck()->isChecked());
    // On its box, as a player clicks it.
    QCheckBox* box = tab.closeAfterLaunchCheck();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    EXPECT_TRUE(savedSettings().CloseAfterLaunch);
    EXPECT_TRUE(w.currentSettings().CloseAfterLaunch);

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Tab walks from the tab bar through every control of the tab, in the order they are shown.
    w.tabButton(static_cast<int>(TabIndex::Configuration))->setFocus(Qt::TabFocusReason);
    QWidget* const walk[] = {tab.autoUpdateCheck(), tab.closeAfterLaunchCheck(), tab.autoLoginDelayBox(),
                             tab.logFileField(),    tab.openLogButton(),         tab.copyDiagnosticsButton()};
    for (QWidget* expected : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->accessibleName().toStdString();
    }
    // The delay, from the keyboard.
    tab.autoLoginDelayBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab.autoLoginDelayBox(), Qt::Key_Up);
    EXPECT_EQ(savedSettings().AutoLoginDelay, defaultAutoLoginDelay + 1);
    EXPECT_TRUE(savedSettings().CloseAfterLaunch) << "the whole record is saved";
}

TEST_F(ConfigurationWindowTest, TheLogFileIsShownAndAFolderThatCannotBeShownSaysWhy)
{
    open();
    ConfigurationTab& tab = configuration();
    EXPECT_EQ(tab.logFileField()->text(), QString::fromStdString(pathToUtf8(logs() / "launcher.log")));
    // Selectable and copyable as it is.
    tab.logFileField()->selectAll();
    EXPECT_EQ(tab.logFileField()->selectedText(), tab.logFileField()->text());

    struct Case {
        Error answer;
        QString status;
    };
    const Case cases[] = {
        {Error("xdg-open, which shows folders in the desktop's file manager, is not installed"),
         QStringLiteral("The log folder could not be opened: xdg-open, which shows folders in the desktop's file "
                        "manager, is not installed. Copy the log file's path above to find it in a file manager.")},
        {Error(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.text());
        {
            const std::lock_guard lock(shownMutex);
            showAnswer = c.answer;
            shown.clear();
        }
        tab.setStatus(QStringLiteral("before"));
        QTest::mouseClick(tab.openLogButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return tab.status() != QStringLiteral("before"); }));
        EXPECT_EQ(tab.status(), c.status);
        const std::lock_guard lock(shownMutex);
        EXPECT_EQ(shown, std::vector<std::string>{pathToUtf8(logs())});
    }
    // The reason also goes to the log, for the staff.
    EXPECT_NE(test::readFile(logs() / "launcher.log").find("open log folder: xdg-open, which shows folders"),
              std::string::npos);
}

TEST_F(ConfigurationWindowTest, CopyDiagnosticsPutsTheFactsAndTheLogsLastLinesOnTheClipboard)
{
    // A long log from earlier runs, in the file the window goes on writing.
    {
        RotatingLog earlier(pathToUtf8(logs()));
        for (int i = 0; i < 300; ++i)
            earlier.write("earlier line " + std::to_string(i));
    }
    for (const bool underWine : {false, true}) {
        SCOPED_TRACE(underWine ? "under Wine" : "native");
        WindowServices s = services();
        s.wine.reset();
        if (underWine)
            s.wine = platform::WineVersion{"9.0", "Linux", "6.1.0-18-amd64"};
        MainWindow& w = open(configured(), std::move(s));
        w.start();
        ASSERT_TRUE(waitUntil([&] {
            return w.stepRow(PipelineStep::Install)->state() == StepState::Complete && !w.gate().busy();
        })) << w.status().toStdString();
        ConfigurationTab& tab = configuration();
        testing::copyAsPlayer(QStringLiteral("before"));
        QTest::mouseClick(tab.copyDiagnosticsButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !tab.status().isEmpty(); }));
        EXPECT_EQ(tab.status().toStdString(), diagnosticsCopiedStatus);

        // The diagnostics go through the toolkit's clipboard, which is the system's with a real display (offscreen
        // Qt keeps its own, also under Wine); only secrets take the platform's path on Windows.
        const std::string copied = diagnosticsOnClipboard();
        if (!platform::runsOnWindows())
            EXPECT_FALSE(seenClipboard().markedSecret);
        for (const std::string& expected : {
                 std::string("Launcher version: 2.5.2\n"),
                 "System: " + systemDescription() + "\n",
                 "Game folder: " + pathToUtf8(client()) + "\n",
                 std::string("Server environment: PTR (ptr), realmlist "),
                 "Log file: " + pathToUtf8(logs() / "launcher.log") + "\n",
                 std::string("The log's last 200 lines:\n"),
                 std::string("Orvane Launcher 2.5.2 started; settings in "),
                 std::string("task start-up ended after "),
             })
            EXPECT_NE(copied.find(expected), std::string::npos) << expected << "\n" << copied;
        EXPECT_EQ(copied.find("Wine: 9.0 on Linux 6.1.0-18-amd64\n") != std::string::npos, underWine);
        // The lines are the log's last ones, oldest first: the earliest of the 300 are left out.
        EXPECT_EQ(copied.find("earlier line 99\n"), std::string::npos);
        EXPECT_NE(copied.find("earlier line 299\n"), std::string::npos);
        const std::string lines = copied.substr(copied.find("The log's last 200 lines:\n"));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 201);
        window.reset();
    }
}

// PLAY for a saved account puts its password on the clipboard; neither the log nor the diagnostics ever hold it.
TEST_F(ConfigurationWindowTest, TheDiagnosticsHoldNoPassword)
{
    const std::string password = "pa55-w0rd-of-the-account";
    WindowServices s = services();
    s.launch.ReadAccountCredential = [password](const std::string&) {
        return Result<platform::StoredCredential>{{"stored-name", password}, {}};
    };
    Settings loaded = configured();
    loaded.Accounts = {{"t1", "Main", "shown-name"}};
    loaded.DefaultAccount = "t1";
    MainWindow& w = open(loaded, std::move(s));
    w.playButton()->activate();
    ASSERT_TRUE(launchEnds());
    ASSERT_EQ(w.status(), QStringLiteral("Game launched"));
    EXPECT_EQ(seenClipboard().text.toStdString(), password);

    ConfigurationTab& tab = configuration();
    QTest::mouseClick(tab.copyDiagnosticsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tab.status().isEmpty(); }));
    const std::string copied = diagnosticsOnClipboard();
    EXPECT_NE(copied.find("status: Game launched"), std::string::npos) << copied;
    EXPECT_EQ(copied.find(password), std::string::npos) << copied;
    EXPECT_EQ(copied.find("pa55"), std::string::npos) << copied;
    EXPECT_TRUE(test::awaitRecord(record()).size() == test::gameStartLines);
}

// The window closes after a launch that started the game, when the player asked for it; a failed launch, or a task
// that starts right after it, keeps it.
TEST_F(ConfigurationWindowTest, CloseAfterLaunchClosesTheWindowOnlyOnceTheGameStarted)
{
    struct Case {
        const char* name;
        bool closeAfterLaunch;
        bool realmBlocked;
        bool closes;
    };
    const Case cases[] = {
        {"asked, game started", true, false, true},
        {"not asked", false, false, false},
        {"asked, launch failed", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(record());
        fs::remove_all(client() / "WTF");
        if (c.realmBlocked)
            fs::create_directories(client() / "WTF" / "Config.wtf" / "blocked");
        closes.closes = 0;
        Settings loaded = configured();
        loaded.CloseAfterLaunch = c.closeAfterLaunch;
        MainWindow& w = open(loaded);
        w.playButton()->activate();
        ASSERT_TRUE(launchEnds());
        EXPECT_EQ(w.status() == QStringLiteral("Game launched"), !c.realmBlocked) << w.status().toStdString();
        runQueuedEvents();
        EXPECT_EQ(closes.closes, c.closes ? 1 : 0);
        EXPECT_EQ(w.isVisible(), !c.closes);
        if (!c.realmBlocked) {
            EXPECT_EQ(test::awaitRecord(record()).size(), test::gameStartLines);
        }
        window.reset();
    }
}

TEST_F(ConfigurationWindowTest, ATaskThatStartsRightAfterTheLaunchKeepsTheWindow)
{
    std::atomic<bool> started{false};
    std::atomic<bool> go{false};
    WindowServices s = services();
    s.launch.Launch = [real = s.launch.Launch, &started, &go](const std::string& folder) {
        started = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!go && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return real(folder);
    };
    Settings loaded = configured();
    loaded.CloseAfterLaunch = true;
    MainWindow& w = open(loaded, std::move(s));
    w.playButton()->activate();
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    TaskToken next;
    w.gate().whenFree([&] { next = w.gate().tryTake(LauncherTask::addonInstall); });
    go = true;
    ASSERT_TRUE(launchEnds());
    EXPECT_EQ(w.status(), QStringLiteral("Game launched"));
    runQueuedEvents();
    EXPECT_TRUE(static_cast<bool>(next)) << "the waiting task took the gate";
    EXPECT_EQ(closes.closes, 0);
    EXPECT_TRUE(w.isVisible());
    next.release();
    EXPECT_EQ(test::awaitRecord(record()).size(), test::gameStartLines);
}

// With a saved account's password on the clipboard, the window closes but the launcher runs on, so that the login
// screen can still take the password, until the clipboard is cleared; then the launcher ends.
TEST_F(ConfigurationWindowTest, AfterAnAccountsLaunchTheLauncherEndsOnceThePasswordIsCleared)
{
    WindowServices s = services();
    s.clipboardKeep = std::chrono::hours(1);
    s.launch.ReadAccountCredential = [](const std::string&) {
        return Result<platform::StoredCredential>{{"stored-name", "pa55 word"}, {}};
    };
    Settings loaded = configured();
    loaded.CloseAfterLaunch = true;
    loaded.Accounts = {{"t1", "Main", "shown-name"}};
    loaded.DefaultAccount = "t1";
    MainWindow& w = open(loaded, std::move(s));
    w.playButton()->activate();
    ASSERT_TRUE(launchEnds());
    ASSERT_EQ(w.status(), QStringLiteral("Game launched"));
    ASSERT_TRUE(waitUntil([&] { return closes.closes == 1; }));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(seenClipboard().text, QStringLiteral("pa55 word")) << "closing left the password for the login screen";
    auto* clipboard = w.findChild<SecretClipboard*>();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(clipboard->holdsSecret());

    // The launcher's event loop, as the program runs it: it ends when the password has gone, not before.
    bool gaveUp = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&gaveUp] {
        gaveUp = true;
        QCoreApplication::quit();
    });
    limit.start(std::chrono::minutes(1));
    QTimer::singleShot(0, clipboard, [clipboard] { clipboard->clearIfOurs(); });
    QApplication::exec();
    EXPECT_FALSE(gaveUp);
    EXPECT_TRUE(seenClipboard().text.isEmpty());
    EXPECT_EQ(test::awaitRecord(record()).size(), test::gameStartLines);
}

} // namespace
} // namespace orvane::ui
