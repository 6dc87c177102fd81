// The Addons tab in the whole window, offscreen, with a loopback HTTPS server answering for GitHub's hosts (the
// catalogue, the repository search and the archives) and a real game folder.

#include "launcher/shell/main_window.h"

#include "launcher/shell/composition.h"
#include "launcher/tabs/addons_tab.h"
#include "launcher/tabs/installed_addons_panel.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/hover_tab_button.h"
#include "launcher/widgets/step_row.h"

#include "core/addons/manage.h"
#include "core/server_fixture.h"
#include "event_wait.h"

#include "support/https_server.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

#include "base/paths.h"

#include "build_config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

// The version in this text is where the "4.1" of the expected status lines comes from: the
// catalogue entries built by entry() carry no version, so an installation has to read it from the
// .toc.
const std::string bossToc = "## Interface: 30300\n## Version: 4.1\n";

// Every file below a folder with its content, and every folder.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    // Keys are relative paths with forward slashes. The "folder" and "file: " prefixes keep an
    // empty folder, an empty file and a missing path apart, so comparing two snapshots also
    // notices a folder left behind. The map sorts its keys, so the order in which the directory is
    // walked does not matter.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out[it->path().lexically_relative(root).generic_string()] =
            it->is_directory() ? "folder" : "file: " + test::readFile(it->path());
    return out;
}

