// Draws the launcher window offscreen in its main states and saves one PNG per state. Each state is reached through
// the window's own flows, with services that answer from a script instead of the network and the disk; a scripted
// service that has to hold the window in a state waits until its picture is taken.

#include "core/progress/transfer.h"
#include "launcher/shell/application.h"
#include "launcher/shell/composition.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/server_menu.h"
#include "launcher/shell/update_window.h"
#include "launcher/tabs/addons_tab.h"
#include "launcher/tabs/installed_addons_panel.h"
#include "launcher/tasks/background_task.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/step_row.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

using namespace orvane;
using namespace orvane::ui;

namespace {

// Bounds two waits: how long a scripted service may sit in Hold::wait, and how long waitFor gives
// the window to reach one state.
constexpr std::chrono::seconds stateDeadline{30};
// 1,048,576 bytes, held in 64 bits so that products such as 100 * mebibyte are computed in 64 bits
// too.
constexpr std::int64_t mebibyte = 1 << 20;
// Serves both as the configured client path and as the answer of the scripted folder chooser. The
// scripted Validate echoes it back without looking at a disk.
const char* const clientFolder = "C:\\Games\\World of Warcraft 3.3.5a";

// Holds a scripted service on its worker until the tool lets it go. A forgotten release costs a deadline, never a
// hung tool.
class Hold {
public:
    // Marks the hold as reached before it sleeps, so reached() turns true while the service is
    // still blocked. The condition variable gives up the mutex during the sleep, which lets
    // reached() and release() get in. If release() came first, the predicate is already true and
    // the call returns at once. After the deadline it returns as if released.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, stateDeadline, [this] { return m_released; });
    }
    // Does not wait for the service to arrive, so a waitFor condition can poll it while the event
    // loop keeps running.
    bool reached()
    {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }
    // The flag is never reset: one release also lets through every later wait() on the same hold.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // Guards both flags, which the tool and the held service touch from different threads.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
};

// What the scripted services answer.
struct Script {
    // With 0, CheckContent reports the content as current; any other number makes it outdated by
    // that many files. The count also appears in the installation's closing message.
    int outdatedFiles = 0;
    // When set, the manifest fetch waits here before it answers.
    std::shared_ptr<Hold> manifestHold;
    // When set, the installation reports 40 % and waits here before it finishes.
    std::shared_ptr<Hold> installHold;
};

Manifest scriptedManifest()
{
    Manifest manifest;
    manifest.Version = "2025.12";
    manifest.Realms = {
        {"orvane", "Duskhollow", "logon.orvane.example:3724", "Duskhollow"},
        {"ptr", "PTR", "ptr.orvane.example:3724", "Duskhollow PTR"},
        {"emberfall", "Emberfall", "logon.orvane.example:3725", "Emberfall"},
    };
    // Has to be the ID of a realm listed above; here it is the first one.
    manifest.DefaultEnvironment = "orvane";
    return manifest;
}

