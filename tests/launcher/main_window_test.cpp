// The whole window, offscreen, against a loopback HTTPS server publishing a signed manifest, with a real game
// folder and real settings files.

#include "launcher/flows/readable_error.h"
#include "launcher/shell/main_window.h"

#include "launcher/shell/composition.h"
#include "launcher/shell/server_menu.h"
#include "launcher/tabs/accounts_tab.h"
#include "launcher/tabs/client_tab.h"
#include "launcher/tabs/configuration_tab.h"
#include "launcher/widgets/account_tile.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/hover_icon_button.h"
#include "launcher/widgets/hover_tab_button.h"
#include "launcher/widgets/step_row.h"

#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "core/log/log.h"
#include "core/progress/transfer.h"
#include "core/server_fixture.h"
#include "event_wait.h"
#include "held_install.h"
#include "publish/publish.h"

#include "support/pe_builder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

// Opens the real window on a scratch game folder and settings folder, with the default services
// pointed at the fixture's server. Saving settings, the folder dialog and the launcher's own
// update are replaced. SetUp publishes a good manifest, so a test that wants another answer
// changes the server or the config before it opens the window, or later to play a change.
class MainWindowTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    // The managed files, as the path in the game folder and the content. A test that changes an
    // entry must call publish() again, or the manifest still describes the old bytes. The
    // archive's 300000 bytes are about 0.29 MiB, which the window shows as 0.3 MiB.
    std::vector<std::pair<std::string, std::string>> files = {
        {"Data/patch-T.mpq", std::string(300000, 'p')},
        {"Interface/AddOns/Orvane/Orvane.toc", "## Interface: 30300\n"},
    };
    // What the folder dialog answers; no value stands for a cancelled dialog.
    std::optional<std::string> folderAnswer;
    int dialogsOpened = 0;
    // The launcher update stand-in: counts its calls and answers `updateOutcome`.
    int updatesStarted = 0;
    Result<bool> updateOutcome{true, {}};
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        // The folder and the manifest are both in place before a test can open the window, since
        // start-up already asks for the manifest.
        test::writeGameFolder(gameFolder());
        publish();
    }

    void TearDown() override
    {
        window.reset();
        // Tasks still running would report to nothing; let them end before the fixture's server goes.
        backgroundPool().waitForDone(60000);
    }

    std::string gameFolder() const { return pathToUtf8(dir / "World of Warcraft"); }
    std::string settingsFolder() const { return pathToUtf8(dir / "config"); }
    // Reads the settings from disk again, so it tells what was really saved; currentSettings() on
    // the window tells what is held in memory.
    Settings savedSettings() const { return loadSettings(settingsFolder()); }

    // Serves the managed files and a signed manifest for them, with `extra` keys merged into the payload.
    void publish(const nlohmann::ordered_json& extra = nlohmann::ordered_json::object())
    {
        std::vector<std::tuple<std::string, std::string, std::string>> entries;
        for (const auto& [path, bytes] : files)
            entries.emplace_back(path, fixture.serveFile(path, bytes), bytes);
        nlohmann::ordered_json payload = nlohmann::ordered_json::parse(test::payloadFor(entries));
        // A key that the payload already has is replaced by the one in `extra`.
        for (const auto& [key, value] : extra.items())
            payload[key] = value;
        fixture.publishPayload(payload.dump());
    }

    // Two realms, Alpha first and Beta second, and the ID of the one the manifest names as
    // default. Tests pass "beta" so that the default is not simply the first entry.
    static nlohmann::ordered_json realms(std::string defaultId)
    {
        return {{"realms",
                 {{{"id", "alpha"}, {"name", "Alpha"}, {"realmlist", "alpha.test:3724"}, {"realm_name", "Alpha"}},
                  {{"id", "beta"}, {"name", "Beta"}, {"realmlist", "beta.test:3724"}, {"realm_name", "Beta"}}}},
                {"default_environment", std::move(defaultId)}};
    }

    static nlohmann::ordered_json newerLauncher()
    {
        const nlohmann::ordered_json release = {
            {"version", "2.6.0"}, {"url", "https://cdn.orvane.test/l"}, {"sha256", std::string(64, 'a')}, {"size", 9}};
        return {{"launcher", release}, {"launcher_linux", release}};
    }

    WindowServices services()
    {
        // Starts from the real services and then replaces three of them, so what a test does not
        // override runs the launcher's own code against the fixture's server.
        WindowServices s = defaultWindowServices(fixture.config);
        s.saveSettings = [folder = settingsFolder()](const Settings& record) { saveSettings(folder, record); };
        // Answers before it returns. For a cancelled dialog the callback is not called at all, so
        // the window has to cope with an answer that never comes.
        s.chooseFolder = [this](QWidget&, std::function<void(std::string)> answer) {
            ++dialogsOpened;
            if (folderAnswer)
                answer(*folderAnswer);
        };
        // Sends two progress texts and then the outcome. On success the second text is what the
        // status line still shows once the window has hidden itself.
        s.launcherUpdate.StartLauncherUpdateWithProgress = [this](const TextProgress& progress, const Manifest&,
                                                                  const CancelSignal&) {
            ++updatesStarted;
            progress("Downloading launcher 2.6.0\u2026");
            progress("Updater ready. Switching to the installation window\u2026");
            return updateOutcome;
        };
        return s;
    }

    // Shows the window but does not call start(), so no start-up task runs. Tests use this to see
    // the first state, or to prepare the window before start().
    MainWindow& open(Settings loaded = {})
    {
        window = std::make_unique<MainWindow>(std::move(loaded), services());
        window->show();
        return *window;
    }

    MainWindow& openAndStart(Settings loaded = {})
    {
        open(std::move(loaded)).start();
        return *window;
    }

    // Compares the status between rounds of events. A text that is replaced within one round can
    // be missed, so tests wait for texts that stay until something else happens.
    bool statusBecomes(const QString& text)
    {
        return waitUntil([&] { return window->status() == text; });
    }

    StepRow& row(PipelineStep step) const { return *window->stepRow(step); }

    // Chooses the folder through SELECT CLIENT and its dialog.
    void chooseFolder(std::string folder)
    {
        folderAnswer = std::move(folder);
        window->selectClientButton()->activate();
    }

    // Waits for the state alone. setState takes the detail along with it, so the detail can be
    // checked right after this returns.
    bool rowBecomes(PipelineStep step, StepState state)
    {
        return waitUntil([&] { return row(step).state() == state; });
    }
};

// Looks at the window twice: before start(), when nothing has run, and once start-up is over.
// Without a folder start-up leaves the three steps pending and PLAY off, while SELECT CLIENT and
// the update check can be used.
TEST_F(MainWindowTest, OpensOnTheNewsTabAndReachesReadyWithoutAFolder)
{
    MainWindow& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvane Launcher 2.5.2"));
    EXPECT_EQ(w.size(), QSize(1180, 760));
    // Equal minimum and maximum sizes mean the player cannot resize the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.status(), QStringLiteral("Starting launcher\u2026"));
    EXPECT_EQ(w.selectedTab(), static_cast<int>(TabIndex::News));
    EXPECT_TRUE(w.panel(0)->isVisible());
    EXPECT_TRUE(w.tabButton(0)->selected());
    EXPECT_EQ(w.clientStatusIcon()->resourceName(), QStringLiteral("status-failed.svg"));

    w.start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    for (PipelineStep step : {PipelineStep::Validate, PipelineStep::Check, PipelineStep::Install})
        EXPECT_EQ(row(step).state(), StepState::Pending);
    EXPECT_EQ(row(PipelineStep::Validate).detail(), QStringLiteral("Verify game build"));
    EXPECT_FALSE(w.flags().clientValidated);
    EXPECT_FALSE(w.progressBar()->isVisible());
    EXPECT_FALSE(w.selectClientButton()->disabled());
    EXPECT_TRUE(w.playButton()->disabled());
    EXPECT_TRUE(w.stepRow(PipelineStep::Validate)->retryButton()->disabled());
    EXPECT_FALSE(w.updateCheckButton()->disabled());
    EXPECT_EQ(w.serverButton()->Text, QStringLiteral("PTR"));
}

