#pragma once

#include "launcher/flows/addons_flow.h"

#include "core/addons/installed.h"
#include "core/addons/updates.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane::ui {

// The services behind the Installed view. All run on a worker.
struct InstalledAddonServices {
    std::function<Result<std::vector<InstalledAddon>>(const std::string& clientPath)> ListInstalled;
    std::function<Result<AddonRecord>(const std::string& clientPath, const std::string& id)> RollBack;
    std::function<Error(const std::string& clientPath, const InstalledAddon& addon)> Remove;
    std::function<Error(const std::string& clientPath, const std::string& id)> Restore;
    // Asks the sources of the addons the launcher installed for their newest versions.
    std::function<std::vector<AddonUpdateState>(const std::string& clientPath, const CancelSignal& cancel)>
        CheckUpdates;
    // Installs exactly the version a check found.
    std::function<Result<InstalledAddons>(const std::string& clientPath, const AddonProgress& progress,
                                          const AddonUpdateState& update, const CancelSignal& cancel)>
        InstallUpdate;
    // The files of an installed addon that the player changed since the launcher installed it.
    std::function<std::vector<std::string>(const std::string& clientPath, const std::string& addonId)> LocalEdits;
};

// The real services, reaching the addon sources that `config` names.
InstalledAddonServices defaultInstalledAddonServices(ServiceConfig config);

// Which of the Installed view's controls can be used.
struct InstalledControlStates {
    bool refresh = true;
    bool rollBack = false;
    bool remove = false;
    bool restore = false;
    bool update = false;
    bool updateAll = false;

    bool operator==(const InstalledControlStates&) const = default;
};

// Nothing while the view or a launcher task works; otherwise Refresh, Update all when any addon has an update, and
// for the selected addon Update (when it has one), Roll back (when the record keeps the version before), Remove
// (when it is in place) or Restore (when it was removed); none of these for one of the server's addons.
// While the sources are asked (`checking`), neither Refresh nor the updates.
InstalledControlStates installedControlStatesFor(bool busy, bool launcherBusy, const InstalledAddon* selected,
                                                 bool selectedHasUpdate = false, bool anyUpdate = false,
                                                 bool checking = false);

// The table's cells of one addon: its title (marked when removed), its version, its interface number (marked when it
// is not 3.3.5a's), where it came from, and whether its source offers an update.
std::string installedTitleText(const InstalledAddon& addon);
std::string installedInterfaceText(const InstalledAddon& addon);
std::string installedSourceText(const InstalledAddon& addon);
std::string installedUpdateText(const InstalledAddon& addon, const AddonUpdateState* update);
// The line under the table for a selected addon: where from, which version, when, what an update brings and what a
// roll back returns to.
std::string installedDetailText(const InstalledAddon& addon, const AddonUpdateState* update = nullptr);

// "1 addon installed", "2 addons installed", with the updates found and the sources that could not be asked.
std::string installedCountText(std::size_t count);
std::string installedSummaryText(std::size_t count, std::size_t updates, const std::vector<std::string>& failures);

// The confirmation asked before updates replace addons whose files the player changed: `edited` holds, per addon,
// its title and the changed files.
std::string updateConfirmationText(const std::vector<std::pair<std::string, std::vector<std::string>>>& edited);

// How long the sources' answers are trusted before the view asks again (a press of Refresh always asks).
inline constexpr std::chrono::minutes addonUpdateCheckLifetime{15};

// What the Installed view shows. Every call comes on the UI thread.
class InstalledAddonsView {
public:
    virtual ~InstalledAddonsView() = default;

    // Replaces the rows; nothing is selected afterwards. `updates` holds each row's update cell.
    virtual void showInstalled(const std::vector<InstalledAddon>& addons, const std::vector<std::string>& updates) = 0;
    // Replaces the update cells of the rows shown, keeping the selection.
    virtual void markUpdates(const std::vector<std::string>& updates) = 0;
    virtual void setInstalledStatus(const std::string& text) = 0;
    virtual void setInstalledDetail(const std::string& text) = 0;
    virtual void setInstalledControls(const InstalledControlStates& controls) = 0;
    // A window-modal question, opened without waiting; `confirmed` runs later if the user confirms.
    virtual void confirmRemoval(const std::string& title, const std::string& text, std::function<void()> confirmed) = 0;
    virtual void confirmUpdate(const std::string& title, const std::string& text, std::function<void()> confirmed) = 0;
    // Sets the view's bar (0 to 1) and shows it; hides it and puts it back to 0.
    virtual void showInstalledProgress(double fraction) = 0;
    virtual void hideInstalledProgress() = 0;
};

// The Installed view's decisions: reading the addon folder, asking the sources for updates, the selection, and an
// update, roll back, removal or restore of the selected addon, or the update of all. One piece of work at a time;
// the changes to the addon folder are launcher tasks, holding the task gate. UI thread only; it must live as long as
// the runner may deliver to it.
class InstalledAddonsFlow {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    InstalledAddonsFlow(InstalledAddonsView& view, AddonShell shell, FlowRunner& runner,
                        InstalledAddonServices services, Clock now = std::chrono::steady_clock::now);
    ~InstalledAddonsFlow();
    InstalledAddonsFlow(const InstalledAddonsFlow&) = delete;
    InstalledAddonsFlow& operator=(const InstalledAddonsFlow&) = delete;

    // Reads the addon folder again, then asks the sources for updates when their last answers are older than
    // addonUpdateCheckLifetime, or always with `askSources`. Refused (false) while the view works.
    bool refresh(bool askSources = false);
    void select(int index);
    // Asks first when the player changed files of the addons it replaces.
    bool updateSelected();
    bool updateAll();
    bool rollBackSelected();
    // Asks first.
    bool removeSelected();
    bool restoreSelected();
    void refreshControls();

    bool busy() const { return m_busy; }
    // The sources are being asked for updates.
    bool checking() const { return m_checking; }
    const std::vector<InstalledAddon>& addons() const { return m_addons; }
    int selected() const { return m_selected; }
    // The check's answer for an addon, when it offers an update of the version installed now.
    const AddonUpdateState* updateOf(const InstalledAddon& addon) const;

private:
    const InstalledAddon* selectedAddon() const;
    void showListed();
    void checkUpdates();
    // The changes act on the folder listed: when the settings name another one now, reads that one instead.
    bool folderChanged();
    // Asks about local edits, then updates the addons one at a time as one launcher task.
    bool startUpdates(std::vector<std::pair<InstalledAddon, AddonUpdateState>> chosen);
    void runUpdates(const std::vector<std::pair<InstalledAddon, AddonUpdateState>>& chosen);
    // Runs one change of the addon folder as a launcher task, then says `done` (or the error after `failed`) and
    // reads the folder again.
    bool change(const std::string& running, std::function<Result<std::string>(const std::string& clientPath)> work,
                const std::string& failed);

    InstalledAddonsView& m_view;
    AddonShell m_shell;
    FlowRunner& m_runner;
    InstalledAddonServices m_services;

    Clock m_now;

    bool m_busy = false;
    bool m_checking = false;
    CancelSignal m_checkCancel;
    std::string m_listedFolder;
    std::vector<InstalledAddon> m_addons;
    int m_selected = -1;
    // The sources' last answers, by addon ID in lower case, and when they came.
    std::map<std::string, AddonUpdateState> m_updates;
    std::vector<std::string> m_checkFailures;
    std::optional<std::chrono::steady_clock::time_point> m_checked;
    std::string m_checkedFolder;
    // A message that outlives the refresh after a change.
    std::string m_outcome;
};

} // namespace orvane::ui
