// The Accounts tab with its real widgets, offscreen, against the system's credential store (a throwaway keyring
// on Linux, see platform/with_keyring).

#include "launcher/tabs/accounts_tab.h"

#include "launcher/tabs/account_dialog.h"
#include "launcher/tasks/background_task.h"
#include "launcher/widgets/account_tile.h"

#include "event_wait.h"
#include "store_texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <random>
#include <set>

namespace orvane::ui {
namespace {

using testing::waitUntil;

// Runs the tab against a settings record that the fixture owns and the tab changes in place. Tests
// may fill `record` first, then call open(), act through clicks or keys, and compare `record`,
// `saved`, `launched` and the real credential store. Saving and deleting finish in the background,
// so their outcome is awaited, while launch, star and refused input are checked at once.
class AccountsTabTest : public ::testing::Test {
protected:
    Settings record;
    // One entry for each call of the tab's save callback, so an empty list proves that nothing was
    // written.
    std::vector<Settings> saved;
    // Declared before the runner, which keeps a pointer to it, so it is destroyed after the
    // runner.
    QObject context;
    BackgroundFlowRunner runner{&context};
    // Identifiers the tab makes: a random start per run, one step per save, so that no run meets another's.
    std::chrono::system_clock::time_point clock =
        std::chrono::system_clock::time_point(std::chrono::nanoseconds(std::random_device()()) * 1000003);
    std::vector<AccountProfile> launched;
    std::unique_ptr<AccountsTab> tab;
    // Identifiers to clean up that may no longer be in `record` when the test ends.
    std::set<std::string> ids;

    void TearDown() override
    {
        // The order matters: the tab goes first so that it starts no more work, then running tasks
        // finish, and only then are credentials deleted. Otherwise a late store could leave an
        // entry behind in the system's keyring.
        tab.reset();
        backgroundPool().waitForDone(60000);
        for (const AccountProfile& profile : record.Accounts)
            ids.insert(profile.ID);
        // Deleting an identifier without a credential has to succeed too, since some tests list
        // accounts such as "p1" that were never stored, and the set may hold one that the test has
        // already deleted.
        for (const std::string& id : ids)
            EXPECT_EQ(platform::DeleteAccountCredential(id).text(), "") << id;
    }

    AccountsTab& open(CredentialServices services = defaultCredentialServices())
    {
        // The tab gets `record` itself, not a snapshot, which is why tests can read the new
        // accounts straight from it. The save callback only notes a copy for later comparison.
        tab = std::make_unique<AccountsTab>(
            record, [this](const Settings& s) { saved.push_back(s); }, runner, std::move(services), nullptr,
            [this] {
                // Steps before it returns, so `clock` keeps the time last handed out and
                // newAccountId(clock) gives the identifier made last.
                clock += std::chrono::nanoseconds(1);
                return clock;
            });
        // Stands in for the play flow: a launch is only noted, and no game is started.
        tab->setLaunchAccount([this](const AccountProfile& profile) { launched.push_back(profile); });
        // Accounts that a test put into `record` before open() have to be there by now to get
        // their tiles.
        tab->rebuildTiles();
        // 760 pixels hold two columns of 300 but not three (900). The check that the add tile sits
        // beside the first account tile depends on that second column.
        tab->resize(760, 420);
        tab->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        return *tab;
    }

    // QTest types only ASCII; other text goes in as an input method would commit it.
    static void type(QLineEdit* input, const QString& text)
    {
        // A single character from 0x80 up sends the whole text through insert(). An empty text
        // counts as ASCII and types nothing, which the missing password case relies on.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(input, text);
        else
            input->insert(text);
    }

    // Saves an account through the add tile and the dialog, as a user would.
    void addThroughDialog(const QString& label, const QString& account, const QString& password)
    {
        // Returns right after the click on Save, when a valid account may still be on its way to
        // the store. Callers have to wait for the status, the record or the dialog's message.
        tab->addTile()->tapZone(TileZone::Body);
        AccountDialog& dialog = *tab->dialog();
        EXPECT_TRUE(dialog.isVisible());
        type(dialog.displayNameInput(), label);
        type(dialog.accountNameInput(), account);
        type(dialog.passwordInput(), password);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    }