// Holds one test's surroundings: a server for the launcher's own manifest, a second one for the
// addon sources, and a temporary game folder. The constructor sets up the addon server and points
// the configuration at it, SetUp fills both, openAndStart builds the window on top, and TearDown
// takes the window down while the servers and folders still exist. A test that needs other answers
// sets them before openAndStart, because the start-up search already fetches the catalogue.
class AddonsTabTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    // One server takes on all these host names, so the launcher's requests keep GitHub's names
    // while they stay on the loopback.
    test::HttpsServer github{
        {"api.github.com", "codeload.github.com", "raw.githubusercontent.com", "objects.githubusercontent.com"}};
    ServiceConfig addonConfig = fixture.config;
    // Handed to each window that services() equips. A test that opens a second window and wants
    // the catalogue fetched anew must put a fresh cache here first.
    std::shared_ptr<AddonCatalogueCache> cache = std::make_shared<AddonCatalogueCache>();
    std::unique_ptr<MainWindow> window;

    // The archive of the catalogue entry "Gated" is answered only once the gate opens.
    std::mutex gateMutex;
    std::condition_variable gateSignal;
    // Guarded by gateMutex. It is read on the server's thread and written on the test's, and it
    // starts closed in each test because gtest builds a new fixture object per test.
    bool gateOpen = false;

    // The path as the server sees it: the "/cat/main/" of AddonCatalogueBaseUrl followed by the
    // catalogue's own file name. The constructor's addresses and these two constants have to
    // change together.
    static constexpr const char* cataloguePath = "/cat/main/API/Maddons.json";
    static constexpr const char* searchPath = "/api/search/repositories";

    AddonsTabTest()
    {
        // The pattern is a regular expression, hence the escaped dot. The handler blocks on a
        // server thread, so the window's event loop keeps running while a test looks at the
        // half-finished installation. It is registered before the server starts, so the list of
        // routes does not change under a running server.
        github.routes().Get("/cat/main/API/Addons/Lichking/Gated/Gated\\.zip", [this](const httplib::Request&,
                                                                                      httplib::Response& response) {
            std::unique_lock lock(gateMutex);
            // The wait gives up the mutex while it sleeps, which lets the test thread set the
            // flag. The predicate covers a gate opened before the request arrived. After 60
            // seconds the archive is sent whatever the flag says, so a test that stopped early
            // does not hold the server for good.
            gateSignal.wait_for(lock, std::chrono::seconds(60), [this] { return gateOpen; });
            response.set_content(test::buildZip({test::ZipEntry::file("Gated/Gated.toc", bossToc)}), "application/zip");
        });
        github.start();
        addonConfig.AddonCatalogueBaseUrl = github.url("raw.githubusercontent.com", "/cat/main/");
        addonConfig.AddonCataloguePage = "https://github.com/example/catalogue";
        addonConfig.GithubApiUrl = github.url("api.github.com", "/api");
        // The launcher's own list of hosts stays in force here. The test server answers under
        // names from GitHub instead of the list being widened for the test.
        addonConfig.AddonTrustedHosts = builtInTrustedAddonHosts();
        // The server's certificate comes from its own authority, so the client is given that
        // authority to verify against. The resolve entries lead the host names to the loopback
        // server.
        addonConfig.TestTrust.CaPem = github.caPem();
        addonConfig.TestTrust.Resolve = github.resolveEntries();
    }

    void SetUp() override
    {
        test::writeGameFolder(gameFolder());
        // An installation enables the addon in each account's AddOns.txt, and the install test
        // reads that file from this account's folder.
        fs::create_directories(fs::path(gameFolder()) / "WTF" / "Account" / "PLAYER");
        // Without a manifest start-up's content check fails and leaves the launcher idle.
        fixture.publishBody("gone", 404);
        // The titles are out of order on purpose, so a sorted table shows that the launcher sorts.
        // Four entries are served and three are expected: "Classic only" belongs to another
        // expansion and has to be left out. "Quiet" has no description, which brings up the
        // substitute text.
        serveCatalogue({
            entry("Boss Mods", "BossMods", "Warnings for raid encounters"),
            entry("Atlas", "Atlas", "Maps of every dungeon"),
            entry("Quiet", "Quiet", ""),
            entry("Classic only", "Classic", "Not for this client", "Vanilla"),
        });
        // Packed as a repository download is, with everything under one "BossMods-main" folder and
        // a README beside the addon. The installation has to find the BossMods folder one level
        // down and leave the README out of the AddOns folder.
        serveArchive("BossMods", test::buildZip({
                                     test::ZipEntry::file("BossMods-main/BossMods/BossMods.toc", bossToc),
                                     test::ZipEntry::file("BossMods-main/BossMods/core.lua", std::string(5000, 'l')),
                                     test::ZipEntry::file("BossMods-main/README.md", "read me"),
                                 }));
    }

    void TearDown() override
    {
        {
            // The gate opens before anything is waited for. Otherwise a test that ended with the
            // gate closed would leave a download hanging, and the wait for the pool below would
            // last until the handler's own limit. The flag changes under the mutex so that a
            // handler between its check and its sleep cannot miss the signal.
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gateSignal.notify_all();
        // The window goes first and the pool is drained after it, for up to 60 seconds, so that
        // background jobs finish before the configuration, the folders and the servers they use
        // are destroyed with the fixture.
        window.reset();
        backgroundPool().waitForDone(60000);
    }

    std::string gameFolder() const { return pathToUtf8(dir / "World of Warcraft"); }
    fs::path addonsFolder() const { return fs::path(gameFolder()) / "Interface" / "AddOns"; }

    static nlohmann::json entry(const std::string& title, const std::string& file, const std::string& description,
                                const std::string& expansion = "Lichking")
    {
        // Each inner list is a pair that begins with a string, so the whole becomes a JSON object.
        // The expansion has braces of its own and becomes a list of one, as in ["Lichking"].
        return {{"title", title}, {"file_name", file}, {"description", description}, {"expansion", {expansion}}};
    }

    void serveCatalogue(const std::vector<nlohmann::json>& entries)
    {
        // Serving the same path again replaces its answer. Tests use this to take the catalogue
        // down with a 503 and to bring it back.
        github.serveBytes(cataloguePath, nlohmann::json(entries).dump(), 200, "application/json");
    }

    void serveArchive(const std::string& fileName, std::string bytes)
    {
        // The name occurs twice, as folder and as file: "BossMods" gives
        // ".../Lichking/BossMods/BossMods.zip". The expansion in the path is the default one of
        // entry(), so an archive served here fits the entries that leave it out.
        github.serveBytes("/cat/main/API/Addons/Lichking/" + fileName + "/" + fileName + ".zip", std::move(bytes));
    }

    WindowServices services()
    {
        // Real services, apart from the ones replaced below that would reach outside the test:
        // settings are not written, no folder dialog opens, and the launcher does not update
        // itself.
        WindowServices s = defaultWindowServices(fixture.config);
        s.saveSettings = [](const Settings&) {};
        s.chooseFolder = [](QWidget&, std::function<void(std::string)>) {};
        // Answers at once with false and an empty error, so start-up goes on to its next steps
        // without a request for a new launcher.
        s.launcherUpdate.StartLauncherUpdateWithProgress = [](const TextProgress&, const Manifest&,
                                                              const CancelSignal&) {
            return Result<bool>{false, {}};
        };
        // These are the launcher's real addon services, given the addresses and the certificate of
        // the test server. What the tests see on disk is therefore the work of the real download
        // and installation code.
        s.addons = defaultAddonServices(addonConfig, cache);
        s.installedAddons = defaultInstalledAddonServices(addonConfig);
        return s;
    }

    // Opens and starts the window and waits for start-up's search and content check to end.
    MainWindow& openAndStart(std::string clientPath = {})
    {
        Settings stored;
        stored.ClientPath = std::move(clientPath);
        window = std::make_unique<MainWindow>(std::move(stored), services());
        window->show();
        window->start();
        // No events have been processed since start(), so the search must have been begun by
        // start() itself. The Addons tab is selected only afterwards, which shows that the search
        // does not wait for the tab to be opened.
        EXPECT_EQ(status(), QStringLiteral("Searching Maddons Manager and GitHub\u2026"));
        window->selectTab(static_cast<int>(TabIndex::Addons));
        // How start-up ends depends on the stored folder. Without one the window reports "Ready".
        // With one, a step has to fail: Validate for a folder that is no client, or Check for a
        // real one, because the manifest answers 404. The addon search and the gate must be idle
        // too, or a test would begin with its controls still disabled.
        const bool settled = waitUntil([&] {
            const bool pipelineDone = window->currentSettings().ClientPath.empty()
                                          ? window->status() == QStringLiteral("Ready")
                                          : window->stepRow(PipelineStep::Validate)->state() == StepState::Failed ||
                                                window->stepRow(PipelineStep::Check)->state() == StepState::Failed;
            return pipelineDone && !tab().flow().addonBusy() && !window->gate().busy();
        });
        // An EXPECT, because gtest's ASSERT macros need a function that returns void and this one
        // returns the window. After a timeout the test therefore goes on, and both status lines
        // are in the message.
        EXPECT_TRUE(settled) << status().toStdString() << " / " << window->status().toStdString();
        return *window;
    }

    // Follows the window pointer, so this and the helpers built on it are valid only between
    // openAndStart and the window's destruction.
    AddonsTab& tab() const { return *window->addonsTab(); }
    // The whole text is read, since the label may show a shortened one when space is tight.
    QString status() const { return tab().statusLabel()->fullText(); }
    QString description() const { return tab().descriptionLabel()->text(); }

    // Read from the model behind the table, so the list has the filter and the sorting already
    // applied, in the order the player sees.
    std::vector<QString> rows() const
    {
        std::vector<QString> out;
        const QAbstractItemModel* model = tab().table()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out.push_back(model->index(r, 0).data().toString());
        return out;
    }

    void clickRow(int row)
    {
        QTableView* table = tab().table();
        // visualRect gives viewport coordinates, which is why the click goes to the viewport and
        // not to the table. A real click is used so that the row is selected the way a player does
        // it.
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    void selectRowNamed(const QString& name)
    {
        // The row number is a position in the list as filtered now, so a name hidden by the filter
        // counts as missing. The ASSERT leaves only this helper: the calling test carries on, and
        // its next checks fail as well.
        const std::vector<QString> shown = rows();
        const auto it = std::find(shown.begin(), shown.end(), name);
        ASSERT_NE(it, shown.end()) << name.toStdString();
        clickRow(static_cast<int>(it - shown.begin()));
    }

    QMessageBox* question() const
    {
        // A box that exists but is hidden counts as no question, because a dismissed box can
        // outlive its closing for a moment. The lookup is repeated on each call, so no caller
        // keeps a pointer to a box that has gone.
        auto* box = window->findChild<QMessageBox*>(QStringLiteral("addonInstallConfirmation"));
        return box && box->isVisible() ? box : nullptr;
    }

    bool questionOpens()
    {
        // The question may open later than the press of Install, so tests wait for it here before
        // they touch question().
        return waitUntil([&] { return question() != nullptr; });
    }

    // The question of this name once it is open, or none within the wait.
    QMessageBox* confirmation(const QString& objectName) const
    {
        // The lambda stores what it found last, and after a timeout that may be a box that is not
        // visible. Visibility is therefore checked once more before the pointer is handed out.
        QMessageBox* asked = nullptr;
        waitUntil([&] {
            asked = window->findChild<QMessageBox*>(objectName);
            return asked && asked->isVisible();
        });
        return asked && asked->isVisible() ? asked : nullptr;
    }

    // Presses the question's button of this text; false when it has none.
    static bool press(QMessageBox* asked, const QString& text)
    {
        // For boxes whose buttons carry their own words, such as "Update" or "Remove", which
        // answerQuestion cannot find by standard button. The text has to match exactly. The
        // function returns right after the click and does not touch the box again, since the click
        // may close it.
        for (QAbstractButton* button : asked->buttons()) {
            if (button->text() == text) {
                button->click();
                return true;
            }
        }
        return false;
    }

    void answerQuestion(QMessageBox::StandardButton answer)
    {
        // Stops this helper before a null box is used. As in selectRowNamed, the calling test
        // itself continues.
        ASSERT_NE(question(), nullptr);
        QTest::mouseClick(question()->button(answer), Qt::LeftButton);
    }
};

TEST_F(AddonsTabTest, StartUpSearchListsTheCatalogueSortedByName)
{
    openAndStart();
    EXPECT_EQ(status(), QStringLiteral("3 compatible addons shown"));
    EXPECT_EQ(rows(),
              (std::vector<QString>{QStringLiteral("Atlas"), QStringLiteral("Boss Mods"), QStringLiteral("Quiet")}));
    // The one request is start-up's own. Selecting the tab and filling the table add none.
    EXPECT_EQ(github.requestCount(cataloguePath), 1u);
    EXPECT_EQ(github.requestCount(searchPath), 0u) << "the empty filter does not query GitHub";

    QTableView* table = tab().table();
    const QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->index(0, 1).data().toString(), QString())
        << "the catalogue names no version, and 3.3.5a is the game's";
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("Maddons Manager"));
    const QStringList header{QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Source")};
    const int widths[] = {255, 125, 145};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), header[column]);
        EXPECT_TRUE(model->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(table->horizontalHeader()->sectionSize(column), widths[column]);
    }
    EXPECT_EQ(table->horizontalHeader()->height(), 34);

    EXPECT_EQ(description(),
              QStringLiteral("Select an addon to see its description and install it into the selected client."));
    EXPECT_TRUE(tab().filterEntry()->isEnabled());
    EXPECT_TRUE(tab().searchButton()->isEnabled());
    EXPECT_FALSE(tab().installButton()->isEnabled());
    EXPECT_FALSE(tab().progressBar()->isVisible());
}