// PLAY says why it is disabled while no folder is chosen, and stops saying it once the folder is there.
TEST_F(MainWindowTest, PlaySaysWhyItWaitsForAFolder)
{
    MainWindow& w = openAndStart();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    const QString hint = QStringLiteral("Choose your game folder on the Client tab first");
    // The hint must reach screen readers as well as the mouse, so the accessible description is
    // checked beside the tooltip, and both must be gone afterwards.
    QAccessibleInterface* play = QAccessible::queryAccessibleInterface(w.playButton());
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(w.playButton()->disabled());
    EXPECT_EQ(w.playButton()->toolTip(), hint);
    EXPECT_EQ(play->text(QAccessible::Description), hint);

    chooseFolder(gameFolder());
    // Waits for the gate too, so that the validation, check and installation set off by the choice
    // have ended before the hint is read.
    ASSERT_TRUE(waitUntil([&] { return !w.playButton()->disabled() && !w.gate().busy(); }));
    EXPECT_EQ(w.playButton()->toolTip(), QString());
    EXPECT_EQ(play->text(QAccessible::Description), QString());
}

// Calls `then` when the watched widget gets its first paint event.
class FirstPaintSpy final : public QObject {
public:
    explicit FirstPaintSpy(std::function<void()> then) : m_then(std::move(then)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The callback is swapped out before it is called, so later paints find nothing to call,
        // even one that comes while it is still running.
        if (event->type() == QEvent::Paint && m_then)
            std::exchange(m_then, nullptr)();
        // Returning false lets the event go on to the window, which then paints as usual.
        return false;
    }

private:
    std::function<void()> m_then;
};

// As the launcher starts: start() before show(). Start-up's requests go out, and the tabs other than News and
// Client are built, only once the first frame is painted.
TEST_F(MainWindowTest, StartUpRequestsAndTheOtherTabsWaitForTheFirstPaint)
{
    // Atomic because the fetches run away from the UI thread, while the paint is noted on it.
    std::atomic<bool> painted{false};
    std::atomic<bool> askedBeforePaint{false};
    std::atomic<int> asked{0};
    const auto noteRequest = [&] {
        if (!painted)
            askedBeforePaint = true;
        ++asked;
    };
    WindowServices s = services();
    // The capture copies the real fetch before the assignment replaces it, so the new function
    // calls the old one and not itself.
    s.launcherUpdate.FetchManifest = [noteRequest, fetch = s.launcherUpdate.FetchManifest] {
        noteRequest();
        return fetch();
    };
    s.FetchNews = [noteRequest, fetch = s.FetchNews] {
        noteRequest();
        return fetch();
    };
    window = std::make_unique<MainWindow>(Settings{}, std::move(s));
    // Starts as true, so the check below also fails when the spy never ran.
    bool otherTabsAtPaint = true;
    FirstPaintSpy spy([&] {
        painted = true;
        otherTabsAtPaint = !window->tabContent()->findChildren<AccountsTab*>().isEmpty();
    });
    // Installed before start() and show(), so that no paint can come before the spy is watching.
    window->installEventFilter(&spy);
    window->start();
    window->show();

    // The counter takes the manifest and the news together, so two means that both went out and
    // nothing was asked twice.
    ASSERT_TRUE(waitUntil([&] { return asked == 2 && window->status() == QStringLiteral("Ready"); }));
    EXPECT_FALSE(askedBeforePaint);
    EXPECT_FALSE(otherTabsAtPaint);
    EXPECT_TRUE(waitUntil([&] { return !window->tabContent()->findChildren<AccountsTab*>().isEmpty(); }));
}

TEST_F(MainWindowTest, TheArrangementHasItsFixedSizesAndTabsChangeOnlyTheirArea)
{
    MainWindow& w = open();
    // Sizes are read once the window is exposed, because the layout may not have been applied
    // before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.header()->height(), 96);
    EXPECT_EQ(w.bottomBar()->height(), 62);
    EXPECT_EQ(w.tabBar()->height(), 74);
    EXPECT_EQ(w.statusColumn()->width(), 320);
    EXPECT_EQ(w.leftColumn()->width(), 270);
    EXPECT_EQ(w.progressBar()->parentWidget()->size(), QSize(220, 18));
    EXPECT_EQ(w.serverButton()->size(), QSize(150, 42));
    EXPECT_EQ(w.playButton()->size(), QSize(120, 42));

    // Whatever lies under the pointer in the left column is drawn, never a control.
    const QPoint inLeftColumn = w.leftColumn()->mapTo(&w, w.leftColumn()->rect().center());
    const QWidget* hit = w.childAt(inLeftColumn);
    EXPECT_TRUE(hit == nullptr || hit->focusPolicy() == Qt::NoFocus);
    // The frame above everything lets taps through to the controls.
    for (QWidget* control : {static_cast<QWidget*>(w.playButton()), static_cast<QWidget*>(w.serverButton()),
                             static_cast<QWidget*>(w.tabButton(3))})
        EXPECT_EQ(w.childAt(control->mapTo(&w, control->rect().center())), control);

    // The rectangles of everything around the panels. They are taken once before the loop and
    // compared after each change of tab, so a panel that pushed its neighbours would be caught.
    auto outside = [&] {
        return std::vector<QRect>{w.header()->geometry(), w.bottomBar()->geometry(), w.statusColumn()->geometry(),
                                  w.tabBar()->geometry(), w.tabContent()->geometry()};
    };
    const std::vector<QRect> before = outside();
    for (int tab = 0; tab < tabCount; ++tab) {
        w.tabButton(tab)->activate();
        EXPECT_EQ(w.selectedTab(), tab);
        // Goes through all the tabs for each selected one: exactly one panel may be visible and
        // exactly one button selected.
        for (int other = 0; other < tabCount; ++other) {
            EXPECT_EQ(w.panel(other)->isVisible(), other == tab) << tab << " " << other;
            EXPECT_EQ(w.tabButton(other)->selected(), other == tab);
        }
        EXPECT_EQ(w.panel(tab)->geometry(), w.tabContent()->rect());
        EXPECT_EQ(outside(), before);
    }
}

// The row cuts what it draws but must not lose the text: detail() and the tooltip still give the
// whole message. A text that fits is drawn whole and clears the tooltip, or the old message would
// stay behind it.
TEST_F(MainWindowTest, ALongStepDetailEndsInAnEllipsisAndKeepsItsWholeText)
{
    MainWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString message = QStringLiteral("Downloading update file 2 of 3: Interface/AddOns/OrvaneHeroicUI/core.lua");
    StepRow& install = *w.stepRow(PipelineStep::Install);
    install.setState(StepState::Working, message);
    // The label is found by how its text begins, which works because the cut takes the end away
    // and leaves the start.
    QLabel* shown = nullptr;
    for (QLabel* label : install.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Downloading")))
            shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral("\u2026"))) << shown->text().toStdString();
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
    EXPECT_EQ(install.detail(), message);
    EXPECT_EQ(shown->toolTip(), message);

    install.setState(StepState::Complete, QStringLiteral("Installed"));
    EXPECT_EQ(shown->text(), QStringLiteral("Installed"));
    EXPECT_TRUE(shown->toolTip().isEmpty());
}

TEST_F(MainWindowTest, AChosenFolderIsValidatedCheckedAndPatched)
{
    // The install waits at its first report with bytes until the bar has shown it.
    std::atomic<bool> barShown{false};
    // The real install is wrapped so that it waits on its worker until the bar has been seen.
    // Without the wait, 300000 bytes from a loopback server could arrive between two frames and
    // the bar would never be drawn with a value.
    WindowServices s = services();
    s.pipeline.UpdateWithDetailedProgress =
        testing::holdAtFirstByteCount(s.pipeline.UpdateWithDetailedProgress, [&barShown] { return barShown.load(); });
    window = std::make_unique<MainWindow>(Settings{}, std::move(s));
    window->show();
    window->start();
    MainWindow& w = *window;
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    int progressShown = 0;
    // Counts just the values above zero that arrive while the bar is visible, so hiding or
    // resetting the bar does not pass for progress. The first such value also releases the held
    // install.
    QObject::connect(w.progressBar(), &QProgressBar::valueChanged, [&](int value) {
        if (value > 0 && w.progressBar()->isVisible()) {
            ++progressShown;
            barShown = true;
        }
    });

    chooseFolder(gameFolder());
    // The path is saved before the validation's outcome is known.
    EXPECT_EQ(savedSettings().ClientPath, gameFolder());
    EXPECT_EQ(w.clientPathLabel()->fullText(), QString::fromStdString(gameFolder()));

    // Install is the last of the three steps, so waiting for it is enough before the details of
    // the two earlier ones are read.
    ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Complete)) << w.status().toStdString();
    EXPECT_EQ(row(PipelineStep::Validate).detail(), QStringLiteral("Build 3.3.5.12340"));
    EXPECT_EQ(row(PipelineStep::Check).detail(), QStringLiteral("2 files found"));
    EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("Installed"));
    EXPECT_EQ(w.clientStatusIcon()->resourceName(), QStringLiteral("status-success.svg"));
    EXPECT_GT(progressShown, 0);
    EXPECT_FALSE(w.progressBar()->isVisible());
    EXPECT_TRUE(w.flags().contentUpToDate);
    EXPECT_FALSE(w.gate().busy());
    EXPECT_FALSE(w.playButton()->disabled());
    EXPECT_TRUE(w.stepRow(PipelineStep::Install)->retryButton()->disabled());
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(test::readFile(fs::path(gameFolder()) / pathFromUtf8(path)), bytes) << path;

    // The next start finds the folder current without a click.
    window.reset();
    // The second window gets its settings from disk, as a new launcher process would, so the
    // folder has to have been saved for the check to run at all.
    Settings stored = savedSettings();
    openAndStart(stored);
    ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Complete));
    // The files are now the manifest's, so the same steps end in "Up to date" and "No patch
    // needed" instead of "2 files found" and "Installed".
    EXPECT_EQ(row(PipelineStep::Check).detail(), QStringLiteral("Up to date"));
    EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("No patch needed"));
    EXPECT_EQ(window->status(), QStringLiteral("Client ready"));
}