    // "Main" and "Alt" through the dialog, "Main" made the default with its star; the identifier of "Main".
    std::string addMainAndAlt(const QString& mainPassword, const QString& altPassword)
    {
        addThroughDialog(QStringLiteral("Main"), QStringLiteral("mainacc"), mainPassword);
        EXPECT_TRUE(statusBecomes(QStringLiteral("Account saved securely.")));
        addThroughDialog(QStringLiteral("Alt"), QStringLiteral("altacc"), altPassword);
        // The first save ends with the same status text, so the second one is recognised by its
        // account in the record and the closed dialog.
        EXPECT_TRUE(waitUntil([&] { return record.Accounts.size() == 2 && !tab->dialog()->isVisible(); }));
        // ASSERT macros need a void function, so a failed wait is passed on as an empty
        // identifier, which callers assert against. It also keeps the indexing below within
        // bounds.
        if (record.Accounts.size() != 2)
            return {};
        // Tiles follow the order of the record, so tile 0 is "Main". The star works without a
        // background task, and callers can check the default at once.
        QTest::mouseClick(tab->tiles()[0], Qt::LeftButton, {}, starOf(*tab->tiles()[0]));
        return record.Accounts[0].ID;
    }

    // The match is exact and holds at once if the text is already shown, so use it only where the
    // status before the action was a different one.
    bool statusBecomes(const QString& text)
    {
        return waitUntil([&] { return tab->status() == text; });
    }

    // Click points measured from the tile's edges, so they follow its size. On a 300 by 96 tile
    // the star is hit at (280, 20), the edit zone at (280, 86) and the body at (20, 48).
    static QPoint starOf(const AccountTile& tile) { return {tile.width() - 20, 20}; }
    static QPoint editOf(const AccountTile& tile) { return {tile.width() - 20, tile.height() - 10}; }
    static QPoint bodyOf(const AccountTile& tile) { return {20, tile.height() / 2}; }

