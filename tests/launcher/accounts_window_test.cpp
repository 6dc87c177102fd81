// The Accounts tab inside the whole window, offscreen, with the settings in real files and the passwords in the
// system's credential store.

#include "launcher/shell/main_window.h"

#include "launcher/shell/secret_clipboard.h"

#include "core/log/log.h"
#include "launcher/tabs/account_dialog.h"
#include "launcher/tabs/accounts_tab.h"
#include "launcher/tasks/background_task.h"
#include "launcher/widgets/account_tile.h"
#include "launcher/widgets/hover_icon_button.h"
#include "launcher/widgets/hover_tab_button.h"

#include "core/server_fixture.h"
#include "event_wait.h"
#include "store_texts.h"
#include "system_clipboard.h"

#include "platform/files.h"
#include "support/pe_builder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <iterator>
#include <memory>

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;
using testing::copyAsPlayer;
using testing::seenClipboard;
using testing::waitUntil;

// The window is real and so is the credential store, which outlives the temporary folder. Whatever
// accounts a test leaves in the window therefore have to be removed from the store by hand.
class AccountsWindowTest : public ::testing::Test {
protected:
    test::ServerFixture fixture;
    test::TempDir dir;
    std::unique_ptr<MainWindow> window;

    void TearDown() override
    {
        // The accounts are copied out first because the settings go away with the window. The
        // pointer is null when a test opened no window or has closed it itself.
        std::vector<AccountProfile> left;
        if (window)
            left = window->currentSettings().Accounts;
        // The window is destroyed before the wait, so it can start no further work, and the pool
        // then gets up to 60 seconds to finish before credentials and folders are removed.
        window.reset();
        backgroundPool().waitForDone(60000);
        // An empty error text means success. Some tests list accounts such as "p1" without ever
        // storing a credential for them, so deleting one that does not exist has to succeed too.
        for (const AccountProfile& profile : left)
            EXPECT_EQ(platform::DeleteAccountCredential(profile.ID).text(), "");
    }

    std::string settingsFolder() const { return pathToUtf8(dir / "config"); }

    // Empty when no settings file was written.
    std::string settingsFileText() const
    {
        const Result<std::string> read = platform::readWholeFile(dir / "config" / std::string(settingsFileName));
        return read.ok() ? read.value : std::string();
    }