// The CANCEL control stops an installation stalled on its download at once, and changes no game file; closing the
// window during one cancels it and lets it end, within two seconds, the same way.
TEST_F(MainWindowTest, ACancelledOrClosedInstallStopsAtOnceAndChangesNothing)
{
    const std::string stalled = "/files/Interface/AddOns/Orvane/Orvane.toc";
    // Both rounds use the same folder. The second one starts with what the first kept, and has to
    // end in the same texts and the same untouched files.
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "window closed" : "CANCEL pressed");
        // An old archive makes the folder outdated and gives the test something that a cancelled
        // install must leave alone.
        test::writeFile(fs::path(gameFolder()) / "Data" / "patch-T.mpq", "old archive");
        fixture.server.serveStalled(stalled, "## Inter", 20);
        // The count from before this round. Without it, the second round would take the first
        // round's request for its own and cancel too early.
        const std::size_t asked = fixture.server.requestCount(stalled);
        Settings loaded;
        loaded.ClientPath = gameFolder();
        MainWindow& w = openAndStart(loaded);
        ASSERT_TRUE(waitUntil([&] { return fixture.server.requestCount(stalled) > asked; }));
        // The stalled request shows that the download is under way, so it must be the content
        // installation that holds the gate, and CANCEL can act on it.
        EXPECT_EQ(w.gate().holder(), LauncherTask::contentInstall);
        EXPECT_TRUE(w.cancelButton()->isVisible());
        EXPECT_FALSE(w.cancelButton()->disabled());

        if (byClosing) {
            w.close();
            // The window is closed but still exists, and the test gives the running task two
            // seconds to end. A download that sat out its stall before noticing the cancel could
            // go past that.
            EXPECT_TRUE(w.finishRunningTask(std::chrono::seconds(2)));
        } else {
            // From the keyboard, as a screen reader names it.
            QAccessibleInterface* cancel = QAccessible::queryAccessibleInterface(w.cancelButton());
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(QAccessible::Name), QStringLiteral("Cancel the running task"));
            w.cancelButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w.cancelButton(), Qt::Key_Space);
            // A cancelled step goes back to Pending and not to Failed, and its retry button is on.
            ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Pending));
            EXPECT_FALSE(w.cancelButton()->isVisible());
            EXPECT_FALSE(w.stepRow(PipelineStep::Install)->retryButton()->disabled()) << "a retry resumes it";
        }
        EXPECT_FALSE(w.gate().busy());
        // The archive arrived whole before the stall, and waits verified for the next update.
        EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("Cancelled \u00b7 0.3 MiB kept"));
        EXPECT_EQ(w.status(), QStringLiteral("Cancelled \u00b7 0.3 MiB kept, the next update resumes it"));
        // The new archive had arrived, yet the old one is still in place: files are put into the
        // game folder after the whole download, not one by one as they come.
        EXPECT_EQ(test::readFile(fs::path(gameFolder()) / "Data" / "patch-T.mpq"), "old archive");
        EXPECT_FALSE(fs::exists(fs::path(gameFolder()) / "Interface/AddOns/Orvane/Orvane.toc"));
        // What arrived (the stalled answer's first bytes, or none if the cancel came first) waits for the next try.
        const std::string kept = test::readFile(
            partialFileFor(fs::path(gameFolder()) / "Interface/AddOns/Orvane", sha256Hex(files[1].second)));
        // rfind with position 0 asks whether the sent bytes begin with what was kept. "## In"
        // would pass, and so would an empty file, but bytes the server never sent would not.
        EXPECT_EQ(std::string("## Inter").rfind(kept, 0), 0u) << kept;
        window.reset();
    }
}

// VERIFY FILES on the Client tab checks every managed file and repairs what differs, with the same progress as an
// installation; it waits for a validated folder.
TEST_F(MainWindowTest, VerifyFilesChecksEveryFileAndRepairsWhatDiffers)
{
    // Shows that the button is off when no folder is configured. This window is then dropped
    // before the folder is filled and a second one opened.
    MainWindow& fresh = openAndStart();
    EXPECT_TRUE(fresh.clientTab()->verifyButton()->disabled()) << "no folder yet";
    window.reset();

    // The files are written by hand with the manifest's content, so start-up finds them current
    // and the later counts come from VERIFY FILES alone.
    for (const auto& [path, bytes] : files)
        test::writeFile(fs::path(gameFolder()) / pathFromUtf8(path), bytes);
    Settings loaded;
    loaded.ClientPath = gameFolder();
    MainWindow& w = openAndStart(loaded);
    ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Complete));
    BorderedButton* verify = w.clientTab()->verifyButton();
    EXPECT_FALSE(verify->disabled());
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(verify);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("VERIFY FILES"));

    verify->setFocus(Qt::TabFocusReason);
    // The first run is started from the keyboard and the second with activate(), so both ways to
    // the same action are covered.
    QTest::keyClick(verify, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("All 2 files verified"); }))
        << w.status().toStdString();
    EXPECT_FALSE(w.gate().busy());

    // Changes one of the two files. The repair must name that one, count 1 of 2, and bring back
    // the published bytes.
    test::writeFile(fs::path(gameFolder()) / "Interface/AddOns/Orvane/Orvane.toc", "edited");
    verify->activate();
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Repaired 1 of 2 files: Orvane.toc"); }))
        << w.status().toStdString();
    EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("Repaired 1 of 2 files: Orvane.toc"));
    EXPECT_EQ(test::readFile(fs::path(gameFolder()) / "Interface/AddOns/Orvane/Orvane.toc"), files[1].second);
}

// While a download runs, the INSTALL PATCH row gives its size and the time left, and the status line the speed too.
TEST_F(MainWindowTest, ADownloadShowsItsSizeSpeedAndTimeLeft)
{
    // 3 << 20 bytes are exactly 3 MiB, and the pause below is at 2 << 20, so the figures at the
    // pause read 2.0 of 3.0 MiB.
    std::string archive(std::size_t{3} << 20, '\0');
    // Makes the bytes vary with their position, where the default archive is a single repeated
    // letter.
    for (std::size_t i = 0; i < archive.size(); ++i)
        archive[i] = static_cast<char>((i * 2654435761u) >> 13);
    files[0].second = archive;
    // The manifest must describe the larger archive. The paused answer is set after this call,
    // because publish() serves the same path itself.
    publish();
    // The bytes pause at 2 MiB, and the download waits there until the window has shown the figures.
    fixture.server.serveFile(
        "/files/Data/patch-T.mpq",
        {.body = archive, .pauseAt = std::size_t{2} << 20, .pauseFor = std::chrono::milliseconds(1500)});
    // The sizes are fixed by the pause, but the time left depends on the speed measured, so any
    // number of seconds or minutes is accepted.
    const QRegularExpression brief(QStringLiteral("^2\\.0/3\\.0 MiB \u00b7 [0-9]+ (s|min) left$"));
    std::atomic<bool> shown{false};
    WindowServices s = services();
    s.pipeline.UpdateWithDetailedProgress = [&shown, real = s.pipeline.UpdateWithDetailedProgress](
                                                const std::string& folder, const ProgressCallback& progress,
                                                const CancelSignal& cancel) {
        return real(
            folder,
            [&](const UpdateProgress& report) {
                // The report goes to the window first and the worker waits afterwards. The other
                // way round, the window would never get the figures that the wait is for.
                progress(report);
                // Lets reports pass until there is a transfer text, 2 MiB have arrived and a time
                // left is known. An early report has no estimate yet, and holding there would
                // leave the test waiting for a text that cannot come.
                if (report.Transfer.empty() || report.BytesDownloaded < (std::int64_t{2} << 20) ||
                    report.TransferBrief.find(" left") == std::string::npos)
                    return;
                // The 30 seconds are shorter than the minute waitUntil allows, so if the window
                // never shows the figures the worker goes on and the test fails by its own wait.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!shown && !cancel.requested() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            cancel);
    };
    Settings loaded;
    loaded.ClientPath = gameFolder();
    window = std::make_unique<MainWindow>(loaded, std::move(s));
    window->show();
    window->start();
    MainWindow& w = *window;

    ASSERT_TRUE(waitUntil([&] { return brief.match(row(PipelineStep::Install).detail()).hasMatch(); }))
        << row(PipelineStep::Install).detail().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2\\.0 of 3\\.0 MiB \u00b7 [0-9.]+ MiB/s \u00b7 [0-9]+ (s|min) left "
                                                  "\u00b7 Downloading update file 1 of 2: patch-T.mpq$"))
                    .match(w.status())
                    .hasMatch())
        << w.status().toStdString();
    EXPECT_TRUE(w.progressBar()->isVisible());
    // Frees the worker before CANCEL is pressed, so that the download ends through the cancel and
    // not by running out its wait.
    shown = true;
    w.cancelButton()->activate();
    ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Pending));
}

