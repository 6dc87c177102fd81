/*
 * Drives the accounts dialog and its tiles with a view that logs each call, a credential store in
 * memory and a runner that holds the credential work until it is released. A save or delete checks
 * its input, queues the credential call, and after the release changes the profiles, saves the
 * settings and updates the view. Tests therefore call the flow, then releaseAll(), and only then
 * compare the record, the store and the log. The clock is fixed so that the id of a new account is
 * known beforehand.
 */
#include "launcher/flows/saved_accounts.h"

#include "held_runner.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;

// Records what the tab was told, one line per call, in order.
class RecordingView : public AccountsView {
public:
    std::vector<std::string> events;
    // Only the latest list; the log keeps just its size.
    std::vector<AccountTileEntry> tiles;
    std::string status;
    bool dialogOpen = false;

    void setAccountsStatus(const std::string& text) override
    {
        status = text;
        events.push_back("status " + text);
    }
    void showAccountTiles(const std::vector<AccountTileEntry>& shown) override
    {
        tiles = shown;
        events.push_back("tiles " + std::to_string(shown.size()));
    }
    void setDialogHeading(const std::string& text) override { events.push_back("heading " + text); }
    void setInputs(const std::string& displayName, const std::string& accountName) override
    {
        events.push_back("inputs " + displayName + "|" + accountName);
    }
    void clearPassword() override { events.push_back("clear password"); }
    void openAccountDialog() override
    {
        dialogOpen = true;
        events.push_back("open");
    }
    void closeAccountDialog() override
    {
        dialogOpen = false;
        events.push_back("close");
    }
    void setDialogEditing(bool editing) override { events.push_back(editing ? "editing" : "adding"); }
    // Clearing the message is kept in dialogMessage but not logged, so the expected event lists
    // hold only messages the player would see.
    void setDialogMessage(const std::string& text) override
    {
        dialogMessage = text;
        if (!text.empty())
            events.push_back("message " + text);
    }
    // The answer comes at once, within the call. When the player declines, the callback is dropped
    // and nothing more is heard.
    void confirmDelete(const std::string& label, std::function<void()> confirmed) override
    {
        events.push_back("confirm delete " + label);
        if (agreeToDelete)
            confirmed();
    }

    std::string dialogMessage;
    bool agreeToDelete = true;
};

using testing::HeldRunner;

// A credential store in memory that can be told to refuse.
struct MemoryStore {
    // Account id to account name and password.
    std::map<std::string, std::pair<std::string, std::string>> stored;
    // When set, storing and deleting report this error. Reading ignores it.
    std::optional<std::string> refusal;
    // Holds the ids of refused deletes too, so a test can see that the delete was asked for.
    std::vector<std::string> deleted;

    // The lambdas capture this and look at refusal on each call. Assigning a new value to the
    // store between cases keeps its address, so they stay valid.
    CredentialServices services()
    {
        CredentialServices s;
        s.StoreAccountCredential = [this](const std::string& id, const std::string& name, const std::string& password) {
            // Returns before the map is touched, so a refused edit leaves the old credential in
            // place.
            if (refusal)
                return Error(*refusal);
            stored[id] = {name, password};
            return Error();
        };
        s.ReadAccountCredential = [this](const std::string& id) {
            const auto found = stored.find(id);
            // A missing id is an error, not a credential with empty fields.
            if (found == stored.end())
                return Result<platform::StoredCredential>::failure(Error("no such item"));
            return Result<platform::StoredCredential>{{found->second.first, found->second.second}, {}};
        };
        s.DeleteAccountCredential = [this](const std::string& id) {
            deleted.push_back(id);
            stored.erase(id);
            return refusal ? Error(*refusal) : Error();
        };
        return s;
    }
};

// Gives each new account in these tests the id newAccountId(fixedTime), "cwyvpeni7w9h" in the
// table below.
const auto fixedTime = std::chrono::system_clock::time_point(std::chrono::nanoseconds(1700000000123456789LL));

// The flow works on this record directly, so tests read the result from it, while saved keeps a
// copy for each time the settings were written. The flow is declared last and so goes before the
// objects it uses.
struct SavedAccountsTest : ::testing::Test {
    Settings record;
    std::vector<Settings> saved;
    RecordingView view;
    HeldRunner runner;
    MemoryStore store;
    std::unique_ptr<SavedAccounts> flow;

    // Builds a new flow in place of the old one, so a loop that calls it for each case carries
    // over no editing state.
    void make()
    {
        flow = std::make_unique<SavedAccounts>(
            record, [this](const Settings& s) { saved.push_back(s); }, view, runner, store.services(),
            [] { return fixedTime; });
    }
};

