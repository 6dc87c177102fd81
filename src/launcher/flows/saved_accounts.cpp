/*
 * Keeps saved accounts in step between the credential store, the settings record and the view.
 * Opening the dialog sets m_editingId, and saving and deleting read it: empty means a new account,
 * otherwise it names the profile being edited. Store calls run on a worker; their follow-ups then
 * change the record, save it and rebuild the tiles. m_working is set while such a job runs and
 * turns away opening, saving and deleting until the follow-up clears it.
 */
#include "launcher/flows/saved_accounts.h"

#include "base/text.h"
#include "platform/process.h"

#include <algorithm>
#include <cctype>

namespace orvane::ui {

namespace {

// Carries its own article where one is needed, because callers put it straight after "in".
std::string storeName()
{
    return platform::runsOnWindows() ? "Windows Credential Manager" : "the system keyring";
}

// The lambda takes an unsigned char because std::toupper is undefined for negative values, which
// the bytes of UTF-8 text can be where char is signed.
std::string upperCased(std::string text)
{
    // Display names are the user's own text: only ASCII letters change, so that no UTF-8 sequence is split.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

CredentialServices defaultCredentialServices()
{
    // The window clears its own clipboard: it sets ForgetCopiedPassword when it takes these services.
    return {.StoreAccountCredential = platform::StoreAccountCredential,
            .ReadAccountCredential = platform::ReadAccountCredential,
            .DeleteAccountCredential = platform::DeleteAccountCredential,
            .ForgetCopiedPassword = {}};
}

std::string credentialStoreStatusText()
{
    return "Passwords are encrypted and stored in " + storeName() + ".";
}

std::string passwordPlaceholderText()
{
    return platform::runsOnWindows() ? "Password (stored by Windows)" : "Password (stored by the system keyring)";
}

std::string credentialStoreNoteText()
{
    return "Passwords remain encrypted in " + storeName() + " and never appear in launcher settings or command lines.";
}

// Ends in a colon and a space because finishSave() appends the error's text directly.
std::string credentialStoreFailurePrefix()
{
    return platform::runsOnWindows() ? "Unable to save the Windows credential: "
                                     : "Unable to save the system keyring credential: ";
}

// Writes the nanoseconds since the epoch in base 36. For 1295 the remainder is 35, "z", and the
// quotient 35 gives another "z", so the result is "zz". Two IDs differ only if the clock has moved
// on between the calls.
std::string newAccountId(std::chrono::system_clock::time_point now)
{
    auto value = static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count());
    std::string digits;
    // Digits come out lowest first, so each goes in at the front. The loop tests at its end so
    // that zero still gives "0".
    do {
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
        value /= 36;
    } while (value > 0);
    return digits;
}

// The record, view and runner are held by reference and must outlive this object and its jobs.
SavedAccounts::SavedAccounts(Settings& record, SaveFunction save, AccountsView& view, FlowRunner& runner,
                             CredentialServices services, ClockFunction now)
    : m_record(record), m_save(std::move(save)), m_view(view), m_runner(runner), m_services(std::move(services)),
      m_now(std::move(now))
{
}

// The pointer leads into the record's vector, so adding or erasing an account can invalidate it.
// Null when no profile has that ID.
const AccountProfile* SavedAccounts::find(const std::string& profileId) const
{
    const auto found = std::find_if(m_record.Accounts.begin(), m_record.Accounts.end(),
                                    [&](const AccountProfile& profile) { return profile.ID == profileId; });
    return found == m_record.Accounts.end() ? nullptr : &*found;
}

void SavedAccounts::rebuildTiles()
{
    std::vector<AccountTileEntry> tiles;
    tiles.reserve(m_record.Accounts.size());
    for (const AccountProfile& profile : m_record.Accounts)
        tiles.push_back({profile, profile.ID == m_record.DefaultAccount});
    m_view.showAccountTiles(tiles);
}

void SavedAccounts::openAdd()
{
    if (m_working)
        return;
    // The empty ID is what makes saveAccount() treat the input as a new account.
    m_editingId.clear();
    m_view.setInputs({}, {});
    m_view.setDialogHeading("ADD ACCOUNT");
    m_view.setDialogEditing(false);
    m_view.setDialogMessage({});
    m_view.setAccountsStatus(addAccountPromptText);
    m_view.openAccountDialog();
}

void SavedAccounts::openEdit(const std::string& profileId)
{
    const AccountProfile* profile = find(profileId);
    if (m_working || !profile)
        return;
    m_editingId = profile->ID;
    // Only the label and account name are filled in. The password input is left for a replacement,
    // and empty means keep the stored one.
    m_view.setInputs(profile->Label, profile->Username);
    m_view.setDialogHeading("EDIT " + upperCased(profile->Label));
    m_view.setDialogEditing(true);
    m_view.setDialogMessage({});
    m_view.setAccountsStatus(editAccountPromptText);
    m_view.openAccountDialog();
}

void SavedAccounts::launch(const std::string& profileId)
{
    // An ID that is no longer in the record, or a launch function that was not set, makes the tap
    // do nothing.
    if (const AccountProfile* profile = find(profileId); profile && m_launch)
        m_launch(*profile);
}

void SavedAccounts::makeDefault(const std::string& profileId)
{
    const AccountProfile* profile = find(profileId);
    if (!profile)
        return;
    // Copied before the record is handed to m_save, so the status text does not depend on the
    // pointer still being valid.
    const std::string label = profile->Label;
    m_record.DefaultAccount = profile->ID;
    if (m_save)
        m_save(m_record);
    m_view.setAccountsStatus(label + " is now the default account.");
    rebuildTiles();
}

void SavedAccounts::saveAccount(const AccountInputs& typed)
{
    if (m_working)
        return;
    // A name of spaces alone counts as missing. The password is taken as typed, since spaces may
    // belong to it.
    const std::string label(trimSpace(typed.DisplayName));
    const std::string accountName(trimSpace(typed.AccountName));
    const bool isNew = m_editingId.empty();
    // An edit keeps the stored password when the input is left empty.
    if (label.empty() || accountName.empty() || (isNew && typed.Password.empty())) {
        m_view.setDialogMessage(isNew ? accountsRequiredText : editRequiredText);
        return;
    }
    // The ID is fixed before the store is called, because the credential is filed under it and
    // finishSave() must give the profile the same one.
    std::string profileId = isNew ? newAccountId(m_now()) : m_editingId;
    const AccountProfile* editing = isNew ? nullptr : find(profileId);
    // Worked out here so that the worker does not have to read the record.
    const bool nameChanged = editing && editing->Username != accountName;
    m_working = true;
    // The store comes first and the record follows only on success. A typed password is stored
    // with the name. Without one, changing just the label touches no credential, while changing
    // the name from "one" to "two" reads the kept password and stores it again under "two".
    runThen<Error>(
        m_runner,
        [store = m_services.StoreAccountCredential, read = m_services.ReadAccountCredential, profileId, accountName,
         nameChanged, password = typed.Password](const FlowRunner::Poster&) {
            if (!store)
                return Error("no credential store");
            if (!password.empty())
                return store(profileId, accountName, password);
            if (!nameChanged)
                return Error();
            // A new account name with the kept password: the store holds both together.
            if (!read)
                return Error("no credential store");
            Result<platform::StoredCredential> kept = read(profileId);
            if (!kept.ok())
                return Error::wrap("read the saved password", kept.error);
            Error stored = store(profileId, accountName, kept.value.Password);
            // Overwritten only after the store has been given it, and before the string is
            // released.
            kept.value.Password.assign(kept.value.Password.size(), '\0');
            return stored;
        },
        [this, profileId, isNew, label, accountName](const Error& stored) {
            finishSave(stored, profileId, isNew, label, accountName);
        });
}

void SavedAccounts::finishSave(const Error& stored, const std::string& profileId, bool isNew, const std::string& label,
                               const std::string& accountName)
{
    // Cleared on failure as well; otherwise the dialog could not be used for another try.
    m_working = false;
    // The record is untouched and the dialog stays open, so the player can save again. A new
    // account gets a fresh ID on that try.
    if (stored.failed()) {
        m_view.setDialogMessage(credentialStoreFailurePrefix() + stored.text());
        return;
    }
    if (isNew) {
        m_record.Accounts.push_back({profileId, label, accountName});
    } else {
        for (AccountProfile& profile : m_record.Accounts)
            if (profile.ID == profileId) {
                profile.Label = label;
                profile.Username = accountName;
            }
    }
    if (m_save)
        m_save(m_record);
    m_view.clearPassword();
    m_view.setAccountsStatus(accountSavedText);
    m_view.closeAccountDialog();
    rebuildTiles();
}

void SavedAccounts::deleteAccount()
{
    const AccountProfile* profile = find(m_editingId);
    if (m_working || m_editingId.empty() || !profile)
        return;
    // A deleted account and its password cannot be brought back: ask first.
    m_view.confirmDelete(profile->Label, [this, profileId = m_editingId] {
        // The dialog may have moved to another account, or a save may have begun, while the
        // question was open. The answer counts only for the account it was asked about.
        if (!m_working && m_editingId == profileId)
            removeAccount(profileId);
    });
}

// Without a delete function the job reports success, so the profile is still removed.
void SavedAccounts::removeAccount(const std::string& profileId)
{
    m_working = true;
    runThen<Error>(
        m_runner,
        [remove = m_services.DeleteAccountCredential, profileId](const FlowRunner::Poster&) {
            return remove ? remove(profileId) : Error();
        },
        // A credential that could not be deleted does not keep the profile.
        [this, profileId](const Error&) { finishDelete(profileId); });
}

void SavedAccounts::finishDelete(const std::string& profileId)
{
    m_working = false;
    std::erase_if(m_record.Accounts, [&](const AccountProfile& profile) { return profile.ID == profileId; });
    // A default that names a missing profile would make PLAY fail with "select a saved account";
    // empty makes it launch without one.
    if (m_record.DefaultAccount == profileId)
        m_record.DefaultAccount.clear();
    if (m_save)
        m_save(m_record);
    // The ID now names nothing, so it is dropped together with the inputs.
    m_editingId.clear();
    m_view.setInputs({}, {});
    m_view.setAccountsStatus(accountRemovedText);
    m_view.closeAccountDialog();
    // Done after each removal, whichever account the copied password came from.
    if (m_services.ForgetCopiedPassword)
        m_services.ForgetCopiedPassword();
    rebuildTiles();
}

void SavedAccounts::cancel()
{
    // Closes the dialog only. A save or delete already running goes on and still changes the
    // record when it ends.
    m_view.closeAccountDialog();
}

} // namespace orvane::ui