// The figures a player reads first fit the INSTALL PATCH row and the status line at the window's own size, at their
// widest and while the download waits; the progress bar beside them has a bar's length.
TEST_F(MainWindowTest, TheDownloadFiguresFitTheRowAndTheStatusLine)
{
    // Wine's stand-in fonts run wider than the row and the status line allow for these figures: the Windows build
    // does not fit them yet.
    if (platform::runsOnWindows())
        GTEST_SKIP() << "the figures do not fit the Windows build's row yet";
    constexpr std::int64_t mib = 1 << 20;
    const std::string file = "Downloading update file 12 of 345: OrvaneHeroicUI-Textures.mpq";
    std::vector<UpdateProgress> reports;
    // Builds a report with the launcher's own formatting functions, so the widths measured are
    // those of the real texts.
    const auto figures = [&](std::int64_t done, std::int64_t total, double speed) {
        reports.push_back({file, done, total, transferText(done, total, speed), transferBriefText(done, total, speed)});
    };
    // 943718 bytes are about 0.9 MiB, so the total is about 999.9 MiB, with as many digits as an
    // amount in MiB is given here.
    figures(mib / 2, 999 * mib + 943718, 17 * 1024);               // 16 h 42 min left
    figures(88 * 1024 * mib + 901 * mib, 102390 * mib, 0.2 * mib); // GiB, 15 h left
    figures(999 * mib, 999 * mib + 943718, 99.9 * mib);
    // Three reasons with three holds each make nine reports, which with the three above gives
    // twelve texts to fit.
    for (const DownloadHoldReason reason :
         {DownloadHoldReason::noAnswer, DownloadHoldReason::busy, DownloadHoldReason::connectionLost}) {
        for (const DownloadHold& hold :
             {DownloadHold{reason, 0, 3}, DownloadHold{reason, 3, 3, 8}, DownloadHold{reason, 3, 3}})
            reports.push_back({file, 42 * mib, 100 * mib, holdText(hold), holdBriefText(hold)});
    }
    // How many reports the test has finished looking at. The worker reads it and the UI thread
    // writes it, which keeps the two in step.
    std::atomic<std::size_t> looked{0};
    WindowServices s = services();
    // Stands in for the whole installation: it sends one report, waits until the test has looked
    // at it, and then sends the next. Nothing is downloaded, so the texts do not depend on the
    // machine's speed.
    s.pipeline.UpdateWithDetailedProgress = [&](const std::string&, const ProgressCallback& progress,
                                                const CancelSignal& cancel) {
        for (std::size_t i = 0; i < reports.size(); ++i) {
            progress(reports[i]);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Report i is released once `looked` exceeds i: after the first look it is 1, which
            // ends the wait for report 0 and sends report 1. The deadline and the cancel keep the
            // worker from waiting for ever if a check ends the test early.
            while (looked <= i && !cancel.requested() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Result<std::string>{"Installed", {}};
    };
    Settings loaded;
    loaded.ClientPath = gameFolder();
    window = std::make_unique<MainWindow>(loaded, std::move(s));
    window->show();
    window->start();
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    StepRow& install = row(PipelineStep::Install);
    ElidedLabel* line = w.statusLabel();
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const QString brief = QString::fromStdString(reports[i].TransferBrief);
        const QString whole = QString::fromStdString(reports[i].Transfer);
        SCOPED_TRACE(reports[i].Transfer);
        ASSERT_TRUE(waitUntil([&] { return install.detail() == brief; })) << install.detail().toStdString();
        // detail() gives the text the row was told and shownDetail() what it draws; they are equal
        // only if nothing was cut.
        EXPECT_EQ(install.shownDetail(), brief) << "the row cut it short";
        EXPECT_EQ(line->fullText(), whole + QStringLiteral(" \u00b7 ") + QString::fromStdString(file));
        EXPECT_TRUE(line->text().startsWith(whole))
            << "the status line cut the figures short: " << line->text().toStdString();
        // The figures come first in the line, so the file name behind them may be cut, but the
        // drawn text must still fit the label.
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
        looked = i + 1;
    }
    EXPECT_TRUE(w.progressBar()->isVisible());
    EXPECT_GE(w.progressBar()->width(), 200);
    ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Complete));
}

TEST_F(MainWindowTest, ACancelledDialogChangesNothing)
{
    MainWindow& w = openAndStart();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    // No folder answer was set, so the dialog opens and says nothing. The status, the row and the
    // path must stay as they were.
    w.selectClientButton()->activate();
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(w.status(), QStringLiteral("Ready"));
    EXPECT_EQ(row(PipelineStep::Validate).state(), StepState::Pending);
    EXPECT_EQ(w.clientPathLabel()->fullText(), QString());
}

// Validation fails, so the steps after it stay pending with their retry buttons off, and just the
// failed step can be tried again.
TEST_F(MainWindowTest, AFolderWithoutTheGameFailsValidation)
{
    const fs::path empty = dir / "empty";
    fs::create_directories(empty);
    MainWindow& w = openAndStart();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));

    chooseFolder(pathToUtf8(empty));
    ASSERT_TRUE(rowBecomes(PipelineStep::Validate, StepState::Failed));
    EXPECT_EQ(row(PipelineStep::Validate).detail(), QStringLiteral("Invalid client"));
    EXPECT_NE(w.status(), QStringLiteral("Ready"));
    EXPECT_FALSE(w.status().isEmpty());
    EXPECT_EQ(row(PipelineStep::Check).state(), StepState::Pending);
    EXPECT_EQ(w.clientStatusIcon()->resourceName(), QStringLiteral("status-failed.svg"));
    EXPECT_TRUE(w.stepRow(PipelineStep::Check)->retryButton()->disabled());
    EXPECT_TRUE(w.stepRow(PipelineStep::Install)->retryButton()->disabled());
    EXPECT_FALSE(w.stepRow(PipelineStep::Validate)->retryButton()->disabled());
    // The path was saved when it was chosen, before validation had an outcome, so a folder that
    // turns out wrong is stored as well.
    EXPECT_EQ(savedSettings().ClientPath, pathToUtf8(empty));
}

TEST_F(MainWindowTest, AManifestThatDoesNotVerifyFailsTheCheck)
{
    fixture.publishBody(R"({"payload": "e30=", "signature": "AAAA"})");
    MainWindow& w = openAndStart();
    // A manifest that does not verify does not keep start-up from ending in Ready. It is reported
    // once a folder is chosen and the check has something to compare.
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));

    chooseFolder(gameFolder());
    ASSERT_TRUE(rowBecomes(PipelineStep::Check, StepState::Failed));
    EXPECT_EQ(row(PipelineStep::Check).detail(), QStringLiteral("Check failed"));
    EXPECT_EQ(row(PipelineStep::Validate).state(), StepState::Complete);
    EXPECT_FALSE(w.status().isEmpty());
    // The status must have moved on from the text shown during the check, or the player would see
    // a check that seems to go on.
    EXPECT_NE(w.status(), QStringLiteral("Comparing signed Orvane files\u2026"));
    EXPECT_FALSE(w.gate().busy());
    EXPECT_TRUE(w.stepRow(PipelineStep::Install)->retryButton()->disabled());
    EXPECT_FALSE(w.stepRow(PipelineStep::Check)->retryButton()->disabled());
    // The environments stay the built-in ones.
    ASSERT_EQ(w.environments().size(), 2u);
    EXPECT_EQ(w.environments()[1].Name, "Duskhollow");
}