    // Starts from the default services and replaces those that would touch the player's own log
    // and settings. The reference returned is to the window the fixture owns, so another open() or
    // window.reset() leaves it dangling.
    MainWindow& open(Settings loaded, CredentialServices credentials = defaultCredentialServices(),
                     std::chrono::milliseconds clipboardKeep = std::chrono::minutes(1))
    {
        WindowServices s = defaultWindowServices(fixture.config);
        s.clipboardKeep = clipboardKeep;
        // The log is held by a shared pointer because std::function needs a callable that can be
        // copied; all copies then write to the same log.
        s.log = [log = std::make_shared<RotatingLog>(pathToUtf8(dir / "logs"))](const std::string& line) {
            log->write(line);
        };
        // The folder is computed once and captured by value, so saving does not reach back into
        // the fixture.
        s.saveSettings = [folder = settingsFolder()](const Settings& record) { saveSettings(folder, record); };
        s.credentials = std::move(credentials);
        window = std::make_unique<MainWindow>(std::move(loaded), std::move(s));
        window->show();
        // This cannot be an ASSERT, since those return without a value and the function has to
        // return a window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
};

TEST_F(AccountsWindowTest, TheSavedAccountsAreTilesFromTheStart)
{
    Settings loaded;
    // The fields are the ID, the label on the tile and the account name. DefaultAccount refers to
    // the ID, so "p2" marks the second tile.
    loaded.Accounts = {{"p1", "Main", "mainacc"}, {"p2", "Alt", "altacc"}};
    loaded.DefaultAccount = "p2";
    MainWindow& w = open(loaded);
    AccountsTab* tab = w.accountsTab();
    ASSERT_NE(tab, nullptr);
    // The accessor must give the tab that really sits in the Accounts panel, not another instance.
    EXPECT_EQ(w.panel(static_cast<int>(TabIndex::Accounts))->findChild<AccountsTab*>(), tab);
    ASSERT_EQ(tab->tiles().size(), 2u);
    EXPECT_EQ(tab->tiles()[0]->Label, QStringLiteral("Main"));
    EXPECT_FALSE(tab->tiles()[0]->Default);
    EXPECT_TRUE(tab->tiles()[1]->Default);

    // A launch from a tile changes no saved account.
    w.selectTab(static_cast<int>(TabIndex::Accounts));
    tab->tiles()[0]->tapZone(TileZone::Body);
    // The whole record is compared, so a changed default or a reordered list would fail here as
    // well.
    EXPECT_EQ(w.currentSettings(), loaded);
}

TEST_F(AccountsWindowTest, TabWalksFromTheTabBarThroughEveryTileZone)
{
    Settings loaded;
    loaded.Accounts = {{"p1", "Main", "mainacc"}};
    MainWindow& w = open(loaded);
    w.activateWindow();
    // Without an active window there is no focus widget, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.selectTab(static_cast<int>(TabIndex::Accounts));
    AccountsTab& tab = *w.accountsTab();
    // Focus starts on the last button of the tab bar, so a single Tab press should enter the tab's
    // content.
    w.tabButton(tabCount - 1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One tile takes three stops. The focus widget stays the same for Body, Star and Edit while
    // only its zone changes, which is why widget and zone are both listed.
    const std::vector<std::pair<QWidget*, TileZone>> walk = {
        {tab.tiles()[0], TileZone::Body},
        {tab.tiles()[0], TileZone::Star},
        {tab.tiles()[0], TileZone::Edit},
        {tab.addTile(), TileZone::Body},
    };
    for (const auto& [widget, zone] : walk) {
        ASSERT_EQ(QApplication::focusWidget(), widget);
        EXPECT_EQ(static_cast<AccountTile*>(widget)->focusZone(), zone);
        // The key is pressed after the checks, so the fourth press is the one that moves on from
        // the add tile.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_FALSE(tab.isAncestorOf(QApplication::focusWidget())) << "the walk leaves the tab after the add tile";

    // The same after a rebuild: the new tiles take the old ones' place in the walk.
    w.tabButton(tabCount - 1)->setFocus(Qt::TabFocusReason);
    // The first Tab reaches the tile's body and the second its star; Return on the star then makes
    // "p1" the default, which rebuilds the tiles.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.currentSettings().DefaultAccount, "p1");
    w.tabButton(tabCount - 1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The tiles are asked for again, because a pointer taken before the rebuild may refer to a
    // tile that is gone.
    EXPECT_EQ(QApplication::focusWidget(), tab.tiles()[0]);
    EXPECT_TRUE(tab.tiles()[0]->Default);
}

TEST_F(AccountsWindowTest, AnAccountAddedInTheWindowIsInTheSettingsFileWithoutItsPassword)
{
    MainWindow& w = open({});
    w.selectTab(static_cast<int>(TabIndex::Accounts));
    AccountsTab& tab = *w.accountsTab();
    // Tapping the add tile opens the dialog, so tab.dialog() is only used after it.
    tab.addTile()->tapZone(TileZone::Body);
    AccountDialog& dialog = *tab.dialog();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.parentWidget()->window(), &w);
    EXPECT_EQ(dialog.size(), QSize(560, 340));
    // The text is typed as key events, so the inputs handle it as they would a player's typing.
    QTest::keyClicks(dialog.displayNameInput(), QStringLiteral("Main"));
    QTest::keyClicks(dialog.accountNameInput(), QStringLiteral("mainacc"));
    QTest::keyClicks(dialog.passwordInput(), QStringLiteral("Pa55-w0rd!"));
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    // The save need not be complete when the click returns. The status text is the sign that file
    // and credential can be read.
    ASSERT_TRUE(waitUntil([&] { return tab.status() == QStringLiteral("Account saved securely."); }));

    // The record is loaded afresh from the folder, so this checks what was written and not what
    // the window holds in memory.
    const Settings onDisk = loadSettings(settingsFolder());
    ASSERT_EQ(onDisk.Accounts.size(), 1u);
    EXPECT_EQ(onDisk.Accounts, w.currentSettings().Accounts);
    // The raw text is searched rather than the loaded record, so a password under an unexpected
    // key would be found too.
    EXPECT_EQ(settingsFileText().find("Pa55-w0rd!"), std::string::npos);
    // The profile's ID is the link between the two stores: the one read from the file must find
    // the credential.
    const Result<platform::StoredCredential> stored = platform::ReadAccountCredential(onDisk.Accounts[0].ID);
    ASSERT_TRUE(stored.ok()) << stored.error.text();
    EXPECT_EQ(stored.value.AccountName, "mainacc");
    EXPECT_EQ(stored.value.Password, "Pa55-w0rd!");
}

TEST_F(AccountsWindowTest, TheWindowsCredentialServicesAreTheOnesTheTabUses)
{
    CredentialServices refusing = defaultCredentialServices();
    // Only storing is replaced, with a function that fails at once; the other services stay the
    // defaults.
    refusing.StoreAccountCredential = [](const std::string&, const std::string&, const std::string&) {
        return Error("refused");
    };
    MainWindow& w = open({}, refusing);
    AccountsTab& tab = *w.accountsTab();
    tab.addTile()->tapZone(TileZone::Body);
    tab.dialog()->displayNameInput()->setText(QStringLiteral("Main"));
    tab.dialog()->accountNameInput()->setText(QStringLiteral("mainacc"));
    tab.dialog()->passwordInput()->setText(QStringLiteral("pw"));
    QTest::mouseClick(tab.dialog()->saveButton(), Qt::LeftButton);
    // The dialog stays open and shows the store's own error text after the prefix.
    ASSERT_TRUE(waitUntil([&] {
        return tab.dialog()->messageLabel()->text() ==
               QString::fromUtf8(test::storeFailurePrefix) + QStringLiteral("refused");
    }));
    // A failed store must leave no profile behind, in memory or on disk, or there would be a tile
    // for an account without a password.
    EXPECT_TRUE(w.currentSettings().Accounts.empty());
    EXPECT_TRUE(settingsFileText().empty()) << "nothing was saved";
}

// A tile launches the game for its account: the content is checked, the realm written, the password put on the
// clipboard marked as a secret, and a stand-in game records the start.
class TileLaunchTest : public AccountsWindowTest {
protected:
    // Read when the fixture is constructed, before SetUp can change PATH. The null check is needed
    // because a std::string must not be built from a null pointer.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string client() const { return pathToUtf8(dir / "World of Warcraft"); }
    fs::path record() const { return dir / "record.txt"; }

    void SetUp() override
    {
        test::writeGameFolder(client());
        fs::create_directories(fs::path(client()) / "Data" / "enUS");
        // The same bytes go into the game folder and into the published manifest, so the content
        // check before a launch finds nothing to download.
        const std::string archive(200000, 'p');
        test::writeFile(fs::path(client()) / "Data" / "patch-T.mpq", archive);
        fixture.publishPayload(
            test::payloadFor({{"Data/patch-T.mpq", fixture.serveFile("Data/patch-T.mpq", archive), archive}}));
        test::useStandInGame(client(), dir / "bin", ORVANE_RECORD_ARGS, oldPath);
        test::setEnv("ORVANE_RECORD", pathToUtf8(record()));
        // The ID must match the one in withAccount(). The name differs from "shown-name" there on
        // purpose, so a test can tell which of the two reached the game.
        ASSERT_EQ(platform::StoreAccountCredential("t1", "stored-name", "pa55 word").text(), "");
    }

    // The environment belongs to the whole process and would leak into later tests. The base class
    // still has to run, as it closes the window and deletes the credentials of the accounts left
    // in it.
    void TearDown() override
    {
        test::setEnv("PATH", oldPath);
        test::unsetEnv("ORVANE_RECORD");
        AccountsWindowTest::TearDown();
    }

    Settings withAccount() const
    {
        Settings loaded;
        loaded.ClientPath = client();
        loaded.Accounts = {{"t1", "Main", "shown-name"}};
        return loaded;
    }
};

TEST_F(TileLaunchTest, ATileStartsTheGameForItsAccountWithThePasswordOnTheClipboard)
{
    // Known text goes on the clipboard first, so finding the password later proves that the launch
    // put it there.
    copyAsPlayer(QStringLiteral("before"));
    MainWindow& w = open(withAccount());
    w.selectTab(static_cast<int>(TabIndex::Accounts));
    w.accountsTab()->tiles()[0]->tapZone(TileZone::Body);
    // Read without waiting: the tap itself must set this status before any background work
    // reports.
    EXPECT_EQ(w.accountsTab()->status(), QStringLiteral("Checking for game updates before launching Main\u2026"));
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Game launched"); })) << w.status().toStdString();
    // The Accounts status says the password was copied and until when.
    const QRegularExpression copied(
        QStringLiteral("^Game launched\\. The password is on the clipboard until \\d\\d:\\d\\d:\\d\\d\\.$"));
    EXPECT_TRUE(copied.match(w.accountsTab()->status()).hasMatch()) << w.accountsTab()->status().toStdString();

    const testing::SeenClipboard clipboard = seenClipboard();
    EXPECT_EQ(clipboard.text, QStringLiteral("pa55 word"));
    EXPECT_TRUE(clipboard.markedSecret);

    // The game is a separate process, so its record may arrive after the launcher already says it
    // was launched.
    EXPECT_EQ(test::awaitRecord(record()).size(), test::gameStartLines);
    // The account name comes from the credential, not from the tile.
    const std::string config = test::readFile(fs::path(client()) / "WTF" / "Config.wtf");
    EXPECT_NE(config.find("stored-name"), std::string::npos) << config;
    EXPECT_EQ(settingsFileText().find("pa55"), std::string::npos);

    // The log tells what happened and never holds the password.
    window.reset();
    // The log is read only once the window is closed, so the lines of the finished task are in it.
    const std::string logged = test::readFile(dir / "logs" / "launcher.log");
    for (const char* expected : {"task play started", "task play ended after ", "status: Game launched"})
        EXPECT_NE(logged.find(expected), std::string::npos) << expected << "\n" << logged;
    // Searching for the first part of the password also catches a copy that was cut off or had its
    // space escaped.
    EXPECT_EQ(logged.find("pa55"), std::string::npos) << logged;
}

// A copied password leaves the clipboard after its time, or when its account is deleted; what the player copied
// meanwhile stays.
TEST_F(TileLaunchTest, TheCopiedPasswordIsClearedInTimeOrWithItsAccount)
{
    // The first round lets the time run out after 400 ms. The second keeps the password for a
    // minute, so there it is the deletion that empties the clipboard.
    for (const bool deleteAccount : {false, true}) {
        SCOPED_TRACE(deleteAccount ? "account deleted" : "time passed");
        if (deleteAccount) {
            ASSERT_EQ(platform::StoreAccountCredential("t1", "stored-name", "pa55 word").text(), "");
        }
        // The record of the round before must go, or the wait at the end of this one would be
        // satisfied by the old file.
        fs::remove(record());
        copyAsPlayer(QStringLiteral("before"));
        MainWindow& w = open(withAccount(), defaultCredentialServices(),
                             deleteAccount ? std::chrono::minutes(1) : std::chrono::milliseconds(400));
        w.selectTab(static_cast<int>(TabIndex::Accounts));
        w.accountsTab()->tiles()[0]->tapZone(TileZone::Body);
        ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Game launched"); }));
        EXPECT_EQ(seenClipboard().text, QStringLiteral("pa55 word"));
        if (deleteAccount) {
            AccountTile* tile = w.accountsTab()->tiles()[0];
            tile->tapZone(TileZone::Edit);
            QTest::mouseClick(w.accountsTab()->dialog()->deleteButton(), Qt::LeftButton);
            QMessageBox* box = nullptr;
            // The confirmation may appear after the click, so each poll looks it up again by its
            // object name and tests for null before asking whether it is visible.
            ASSERT_TRUE(waitUntil([&] {
                box = w.accountsTab()->dialog()->findChild<QMessageBox*>(QStringLiteral("deleteAccountConfirmation"));
                return box && box->isVisible();
            }));
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Delete account"))
                    button->click();
            // The profile must have left the settings before the clipboard is judged.
            ASSERT_TRUE(waitUntil([&] { return w.currentSettings().Accounts.empty(); }));
        }
        EXPECT_TRUE(waitUntil([] { return seenClipboard().text.isEmpty(); })) << seenClipboard().text.toStdString();
        test::awaitRecord(record());
        window.reset();
    }
    // Something of the player's own on the clipboard is never cleared.
    SecretClipboard clipboard(std::chrono::milliseconds(50));
    ASSERT_TRUE(clipboard.copy(QStringLiteral("pa55 word")).ok());
    copyAsPlayer(QStringLiteral("mine"));
    // Waits four times the 50 ms limit, so the clearing is due while the player's own text is on
    // the clipboard.
    QTest::qWait(200);
    EXPECT_EQ(seenClipboard().text, QStringLiteral("mine"));
}

TEST_F(TileLaunchTest, ATileTappedWhileATaskRunsStopsAtOnce)
{
    MainWindow& w = open(withAccount());
    // A launcher update check holds the busy flag while the manifest is fetched.
    w.updateCheckButton()->activate();
    // The test means something only while the gate is held; otherwise the tap would be an ordinary
    // launch.
    ASSERT_TRUE(w.gate().busy());
    w.accountsTab()->tiles()[0]->tapZone(TileZone::Body);
    const QString stopped = QStringLiteral("Launch stopped: please wait for the current launcher task to finish");
    // Both status lines are read right after the tap, with no wait: the refusal is immediate and
    // is not queued behind the running task.
    EXPECT_EQ(w.accountsTab()->status(), stopped);
    EXPECT_EQ(w.status(), stopped);
    EXPECT_FALSE(fs::exists(record()));
}

} // namespace
} // namespace orvane::ui