// Builds the window's services from canned answers. The lambdas copy what they need out of the
// script, including the shared pointers, so a hold stays alive for as long as a service may still
// use it, even after the Script is gone.
WindowServices scriptedServices(const Script& answers)
{
    WindowServices services;
    services.LogonHost = "logon.orvane.example";
    // Drops the settings, so taking pictures writes none to disk.
    services.saveSettings = [](const Settings&) {};
    // In these nested braces the first part is the answer and the trailing empty braces are an
    // error that reports nothing. The two items carry different date forms, a full timestamp and a
    // bare day.
    services.FetchNews = []() -> Result<std::vector<NewsItem>> {
        return {{{"realm-launch", "Duskhollow opens its gates",
                  "The **Duskhollow** realm is live. Gather your guild and meet at the gates of the keep.\n\n"
                  "- Double reputation all weekend\n- New arena season rewards",
                  "2026-12-12T18:00:00Z"},
                 {"maintenance", "Weekly maintenance",
                  "The realms restart on Wednesday at 06:00 server time for about one hour.", "2026-12-09"}},
                {}};
    };
    // Ignores the search text: any query gets the same two results.
    services.addons.SearchAddons = [](const std::string&) -> Result<AddonSearch> {
        return {{{{"maddons:questie.zip", "Questie", "", "Maddons Manager", "Shows quests on the map.", "", ""},
                  {"github:example/atlasloot", "AtlasLoot", "main \u00b7 2026-11-30", "GitHub",
                   "Browse the loot of every instance.", "", ""}},
                 {}},
                {}};
    };
    // Two of the four addons have a launcher record and two have std::nullopt instead, so the
    // panel gets both kinds. pictureClientReady waits for a status text that counts these entries,
    // so adding or removing one means changing that text as well.
    services.installedAddons.ListInstalled = [](const std::string&) -> Result<std::vector<InstalledAddon>> {
        const auto record = [](std::string id, std::string name, std::string source, std::string version,
                               std::string installedAt, std::string folder) {
            AddonRecord r;
            r.ID = std::move(id);
            r.Name = std::move(name);
            r.Source = std::move(source);
            r.Installed.Version = std::move(version);
            r.Installed.InstalledAt = std::move(installedAt);
            r.Installed.Folders = {std::move(folder)};
            return r;
        };
        AddonRecord questie =
            record("maddons:questie.zip", "Questie", "Maddons Manager", "4.2.1", "2026-12-14T19:02:11Z", "Questie");
        // Only the Installed part of this temporary record is kept, which is why its ID, name and
        // source can stay empty.
        questie.Previous = record("", "", "", "4.1.0", "2026-11-02T08:40:00Z", "Questie").Installed;
        AddonRecord atlas =
            record("github:example/atlasloot", "AtlasLoot", "GitHub", "v5.11.04", "2026-12-01T10:15:00Z", "AtlasLoot");
        atlas.Origin = "https://api.github.com/repos/example/atlasloot/zipball/main";
        atlas.Installed.Revision = "v5.11.04";
        return {{{"AtlasLoot", "v5.11.04", "30300", {"AtlasLoot", "AtlasLoot_Crafting"}, atlas, false},
                 {"Bagnon", "1.7", "30300", {"Bagnon"}, std::nullopt, false},
                 {"Details! Damage Meter", "9.2.0", "90200", {"Details"}, std::nullopt, false},
                 {"Questie", "4.2.1", "30300", {"Questie"}, questie, false}},
                {}};
    };
    // Returns a state for AtlasLoot alone, with the ID used in its record and revision v5.11.05
    // against the installed v5.11.04. This is the "1 update available" that pictureClientReady
    // waits for.
    services.installedAddons.CheckUpdates = [](const std::string&, const CancelSignal&) {
        AddonUpdateState atlas;
        atlas.ID = "github:example/atlasloot";
        atlas.LatestRevision = "v5.11.05";
        atlas.LatestVersion = "v5.11.05";
        return std::vector<AddonUpdateState>{atlas};
    };
    services.credentials.ReadAccountCredential = [](const std::string&) -> Result<platform::StoredCredential> {
        return Result<platform::StoredCredential>::failure(Error("no saved credential"));
    };
    // A default Error means success, so storing appears to work although nothing is kept.
    services.credentials.StoreAccountCredential = [](const std::string&, const std::string&, const std::string&) {
        return Error();
    };
    services.credentials.DeleteAccountCredential = [](const std::string&) { return Error(); };
    // With a hold set, the fetch stays pending until the picture is taken; without one it answers
    // immediately.
    services.launcherUpdate.FetchManifest = [held = answers.manifestHold]() -> Result<Manifest> {
        if (held)
            held->wait();
        return {scriptedManifest(), {}};
    };
    services.pipeline.Validate = [](const std::string& path) -> Result<ValidatedClient> {
        return {{path, "3.3.5a (12340)"}, {}};
    };
    // For example, 0 outdated files give {"2025.12", true, 0} and 3 give {"2025.12", false, 3}.
    services.pipeline.CheckContent = [outdated = answers.outdatedFiles](const std::string&) -> Result<ContentStatus> {
        return {{"2025.12", outdated == 0, outdated}, {}};
    };
    // Reports progress once and then blocks, so the window keeps showing that single report until
    // the hold is released.
    services.pipeline.UpdateWithDetailedProgress = [held = answers.installHold, outdated = answers.outdatedFiles](
                                                       const std::string&, const ProgressCallback& progress,
                                                       const CancelSignal&) -> Result<std::string> {
        // 41,943,040 + 104,857 = 42,047,897 bytes, a little over 40 MiB. Only the texts use this
        // figure; the bar gets exactly 40 of 100 MiB, because pictureInstalling checks for that
        // exact fraction.
        const std::int64_t done = 40 * mebibyte + mebibyte / 10;
        const double speed = 8.3 * static_cast<double>(mebibyte);
        report(progress, "Downloading update file 2 of 3: patch-T.mpq", 40 * mebibyte, 100 * mebibyte,
               transferText(done, 100 * mebibyte, speed), transferBriefText(done, 100 * mebibyte, speed));
        if (held)
            held->wait();
        return {"Installed client content 2025.12 (" + std::to_string(outdated) + " files updated).", {}};
    };
    // Answers at once, before the call returns, and opens no dialog that the tool would have to
    // operate.
    services.chooseFolder = [](QWidget&, std::function<void(std::string)> answer) { answer(clientFolder); };
    return services;
}