// With a folder already stored, start-up goes on to the check by itself, so a missing manifest
// shows as a failed Check row. Validation needs no server and still completes, and the built-in
// environments stay.
TEST_F(MainWindowTest, WithoutTheServerStartUpStillReachesReadyAndTheCheckSaysWhy)
{
    fixture.publishBody("gone", 404);
    Settings stored;
    stored.ClientPath = gameFolder();
    MainWindow& w = openAndStart(stored);
    ASSERT_TRUE(rowBecomes(PipelineStep::Check, StepState::Failed)) << w.status().toStdString();
    EXPECT_EQ(row(PipelineStep::Validate).state(), StepState::Complete);
    EXPECT_NE(w.status(), QStringLiteral("Ready"));
    EXPECT_EQ(w.environments().size(), 2u);
    EXPECT_EQ(w.serverButton()->Text, QStringLiteral("PTR"));
}

TEST_F(MainWindowTest, AFileThatCannotBeReplacedAsksToCloseTheGame)
{
    // The archive's place holds a folder that cannot be moved aside (its backup place is taken), so the archive
    // cannot be renamed into place, as when the running game holds the file open.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1735830245));
    // The fixed time is 2 January 2025, 15:04:05 UTC, which gives the backup folder the name
    // 20250102-150405 used below. With a running clock the name could not be known beforehand, and
    // the blocker would lie in the wrong place.
    fixture.config.Clock = [when] { return when; };
    // A folder stands where the archive should go. Its content is read back at the end to show
    // that the failed installation left it in place.
    test::writeFile(fs::path(gameFolder()) / "Data/patch-T.mpq/old", "old archive");
    test::writeFile(fs::path(gameFolder()) / ".orvane-backup" / "20250102-150405" / "Data/patch-T.mpq/blocker", "x");
    MainWindow& w = openAndStart();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));

    chooseFolder(gameFolder());
    ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Failed)) << w.status().toStdString();
    EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("Patch failed"));
    EXPECT_EQ(w.status(), QStringLiteral("Error: you need to close your game before updating it."));
    EXPECT_FALSE(w.flags().contentUpToDate);
    EXPECT_FALSE(w.progressBar()->isVisible());
    EXPECT_FALSE(w.stepRow(PipelineStep::Install)->retryButton()->disabled());
    EXPECT_EQ(test::readFile(fs::path(gameFolder()) / "Data/patch-T.mpq/old"), "old archive");
}

// start() is not called here, so the unknown "retired" must already be replaced and saved while
// the window is being built.
TEST_F(MainWindowTest, AnUnknownStoredEnvironmentIsRepairedAndSavedBeforeTheWindowShows)
{
    Settings stored;
    stored.Environment = "retired";
    MainWindow& w = open(stored);
    EXPECT_EQ(w.serverButton()->Text, QStringLiteral("PTR"));
    EXPECT_EQ(savedSettings().Environment, "ptr");
}

TEST_F(MainWindowTest, TheManifestsRealmsFillTheServerMenu)
{
    publish(realms("beta"));
    MainWindow& w = openAndStart();
    ASSERT_TRUE(waitUntil([&] { return w.serverButton()->Text == QStringLiteral("Beta"); }));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    // The manifest's default is kept in memory only.
    EXPECT_EQ(w.currentSettings().Environment, "beta");
    // Taking over the manifest's default writes no settings file; picking an entry from the menu,
    // further down, does.
    EXPECT_FALSE(fs::exists(fs::path(settingsFolder()) / "launcher-settings.json"));

    w.serverButton()->activate();
    ServerMenuOverlay* menu = w.serverMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(w.serverButton()->DropdownOpen);
    ASSERT_EQ(menu->entries().size(), 2u);
    EXPECT_EQ(menu->entries()[0]->Text, QStringLiteral("Alpha"));
    // The button is 150 by 42 and the menu 150 by 84, two entries high. It sits directly on the
    // button's upper edge, so its top is the button's top less 84.
    const QRect button(w.serverButton()->mapTo(&w, QPoint(0, 0)), w.serverButton()->size());
    EXPECT_EQ(menu->menu()->geometry(), QRect(button.left(), button.top() - 84, 150, 84));

    // A tap outside the entries closes the menu and presses nothing beneath.
    QTest::mouseClick(menu->childAt(10, 10), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.serverMenu() == nullptr; }));
    EXPECT_FALSE(w.serverButton()->DropdownOpen);

    w.serverButton()->activate();
    ServerMenuOverlay* opened = w.serverMenu();
    ASSERT_NE(opened, nullptr);
    const std::vector<BorderedButton*> entries = opened->entries();
    ASSERT_FALSE(entries.empty());
    // The entries were copied out of the overlay first. Choosing one closes the menu at once, as
    // the next check shows, so the overlay is not asked again after that.
    entries[0]->activate();
    EXPECT_EQ(w.serverMenu(), nullptr);
    EXPECT_EQ(w.serverButton()->Text, QStringLiteral("Alpha"));
    EXPECT_EQ(savedSettings().Environment, "alpha");
}

// The settings hold "ptr" by default and the manifest has a realm with that very ID, so the ID
// alone cannot tell a choice from a default. noteSettingsLoad(false, ...) says that no choice was
// stored, and the manifest's default, Beta, is taken.
TEST_F(MainWindowTest, APlayerWhoNeverChoseGetsTheOperatorsDefaultRealm)
{
    nlohmann::ordered_json extra = realms("beta");
    extra["realms"][0]["id"] = "ptr"; // a realm with the built-in ID, which the settings hold by default
    publish(extra);
    MainWindow& w = open();
    // Told before start(), because start-up is where the manifest's realms and its default arrive.
    w.noteSettingsLoad(false, "");
    w.start();
    ASSERT_TRUE(waitUntil([&] { return w.serverButton()->Text == QStringLiteral("Beta"); }));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    // Another save does not turn the default into a choice.
    w.tabButton(static_cast<int>(TabIndex::Configuration))->activate();
    // Saves the settings for another reason. The file must not name an environment, or the next
    // start would take the default for the player's pick.
    QTest::mouseClick(w.configurationTab()->autoUpdateCheck(), Qt::LeftButton);
    EXPECT_EQ(test::readFile(fs::path(settingsFolder()) / "launcher-settings.json").find("environment"),
              std::string::npos);
    // A pick is.
    w.serverButton()->activate();
    ServerMenuOverlay* opened = w.serverMenu();
    ASSERT_NE(opened, nullptr);
    const std::vector<BorderedButton*> entries = opened->entries();
    ASSERT_FALSE(entries.empty());
    entries[0]->activate();
    EXPECT_EQ(w.serverButton()->Text, QStringLiteral("Alpha"));
    // Alpha carries the ID "ptr" in this manifest, so that is what a pick of Alpha saves.
    EXPECT_EQ(savedSettings().Environment, "ptr");
}

// The same manifest as in the test before, with true in place of false: "ptr" now counts as the
// player's choice, so its realm, Alpha, stays and the default Beta is not used.
TEST_F(MainWindowTest, AStoredChoiceWinsOverTheOperatorsDefault)
{
    nlohmann::ordered_json extra = realms("beta");
    extra["realms"][0]["id"] = "ptr";
    publish(extra);
    MainWindow& w = open();
    w.noteSettingsLoad(true, "");
    w.start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    EXPECT_EQ(w.serverButton()->Text, QStringLiteral("Alpha"));
}

// The second argument is where the unreadable file was kept. Start-up ends with this message where
// it would otherwise say Ready, so the player learns about the fresh start and the place of the
// old file.
TEST_F(MainWindowTest, SettingsThatCouldNotBeReadAreNamedOnceWhenStartUpEnds)
{
    MainWindow& w = open();
    w.noteSettingsLoad(false, "/home/p/.config/Orvane/launcher-settings.json.unreadable-20261216-070000");
    w.start();
    ASSERT_TRUE(statusBecomes(
        QStringLiteral("Your settings could not be read, so the launcher started afresh; the old file is kept as "
                       "/home/p/.config/Orvane/launcher-settings.json.unreadable-20261216-070000")));
}