    // Reads the system's store directly, past the tab and its services, so it shows what was
    // really stored. A failed read is reported here and the test goes on.
    static std::string storedPassword(const std::string& id)
    {
        const Result<platform::StoredCredential> read = platform::ReadAccountCredential(id);
        EXPECT_TRUE(read.ok()) << read.error.text();
        return read.value.Password;
    }
};

TEST_F(AccountsTabTest, ShowsItsTextsAndOnlyTheAddTileWithoutAccounts)
{
    AccountsTab& t = open();
    QStringList texts;
    // Gathers the labels at every depth, so the check depends on the wording and not on the
    // layout.
    for (const QLabel* label : t.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("YOUR ACCOUNTS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Click an account tile to launch the game and copy its password. Use "
                                              "the star to make it the default account.")));
    EXPECT_EQ(t.status(), QString::fromUtf8(test::storeStatusText));
    EXPECT_TRUE(t.tiles().empty());
    EXPECT_TRUE(t.addTile()->isVisible());
    EXPECT_EQ(t.addTile()->Label, QStringLiteral("+  ADD ACCOUNT"));
    // One tile wide: the grid takes as many columns as the tab holds, and no tile reaches past the tab.
    EXPECT_EQ(t.tileScroll()->minimumWidth(), 300);
    // Two rows of 96 pixels take 192, so at least two rows show without scrolling.
    EXPECT_GE(t.tileScroll()->minimumHeight(), 215);
    EXPECT_EQ(t.addTile()->size(), QSize(300, 96));
    EXPECT_EQ(t.dialog()->passwordInput()->echoMode(), QLineEdit::Password);
}

TEST_F(AccountsTabTest, AnAddedAccountKeepsItsPasswordOnlyInTheStore)
{
    AccountsTab& t = open();
    // The blanks tell the fields apart: they are trimmed from the label but belong to the
    // password. The accented letter takes the insert() path in type().
    addThroughDialog(QStringLiteral(" Main account "), QStringLiteral("mainacc"), QStringLiteral(" s\u00e9cret "));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Account saved securely.")));
    ASSERT_EQ(record.Accounts.size(), 1u);
    const AccountProfile profile = record.Accounts[0];
    EXPECT_EQ(profile.Label, "Main account");
    EXPECT_EQ(profile.Username, "mainacc");
    // One save took one clock step, so the identifier can be computed again from the clock's
    // present value.
    EXPECT_EQ(profile.ID, newAccountId(clock));
    // Even the first account does not become the default by itself; that takes its star.
    EXPECT_EQ(record.DefaultAccount, "");
    EXPECT_EQ(storedPassword(profile.ID), " s\u00e9cret ") << "stored as typed, blanks included";
    ASSERT_EQ(saved.size(), 1u);
    // Searches for the plain ASCII tail, which would still be found if the encoding escaped the
    // accented letter.
    EXPECT_EQ(encodeSettings(saved[0]).find("cret"), std::string::npos) << "no password in the settings";

    EXPECT_FALSE(t.dialog()->isVisible());
    EXPECT_TRUE(t.dialog()->passwordInput()->text().isEmpty());
    ASSERT_EQ(t.tiles().size(), 1u);
    EXPECT_EQ(t.tiles()[0]->Label, QStringLiteral("Main account"));
    EXPECT_EQ(t.tiles()[0]->Username, QStringLiteral("mainacc"));
    EXPECT_FALSE(t.tiles()[0]->Default);
    // The grid is laid out again once the events run: the new tile takes the first cell, the add tile the next.
    ASSERT_TRUE(waitUntil([&] { return t.tiles()[0]->isVisible() && t.addTile()->pos() != QPoint(0, 0); }));
    EXPECT_EQ(t.tiles()[0]->geometry(), QRect(0, 0, 300, 96));
    // Same row, next column. The gap between the columns is left open by asking only for an x of
    // at least 300.
    EXPECT_EQ(t.addTile()->y(), 0);
    EXPECT_GE(t.addTile()->x(), 300);
}

TEST_F(AccountsTabTest, EditingKeepsTheIdentifierPlaceAndDefaultAndReplacesThePassword)
{
    AccountsTab& t = open();
    const std::string mainId = addMainAndAlt(QStringLiteral("first"), QStringLiteral("second"));
    ASSERT_FALSE(mainId.empty());
    ASSERT_EQ(record.DefaultAccount, mainId);

    AccountTile* tile = t.tiles()[0];
    // Hits the edit zone by position, so the mouse mapping of the tile is tested along with the
    // dialog.
    QTest::mouseClick(tile, Qt::LeftButton, {}, editOf(*tile));
    AccountDialog& dialog = *t.dialog();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.heading()->text(), QStringLiteral("EDIT MAIN"));
    EXPECT_EQ(dialog.displayNameInput()->text(), QStringLiteral("Main"));
    EXPECT_EQ(dialog.accountNameInput()->text(), QStringLiteral("mainacc"));
    // The saved password is never loaded into the input. Empty means unchanged here, as the
    // placeholder says, whereas a new account is refused without one.
    EXPECT_TRUE(dialog.passwordInput()->text().isEmpty());
    EXPECT_EQ(dialog.passwordInput()->placeholderText(), QStringLiteral("Leave empty to keep the saved password"));
    EXPECT_TRUE(dialog.deleteButton()->isVisible());
    // The prompt replaces the text of the earlier save. That is what lets the next wait for
    // "Account saved securely." recognise the new save.
    EXPECT_EQ(t.status(), QString::fromLatin1(editAccountPromptText));

    // Without a password the saved one stays; the star and DEFAULT stay on the edited default account.
    dialog.displayNameInput()->setText(QStringLiteral("Kept"));
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(statusBecomes(QStringLiteral("Account saved securely.")));
    EXPECT_EQ(record.Accounts[0].Label, "Kept");
    EXPECT_EQ(storedPassword(mainId), "first");
    ASSERT_TRUE(t.tiles()[0]->Default);
    EXPECT_EQ(t.tiles()[0]->renderer().star.resource().Name, QStringLiteral("star-filled.svg"));
    EXPECT_EQ(t.tiles()[0]->renderer().action.Text, QStringLiteral("DEFAULT"));