// Runs the event loop until the window reaches a state; past the deadline the tool gives up with a message.
void waitFor(const char* state, const std::function<bool()>& reached)
{
    // Wakes the loop now and then, so that the deadline is looked at even when nothing else happens.
    QTimer wake;
    wake.start(20);
    // Starts anew with each call, so every awaited state has its own 30 seconds.
    const QDeadlineTimer deadline(stateDeadline);
    // The state is tested before the deadline: one that is already reached returns without
    // processing any events, and one reached during the last pass still counts.
    while (!reached()) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "orvane-window-pictures: the window did not reach \"%s\" within %lld s\n", state,
                         static_cast<long long>(stateDeadline.count()));
            std::exit(1);
        }
        // Sleeps until an event arrives. The 20 ms timer also gets the condition tested again when
        // a change posts no event, as when a worker sets the flag in Hold.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

class PictureFolder {
public:
    explicit PictureFolder(const QString& path) : m_folder(path) {}

    // The main window is saved only once its artwork shows. The cast then selects the QWidget
    // overload; without it this function would call itself forever.
    void save(MainWindow& window, const char* name)
    {
        waitFor("the backdrop and statue drawn", [&] { return window.artworkIsShown(); });
        save(static_cast<QWidget&>(window), name);
    }

    void save(QWidget& window, const char* name)
    {
        // Lets layout and repaint requests made by the last change land before the picture is drawn.
        QCoreApplication::processEvents();
        const QString file = m_folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!window.grab().save(file, "PNG")) {
            std::fprintf(stderr, "orvane-window-pictures: cannot write %s\n", qPrintable(file));
            std::exit(1);
        }
        // Finished pictures are listed on standard output and failures go to standard error, so a
        // caller can read the list by itself.
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
    }

private:
    QDir m_folder;
};

bool rowIs(MainWindow& window, PipelineStep step, StepState state)
{
    return window.stepRow(step)->state() == state;
}

// Default settings hold no client path, so once the manifest arrives the window settles at
// "Ready".
void pictureFreshStart(PictureFolder& pictures)
{
    Script answers;
    answers.manifestHold = std::make_shared<Hold>();
    MainWindow window(Settings{}, scriptedServices(answers));
    window.start();
    window.show();
    waitFor("fetching the manifest at start-up", [&] { return answers.manifestHold->reached(); });
    pictures.save(window, "fresh-start");
    // The picture needs the fetch pending, so the release comes after it. Waiting for "Ready" then
    // lets the start-up finish before the window is destroyed on return.
    answers.manifestHold->release();
    waitFor("Ready", [&] { return window.status() == QStringLiteral("Ready"); });
}