TEST_F(MainWindowTest, IconButtonsShowTheirNamesOnHoverAndTheFolderBoxSaysWhatItHolds)
{
    MainWindow& w = open();
    for (HoverIconButton* button : {w.updateCheckButton(), w.stepRow(PipelineStep::Validate)->retryButton(),
                                    w.stepRow(PipelineStep::Install)->retryButton()}) {
        ASSERT_FALSE(button->Caption.isEmpty());
        // Sends the event that Qt sends when the pointer rests on a widget, so the test needs
        // neither a real pointer nor the delay before a tooltip.
        QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(button, &hover);
        EXPECT_EQ(button->toolTip(), button->Caption);
    }
    EXPECT_EQ(w.clientPathLabel()->fullText(), QString());
    EXPECT_EQ(w.clientPathLabel()->accessibleName(), QStringLiteral("Game folder"));
    EXPECT_EQ(w.clientPathLabel()->accessibleDescription(),
              QStringLiteral("No game folder chosen yet: press SELECT CLIENT to choose it"));
    // The box's caption is shown whole, with room to spare for wider fonts.
    w.selectTab(static_cast<int>(TabIndex::Client));
    QLabel* caption = w.findChild<ClientTab*>()->pathCaption();
    ASSERT_TRUE(waitUntil([&] { return caption->isVisible() && caption->width() > 0; }));
    EXPECT_EQ(caption->text(), QStringLiteral("No game folder chosen yet"));
    // The check below allows the caption at most four fifths of the box: its width times 5 / 4 has
    // to fit, so a caption of 200 pixels needs a box of 250.
    const QWidget* box = caption->parentWidget();
    // Wine's stand-in font runs about twice as wide as the fonts of either system: the Windows build is not held
    // to it yet.
    if (!platform::runsOnWindows())
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()) * 5 / 4, box->width())
            << box->width() << " px for the caption";
    w.start();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    chooseFolder(gameFolder());
    ASSERT_TRUE(waitUntil([&] { return w.clientPathLabel()->fullText() == QString::fromStdString(gameFolder()); }));
}

TEST_F(MainWindowTest, ALongErrorFitsTheStatusLineExplainsItsCauseAndKeepsItsWholeText)
{
    // Changed before the window is opened, because services() builds the default services from
    // this config.
    fixture.config.ManifestBaseUrl = "https://127.0.0.1:1"; // nothing listens there
    Settings stored;
    stored.ClientPath = gameFolder();
    MainWindow& w = openAndStart(stored);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(rowBecomes(PipelineStep::Check, StepState::Failed)) << w.status().toStdString();
    const QString explanation =
        QStringLiteral("The server cannot be reached: check your connection, or try again later. ");
    // status() gives the text as the flows wrote it, while the label shows it with an explanation
    // in front and its addresses cut to the host. The test rebuilds the second from the first and
    // compares.
    const QString raw = w.status();
    EXPECT_FALSE(raw.startsWith(explanation)) << "the flows read back their own text";
    EXPECT_TRUE(raw.contains(QStringLiteral("connection refused"))) << raw.toStdString();
    // The log keeps the whole address with its cache-busting query; the player reads the host.
    EXPECT_TRUE(raw.contains(QStringLiteral("manifest.json?t="))) << raw.toStdString();
    const QString shown = explanation + QString::fromStdString(withHostsOnly(raw.toStdString()));
    EXPECT_FALSE(shown.contains(QStringLiteral("?t="))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("get 127.0.0.1:1: "))) << shown.toStdString();
    ElidedLabel* line = w.statusLabel();
    EXPECT_EQ(line->fullText(), shown);
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("\u2026"))) << line->text().toStdString();
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
    // The line is cut to fit, so the tooltip and the accessible name are where the player can
    // still get the whole text.
    EXPECT_EQ(line->toolTip(), shown);
    EXPECT_EQ(line->accessibleName(), shown);
    // It stays left of the progress bar, the version and the buttons.
    const auto leftOf = [&w](QWidget* widget) { return widget->mapTo(&w, QPoint(0, 0)).x(); };
    EXPECT_LE(leftOf(line) + line->width(), leftOf(w.progressBar()));
    EXPECT_LE(leftOf(line) + line->width(), leftOf(w.updateCheckButton()));
    // The failed step keeps its own short text.
    EXPECT_EQ(row(PipelineStep::Check).detail(), QStringLiteral("Check failed"));
}

TEST_F(MainWindowTest, EveryAccountTileLiesWhollyInsideTheTab)
{
    Settings stored;
    stored.Accounts = {{"a", "Main", "main"}, {"b", "Alt", "alt"}, {"c", "Third", "third"}};
    // "b" is the second account, so it is the second tile that has to say DEFAULT.
    stored.DefaultAccount = "b";
    MainWindow& w = open(stored);
    w.tabButton(static_cast<int>(TabIndex::Accounts))->activate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    AccountsTab* tab = w.accountsTab();
    ASSERT_EQ(tab->tiles().size(), 3u);
    // The tab and the tiles are both turned into window coordinates, so contains() compares like
    // with like.
    const QRect panel(tab->mapTo(&w, QPoint(0, 0)), tab->size());
    for (AccountTile* tile : tab->tiles()) {
        // A tile has no useful rectangle until it is laid out, and an empty one would say nothing
        // about whether it fits.
        ASSERT_TRUE(waitUntil([&] { return tile->isVisible() && tile->width() > 0; }));
        const QRect shown(tile->mapTo(&w, QPoint(0, 0)), tile->size());
        EXPECT_TRUE(panel.contains(shown)) << tile->Label.toStdString();
    }
    // The default's star and DEFAULT show from the first frame.
    EXPECT_EQ(tab->tiles()[1]->renderer().action.Text, QStringLiteral("DEFAULT"));
}

TEST_F(MainWindowTest, TheServerMenuWorksFromTheKeyboard)
{
    MainWindow& w = openAndStart();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    w.activateWindow();
    // Key focus depends on the window being active, so the focus checks below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.serverButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.serverButton(), Qt::Key_Space);
    ServerMenuOverlay* menu = w.serverMenu();
    ASSERT_NE(menu, nullptr);
    // The selected environment has the focus, and the arrows move it.
    EXPECT_TRUE(menu->entries()[0]->hasFocus());
    QTest::keyClick(menu->entries()[0], Qt::Key_Down);
    EXPECT_TRUE(menu->entries()[1]->hasFocus());
    // There are two entries, so Down on the second goes round to the first.
    QTest::keyClick(menu->entries()[1], Qt::Key_Down);
    EXPECT_TRUE(menu->entries()[0]->hasFocus());
    QTest::keyClick(menu->entries()[0], Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return w.serverMenu() == nullptr; }));
    // Focus goes back to the button that opened the menu, so a keyboard user carries on from there
    // and can open it again with Return.
    EXPECT_TRUE(w.serverButton()->hasFocus());
    EXPECT_EQ(savedSettings().Environment, "ptr") << "Escape chooses nothing";

    QTest::keyClick(w.serverButton(), Qt::Key_Return);
    ServerMenuOverlay* opened = w.serverMenu();
    ASSERT_NE(opened, nullptr);
    const std::vector<BorderedButton*> entries = opened->entries();
    ASSERT_GE(entries.size(), 2u);
    // Up from the first entry goes round to the last, which here is the second, and Return then
    // chooses it.
    QTest::keyClick(entries[0], Qt::Key_Up);
    QTest::keyClick(entries[1], Qt::Key_Return);
    EXPECT_EQ(w.serverButton()->Text, QStringLiteral("Duskhollow"));
    EXPECT_EQ(savedSettings().Environment, "orvane");
}

TEST_F(MainWindowTest, TheUpdateCheckReportsEachOutcome)
{
    MainWindow& w = openAndStart();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));

    w.updateCheckButton()->activate();
    // Read right after the press: the status and the disabled buttons must be there at once,
    // before the server has answered.
    EXPECT_EQ(w.status(), QStringLiteral("Checking for launcher updates\u2026"));
    EXPECT_TRUE(w.updateCheckButton()->disabled());
    EXPECT_TRUE(w.selectClientButton()->disabled());
    ASSERT_TRUE(statusBecomes(QStringLiteral("Launcher is up to date")));
    EXPECT_FALSE(w.updateCheckButton()->disabled());

    fixture.publishBody("down", 500);
    w.updateCheckButton()->activate();
    ASSERT_TRUE(waitUntil([&] { return w.status().startsWith(QStringLiteral("Launcher update check failed: ")); }));

    publish(newerLauncher());
    updateOutcome = {false, Error("stage launcher: disk full")};
    w.updateCheckButton()->activate();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Launcher update error: stage launcher: disk full")));
    // A failed update leaves the window open, and the status names the cause. Just a successful
    // one hides it.
    EXPECT_TRUE(w.isVisible());

    updateOutcome = {true, {}};
    w.updateCheckButton()->activate();
    ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_EQ(w.status(), QStringLiteral("Updater ready. Switching to the installation window\u2026"));
    // Two of the four checks found a newer launcher. The up-to-date one and the failed one must
    // not have started an update.
    EXPECT_EQ(updatesStarted, 2);
}