TEST_F(AddonsTabTest, AFailedStartUpSearchSaysWhyAndTheButtonRetries)
{
    // Replaces the catalogue from SetUp and has to come before openAndStart, whose start-up search
    // is the one that should fail.
    github.serveBytes(cataloguePath, "down", 503);
    openAndStart();
    EXPECT_TRUE(status().startsWith(QStringLiteral("Unable to load addon repositories: Maddons Manager catalogue is "
                                                   "unavailable: repository returned 503")))
        << status().toStdString();
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(tab().searchButton()->isEnabled());

    // One entry instead of SetUp's three visible ones. The count in the final status, in the
    // singular, thus proves that the retry asked the server again.
    serveCatalogue({entry("Atlas", "Atlas", "Maps")});
    QTest::mouseClick(tab().searchButton(), Qt::LeftButton);
    // These checks run before the event loop does, so the click itself must set the status and
    // disable the controls. A second search cannot be started in between.
    EXPECT_EQ(status(), QStringLiteral("Searching Maddons Manager and GitHub\u2026"));
    EXPECT_FALSE(tab().searchButton()->isEnabled());
    EXPECT_FALSE(tab().filterEntry()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return status() == QStringLiteral("1 compatible addon shown"); }));
    EXPECT_TRUE(tab().searchButton()->isEnabled());
}

TEST_F(AddonsTabTest, ASearchWithOneSourceDownShowsTheOtherAndNamesTheFailedOne)
{
    nlohmann::json found = nlohmann::json::object();
    // The outermost braces make a list, the next ones its single repository. The repository is
    // called "AtlasQuest" where the catalogue has "Atlas": both match the filter "Atlas", and the
    // name in the row tells which source it came from.
    found["items"] = {{{"full_name", "someone/Atlas"},
                       {"name", "AtlasQuest"},
                       {"description", "Atlas quests"},
                       {"html_url", "https://github.com/someone/Atlas"},
                       {"default_branch", "main"},
                       {"updated_at", "2024-05-01T10:00:00Z"},
                       {"archived", false},
                       {"size", 10}}};
    const struct {
        const char* name;
        bool catalogueDown;
        std::vector<QString> rows;
        QString status;
    } cases[] = {
        {"GitHub down",
         false,
         {QStringLiteral("Atlas")},
         QStringLiteral("1 compatible addon shown; GitHub could not be searched: repository returned 503")},
        {"catalogue down",
         true,
         {QStringLiteral("AtlasQuest")},
         QStringLiteral("1 compatible addon shown; Maddons Manager catalogue could not be loaded: repository "
                        "returned 503")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new cache the catalogue loaded by the first case's window would still be at
        // hand in the second, and the 503 would go unnoticed.
        cache = std::make_shared<AddonCatalogueCache>();
        if (c.catalogueDown) {
            github.serveBytes(cataloguePath, "down", 503);
            github.serveBytes(searchPath, found.dump(), 200, "application/json");
        } else {
            // Only the search fails in this case. The catalogue keeps the answer that SetUp gave
            // it.
            github.serveBytes(searchPath, "down", 503);
        }
        openAndStart();
        QLineEdit* filter = tab().filterEntry();
        filter->clear();
        QTest::keyClicks(filter, QStringLiteral("Atlas"));
        QTest::mouseClick(tab().searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !tab().flow().addonBusy(); }));
        EXPECT_EQ(rows(), c.rows);
        // Only the beginning is compared, so the message may go on with further detail about the
        // failure.
        EXPECT_TRUE(status().startsWith(c.status)) << status().toStdString();
        // Narrowing the same answer keeps saying that a source is missing from it.
        QTest::keyClick(filter, Qt::Key_Backspace);
        EXPECT_TRUE(status().startsWith(c.status)) << status().toStdString();
        // The next case opens its own window, so this one is closed first and the catalogue is put
        // back to a working answer for whatever case follows.
        window.reset();
        serveCatalogue({entry("Atlas", "Atlas", "Maps of every dungeon")});
    }
}

TEST_F(AddonsTabTest, TypingFiltersAtOnceAndASearchAddsGitHub)
{
    openAndStart();
    QLineEdit* filter = tab().filterEntry();
    // "maps" is found in the description of Atlas, whatever the letter case. "RAID boss" needs
    // both words but in no fixed order or place: "raid" is in the description of Boss Mods and
    // "Boss" in its title.
    const struct {
        QString text;
        std::vector<QString> rows;
    } cases[] = {
        {QStringLiteral("maps"), {QStringLiteral("Atlas")}},
        {QStringLiteral("RAID boss"), {QStringLiteral("Boss Mods")}},
        // The game's version is no catalogue addon's.
        {QStringLiteral("3.3.5a"), {}},
        {QStringLiteral("nothing like this"), {}},
        {QString(), {QStringLiteral("Atlas"), QStringLiteral("Boss Mods"), QStringLiteral("Quiet")}},
    };
    // The rows are compared straight after the keystrokes, without a wait, since filtering works
    // on the list already loaded. The expected status follows from the number of rows: one gives
    // "addon", while none and three give "addons".
    for (const auto& c : cases) {
        filter->clear();
        QTest::keyClicks(filter, c.text);
        EXPECT_EQ(rows(), c.rows) << c.text.toStdString();
        EXPECT_EQ(status(),
                  QString::number(c.rows.size()) + (c.rows.size() == 1 ? QStringLiteral(" compatible addon shown")
                                                                       : QStringLiteral(" compatible addons shown")));
    }
    // Still the single request from start-up, so all the typing above cost no traffic.
    EXPECT_EQ(github.requestCount(cataloguePath), 1u);
    EXPECT_EQ(github.requestCount(searchPath), 0u);

    // One character: the catalogue alone (from the cache).
    QTest::keyClicks(filter, QStringLiteral("q"));
    QTest::keyClick(filter, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !tab().flow().addonBusy(); }));
    EXPECT_EQ(github.requestCount(searchPath), 0u);

    nlohmann::json response = nlohmann::json::object();
    response["items"] = {{{"full_name", "someone/QuestLog"},
                          {"name", "QuestLog"},
                          {"description", "A quest log"},
                          {"html_url", "https://github.com/someone/QuestLog"},
                          {"default_branch", "main"},
                          {"updated_at", "2024-05-01T10:00:00Z"},
                          {"archived", false},
                          {"size", 10}}};
    github.serveBytes(searchPath, response.dump(), 200, "application/json");
    // The filter still holds "q", so these keys make it "quest". No catalogue entry contains that
    // word, which leaves the repository from GitHub as the only row.
    QTest::keyClicks(filter, QStringLiteral("uest"));
    QTest::mouseClick(tab().searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tab().flow().addonBusy(); }));
    EXPECT_EQ(github.requestCount(searchPath), 1u);
    EXPECT_EQ(rows(), (std::vector<QString>{QStringLiteral("QuestLog")}));
    // A search result from GitHub shows its default branch and the day of its last change:
    // "2024-05-01T10:00:00Z" is cut down to "2024-05-01".
    EXPECT_EQ(tab().table()->model()->index(0, 1).data().toString(), QStringLiteral("main \u00b7 2024-05-01"));
    EXPECT_EQ(tab().table()->model()->index(0, 2).data().toString(), QStringLiteral("GitHub"));
}

