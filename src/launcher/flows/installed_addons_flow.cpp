#include "launcher/flows/installed_addons_flow.h"

#include "core/addons/manage.h"
#include "platform/local_paths.h"

#include "base/paths.h"

namespace orvane::ui {

InstalledAddonServices defaultInstalledAddonServices()
{
    InstalledAddonServices services;
    services.ListInstalled = [](const std::string& clientPath) {
        return listInstalledAddons(
            platform::resolveGamePath(pathFromUtf8(clientRootOf(clientPath)), "Interface/AddOns"));
    };
    services.RollBack = [](const std::string& clientPath, const std::string& id) {
        return rollBackAddon(clientPath, id);
    };
    services.Remove = [](const std::string& clientPath, const InstalledAddon& addon) {
        return removeAddon(clientPath, addon);
    };
    services.Restore = [](const std::string& clientPath, const std::string& id) {
        return restoreAddon(clientPath, id);
    };
    return services;
}

InstalledControlStates installedControlStatesFor(bool busy, bool launcherBusy, const InstalledAddon* selected)
{
    if (busy || launcherBusy)
        return {.refresh = false};
    InstalledControlStates c;
    if (selected) {
        c.rollBack = !selected->Removed && selected->Record && selected->Record->Previous;
        c.remove = !selected->Removed;
        c.restore = selected->Removed;
    }
    return c;
}

std::string installedTitleText(const InstalledAddon& addon)
{
    return addon.Removed ? addon.Title + " (removed)" : addon.Title;
}

std::string installedInterfaceText(const InstalledAddon& addon)
{
    if (addon.Removed || addon.for335a())
        return addon.Interface;
    return "\u26A0 " + (addon.Interface.empty() ? std::string("none") : addon.Interface);
}

std::string installedSourceText(const InstalledAddon& addon)
{
    if (!addon.Record || addon.Record->Source.empty())
        return "manually installed";
    return addon.Record->Source;
}

namespace {

// "2026-12-14T19:02:11Z" as "2026-12-14 19:02 UTC".
std::string readableTime(const std::string& stamp)
{
    if (stamp.size() != 20 || stamp[10] != 'T' || stamp.back() != 'Z')
        return stamp;
    return stamp.substr(0, 10) + " " + stamp.substr(11, 5) + " UTC";
}

} // namespace

std::string installedDetailText(const InstalledAddon& addon)
{
    std::string text = installedTitleText(addon) + " \u00b7 folders: ";
    for (std::size_t i = 0; i < addon.Folders.size(); ++i)
        text += (i > 0 ? ", " : "") + addon.Folders[i];
    if (!addon.Removed && !addon.for335a())
        text += " \u00b7 made for interface " + (addon.Interface.empty() ? std::string("unknown") : addon.Interface) +
                ", not 3.3.5a's 30300";
    if (!addon.Record || addon.Record->Source.empty())
        return text + " \u00b7 installed by hand";
    const AddonVersionRecord& installed = addon.Record->Installed;
    text += " \u00b7 " + addon.Record->Source + " version " + installed.Version;
    if (!installed.InstalledAt.empty())
        text += ", installed " + readableTime(installed.InstalledAt);
    if (addon.Record->Previous)
        text += " \u00b7 Roll back returns to " + (addon.Record->Previous->Version.empty()
                                                       ? std::string("the version before")
                                                       : "version " + addon.Record->Previous->Version);
    return text;
}

std::string installedCountText(std::size_t count)
{
    return std::to_string(count) + " addon(s) installed";
}

InstalledAddonsFlow::InstalledAddonsFlow(InstalledAddonsView& view, AddonShell shell, FlowRunner& runner,
                                         InstalledAddonServices services)
    : m_view(view), m_shell(std::move(shell)), m_runner(runner), m_services(std::move(services))
{
}

const InstalledAddon* InstalledAddonsFlow::selectedAddon() const
{
    return m_selected >= 0 && static_cast<std::size_t>(m_selected) < m_addons.size()
               ? &m_addons[static_cast<std::size_t>(m_selected)]
               : nullptr;
}

void InstalledAddonsFlow::refreshControls()
{
    m_view.setInstalledControls(installedControlStatesFor(m_busy, m_shell.launcherBusy(), selectedAddon()));
}

bool InstalledAddonsFlow::refresh()
{
    if (m_busy)
        return false;
    m_busy = true;
    m_view.setInstalledStatus("Reading the addon folder\u2026");
    refreshControls();
    runThen<Result<std::vector<InstalledAddon>>>(
        m_runner,
        [list = m_services.ListInstalled, clientPath = m_shell.clientPath()](const FlowRunner::Poster&) {
            return list(clientPath);
        },
        [this](const Result<std::vector<InstalledAddon>>& listed) {
            m_busy = false;
            m_selected = -1;
            if (!listed.ok()) {
                m_addons.clear();
                m_view.showInstalled(m_addons);
                m_view.setInstalledStatus("Unable to read the addon folder: " + listed.error.text());
            } else {
                m_addons = listed.value;
                m_view.showInstalled(m_addons);
                m_view.setInstalledStatus(m_outcome.empty() ? installedCountText(m_addons.size()) : m_outcome);
            }
            m_outcome.clear();
            m_view.setInstalledDetail({});
            refreshControls();
        });
    return true;
}

void InstalledAddonsFlow::select(int index)
{
    m_selected = index >= 0 && static_cast<std::size_t>(index) < m_addons.size() ? index : -1;
    const InstalledAddon* addon = selectedAddon();
    m_view.setInstalledDetail(addon ? installedDetailText(*addon) : std::string());
    refreshControls();
}

bool InstalledAddonsFlow::change(const std::string& running,
                                 std::function<Result<std::string>(const std::string& clientPath)> work,
                                 const std::string& failed)
{
    if (m_busy)
        return false;
    const TaskToken token = m_shell.begin(LauncherTask::addonInstall, running);
    if (!token) {
        m_view.setInstalledStatus(failed + "another launcher task is running");
        return false;
    }
    m_busy = true;
    m_view.setInstalledStatus(running);
    refreshControls();
    runThen<Result<std::string>>(
        m_runner,
        [work = std::move(work), clientPath = m_shell.clientPath()](const FlowRunner::Poster&) {
            return work(clientPath);
        },
        [this, token, failed](const Result<std::string>& outcome) {
            m_busy = false;
            m_outcome = outcome.ok() ? outcome.value : failed + outcome.error.text();
            m_shell.end(token, m_outcome);
            refresh();
        });
    return true;
}

bool InstalledAddonsFlow::rollBackSelected()
{
    const InstalledAddon* addon = selectedAddon();
    if (!addon || !installedControlStatesFor(m_busy, m_shell.launcherBusy(), addon).rollBack)
        return false;
    return change(
        "Rolling back " + addon->Title + "\u2026",
        [rollBack = m_services.RollBack, id = addon->Record->ID, title = addon->Title](const std::string& clientPath) {
            const Result<AddonRecord> now = rollBack(clientPath, id);
            if (!now.ok())
                return Result<std::string>::failure(now.error);
            const std::string& version = now.value.Installed.Version;
            return Result<std::string>{"Rolled back " + title + ": " +
                                           (version.empty() ? std::string("the version before is installed now")
                                                            : "version " + version + " is installed now"),
                                       {}};
        },
        "Roll back failed: ");
}

bool InstalledAddonsFlow::removeSelected()
{
    const InstalledAddon* addon = selectedAddon();
    if (!addon || !installedControlStatesFor(m_busy, m_shell.launcherBusy(), addon).remove)
        return false;
    const InstalledAddon chosen = *addon;
    m_view.confirmRemoval("Remove " + chosen.Title + "?",
                          "Its folders move to the launcher's backup and it leaves every character's addon list. "
                          "You can restore it from this list until the launcher clears its backups.",
                          [this, chosen] {
                              change(
                                  "Removing " + chosen.Title + "\u2026",
                                  [remove = m_services.Remove, chosen](const std::string& clientPath) {
                                      if (Error e = remove(clientPath, chosen); e.failed())
                                          return Result<std::string>::failure(e);
                                      return Result<std::string>{"Removed " + chosen.Title, {}};
                                  },
                                  "Removal failed: ");
                          });
    return true;
}

bool InstalledAddonsFlow::restoreSelected()
{
    const InstalledAddon* addon = selectedAddon();
    if (!addon || !installedControlStatesFor(m_busy, m_shell.launcherBusy(), addon).restore)
        return false;
    return change(
        "Restoring " + addon->Title + "\u2026",
        [restore = m_services.Restore, id = addon->Record->ID, title = addon->Title](const std::string& clientPath) {
            if (Error e = restore(clientPath, id); e.failed())
                return Result<std::string>::failure(e);
            return Result<std::string>{"Restored " + title, {}};
        },
        "Restore failed: ");
}

} // namespace orvane::ui