TEST(NewAccountId, IsTheTimeInNanosecondsInBase36)
{
    struct TestCase {
        std::chrono::nanoseconds sinceEpoch;
        std::string id;
    };
    // The digits run from 0 to 9 and then a to z: 35 is still one digit, "z", and 36 is 1 * 36 +
    // 0, so "10".
    const TestCase cases[] = {
        {0ns, "0"},
        {35ns, "z"},
        {36ns, "10"},
        {1700000000123456789ns, "cwyvpeni7w9h"},
    };
    for (const TestCase& c : cases)
        EXPECT_EQ(newAccountId(std::chrono::system_clock::time_point(c.sinceEpoch)), c.id) << c.sinceEpoch.count();
}

TEST_F(SavedAccountsTest, TilesFollowTheProfilesAndMarkTheDefault)
{
    struct TestCase {
        std::vector<AccountProfile> accounts;
        std::string defaultAccount;
        std::vector<bool> marked;
    };
    // A default that names no existing account, as "gone" does, marks no tile, just like an empty
    // one.
    const TestCase cases[] = {
        {{}, "", {}},
        {{{"a", "Main", "main"}, {"b", "Alt", "alt"}}, "", {false, false}},
        {{{"a", "Main", "main"}, {"b", "Alt", "alt"}}, "b", {false, true}},
        {{{"a", "Main", "main"}}, "gone", {false}},
    };
    for (const TestCase& c : cases) {
        record.Accounts = c.accounts;
        record.DefaultAccount = c.defaultAccount;
        make();
        flow->rebuildTiles();
        // Has to stop the test on a mismatch, because the loop indexes both lists.
        ASSERT_EQ(view.tiles.size(), c.accounts.size());
        for (std::size_t i = 0; i < c.accounts.size(); ++i) {
            EXPECT_EQ(view.tiles[i].Profile, c.accounts[i]);
            EXPECT_EQ(view.tiles[i].Default, c.marked[i]) << i;
        }
    }
    // Drawing the tiles must not write the settings.
    EXPECT_TRUE(saved.empty());
}

TEST_F(SavedAccountsTest, OpenersSetTheModeTheInputsAndTheHeading)
{
    record.Accounts = {{"a", "Main account", "main"}};
    make();
    flow->openEdit("a");
    EXPECT_EQ(flow->editingId(), "a");
    // The fields and the mode are set before the dialog opens, so it never appears with the values
    // of an earlier use. The heading is the display name in capitals.
    EXPECT_EQ(view.events, (std::vector<std::string>{"inputs Main account|main", "heading EDIT MAIN ACCOUNT", "editing",
                                                     std::string("status ") + editAccountPromptText, "open"}));
    view.events.clear();
    // Opened right after an edit on purpose: the id and both inputs of that edit have to be gone.
    flow->openAdd();
    EXPECT_EQ(flow->editingId(), "");
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"inputs |", "heading ADD ACCOUNT", "adding",
                                        "status Enter the new account details, then click Save account.", "open"}));
    view.events.clear();
    flow->cancel();
    EXPECT_EQ(view.events, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(saved.empty());
}