TEST_F(AddonsTabTest, SelectingARowDescribesItAndInstallNeedsAFolder)
{
    openAndStart();
    selectRowNamed(QStringLiteral("Boss Mods"));
    EXPECT_EQ(description(), QStringLiteral("Boss Mods \u2014 Warnings for raid encounters"));
    EXPECT_FALSE(tab().installButton()->isEnabled()) << "no client folder is set";

    // This entry's description is empty, so the text after the dash is the launcher's substitute.
    selectRowNamed(QStringLiteral("Quiet"));
    EXPECT_EQ(description(), QStringLiteral("Quiet \u2014 No description was supplied by the repository."));

    // The header selects nothing.
    QHeaderView* header = tab().table()->horizontalHeader();
    // The point is 20 pixels from the left and halfway down, inside the 255 pixels of the Name
    // column, so the press meets a real header cell and not the empty space beside it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(20, header->height() / 2));
    EXPECT_EQ(description(), QStringLiteral("Quiet \u2014 No description was supplied by the repository."));
    EXPECT_EQ(tab().table()->selectionModel()->selectedRows().size(), 1);
}

TEST_F(AddonsTabTest, InstallAsksThenInstallsWithProgress)
{
    MainWindow& w = openAndStart(gameFolder());
    // The values are collected as they change because the bar is back at 0 and hidden when the
    // installation ends. Looking at it afterwards would show nothing of the progress.
    std::vector<int> progressValues;
    QObject::connect(tab().progressBar(), &QProgressBar::valueChanged,
                     [&](int value) { progressValues.push_back(value); });

    selectRowNamed(QStringLiteral("Boss Mods"));
    ASSERT_TRUE(tab().installButton()->isEnabled());
    QTest::mouseClick(tab().installButton(), Qt::LeftButton);
    ASSERT_TRUE(questionOpens());
    EXPECT_EQ(question()->windowTitle(), QStringLiteral("Install third-party addon"));
    EXPECT_TRUE(question()->text().startsWith(QStringLiteral("Install Boss Mods from Maddons Manager?\n\n")));
    EXPECT_EQ(question()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(w.gate().busy()) << "nothing is busy while the question is open";

    // Filtering while the question is open does not change what is installed.
    tab().filterEntry()->setText(QStringLiteral("atlas"));
    answerQuestion(QMessageBox::Ok);
    // The folder is named only where it differs from the addon's name: "Boss Mods" lives in
    // "BossMods", while the addon "Gated" in a later test is reported as plain "Installed Gated
    // 4.1".
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Installed Boss Mods 4.1 (folder BossMods)"); }))
        << status().toStdString() << " / " << w.status().toStdString();

    // The tab's status counts the rows for the filter "atlas" set during the question, while the
    // result of the installation stands in the window's status.
    EXPECT_EQ(status(), QStringLiteral("1 compatible addon shown"));
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "BossMods.toc"), bossToc);
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), std::string(5000, 'l'));
    EXPECT_FALSE(fs::exists(addonsFolder() / "README.md"));
    // The entry brings its own line break in front, so a file that holds nothing else begins with
    // an empty line.
    EXPECT_EQ(test::readFile(fs::path(gameFolder()) / "WTF" / "Account" / "PLAYER" / "AddOns.txt"),
              "\r\nBossMods: enabled");
    // The final check's report fills the bar; it is hidden again at the end.
    ASSERT_FALSE(progressValues.empty());
    // The bar's last value is 0, so the peak has to be looked for among all the recorded values.
    EXPECT_EQ(*std::max_element(progressValues.begin(), progressValues.end()), 1000);
    EXPECT_EQ(progressValues.back(), 0);
    EXPECT_FALSE(tab().progressBar()->isVisible());
    EXPECT_FALSE(w.gate().busy());
    EXPECT_FALSE(tab().flow().addonBusy());
    EXPECT_TRUE(tab().searchButton()->isEnabled());
    // at(0) throws when no such request was recorded, which fails the test instead of reading past
    // the end of an empty list.
    const test::RecordedRequest request =
        github.requestsTo("/cat/main/API/Addons/Lichking/BossMods/BossMods.zip").at(0);
    EXPECT_EQ(request.header("User-Agent"), std::string("OrvaneLauncher/") + build::launcherVersion);
}

// A reinstall over a copy the player changed says so before it replaces it; the Installed view then knows both
// versions.
TEST_F(AddonsTabTest, AReinstallWarnsOfLocalEditsAndKeepsTheEditedCopyForARollBack)
{
    MainWindow& w = openAndStart(gameFolder());
    // The first round installs into an empty place and must not warn. It ends by overwriting
    // core.lua, and that edit is what the second round's question has to report. The rounds depend
    // on each other and cannot be swapped.
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "as installed");
        tab().filterEntry()->clear();
        selectRowNamed(QStringLiteral("Boss Mods"));
        QTest::mouseClick(tab().installButton(), Qt::LeftButton);
        ASSERT_TRUE(questionOpens());
        const bool warned = question()->text().contains(QStringLiteral("You changed 1 file of the installed copy"));
        EXPECT_EQ(warned, edited) << question()->text().toStdString();
        if (edited) {
            EXPECT_TRUE(question()->text().contains(QStringLiteral("(BossMods/core.lua)")));
        }
        answerQuestion(QMessageBox::Ok);
        ASSERT_TRUE(waitUntil([&] { return !w.gate().busy() && !tab().flow().addonBusy(); }));
        EXPECT_EQ(w.status(), QStringLiteral("Installed Boss Mods 4.1 (folder BossMods)"));
        test::writeFile(addonsFolder() / "BossMods" / "core.lua", "-- my own fix");
    }
    // The second round also ended with an edit, so the file is put back to its installed content.
    // The edited text can then only return from the copy that the reinstall set aside.
    test::writeFile(addonsFolder() / "BossMods" / "core.lua", std::string(5000, 'l'));
    tab().showInstalledView(true);
    InstalledAddonsPanel& panel = *tab().installedPanel();
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == QStringLiteral("1 addon installed"); }))
        << panel.statusLabel()->fullText().toStdString();
    panel.table()->selectRow(0);
    panel.rollBackButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel.flow().busy() && !w.gate().busy(); }));
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), "-- my own fix");
}