// The client-ready window also shows each tab and the open SERVER menu.
void pictureClientReady(PictureFolder& pictures)
{
    Settings configured;
    configured.ClientPath = clientFolder;
    configured.Environment = "orvane";
    MainWindow window(configured, scriptedServices(Script{}));
    window.start();
    window.show();
    // Asks for both the step row and the status text, so the picture cannot catch one updated and
    // the other not.
    waitFor("Client ready", [&] {
        return rowIs(window, PipelineStep::Install, StepState::Complete) &&
               window.status() == QStringLiteral("Client ready");
    });
    pictures.save(window, "client-ready");

    // Indexed by tab number, so the names must stay in tab order. If tabCount grows and no name is
    // added here, the last entry is a null pointer.
    const std::array<const char*, tabCount> tabPictures = {"tab-news", "tab-accounts", "tab-client", "tab-addons",
                                                           "tab-configuration"};
    for (int tab = 0; tab < tabCount; ++tab) {
        window.selectTab(tab);
        pictures.save(window, tabPictures[static_cast<std::size_t>(tab)]);
    }

    // The Addons tab's second view, with an addon the launcher installed selected.
    window.selectTab(static_cast<int>(TabIndex::Addons));
    window.addonsTab()->showInstalledView(true);
    InstalledAddonsPanel& installed = *window.addonsTab()->installedPanel();
    // The text needs the answers of both ListInstalled and CheckUpdates, so the picture shows the
    // list with its update already marked.
    waitFor("the installed addons listed", [&] {
        return installed.statusLabel()->fullText() == QStringLiteral("4 addons installed \u00b7 1 update available");
    });
    // AtlasLoot comes first in the scripted list and is also the addon with an update.
    installed.table()->selectRow(0);
    pictures.save(window, "addons-installed");
    window.addonsTab()->showInstalledView(false);

    window.selectTab(static_cast<int>(TabIndex::News));
    window.serverButton()->activate();
    // The menu pointer may be null, so it is tested before visibility is asked for.
    waitFor("the SERVER menu open", [&] {
        const QWidget* menu = window.serverMenu();
        return menu && menu->isVisible();
    });
    pictures.save(window, "server-menu");
}

// Leaves the client path unset, so start-up stops at "Ready" and the installation begins from the
// select button. That button leads to the scripted folder chooser, whose folder Validate accepts
// and for which CheckContent reports 3 outdated files.
void pictureInstalling(PictureFolder& pictures)
{
    Script answers;
    answers.outdatedFiles = 3;
    answers.installHold = std::make_shared<Hold>();
    Settings configured;
    configured.Environment = "orvane";
    MainWindow window(configured, scriptedServices(answers));
    window.start();
    window.show();
    waitFor("Ready", [&] { return window.status() == QStringLiteral("Ready"); });
    window.selectClientButton()->activate();
    // The service reaching its hold does not prove that the window has handled the report, so the
    // bar is checked too. Cross-multiplying tests for two fifths without rounding: with 40 of 100,
    // 40 * 5 and 100 * 2 are both 200.
    waitFor("installing at 40 %", [&] {
        return answers.installHold->reached() && window.progressBar()->isVisible() &&
               window.progressBar()->value() * 5 == window.progressBar()->maximum() * 2;
    });
    pictures.save(window, "installing");
    // Lets the held installation run to its end, so the window is not destroyed in the middle of
    // it.
    answers.installHold->release();
    waitFor("Installed", [&] { return rowIs(window, PipelineStep::Install, StepState::Complete); });
}

} // namespace

// The updater mode's window, before the helper's first report.
void pictureUpdater(PictureFolder& pictures)
{
    UpdateWindow window({"--orvane-apply-update"});
    window.show();
    pictures.save(window, "updater");
}

int main(int argc, char** argv)
{
    // Must run before QApplication is constructed, because that is when Qt picks its platform
    // plugin. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options (such as "-platform windows", where the environment does not reach the program)
    // out of the arguments.
    QApplication app(argc, argv);
    // Counts what Qt has left over: "-platform windows out" starts with an argc of 4 and arrives
    // here as 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-window-pictures [-platform NAME] OUTPUT_FOLDER\n");
        return 2;
    }
    applyLauncherLook(app);

    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders as well, and succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "orvane-window-pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    PictureFolder pictures(folder);
    // Each call builds its own window and destroys it before the next begins, so no state carries
    // over between windows. A failure inside ends the program with status 1, and the pictures
    // saved before it remain.
    pictureFreshStart(pictures);
    pictureClientReady(pictures);
    pictureInstalling(pictures);
    pictureUpdater(pictures);
    // The pool's tasks (the icon's scaling uses Qt's image threads) end before the application object goes.
    backgroundPool().waitForDone();
    return 0;
}
