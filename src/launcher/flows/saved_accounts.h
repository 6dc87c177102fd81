#pragma once

#include "launcher/tasks/flow_runner.h"

#include "core/settings/settings.h"
#include "platform/credentials.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvane::ui {

// The system's credential store, where saved accounts keep their passwords. Every call may wait on the store (a
// desktop service on Linux), so flows make them on a worker.
struct CredentialServices {
    std::function<Error(const std::string& profileId, const std::string& accountName, const std::string& password)>
        StoreAccountCredential;
    std::function<Result<platform::StoredCredential>(const std::string& profileId)> ReadAccountCredential;
    std::function<Error(const std::string& profileId)> DeleteAccountCredential;
    // UI thread, after an account is deleted: a password of the launcher's still on the clipboard goes too.
    std::function<void()> ForgetCopiedPassword;
};

CredentialServices defaultCredentialServices();

// The texts that name the credential store: the Windows Credential Manager on Windows, the system keyring
// elsewhere.
std::string credentialStoreStatusText();
std::string passwordPlaceholderText();
// The password input's placeholder while an account is edited.
inline constexpr const char* keepPasswordPlaceholderText = "Leave empty to keep the saved password";
std::string credentialStoreNoteText();
std::string credentialStoreFailurePrefix();

inline constexpr const char* accountsHintText =
    "Click an account tile to launch the game and copy its password. Use the star to make it the default account.";
inline constexpr const char* accountsRequiredText = "A display name, account name and password are required.";
inline constexpr const char* editRequiredText = "A display name and account name are required.";
inline constexpr const char* accountSavedText = "Account saved securely.";
inline constexpr const char* accountRemovedText = "Account removed.";
inline constexpr const char* addAccountPromptText = "Enter the new account details, then click Save account.";
inline constexpr const char* editAccountPromptText =
    "Change what you need; leave the password empty to keep the saved one.";

// A new profile's identifier: the nanoseconds since the Unix epoch in base 36 (0-9, a-z).
std::string newAccountId(std::chrono::system_clock::time_point now);

// One saved account as the tile grid shows it.
struct AccountTileEntry {
    AccountProfile Profile;
    bool Default = false;

    bool operator==(const AccountTileEntry&) const = default;
};

// What the Accounts tab shows. Every call comes on the UI thread. The view never hears a password from the flow:
// the password input is only ever emptied.
class AccountsView {
public:
    virtual ~AccountsView() = default;

    virtual void setAccountsStatus(const std::string& text) = 0;
    // Replaces the account tiles; the add-account tile always follows them.
    virtual void showAccountTiles(const std::vector<AccountTileEntry>& tiles) = 0;
    virtual void setDialogHeading(const std::string& text) = 0;
    // Fills the display and account name inputs and empties the password input.
    virtual void setInputs(const std::string& displayName, const std::string& accountName) = 0;
    virtual void clearPassword() = 0;
    // Shows the account dialog over the window, hiding it first when it is already open.
    virtual void openAccountDialog() = 0;
    virtual void closeAccountDialog() = 0;
    // Editing: Delete shown and the password optional; adding: neither.
    virtual void setDialogEditing(bool editing) = 0;
    // A line inside the dialog, where the player looks while it is open (empty: none).
    virtual void setDialogMessage(const std::string& text) = 0;
    // Asks before an account is deleted; `confirmed` runs on the UI thread only if the player agrees.
    virtual void confirmDelete(const std::string& label, std::function<void()> confirmed) = 0;
};

// What the dialog's inputs hold when Save is pressed.
struct AccountInputs {
    std::string DisplayName;
    std::string AccountName;
    std::string Password;
};

// The Accounts tab's decisions: the tile grid, the account dialog's two modes, saving and deleting an account with
// its credential, and the default account. The profiles and the default live in the shell's one settings record;
// every change is saved at once. The credential calls run through the runner; while one runs, Save and Delete
// and the dialog's openers are refused, so one account change finishes before the next starts. UI thread only.
class SavedAccounts {
public:
    using SaveFunction = std::function<void(const Settings& record)>;
    using LaunchFunction = std::function<void(const AccountProfile& profile)>;
    using ClockFunction = std::function<std::chrono::system_clock::time_point()>;

    SavedAccounts(Settings& record, SaveFunction save, AccountsView& view, FlowRunner& runner,
                  CredentialServices services, ClockFunction now = std::chrono::system_clock::now);

    // Called with a copy of the tapped tile's profile.
    void setLaunchAccount(LaunchFunction launch) { m_launch = std::move(launch); }

    void rebuildTiles();
    void openAdd();
    void openEdit(const std::string& profileId);
    void launch(const std::string& profileId);
    void makeDefault(const std::string& profileId);
    void saveAccount(const AccountInputs& typed);
    void deleteAccount();
    // Cancel, and the dialog dismissed by the window system (Escape, the close button).
    void cancel();

    // Empty while the dialog adds an account.
    const std::string& editingId() const { return m_editingId; }
    // A credential call is on its way.
    bool working() const { return m_working; }

private:
    const AccountProfile* find(const std::string& profileId) const;
    void finishSave(const Error& stored, const std::string& profileId, bool isNew, const std::string& label,
                    const std::string& accountName);
    void removeAccount(const std::string& profileId);
    void finishDelete(const std::string& profileId);

    Settings& m_record;
    SaveFunction m_save;
    AccountsView& m_view;
    FlowRunner& m_runner;
    CredentialServices m_services;
    ClockFunction m_now;
    LaunchFunction m_launch;
    std::string m_editingId;
    bool m_working = false;
};

} // namespace orvane::ui