TEST_F(MainWindowTest, StartUpUpdatesTheLauncherOnlyWhenAutomaticUpdatesAreOn)
{
    publish(newerLauncher());
    Settings manual;
    manual.AutoUpdate = false;
    openAndStart(manual);
    ASSERT_TRUE(statusBecomes(QStringLiteral("Ready")));
    // The newer launcher is published, but with automatic updates off start-up goes on to Ready
    // and starts nothing.
    EXPECT_EQ(updatesStarted, 0);
    window.reset();

    // Default settings have automatic updates on, so the same manifest now starts the update
    // without a click and the window hides itself.
    openAndStart(Settings{});
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(updatesStarted, 1);
    EXPECT_EQ(window->status(), QStringLiteral("Updater ready. Switching to the installation window\u2026"));
}

// The settings are read back from disk after each click, so the choice is saved by the click
// itself and not when the window closes.
TEST_F(MainWindowTest, TheConfigurationCheckBoxSavesTheChoice)
{
    MainWindow& w = open();
    w.tabButton(static_cast<int>(TabIndex::Configuration))->activate();
    QCheckBox* box = w.configurationTab()->autoUpdateCheck();
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(savedSettings().AutoUpdate);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(savedSettings().AutoUpdate);
}

TEST_F(MainWindowTest, TheLogNamesTheServersAndEachTaskAndTheConfigurationTabOpensItsFolder)
{
    std::mutex openedMutex;
    std::vector<std::string> opened;
    WindowServices s = services();
    const fs::path logs = dir / "logs";
    // Shared, so that the logging function, which holds its own copy of the pointer, keeps the log
    // alive as long as the window may write to it.
    auto log = std::make_shared<RotatingLog>(pathToUtf8(logs));
    s.log = [log](const std::string& line) { log->write(line); };
    s.logFolder = pathToUtf8(logs);
    s.serverAddresses = "manifest https://updates.orvane.test";
    // Shown on a worker.
    s.showFolder = [&](const std::string& folder) {
        const std::lock_guard lock(openedMutex);
        opened.push_back(folder);
        return Error();
    };
    Settings stored;
    stored.ClientPath = gameFolder();
    window = std::make_unique<MainWindow>(stored, std::move(s));
    window->show();
    window->start();
    ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Complete));
    // The line that says a task has ended may come after the last row has completed, so the log is
    // read when the gate is free.
    ASSERT_TRUE(waitUntil([&] { return !window->gate().busy(); }));
    const std::string logged = test::readFile(logs / "launcher.log");
    for (const char* expected :
         {"Orvane Launcher 2.5.2 started; settings in ", "servers: manifest https://updates.orvane.test",
          "task start-up started", "task start-up ended after "})
        EXPECT_NE(logged.find(expected), std::string::npos) << expected << "\n" << logged;

    window->tabButton(static_cast<int>(TabIndex::Configuration))->activate();
    QPushButton* button = window->configurationTab()->openLogButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Open the folder of the launcher's log"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The folder is shown on a worker, so the test waits for the list to fill and takes the lock
    // each time it looks.
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(openedMutex);
        return !opened.empty();
    }));
    const std::lock_guard lock(openedMutex);
    EXPECT_EQ(opened, std::vector<std::string>{pathToUtf8(logs)});
}

TEST_F(MainWindowTest, TabsAreReachedWithTabAndMovedWithTheArrows)
{
    MainWindow& w = open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.tabButton(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.tabButton(0), Qt::Key_Right);
    EXPECT_TRUE(w.tabButton(1)->hasFocus());
    EXPECT_TRUE(w.tabButton(1)->focusRing());
    EXPECT_EQ(w.selectedTab(), 1);
    QTest::keyClick(w.tabButton(1), Qt::Key_Left);
    // Two presses of Left from the second tab: the first goes to tab 0 and the second goes round
    // to the last tab.
    QTest::keyClick(w.tabButton(0), Qt::Key_Left);
    EXPECT_EQ(w.selectedTab(), tabCount - 1);
    EXPECT_TRUE(w.tabButton(tabCount - 1)->hasFocus());

    // Tab walks on from the tab bar into the shown panel, then through the controls that can act now.
    QTest::keyClick(w.tabButton(tabCount - 1), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.configurationTab()->autoUpdateCheck());

    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(w.tabButton(2));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), QStringLiteral("Client"));
    // The three retry buttons look alike, so each needs a name of its own that tells which step it
    // repeats.
    QAccessibleInterface* retry = QAccessible::queryAccessibleInterface(w.stepRow(PipelineStep::Check)->retryButton());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(QAccessible::Name), QStringLiteral("Check updates again"));
}

// PLAY through the window, with a stand-in game that records how it was started.
class PlayTest : public MainWindowTest {
protected:
    // Taken while the fixture is built, before SetUp changes PATH, and put back in TearDown. An
    // unset PATH is read as empty text, since a string cannot be made from a null pointer.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    fs::path record() const { return dir / "record.txt"; }
    fs::path client() const { return gameFolder(); }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        test::useStandInGame(client(), dir / "bin", ORVANE_RECORD_ARGS, oldPath);
        test::setEnv("ORVANE_RECORD", pathToUtf8(record()));
        // The client's locale folder, where the realm list goes.
        fs::create_directories(client() / "Data" / "enUS");
    }

    void TearDown() override
    {
        test::setEnv("PATH", oldPath);
        test::unsetEnv("ORVANE_RECORD");
        // The base comes last and closes the window and waits for its tasks, after the environment
        // has been put back.
        MainWindowTest::TearDown();
    }

    // Writes the bytes that the manifest describes, so the check finds the folder current and
    // nothing is downloaded.
    void installByHand()
    {
        for (const auto& [path, bytes] : files)
            test::writeFile(client() / pathFromUtf8(path), bytes);
    }

    // The window with the folder configured but not yet checked: PLAY does every step itself.
    MainWindow& openWithFolder(Settings loaded = {})
    {
        loaded.ClientPath = gameFolder();
        return open(std::move(loaded));
    }

    // Ends on either outcome, so a launch that fails does not use up the whole minute, and the
    // test then checks which one it was. It would also end on a text left by an earlier launch,
    // which works because pressing PLAY replaces the status at once.
    bool launchEnds()
    {
        return waitUntil([&] {
            return window->status() == QStringLiteral("Game launched") ||
                   window->status().startsWith(QStringLiteral("Launch error: "));
        });
    }
};

// The window was not started, so PLAY itself validates the folder and checks the files. The launch
// must work without a saved account and leave the rows as a normal check would.
TEST_F(PlayTest, CurrentContentStartsTheGameWithoutAnAccount)
{
    installByHand();
    MainWindow& w = openWithFolder();
    EXPECT_FALSE(w.playButton()->disabled());
    w.playButton()->activate();
    EXPECT_EQ(w.status(), QStringLiteral("Checking for game updates before launch\u2026"));
    EXPECT_TRUE(w.playButton()->disabled());
    ASSERT_TRUE(launchEnds());
    EXPECT_EQ(w.status(), QStringLiteral("Game launched"));
    EXPECT_EQ(row(PipelineStep::Check).detail(), QStringLiteral("Up to date"));
    EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("No patch needed"));
    EXPECT_TRUE(w.flags().clientValidated);
    EXPECT_FALSE(w.playButton()->disabled());

    const std::vector<std::string> lines = test::awaitRecord(record());
    ASSERT_EQ(lines.size(), test::gameStartLines);
    // The first line is the folder the game was started in. equivalent() compares the folders
    // themselves, so another spelling of the same path passes.
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(lines[0]), client())) << lines[0];
    if (lines.size() == 3) {
        EXPECT_TRUE(fs::equivalent(lines[2], client() / "Wow.exe")) << lines[2];
    }
    // The realm is written into the client's configuration before the game starts; PTR is the
    // default environment.
    EXPECT_NE(test::readFile(client() / "WTF" / "Config.wtf").find("SET realmName \"PTR\""), std::string::npos);
}