TEST_F(AddonsTabTest, PublishedUpdatesAreMarkedAndUpdateAllInstallsThem)
{
    // Boss Mods from the catalogue (known by its archive's ETag), QuestLog from a GitHub repository's releases, and
    // an addon put in by hand.
    const auto bossArchive = [](const std::string& version) {
        return test::buildZip(
            {test::ZipEntry::file("BossMods/BossMods.toc", "## Interface: 30300\n## Version: " + version + "\n"),
             test::ZipEntry::file("BossMods/core.lua", "-- " + version)});
    };
    // Publishes a release as two answers that have to agree: the latest tag, and the archive at
    // the address ending in that tag. The .toc names no version, so the version shown is the tag
    // itself. Its title "Quest Log" differs from the repository name "QuestLog", which is why the
    // two views of the tab name this addon differently.
    const auto publishQuestLog = [&](const std::string& tag) {
        github.serveBytes("/api/repos/someone/QuestLog/releases/latest", nlohmann::json{{"tag_name", tag}}.dump(), 200,
                          "application/json");
        github.serveBytes("/api/repos/someone/QuestLog/zipball/" + tag,
                          test::buildZip({test::ZipEntry::file("someone-QuestLog-1/QuestLog/QuestLog.toc",
                                                               "## Interface: 30300\n## Title: Quest Log\n"),
                                          test::ZipEntry::file("someone-QuestLog-1/QuestLog/log.lua", "-- " + tag)}));
    };
    github.serveFile("/cat/main/API/Addons/Lichking/BossMods/BossMods.zip",
                     {.body = bossArchive("4.1"), .etag = "\"b1\""});
    publishQuestLog("v1.0");
    nlohmann::json response = nlohmann::json::object();
    response["items"] = {{{"full_name", "someone/QuestLog"},
                          {"name", "QuestLog"},
                          {"default_branch", "main"},
                          {"archived", false},
                          {"size", 10}}};
    github.serveBytes(searchPath, response.dump(), 200, "application/json");
    test::writeFile(addonsFolder() / "Bagnon" / "Bagnon.toc", "## Interface: 30300\n## Version: 1.7\n");
    MainWindow& w = openAndStart(gameFolder());

    QTest::keyClicks(tab().filterEntry(), QStringLiteral("quest"));
    QTest::mouseClick(tab().searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tab().flow().addonBusy() && !rows().empty(); }));
    // QuestLog comes first because only the search for "quest" brings it up. The filter is cleared
    // before the second installation, as it would hide Boss Mods.
    const std::pair<QString, QString> installs[] = {
        {QStringLiteral("QuestLog"), QStringLiteral("Installed QuestLog v1.0")},
        {QStringLiteral("Boss Mods"), QStringLiteral("Installed Boss Mods 4.1 (folder BossMods)")},
    };
    for (const auto& [name, installedStatus] : installs) {
        if (name == QStringLiteral("Boss Mods"))
            tab().filterEntry()->clear();
        selectRowNamed(name);
        QTest::mouseClick(tab().installButton(), Qt::LeftButton);
        ASSERT_TRUE(questionOpens());
        answerQuestion(QMessageBox::Ok);
        ASSERT_TRUE(waitUntil([&] { return !w.gate().busy() && !tab().flow().addonBusy(); }));
        ASSERT_EQ(w.status(), installedStatus);
    }
    EXPECT_EQ(test::readFile(addonsFolder() / "QuestLog" / "log.lua"), "-- v1.0") << "the release is installed";

    tab().showInstalledView(true);
    InstalledAddonsPanel& panel = *tab().installedPanel();
    const QAbstractItemModel* model = panel.table()->model();
    const auto cell = [&](int row, int column) { return model->index(row, column).data().toString(); };
    // Reading the folder and asking the sources for updates are separate pieces of work. The
    // status without any mention of updates means something only when both are over.
    ASSERT_TRUE(waitUntil([&] { return !panel.flow().busy() && !panel.flow().checking(); }));
    EXPECT_EQ(panel.statusLabel()->fullText(), QStringLiteral("3 addons installed"));
    EXPECT_EQ(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Update"));
    EXPECT_FALSE(panel.updateAllButton()->isEnabled());

    // New versions are published; Refresh asks the sources again.
    github.serveFile("/cat/main/API/Addons/Lichking/BossMods/BossMods.zip",
                     {.body = bossArchive("4.2"), .etag = "\"b2\""});
    publishQuestLog("v2.0");
    // Counts the requests of all addons up to now. It is taken just before Refresh, so that the
    // difference checked below belongs to Refresh alone.
    const std::size_t bagnonAsked = github.requests().size();
    QTest::mouseClick(panel.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return panel.statusLabel()->fullText() == QStringLiteral("3 addons installed \u00b7 2 updates available");
    })) << panel.statusLabel()->fullText().toStdString();
    EXPECT_EQ(github.requests().size(), bagnonAsked + 2) << "the catalogue's headers and GitHub's release, no more";
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("Bagnon"));
    EXPECT_EQ(cell(0, 4), QString()) << "an addon installed by hand is never updated";
    // The rows are sorted by the shown name: Bagnon, BossMods, Quest Log. The checks further down
    // rely on these row numbers.
    EXPECT_EQ(cell(1, 0), QStringLiteral("BossMods"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("Update available"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("Quest Log"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("Update available"));
    panel.table()->selectRow(2);
    EXPECT_TRUE(panel.detailLabel()->text().contains(QStringLiteral("Update available: v2.0")))
        << panel.detailLabel()->text().toStdString();
    EXPECT_TRUE(panel.updateButton()->isEnabled());
    EXPECT_EQ(panel.updateButton()->accessibleName(), QStringLiteral("Update the selected addon"));
    EXPECT_EQ(panel.updateAllButton()->accessibleName(), QStringLiteral("Update every addon with an update"));

    // From the keyboard, Update all: the changed file of Boss Mods is named first.
    test::writeFile(addonsFolder() / "BossMods" / "core.lua", "-- my own fix");
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below need the window to be active first.
    w.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &w; }));
    panel.table()->setFocus(Qt::TabFocusReason);
    // Tab skips disabled buttons. Update is reached first because the selected row 2 has an
    // update. In the roll back test no update is on offer, and the same key lands on Roll back.
    QTest::keyClick(panel.table(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.updateButton());
    QTest::keyClick(panel.updateButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.updateAllButton());
    QTest::keyClick(panel.updateAllButton(), Qt::Key_Space);
    QMessageBox* asked = confirmation(QStringLiteral("addonUpdateConfirmation"));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->windowTitle(), QStringLiteral("Update 2 addons?"));
    // The question lists only addons with changed files. Quest Log is updated as well, but nobody
    // touched its files, so it must not appear in the text.
    EXPECT_TRUE(asked->text().contains(QStringLiteral("BossMods: BossMods/core.lua"))) << asked->text().toStdString();
    EXPECT_FALSE(asked->text().contains(QStringLiteral("Quest Log")));
    ASSERT_TRUE(press(asked, QStringLiteral("Update")));
    const QString updated =
        QStringLiteral("Updated 2 addons: BossMods to version 4.2, Quest Log to version v2.0 (folder QuestLog)");
    // The gate has to be free as well as the text in place, since the table and the buttons are
    // checked right after this.
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == updated && !w.gate().busy(); }))
        << panel.statusLabel()->fullText().toStdString();
    EXPECT_EQ(w.status(), updated);
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), "-- 4.2");
    EXPECT_EQ(test::readFile(addonsFolder() / "QuestLog" / "log.lua"), "-- v2.0");
    EXPECT_EQ(cell(1, 1), QStringLiteral("4.2"));
    EXPECT_EQ(cell(1, 4), QString());
    EXPECT_EQ(cell(2, 4), QString());
    EXPECT_FALSE(panel.updateAllButton()->isEnabled());
    EXPECT_FALSE(panel.progressBar()->isVisible());

    // The player's changed copy is one roll back away.
    panel.table()->selectRow(1);
    panel.rollBackButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel.flow().busy() && !w.gate().busy(); }));
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), "-- my own fix");
    EXPECT_EQ(cell(1, 4), QStringLiteral("Update available")) << "the rolled back version is behind again";
}