// Every path of Save: the required fields, a refusing store, a new account and an edited one.
TEST_F(SavedAccountsTest, SaveStoresTheCredentialThenTheProfile)
{
    const std::string required = accountsRequiredText;
    const std::string refused = credentialStoreFailurePrefix() + "access denied";
    struct TestCase {
        const char* name;
        std::string editing; // empty: the add mode
        AccountInputs typed;
        std::optional<std::string> refusal;
        // Saved, or the line the dialog shows instead.
        std::string message;
        std::vector<AccountProfile> accounts;
        // The credential stored under the account's id afterwards.
        std::optional<std::pair<std::string, std::string>> credential;
    };
    const std::string newId = newAccountId(fixedTime);
    const AccountProfile main{"a", "Main", "main"};
    const std::pair<std::string, std::string> kept{"main", "old"};
    // An empty password is an error for a new account but means "keep the saved one" in an edit.
    // For the edit from "main" to "other" the flow has to read "old" from the store under "a" and
    // store it again as other and old. Names are trimmed, so " Alt\t" becomes "Alt" and three
    // spaces count as blank, while the password " p w " keeps its spaces because they may belong
    // to it.
    const TestCase cases[] = {
        {"blank display name", "", {"   ", "acc", "pw"}, {}, required, {main}, {}},
        {"no account name", "", {"Alt", "", "pw"}, {}, required, {main}, {}},
        {"no password", "", {"Alt", "acc", ""}, {}, required, {main}, {}},
        {"edit without a name", "a", {"Main", " ", ""}, {}, editRequiredText, {main}, kept},
        {"refused", "", {"Alt", "acc", "pw"}, "access denied", refused, {main}, {}},
        {"refused edit", "a", {"Renamed", "acc", "pw"}, "access denied", refused, {main}, kept},
        {"new, trimmed names, password as typed",
         "",
         {" Alt\t", " acc ", " p w "},
         {},
         "",
         {main, {newId, "Alt", "acc"}},
         std::pair<std::string, std::string>{"acc", " p w "}},
        {"edited",
         "a",
         {"Renamed", "newname", "secret"},
         {},
         "",
         {{"a", "Renamed", "newname"}},
         std::pair<std::string, std::string>{"newname", "secret"}},
        // An empty password keeps the saved one, also under a new account name.
        {"edit keeps the saved password", "a", {"Renamed", "main", ""}, {}, "", {{"a", "Renamed", "main"}}, kept},
        {"new account name with the saved password",
         "a",
         {"Main", "other", ""},
         {},
         "",
         {{"a", "Main", "other"}},
         std::pair<std::string, std::string>{"other", "old"}},
    };
    for (const TestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All shared objects are reset for each case. Account "a" starts as the default with a
        // stored credential, so a case also shows what happens to an account it does not edit.
        record = {};
        record.Accounts = {main};
        record.DefaultAccount = "a";
        saved.clear();
        store = {};
        store.stored["a"] = kept;
        store.refusal = c.refusal;
        view = {};
        make();
        if (c.editing.empty())
            flow->openAdd();
        else
            flow->openEdit(c.editing);
        // Drops what opening the dialog logged, so that the lists below hold only what the save
        // did.
        view.events.clear();
        flow->saveAccount(c.typed);
        // The credential call is held until here; before that the profile has not changed.
        runner.releaseAll();

        EXPECT_EQ(record.Accounts, c.accounts);
        EXPECT_EQ(record.DefaultAccount, "a") << "the default mark stays";
        const bool stored = c.message.empty();
        EXPECT_EQ(view.dialogOpen, !stored) << "a refused or incomplete save leaves the dialog open";
        // A new account is looked up under the id made from the fixed clock. After a refused add
        // nothing may be stored there.
        const std::string id = c.editing.empty() ? newId : c.editing;
        if (c.credential)
            EXPECT_EQ(store.stored.at(id), *c.credential);
        else
            EXPECT_EQ(store.stored.count(id), 0u);
        if (stored) {
            // One write for each save, and it has to match the live record, so the settings are
            // written after the profile was changed.
            ASSERT_EQ(saved.size(), 1u);
            EXPECT_EQ(saved.back(), record);
            EXPECT_EQ(view.status, accountSavedText);
            // The password field is cleared before the dialog closes, and the tiles are drawn
            // last, from the new list.
            EXPECT_EQ(view.events,
                      (std::vector<std::string>{"clear password", std::string("status ") + accountSavedText, "close",
                                                "tiles " + std::to_string(c.accounts.size())}));
        } else {
            EXPECT_TRUE(saved.empty());
            // Said in the dialog, where the player looks, not on the tab behind it.
            EXPECT_EQ(view.dialogMessage, c.message);
            // The message is the only event: no "clear password" comes with it, so the player can
            // correct the input and try again.
            EXPECT_EQ(view.events, (std::vector<std::string>{"message " + c.message}));
        }
    }
}

TEST_F(SavedAccountsTest, NothingStartsWhileACredentialCallRuns)
{
    make();
    flow->openAdd();
    // The work stays held, which leaves the flow in the middle of the credential call.
    flow->saveAccount({"Alt", "acc", "pw"});
    EXPECT_TRUE(flow->working());
    EXPECT_TRUE(view.dialogOpen);
    view.events.clear();
    // Both calls are ignored without a word. The second save would otherwise add the same account
    // twice.
    flow->saveAccount({"Alt", "acc", "pw"});
    flow->openAdd();
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(runner.held.size(), 1u);
    runner.releaseAll();
    EXPECT_FALSE(flow->working());
    EXPECT_EQ(record.Accounts.size(), 1u);
}