    // The tile is fetched again instead of using `tile`, because a rebuild after a save puts new
    // tiles in place of the old ones.
    QTest::mouseClick(t.tiles()[0], Qt::LeftButton, {}, editOf(*t.tiles()[0]));
    ASSERT_TRUE(dialog.isVisible());
    dialog.displayNameInput()->setText(QStringLiteral("Renamed"));
    QTest::keyClicks(dialog.passwordInput(), QStringLiteral("changed"));
    // Return in the password input has to save just as the button does.
    QTest::keyClick(dialog.passwordInput(), Qt::Key_Return);
    ASSERT_TRUE(statusBecomes(QStringLiteral("Account saved securely.")));
    // Compares the whole profile: the new label arrived, while identifier, account name and place
    // in the list stayed.
    EXPECT_EQ(record.Accounts[0], (AccountProfile{mainId, "Renamed", "mainacc"}));
    EXPECT_EQ(record.Accounts[1].Label, "Alt");
    EXPECT_EQ(record.DefaultAccount, mainId);
    // The same identifier now yields the new password, so the old entry was replaced and not
    // joined by a second one.
    EXPECT_EQ(storedPassword(mainId), "changed");
    EXPECT_EQ(t.tiles()[0]->Label, QStringLiteral("Renamed"));
    EXPECT_TRUE(t.tiles()[0]->Default);
    EXPECT_FALSE(t.tiles()[1]->Default);
}