TEST_F(AddonsTabTest, ACancelledUpdateLeavesTheInstalledVersion)
{
    const std::string archivePath = "/cat/main/API/Addons/Lichking/BossMods/BossMods.zip";
    // The installation is made directly through the core before any window exists, so the test
    // starts from a known version on disk. The ETag "b1" in the record is what the update check
    // later compares with the server's.
    const Result<InstalledAddons> installed =
        installAddonArchive(gameFolder(),
                            test::buildZip({test::ZipEntry::file("BossMods/BossMods.toc", bossToc),
                                            test::ZipEntry::file("BossMods/core.lua", "-- 4.1")}),
                            "4.1");
    ASSERT_TRUE(installed.ok()) << installed.error.text();
    ASSERT_TRUE(recordAddonInstall(gameFolder(),
                                   {"maddons:bossmods", "Boss Mods", "Maddons Manager",
                                    github.url("raw.githubusercontent.com", archivePath)},
                                   installed.value.Version, installed.value.Names, {}, "\"b1\"")
                    .ok());
    // Kept for comparison after the cancellation: the records must be unchanged along with the
    // files.
    const AddonRecords before = readAddonRecords(addonsFolder());
    // The newer archive stalls after its first bytes, for the check's request and the update's.
    github.serveFile(archivePath, {.body = std::string(4096, 'z'), .etag = "\"b2\"", .stallAt = 100, .stallTimes = 10});
    MainWindow& w = openAndStart(gameFolder());
    tab().showInstalledView(true);
    InstalledAddonsPanel& panel = *tab().installedPanel();
    ASSERT_TRUE(waitUntil([&] {
        return panel.statusLabel()->fullText() == QStringLiteral("1 addon installed \u00b7 1 update available");
    })) << panel.statusLabel()->fullText().toStdString();

    // Taken after the update check has finished, so that the next request for this path can only
    // be the update's own download.
    const std::size_t asked = github.requestCount(archivePath);
    panel.table()->selectRow(0);
    QTest::mouseClick(panel.updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return github.requestCount(archivePath) > asked && w.cancelButton()->isVisible(); }));
    // An update holds the gate as the same task as an installation, so the two exclude each other.
    // The cancel button that stops it belongs to the window and not to the panel.
    EXPECT_EQ(w.gate().holder(), LauncherTask::addonInstall);
    EXPECT_FALSE(panel.updateAllButton()->isEnabled());
    EXPECT_FALSE(panel.refreshButton()->isEnabled());
    QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == QStringLiteral("Cancelled"); }))
        << panel.statusLabel()->fullText().toStdString();
    // The word "Cancelled" may appear before the work has wound down, so the disk is looked at
    // only when both the gate and the panel are free.
    ASSERT_TRUE(waitUntil([&] { return !w.gate().busy() && !panel.flow().busy(); }));
    EXPECT_EQ(w.status(), QStringLiteral("Cancelled"));
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), "-- 4.1");
    EXPECT_EQ(readAddonRecords(addonsFolder()).Addons, before.Addons);
    EXPECT_EQ(panel.table()->model()->index(0, 4).data().toString(), QStringLiteral("Update available"));
    EXPECT_TRUE(panel.updateAllButton()->isEnabled()) << "the update can be tried again";
}

TEST_F(AddonsTabTest, AnInstallationHoldsTheWholeLauncherBusy)
{
    // Replaces the whole catalogue, so the table has this single entry, whose archive the server
    // holds back until the gate opens.
    serveCatalogue({entry("Gated", "Gated", "Waits for the test")});
    MainWindow& w = openAndStart(gameFolder());
    selectRowNamed(QStringLiteral("Gated"));
    QTest::mouseClick(tab().installButton(), Qt::LeftButton);
    ASSERT_TRUE(questionOpens());
    answerQuestion(QMessageBox::Ok);

    // Nothing is waited for here: the window must already be busy when the answer's click returns,
    // so there is no moment in which another task could start.
    EXPECT_EQ(w.status(), QStringLiteral("Installing addon Gated\u2026"));
    EXPECT_TRUE(w.gate().busy());
    // Once the server has counted the request, the installation is certain to be in the middle of
    // its download. It cannot go further before the gate opens, so the checks below do not race
    // against its end.
    ASSERT_TRUE(waitUntil([&] { return github.requestCount("/cat/main/API/Addons/Lichking/Gated/Gated.zip") == 1; }));
    for (QWidget* control : {static_cast<QWidget*>(tab().filterEntry()), static_cast<QWidget*>(tab().searchButton()),
                             static_cast<QWidget*>(tab().installButton())})
        EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
    EXPECT_TRUE(w.playButton()->disabled());
    EXPECT_TRUE(w.selectClientButton()->disabled());
    // Another press of Install, queued before the button went grey, starts nothing.
    EXPECT_FALSE(tab().flow().installSelectedAddon());
    // A search is refused in the same way, even when it is asked for directly and not through the
    // disabled button.
    EXPECT_FALSE(tab().flow().startAddonSearch());

    {
        // Lets the held archive go, and the installation runs to its end. The controls checked
        // above must then be usable again.
        std::lock_guard lock(gateMutex);
        gateOpen = true;
    }
    gateSignal.notify_all();
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Installed Gated 4.1"); }))
        << status().toStdString();
    EXPECT_TRUE(fs::exists(addonsFolder() / "Gated" / "Gated.toc"));
    EXPECT_FALSE(w.playButton()->disabled());
    EXPECT_TRUE(tab().installButton()->isEnabled());
}