TEST_F(SavedAccountsTest, DeleteRemovesTheProfileAndItsCredentialAndClearsTheDefault)
{
    struct TestCase {
        const char* name;
        std::string defaultAccount;
        std::optional<std::string> refusal;
        std::string defaultAfter;
    };
    // Account "b" lies in the middle, so the remaining order shows as well. The default is cleared
    // only if it was the deleted account. A store that refuses does not stop the removal: the
    // profile goes and the status is the same.
    const TestCase cases[] = {
        {"the default account", "b", {}, ""},
        {"another account than the default", "a", {}, "a"},
        {"a store that cannot delete", "b", "access denied", ""},
    };
    for (const TestCase& c : cases) {
        SCOPED_TRACE(c.name);
        record = {};
        record.Accounts = {{"a", "Main", "main"}, {"b", "Alt", "alt"}, {"c", "Third", "third"}};
        record.DefaultAccount = c.defaultAccount;
        saved.clear();
        store = {};
        store.refusal = c.refusal;
        view = {};
        make();
        flow->openEdit("b");
        view.events.clear();
        flow->deleteAccount();
        runner.releaseAll();
        // The next lines take and erase the first event, which needs a list that is not empty.
        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(view.events.front(), "confirm delete Alt") << "asked first";
        // The question has been checked by now; without it the rest compares directly with the
        // steps after the removal.
        view.events.erase(view.events.begin());
        EXPECT_EQ(store.deleted, std::vector<std::string>{"b"});
        EXPECT_EQ(record.Accounts, (std::vector<AccountProfile>{{"a", "Main", "main"}, {"c", "Third", "third"}}));
        EXPECT_EQ(record.DefaultAccount, c.defaultAfter);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved.back(), record);
        EXPECT_EQ(view.events, (std::vector<std::string>{"inputs |", "status Account removed.", "close", "tiles 2"}));
    }
}

TEST_F(SavedAccountsTest, ADeleteThePlayerDeclinesChangesNothing)
{
    record.Accounts = {{"a", "Main", "main"}};
    store.stored["a"] = {"main", "pw"};
    make();
    flow->openEdit("a");
    // Set after the dialog is open and before the question, which the view answers at once.
    view.agreeToDelete = false;
    view.events.clear();
    flow->deleteAccount();
    EXPECT_EQ(view.events, std::vector<std::string>{"confirm delete Main"});
    // Asking comes before queueing, so declining leaves no credential work behind and the dialog
    // stays open.
    EXPECT_TRUE(runner.held.empty());
    EXPECT_EQ(record.Accounts.size(), 1u);
    EXPECT_TRUE(view.dialogOpen);
    EXPECT_TRUE(saved.empty());
}

TEST_F(SavedAccountsTest, DeleteWhileAddingDoesNothing)
{
    record.Accounts = {{"a", "Main", "main"}};
    make();
    flow->openAdd();
    view.events.clear();
    // In the add mode there is no account to delete, so not even the question is asked.
    flow->deleteAccount();
    EXPECT_TRUE(runner.held.empty());
    EXPECT_TRUE(view.events.empty());
    EXPECT_TRUE(view.dialogOpen);
    EXPECT_TRUE(saved.empty());
}

TEST_F(SavedAccountsTest, TheStarMakesTheDefaultAndKeepsIt)
{
    record.Accounts = {{"a", "Main", "main"}, {"b", "Alt", "alt"}};
    make();
    // The repeated "b" shows that the star is no toggle: a second tap keeps the default. It still
    // writes the settings again, which makes three writes in all.
    for (const char* id : {"b", "b", "a"}) {
        flow->makeDefault(id);
        EXPECT_EQ(record.DefaultAccount, id);
        EXPECT_EQ(saved.back(), record);
        // One side is made a std::string, because two C strings would be compared by address and
        // not by text.
        EXPECT_EQ(view.status, (id == std::string("a") ? "Main" : "Alt") + std::string(" is now the default account."));
        ASSERT_EQ(view.tiles.size(), 2u);
        EXPECT_EQ(view.tiles[0].Default, id == std::string("a"));
        EXPECT_EQ(view.tiles[1].Default, id == std::string("b"));
    }
    EXPECT_EQ(saved.size(), 3u);
}

TEST_F(SavedAccountsTest, ALaunchHandsOverTheTappedProfile)
{
    record.Accounts = {{"a", "Main", "main"}, {"b", "Alt", "alt"}};
    make();
    flow->launch("b"); // nothing connected yet: nothing happens
    std::vector<AccountProfile> launched;
    // Connected after the first launch call, so the list below also proves that the earlier tap
    // was not kept and delivered later.
    flow->setLaunchAccount([&](const AccountProfile& profile) { launched.push_back(profile); });
    flow->launch("b");
    // An id without a profile is dropped without calling the callback.
    flow->launch("gone");
    EXPECT_EQ(launched, (std::vector<AccountProfile>{{"b", "Alt", "alt"}}));
    // Handing over the profile is all the flow does here; status lines are left to the receiver.
    EXPECT_TRUE(view.events.empty());
    EXPECT_TRUE(saved.empty());
}

} // namespace
} // namespace orvane::ui
