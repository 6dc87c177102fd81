#pragma once

#include "launcher/flows/addons_flow.h"

#include "core/addons/installed.h"

#include <functional>
#include <string>
#include <vector>

namespace orvane::ui {

// The services behind the Installed view. All run on a worker.
struct InstalledAddonServices {
    std::function<Result<std::vector<InstalledAddon>>(const std::string& clientPath)> ListInstalled;
    std::function<Result<AddonRecord>(const std::string& clientPath, const std::string& id)> RollBack;
    std::function<Error(const std::string& clientPath, const InstalledAddon& addon)> Remove;
    std::function<Error(const std::string& clientPath, const std::string& id)> Restore;
};

InstalledAddonServices defaultInstalledAddonServices();

// Which of the Installed view's controls can be used.
struct InstalledControlStates {
    bool refresh = true;
    bool rollBack = false;
    bool remove = false;
    bool restore = false;

    bool operator==(const InstalledControlStates&) const = default;
};

// Nothing while the view or a launcher task works; otherwise Refresh, and for the selected addon Roll back (when
// the record keeps the version before), Remove (when it is in place) or Restore (when it was removed).
InstalledControlStates installedControlStatesFor(bool busy, bool launcherBusy, const InstalledAddon* selected);

// The table's cells of one addon: its title (marked when removed), its version, its interface number (marked when it
// is not 3.3.5a's), and where it came from.
std::string installedTitleText(const InstalledAddon& addon);
std::string installedInterfaceText(const InstalledAddon& addon);
std::string installedSourceText(const InstalledAddon& addon);
// The line under the table for a selected addon: where from, which version, when, and what a roll back returns to.
std::string installedDetailText(const InstalledAddon& addon);

// "%d addon(s) installed".
std::string installedCountText(std::size_t count);

// What the Installed view shows. Every call comes on the UI thread.
class InstalledAddonsView {
public:
    virtual ~InstalledAddonsView() = default;

    // Replaces the rows; nothing is selected afterwards.
    virtual void showInstalled(const std::vector<InstalledAddon>& addons) = 0;
    virtual void setInstalledStatus(const std::string& text) = 0;
    virtual void setInstalledDetail(const std::string& text) = 0;
    virtual void setInstalledControls(const InstalledControlStates& controls) = 0;
    // A window-modal question, opened without waiting; `confirmed` runs later if the user confirms.
    virtual void confirmRemoval(const std::string& title, const std::string& text, std::function<void()> confirmed) = 0;
};

// The Installed view's decisions: reading the addon folder, the selection, and a roll back, removal or restore of
// the selected addon. One piece of work at a time; the changes to the addon folder are launcher tasks, holding the
// task gate. UI thread only; it must live as long as the runner may deliver to it.
class InstalledAddonsFlow {
public:
    InstalledAddonsFlow(InstalledAddonsView& view, AddonShell shell, FlowRunner& runner,
                        InstalledAddonServices services);

    // Reads the addon folder again. Refused (false) while the view works.
    bool refresh();
    void select(int index);
    bool rollBackSelected();
    // Asks first.
    bool removeSelected();
    bool restoreSelected();
    void refreshControls();

    bool busy() const { return m_busy; }
    const std::vector<InstalledAddon>& addons() const { return m_addons; }
    int selected() const { return m_selected; }

private:
    const InstalledAddon* selectedAddon() const;
    // Runs one change of the addon folder as a launcher task, then says `done` (or the error after `failed`) and
    // reads the folder again.
    bool change(const std::string& running, std::function<Result<std::string>(const std::string& clientPath)> work,
                const std::string& failed);

    InstalledAddonsView& m_view;
    AddonShell m_shell;
    FlowRunner& m_runner;
    InstalledAddonServices m_services;

    bool m_busy = false;
    std::vector<InstalledAddon> m_addons;
    int m_selected = -1;
    // A message that outlives the refresh after a change.
    std::string m_outcome;
};

} // namespace orvane::ui