TEST_F(AddonsTabTest, AnInvalidClientFolderIsReportedWithoutAQuestion)
{
    // The folder exists but holds no client, so start-up fails at its Validate step and the window
    // still comes to rest.
    const fs::path empty = dir / "not a client";
    fs::create_directories(empty);
    MainWindow& w = openAndStart(pathToUtf8(empty));
    // Remembered to show that the refusal is reported in the tab's own status line and leaves the
    // window's line as it was.
    const QString shellStatus = w.status();
    selectRowNamed(QStringLiteral("Boss Mods"));
    ASSERT_TRUE(tab().installButton()->isEnabled()) << "validity is checked only when Install is pressed";
    QTest::mouseClick(tab().installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return status().startsWith(
            QStringLiteral("Select and validate a WoW 3.3.5a client before installing addons: "));
    })) << status().toStdString();
    // The fixed part of the message is 66 characters long, so more than 70 means that an actual
    // reason follows the colon.
    EXPECT_GT(status().size(), 70);
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(w.status(), shellStatus);
    EXPECT_EQ(github.requestCount("/cat/main/API/Addons/Lichking/BossMods/BossMods.zip"), 0u);
}

TEST_F(AddonsTabTest, ARefusedArchiveLeavesTheGameFolderAsItWas)
{
    // An older version is already installed, with a file the new archive lacks. If the refusal
    // came after files had been replaced, either would show it.
    test::writeFile(addonsFolder() / "BossMods" / "BossMods.toc", "## Interface: 30300\n## Version: 1.0\n");
    test::writeFile(addonsFolder() / "BossMods" / "old.lua", "old");
    // The .toc is in order, so the executable is the only ground for refusing. It sits in a
    // subfolder, which shows that the whole archive is examined and not just its top level.
    serveArchive("BossMods", test::buildZip({
                                 test::ZipEntry::file("BossMods/BossMods.toc", bossToc),
                                 test::ZipEntry::file("BossMods/tools/setup.exe", "MZ"),
                             }));
    MainWindow& w = openAndStart(gameFolder());
    // Taken after start-up, so that anything start-up writes into the game folder does not count
    // as a change made by the installation.
    const auto before = snapshot(gameFolder());

    selectRowNamed(QStringLiteral("Boss Mods"));
    QTest::mouseClick(tab().installButton(), Qt::LeftButton);
    ASSERT_TRUE(questionOpens());
    answerQuestion(QMessageBox::Ok);
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Addon installation failed"); }));
    EXPECT_EQ(status(), QStringLiteral("Addon installation failed: addon archive contains blocked executable file "
                                       "\"BossMods/tools/setup.exe\""));
    EXPECT_EQ(snapshot(gameFolder()), before);
    EXPECT_FALSE(w.gate().busy());
    EXPECT_TRUE(tab().installButton()->isEnabled());
}

TEST_F(AddonsTabTest, ADismissedQuestionChangesNothing)
{
    MainWindow& w = openAndStart(gameFolder());
    const auto before = snapshot(gameFolder());
    const QString shellStatus = w.status();
    selectRowNamed(QStringLiteral("Atlas"));
    QTest::mouseClick(tab().installButton(), Qt::LeftButton);
    ASSERT_TRUE(questionOpens());
    answerQuestion(QMessageBox::Cancel);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    // Gives an installation wrongly started by Cancel the time to show itself. Without this pause
    // the checks below would run too early to notice one.
    testing::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(w.status(), shellStatus);
    EXPECT_EQ(status(), QStringLiteral("3 compatible addons shown"));
    EXPECT_EQ(snapshot(gameFolder()), before);
    EXPECT_EQ(github.requestCount("/cat/main/API/Addons/Lichking/Atlas/Atlas.zip"), 0u);
}