// PLAY pressed (twice) while start-up still waits for a slow server: the launch waits for start-up's check and
// installation, then starts the game; one installer writes the files.
TEST_F(PlayTest, PlayDuringStartUpWaitsForItsCheckAndLaunchesOnce)
{
    std::atomic<bool> answer{false};
    WindowServices s = services();
    // Holds the manifest until the test sets `answer`, which keeps start-up in progress for as
    // long as the test needs. The copy of the real fetch is taken before it is replaced.
    s.launcherUpdate.FetchManifest = [real = s.launcherUpdate.FetchManifest, &answer] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!answer && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return real();
    };
    Settings loaded;
    loaded.ClientPath = gameFolder();
    window = std::make_unique<MainWindow>(loaded, std::move(s));
    window->show();
    window->start();
    MainWindow& w = *window;
    EXPECT_EQ(w.gate().holder(), LauncherTask::startup);
    EXPECT_FALSE(w.playButton()->disabled()) << "PLAY may be pressed during start-up";
    EXPECT_TRUE(w.updateCheckButton()->disabled());

    w.playButton()->activate();
    EXPECT_EQ(w.status(), QString::fromUtf8(launchWaitingStatus));
    EXPECT_TRUE(w.playButton()->disabled());
    // The second press falls on a disabled button. The record and the request count below show
    // that it led to neither a second game nor a second download.
    w.playButton()->activate();
    answer = true;

    ASSERT_TRUE(launchEnds()) << w.status().toStdString();
    EXPECT_EQ(w.status(), QStringLiteral("Game launched"));
    EXPECT_EQ(test::awaitRecord(record()).size(), test::gameStartLines);
    // Start-up and the launch both need the archive, but it is fetched once: the launch uses what
    // start-up installed.
    EXPECT_EQ(fixture.server.requestCount("/files/Data/patch-T.mpq"), 1u);
    EXPECT_EQ(row(PipelineStep::Validate).detail(), QStringLiteral("Build 3.3.5.12340")) << "start-up validated";
    EXPECT_FALSE(w.gate().busy());
    EXPECT_FALSE(w.playButton()->disabled());
}

// PLAY while the update server is down: only a client checked current before, and only a server that cannot be
// reached or offers a manifest the launcher does not trust, offers to start the game anyway.
TEST_F(PlayTest, PlayAnywayIsOfferedOnlyWhenTheServerCannotBeReached)
{
    const struct {
        const char* name;
        // Whether start-up has found the files current before the server breaks. The last row
        // differs from the first in this alone, and is not offered the choice.
        bool checkedFirst;
        std::function<void(test::ServerFixture&)> breakServer;
        bool offered;
        const char* says;
    } cases[] = {
        {"server down", true, [](test::ServerFixture& f) { f.publishBody("down", 503); }, true,
         "manifest server returned 503"},
        {"manifest signed by another key", true,
         [](test::ServerFixture& f) {
             f.publishBody(
                 publish::makeEnvelope(R"({"version": "x"})", publish::generateKeyPair().value.privateKey).value);
         },
         true, "manifest signature verification failed"},
        {"manifest that fails its checks", true, [](test::ServerFixture& f) { f.publishBody("<html>", 200); }, false,
         ""},
        {"never checked", false, [](test::ServerFixture& f) { f.publishBody("down", 503); }, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(record());
        installByHand();
        // Puts the good manifest back after the round before has broken the server.
        publish();
        MainWindow& w = openWithFolder();
        if (c.checkedFirst) {
            w.start();
            ASSERT_TRUE(rowBecomes(PipelineStep::Install, StepState::Complete));
            // Start-up must be over before the server is broken, or it could meet the broken
            // answer itself.
            ASSERT_TRUE(statusBecomes(QStringLiteral("Client ready")));
        }
        // From here on the manifest that PLAY asks for is the broken one, while the files on disk
        // are still the ones that were checked.
        c.breakServer(fixture);
        w.playButton()->activate();
        ASSERT_TRUE(launchEnds());
        EXPECT_TRUE(w.status().startsWith(QStringLiteral("Launch error: "))) << w.status().toStdString();
        auto* box = w.findChild<QMessageBox*>(QStringLiteral("playAnywayConfirmation"));
        if (!c.offered) {
            EXPECT_EQ(box, nullptr);
            EXPECT_FALSE(fs::exists(record()));
            // Without the offer the launch ends at its error: there is no box and no record of a
            // started game.
            continue;
        }
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(c.says))) << box->text().toStdString();
        QAbstractButton* play = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Play anyway"))
                play = button;
        ASSERT_NE(play, nullptr);
        // Cancel is the default button, so pressing Return out of habit does not start an
        // unchecked game.
        EXPECT_EQ(box->defaultButton()->text(), box->button(QMessageBox::Cancel)->text());
        play->click();
        ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Game launched"); }));
        EXPECT_EQ(test::awaitRecord(record()).size(), test::gameStartLines);
        // The game was started, but the row still says that the check failed, since nothing was
        // compared.
        EXPECT_EQ(row(PipelineStep::Check).detail(), QStringLiteral("Check failed")) << "nothing was checked";
        // The choice is not remembered: the next PLAY asks again.
        fs::remove(record());
        w.playButton()->activate();
        ASSERT_TRUE(launchEnds());
        // Exactly one box: the first is gone after its answer, and the new launch has opened its
        // own.
        EXPECT_TRUE(waitUntil([&] { return w.findChildren<QMessageBox*>().size() == 1; }));
    }
}

// The folder holds none of the managed files and start() was not called, so PLAY has to find them
// missing, install them and only then start the game.
TEST_F(PlayTest, OutdatedFilesAreInstalledBeforeTheGameStarts)
{
    MainWindow& w = openWithFolder();
    w.playButton()->activate();
    ASSERT_TRUE(launchEnds());
    EXPECT_EQ(w.status(), QStringLiteral("Game launched"));
    EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("Installed"));
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(test::readFile(client() / pathFromUtf8(path)), bytes) << path;
    EXPECT_EQ(test::awaitRecord(record()).size(), test::gameStartLines);
}

TEST_F(PlayTest, AFileStillOutdatedAfterTheInstallStopsTheLaunch)
{
    // The server publishes a newer archive while the install runs: the check after it still finds it outdated.
    WindowServices s = services();
    s.launch.UpdateWithDetailedProgress =
        [this, real = s.launch.UpdateWithDetailedProgress](const std::string& folder, const ProgressCallback& progress,
                                                           const CancelSignal& cancel) {
            // The real installation finishes first. The new archive is published after it, so the
            // files written are right for the old manifest and wrong for the one that the
            // following check reads.
            Result<std::string> result = real(folder, progress, cancel);
            files[0].second = std::string(1000, 'n');
            publish();
            return result;
        };
    Settings configured;
    configured.ClientPath = gameFolder();
    window = std::make_unique<MainWindow>(configured, std::move(s));
    window->show();
    window->playButton()->activate();
    ASSERT_TRUE(launchEnds());
    EXPECT_EQ(window->status(),
              QStringLiteral("Launch error: update verification failed: 1 managed file is still outdated"));
    EXPECT_EQ(row(PipelineStep::Install).state(), StepState::Failed);
    EXPECT_EQ(row(PipelineStep::Install).detail(), QStringLiteral("Update failed"));
    EXPECT_FALSE(window->flags().contentUpToDate);
    // The launch stops before the game, even though the installation itself reported success.
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(PlayTest, ARealmFileThatCannotBeWrittenAsksToCloseTheGame)
{
    installByHand();
    // A folder in the place of Config.wtf makes writing that file fail, whatever rights the test
    // runs with.
    fs::create_directories(client() / "WTF" / "Config.wtf" / "blocked");
    MainWindow& w = openWithFolder();
    w.playButton()->activate();
    ASSERT_TRUE(launchEnds());
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("Launch error: configure PTR: "))) << w.status().toStdString();
    EXPECT_TRUE(w.status().endsWith(QStringLiteral(". Close the game and check that the client folder is writable.")));
    // The files were already checked when the realm could not be written, so the Check row and the
    // flag keep their good result and just the launch fails.
    EXPECT_EQ(row(PipelineStep::Check).detail(), QStringLiteral("Up to date"));
    EXPECT_TRUE(w.flags().contentUpToDate);
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(PlayTest, ADefaultAccountThatNoLongerExistsStartsNothing)
{
    installByHand();
    Settings stored;
    // The settings name an account that is not in their list, which is empty here. The launch must
    // stop rather than start the game without the account the player expects.
    stored.DefaultAccount = "gone";
    MainWindow& w = openWithFolder(stored);
    w.playButton()->activate();
    ASSERT_TRUE(launchEnds());
    EXPECT_EQ(w.status(), QStringLiteral("Launch error: select a saved account"));
    EXPECT_FALSE(fs::exists(record()));
}

} // namespace
} // namespace orvane::ui