TEST_F(AccountsTabTest, MissingFieldsAreRefusedAndNothingIsAdded)
{
    struct TestCase {
        QString label;
        QString account;
        QString password;
    };
    // Each case lacks exactly one required field. Blanks alone count as missing for the label and
    // the account name, while the password is missing only when it is empty.
    const TestCase cases[] = {
        {QStringLiteral("   "), QStringLiteral("acc"), QStringLiteral("pw")},
        {QStringLiteral("Main"), QStringLiteral(" "), QStringLiteral("pw")},
        {QStringLiteral("Main"), QStringLiteral("acc"), QString()},
    };
    AccountsTab& t = open();
    for (const TestCase& c : cases) {
        // The refusal is shown without a wait, since incomplete input is turned down before any
        // work goes to the background.
        addThroughDialog(c.label, c.account, c.password);
        // In the dialog, where the player looks while it is open.
        EXPECT_EQ(t.dialog()->messageLabel()->text(),
                  QStringLiteral("A display name, account name and password are required."));
        EXPECT_TRUE(t.dialog()->messageLabel()->isVisible());
        EXPECT_TRUE(t.dialog()->isVisible());
        // Closes the dialog so that the next case opens it afresh, without the text typed for this
        // one.
        QTest::mouseClick(t.dialog()->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(t.dialog()->isVisible());
    }
    EXPECT_TRUE(record.Accounts.empty());
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(t.tiles().empty());
}

TEST_F(AccountsTabTest, ARefusingStoreLeavesTheListAndTheDialogAsTheyWere)
{
    record.Accounts = {{"keptprofile", "Kept", "kept"}};
    CredentialServices refusing = defaultCredentialServices();
    // Only the store call is replaced and the other services stay real, so the failure comes at
    // the point where the password would be written.
    refusing.StoreAccountCredential = [](const std::string&, const std::string&, const std::string&) {
        return Error("the keyring is locked");
    };
    AccountsTab& t = open(refusing);
    addThroughDialog(QStringLiteral("New"), QStringLiteral("newacc"), QStringLiteral("pw"));
    // The store's answer arrives from the background, and its own error text has to follow the
    // fixed prefix.
    ASSERT_TRUE(waitUntil([&] {
        return t.dialog()->messageLabel()->text() ==
               QString::fromUtf8(test::storeFailurePrefix) + QStringLiteral("the keyring is locked");
    }));
    // The account enters the list only after its password is stored, so a refusal leaves neither a
    // profile without a credential nor a settings write.
    EXPECT_EQ(record.Accounts, (std::vector<AccountProfile>{{"keptprofile", "Kept", "kept"}}));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(t.dialog()->isVisible());
    EXPECT_EQ(t.tiles().size(), 1u);
    // What was typed stays, so the player can try again.
    EXPECT_EQ(t.dialog()->displayNameInput()->text(), QStringLiteral("New"));
    // This profile never had a credential, so the record is emptied to leave TearDown nothing to
    // delete.
    record.Accounts.clear();
}

TEST_F(AccountsTabTest, DeletingTheDefaultRemovesItsCredentialAndClearsTheDefault)
{
    AccountsTab& t = open();
    const std::string mainId = addMainAndAlt(QStringLiteral("pw1"), QStringLiteral("pw2"));
    ASSERT_FALSE(mainId.empty());
    // The deletion takes the account out of `record`, where TearDown looks, so its identifier is
    // noted by hand in case the credential outlives the account.
    ids.insert(mainId);
    EXPECT_EQ(t.status(), QStringLiteral("Main is now the default account."));

    // Adding shows no Delete.
    t.addTile()->tapZone(TileZone::Body);
    EXPECT_TRUE(t.dialog()->isVisible());
    EXPECT_FALSE(t.dialog()->deleteButton()->isVisible());
    QTest::mouseClick(t.dialog()->cancelButton(), Qt::LeftButton);

    // Delete asks first; declining keeps everything.
    const auto confirmation = [&t] {
        // Looked up anew on each call and null while there is no box, so no pointer to a closed
        // box is kept.
        return t.dialog()->findChild<QMessageBox*>(QStringLiteral("deleteAccountConfirmation"));
    };
    QTest::mouseClick(t.tiles()[0], Qt::LeftButton, {}, editOf(*t.tiles()[0]));
    QTest::mouseClick(t.dialog()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirmation() && confirmation()->isVisible(); }));
    EXPECT_TRUE(confirmation()->text().contains(QStringLiteral("Main"))) << confirmation()->text().toStdString();
    confirmation()->button(QMessageBox::Cancel)->click();
    // The closed box may be hidden or already destroyed, and either counts as gone.
    ASSERT_TRUE(waitUntil([&] { return !confirmation() || !confirmation()->isVisible(); }));
    EXPECT_EQ(record.Accounts.size(), 2u);
    EXPECT_EQ(storedPassword(mainId), "pw1");

    // Declining has left the edit dialog open, so Delete can be clicked again without going back
    // to the tile.
    QTest::mouseClick(t.dialog()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirmation() && confirmation()->isVisible(); }));
    // This button has its own wording, so it is found by its text and not by a standard button
    // code.
    for (QAbstractButton* button : confirmation()->buttons())
        if (button->text() == QStringLiteral("Delete account"))
            button->click();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Account removed.")));
    EXPECT_FALSE(t.dialog()->isVisible());
    EXPECT_EQ(record.DefaultAccount, "");
    ASSERT_EQ(record.Accounts.size(), 1u);
    EXPECT_EQ(record.Accounts[0].Label, "Alt");
    // The last save has to hold the removal and the cleared default together.
    EXPECT_EQ(saved.back(), record);
    // Asks for the not-found error in particular, so a locked or failing store does not pass for a
    // deleted credential.
    EXPECT_TRUE(platform::ReadAccountCredential(mainId).error.is(platform::credentialNotFound));
    ASSERT_EQ(t.tiles().size(), 1u);
    EXPECT_EQ(t.tiles()[0]->Label, QStringLiteral("Alt"));
    EXPECT_TRUE(t.dialog()->displayNameInput()->text().isEmpty());
}