TEST_F(AddonsTabTest, EveryControlIsReachedAndUsedFromTheKeyboard)
{
    MainWindow& w = openAndStart(gameFolder());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The walk starts at the Addons button itself. From there each Tab must lead to the expected
    // next control, so this test fixes the focus order of the whole panel.
    HoverTabButton* addonsTabButton = w.tabButton(static_cast<int>(TabIndex::Addons));
    addonsTabButton->setFocus(Qt::TabFocusReason);

    // Tab walks on through the rest of the tab bar, then into the Addons panel: its Find / Installed switch first.
    QTest::keyClick(addonsTabButton, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.tabButton(static_cast<int>(TabIndex::Configuration)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tab().findSwitch());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tab().installedSwitch());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tab().filterEntry());
    QTest::keyClick(tab().filterEntry(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tab().searchButton());
    QTest::keyClick(tab().searchButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tab().table());
    QTest::keyClick(tab().table(), Qt::Key_Down);
    // The test does not assume which row the arrow key reached. It reads the name from the
    // selected row and expects the description to begin with it.
    const QModelIndexList selected = tab().table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    const QString name = selected.front().data().toString();
    EXPECT_TRUE(description().startsWith(name + QStringLiteral(" \u2014 "))) << description().toStdString();
    QTest::keyClick(tab().table(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tab().installButton());
    QTest::keyClick(tab().installButton(), Qt::Key_Space);
    ASSERT_TRUE(questionOpens());
    // Escape has to count as Cancel.
    QTest::keyClick(question(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    // The row was left open above, so both of the addons it could well have been are looked for on
    // disk.
    EXPECT_FALSE(fs::exists(addonsFolder() / "BossMods"));
    EXPECT_FALSE(fs::exists(addonsFolder() / "Atlas"));

    // Typing filters; Enter in the filter searches; Enter on a focused button presses it.
    tab().filterEntry()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(tab().filterEntry(), QStringLiteral("boss"));
    EXPECT_EQ(rows(), std::vector<QString>{QStringLiteral("Boss Mods")});
    QTest::keyClick(tab().filterEntry(), Qt::Key_Return);
    // Checked before any events run: the key press itself must begin the search. The same holds
    // for Enter on the focused button below.
    EXPECT_TRUE(tab().flow().addonBusy());
    ASSERT_TRUE(waitUntil([&] { return !tab().flow().addonBusy(); }));
    // "boss" is long enough to be sent to GitHub, unlike the single character in the filter test.
    // No answer is set up for the search here, so only the request is counted and its result is
    // not examined.
    EXPECT_EQ(github.requestCount(searchPath), 1u);
    tab().searchButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab().searchButton(), Qt::Key_Return);
    EXPECT_TRUE(tab().flow().addonBusy());
    ASSERT_TRUE(waitUntil([&] { return !tab().flow().addonBusy(); }));

    for (QWidget* control : {static_cast<QWidget*>(tab().filterEntry()), static_cast<QWidget*>(tab().searchButton()),
                             static_cast<QWidget*>(tab().table()), static_cast<QWidget*>(tab().installButton()),
                             static_cast<QWidget*>(tab().progressBar())}) {
        // This is what a screen reader would be given. The progress bar is hidden at this point
        // and still has to have a name.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(spoken, nullptr);
        EXPECT_FALSE(spoken->text(QAccessible::Name).isEmpty()) << control->metaObject()->className();
    }
}

// The Installed view lists what the addon folder holds, from the keyboard, and rolls back, removes and restores
// through the real core, telling the player what is installed now.
TEST_F(AddonsTabTest, TheInstalledViewRollsBackRemovesAndRestores)
{
    // Two versions of one addon installed by the launcher, and one put in by hand for another client.
    for (const std::string version : {"1.0", "2.0"}) {
        // The second round replaces version 1.0, and the backup it returns goes into the record.
        // That is what gives the Installed view a version to roll back to. The colour codes in the
        // title must not reach the table, which is expected to show plain "Boss Mods".
        const Result<InstalledAddons> installed = installAddonArchive(
            gameFolder(),
            test::buildZip({test::ZipEntry::file(
                                "BossMods/BossMods.toc",
                                "## Interface: 30300\n## Title: |cffff0000Boss|r Mods\n## Version: " + version + "\n"),
                            test::ZipEntry::file("BossMods/core.lua", "-- " + version)}),
            version);
        ASSERT_TRUE(installed.ok()) << installed.error.text();
        ASSERT_TRUE(recordAddonInstall(gameFolder(), {"maddons:bossmods", "Boss Mods", "Maddons Manager", ""},
                                       installed.value.Version, installed.value.Names, installed.value.Backup)
                        .ok());
    }
    test::writeFile(addonsFolder() / "Modern" / "Modern.toc", "## Interface: 90200\n## Title: Modern\n");
    MainWindow& w = openAndStart(gameFolder());
    InstalledAddonsPanel& panel = *tab().installedPanel();

    tab().installedSwitch()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab().installedSwitch(), Qt::Key_Space);
    // The two switches exclude each other, so turning one on has to turn the other off.
    EXPECT_TRUE(tab().installedSwitch()->isChecked());
    EXPECT_FALSE(tab().findSwitch()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == QStringLiteral("2 addons installed"); }))
        << panel.statusLabel()->fullText().toStdString();
    EXPECT_TRUE(panel.isVisible());
    const QAbstractItemModel* model = panel.table()->model();
    const auto cell = [&](int row, int column) { return model->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("Boss Mods"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("2.0"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("Maddons Manager"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("Modern"));
    // The .toc asks for interface 90200 while this client has 30300, so the number is shown with a
    // warning sign. The launcher has no record of installing this addon, hence "manually
    // installed" in the source column.
    EXPECT_EQ(cell(1, 2), QStringLiteral("\u26A0 90200"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("manually installed"));
    EXPECT_EQ(panel.table()->accessibleName(), QStringLiteral("Installed addons"));
    EXPECT_TRUE(panel.rollBackButton()->accessibleName() == QStringLiteral("Roll back the selected addon"));

    // From the keyboard: Tab into the table, the arrows select an addon, Tab reaches Roll back.
    QTest::keyClick(tab().installedSwitch(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.table());
    // With two rows, Down followed by Up ends on row 0 wherever the table started, so the check
    // that follows does not depend on an initial current row.
    QTest::keyClick(panel.table(), Qt::Key_Down);
    QTest::keyClick(panel.table(), Qt::Key_Up);
    ASSERT_EQ(panel.flow().selected(), 0);
    EXPECT_TRUE(panel.detailLabel()->text().contains(QStringLiteral("Roll back returns to version 1.0")))
        << panel.detailLabel()->text().toStdString();
    QTest::keyClick(panel.table(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.rollBackButton());
    QTest::keyClick(panel.rollBackButton(), Qt::Key_Space);
    const QString rolledBack = QStringLiteral("Rolled back Boss Mods: version 1.0 is installed now");
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == rolledBack; }))
        << panel.statusLabel()->fullText().toStdString();
    EXPECT_EQ(w.status(), rolledBack);
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), "-- 1.0");
    EXPECT_EQ(cell(0, 1), QStringLiteral("1.0"));

    // A second roll back returns.
    panel.table()->selectRow(0);
    panel.rollBackButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        // Rolling back exchanges the two copies: the first time set 2.0 aside and brought 1.0
        // back, so the second time brings 2.0 back.
        return panel.statusLabel()->fullText() == QStringLiteral("Rolled back Boss Mods: version 2.0 is installed now");
    }));
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), "-- 2.0");

    // Remove asks first; the addon then waits in the backup, listed as removed, until restored.
    panel.table()->selectRow(0);
    EXPECT_FALSE(panel.restoreButton()->isEnabled());
    panel.removeButton()->click();
    QMessageBox* asked = confirmation(QStringLiteral("addonRemoveConfirmation"));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->windowTitle(), QStringLiteral("Remove Boss Mods?"));
    ASSERT_TRUE(press(asked, QStringLiteral("Remove")));
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == QStringLiteral("Removed Boss Mods"); }));
    // The folder is gone while the row stays, now read from the backup. For such a row Restore is
    // the one change on offer, and for an installed addon it is the one that is not.
    EXPECT_FALSE(fs::exists(addonsFolder() / "BossMods"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("Boss Mods (removed)"));
    panel.table()->selectRow(0);
    EXPECT_TRUE(panel.restoreButton()->isEnabled());
    EXPECT_FALSE(panel.removeButton()->isEnabled());
    EXPECT_FALSE(panel.rollBackButton()->isEnabled());
    panel.restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == QStringLiteral("Restored Boss Mods"); }));
    // Restoring returns the version that was installed at the time of removal, here 2.0, and not
    // the older 1.0.
    EXPECT_EQ(test::readFile(addonsFolder() / "BossMods" / "core.lua"), "-- 2.0");
    EXPECT_EQ(cell(0, 0), QStringLiteral("Boss Mods"));
    EXPECT_FALSE(w.gate().busy());
}

// The server's own addon, in the letter case a POSIX folder may have, is shown as the server's and offers no change.
TEST_F(AddonsTabTest, TheServersAddonIsShownAsItsOwnAndOffersNoChange)
{
    test::writeFile(addonsFolder() / "orvane" / "Orvane.toc", "## Interface: 30300\n## Title: Orvane\n## Version: 7\n");
    openAndStart(gameFolder());
    tab().showInstalledView(true);
    InstalledAddonsPanel& panel = *tab().installedPanel();
    ASSERT_TRUE(waitUntil([&] { return panel.statusLabel()->fullText() == QStringLiteral("1 addon installed"); }))
        << panel.statusLabel()->fullText().toStdString();
    EXPECT_EQ(panel.table()->model()->index(0, 3).data().toString(), QStringLiteral("Orvane server"));
    panel.table()->selectRow(0);
    ASSERT_EQ(panel.flow().selected(), 0);
    EXPECT_TRUE(
        panel.detailLabel()->text().endsWith(QStringLiteral("Orvane server addon, kept up to date by the launcher")))
        << panel.detailLabel()->text().toStdString();
    // Selecting the row must not enable any of the buttons that change an addon, while Refresh
    // concerns the whole list and stays usable.
    for (QPushButton* button :
         {panel.updateButton(), panel.rollBackButton(), panel.removeButton(), panel.restoreButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_TRUE(panel.refreshButton()->isEnabled());
    // Asks the flow directly, past the disabled button. It has to refuse on its own account and
    // must not even open the question.
    EXPECT_FALSE(panel.flow().removeSelected());
    EXPECT_EQ(window->findChild<QMessageBox*>(QStringLiteral("addonRemoveConfirmation")), nullptr);
}

} // namespace
} // namespace orvane::ui