TEST_F(AccountsTabTest, ATileHandsItsAccountToTheLaunchAndTheStarToTheDefault)
{
    record.Accounts = {{"p1", "Main", "mainacc"}, {"p2", "Alt", "altacc"}};
    AccountsTab& t = open();
    ASSERT_EQ(t.tiles().size(), 2u);
    // The second tile is used so that handing over the first account by mistake would show.
    QTest::mouseClick(t.tiles()[1], Qt::LeftButton, {}, bodyOf(*t.tiles()[1]));
    EXPECT_EQ(launched, (std::vector<AccountProfile>{{"p2", "Alt", "altacc"}}));
    EXPECT_TRUE(saved.empty());

    QTest::mouseClick(t.tiles()[1], Qt::LeftButton, {}, starOf(*t.tiles()[1]));
    EXPECT_EQ(record.DefaultAccount, "p2");
    EXPECT_EQ(t.status(), QStringLiteral("Alt is now the default account."));
    EXPECT_TRUE(t.tiles()[1]->Default);
    EXPECT_FALSE(t.tiles()[0]->Default);
    EXPECT_EQ(launched.size(), 1u) << "the star launches nothing";
    // The play flow's reports go to the same label.
    t.setStatus(QStringLiteral("Game launched"));
    EXPECT_EQ(t.statusLabel()->text(), QStringLiteral("Game launched"));
}

TEST_F(AccountsTabTest, TheKeyboardReachesEveryZoneAndEveryControlOfTheDialog)
{
    record.Accounts = {{"p1", "Main", "mainacc"}, {"p2", "Alt", "altacc"}};
    AccountsTab& t = open();
    t.activateWindow();
    // Without an active window there is no focus widget, and the walk below would compare against
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.window()));
    AccountTile* first = t.tiles()[0];
    first->setFocus(Qt::TabFocusReason);
    // Three stops for each account tile and one for the add tile, seven in all for two accounts.
    const std::vector<std::pair<QWidget*, TileZone>> walk = {
        {first, TileZone::Body},        {first, TileZone::Star},        {first, TileZone::Edit},
        {t.tiles()[1], TileZone::Body}, {t.tiles()[1], TileZone::Star}, {t.tiles()[1], TileZone::Edit},
        {t.addTile(), TileZone::Body},
    };
    for (std::size_t i = 0; i < walk.size(); ++i) {
        ASSERT_EQ(QApplication::focusWidget(), walk[i].first) << "stop " << i;
        EXPECT_EQ(static_cast<AccountTile*>(walk[i].first)->focusZone(), walk[i].second) << "stop " << i;
        // No Tab after the last stop, so the focus stays on the add tile, where the walk back
        // starts.
        if (i + 1 < walk.size())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    // Back to the second tile's star: Space makes it the default, and the keyboard stays on that tile.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // From stop 6, the add tile, two steps back lead over the second tile's edit zone (5) to its
    // star (4).
    EXPECT_EQ(QApplication::focusWidget(), t.tiles()[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(record.DefaultAccount, "p2");
    // tiles() is read again here: after the rebuild the focus has to be on the tile now in second
    // place.
    EXPECT_EQ(QApplication::focusWidget(), t.tiles()[1]);

    // The edit zone opens the dialog; Tab walks its inputs and buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Two Tabs and not one, because the focus begins at the body again once the star was used:
    // body, star, edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    AccountDialog& dialog = *t.dialog();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.heading()->text(), QStringLiteral("EDIT ALT"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The focus arrives with the events after activation, so it is awaited. The stops below start
    // at the input after this one.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog.displayNameInput(); }));
    const std::vector<QWidget*> stops = {dialog.accountNameInput(), dialog.passwordInput(), dialog.saveButton(),
                                         dialog.deleteButton(), dialog.cancelButton()};
    for (QWidget* stop : stops) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stop);
        // Fails only for a line edit without an accessible name; buttons pass whatever their name
        // is.
        EXPECT_FALSE(stop->accessibleName().isEmpty() && qobject_cast<QLineEdit*>(stop));
    }
    QTest::keyClicks(dialog.passwordInput(), QStringLiteral("typed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.passwordInput()->text().isEmpty()) << "a closed dialog keeps no password";
    EXPECT_EQ(record.Accounts[1].Label, "Alt");
}

} // namespace
} // namespace orvane::ui
