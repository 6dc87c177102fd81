/*
 * Runs the list of installed addons: it reads the addon folder, asks the sources for updates, and
 * updates, rolls back, removes or restores addons, reading the folder again after each change.
 * Slow work goes through `runThen`, whose second function brings the result back to the members
 * and the view. `m_busy` keeps folder reads and changes apart, `m_checking` marks an update check,
 * which may overlap them, and a task token from the shell covers each change. Found updates count
 * only while the checked folder is still the listed one. The free functions before the class build
 * texts and button states from their arguments alone.
 */
#include "launcher/flows/installed_addons_flow.h"

#include "launcher/flows/latest_progress.h"

#include "core/addons/manage.h"
#include "platform/local_paths.h"

#include "base/paths.h"
#include "base/text.h"

namespace orvane::ui {

namespace {

// Where the server's own addons come from, as the Source column names it.
constexpr std::string_view serverAddonSource = "Orvane server";

} // namespace

InstalledAddonServices defaultInstalledAddonServices(ServiceConfig config)
{
    // The two services that need the configuration share this one constant object. The flow copies
    // services into its background work, and such a copy then shares the configuration and keeps
    // it alive for as long as the work runs.
    auto shared = std::make_shared<const ServiceConfig>(std::move(config));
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
    services.CheckUpdates = [shared](const std::string& clientPath, const CancelSignal& cancel) {
        return checkAddonUpdates(clientPath, *shared, cancel);
    };
    services.InstallUpdate = [shared](const std::string& clientPath, const AddonProgress& progress,
                                      const AddonUpdateState& update, const CancelSignal& cancel) {
        return installAddonUpdate(clientPath, progress, update, *shared, cancel);
    };
    services.LocalEdits = [](const std::string& clientPath, const std::string& addonId) {
        return locallyEditedFilesOf(clientPath, addonId);
    };
    return services;
}

// Decides which buttons work, from plain values only. `rollBackSelected`, `removeSelected` and
// `restoreSelected` ask it again before they act, so a button and its action follow the same rule.
InstalledControlStates installedControlStatesFor(bool busy, bool launcherBusy, const InstalledAddon* selected,
                                                 bool selectedHasUpdate, bool anyUpdate, bool checking)
{
    // Only refresh is named here; the other controls keep their initial values.
    if (busy || launcherBusy)
        return {.refresh = false};
    InstalledControlStates c;
    c.refresh = !checking;
    c.updateAll = anyUpdate && !checking;
    // The server's addons are the content update's to change.
    if (selected && !selected->Server) {
        // Updating waits for a running check, while rolling back, removing and restoring do not
        // depend on it.
        c.update = selectedHasUpdate && !selected->Removed && !checking;
        // Needs a record that still names a previous version, so an addon copied in by hand can be
        // removed but not rolled back.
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
    // Tested before the record, so a server addon is named as such whether or not it has a record.
    if (addon.Server)
        return std::string(serverAddonSource);
    if (!addon.Record || addon.Record->Source.empty())
        return "manually installed";
    return addon.Record->Source;
}

namespace {

// "2026-12-14T19:02:11Z" as "2026-12-14 19:02 UTC".
std::string readableTime(const std::string& stamp)
{
    // Checks the length and two marks, not the digits. The length comes first because the other
    // tests and the cuts below rely on it; a stamp of another shape, such as "2026-12-14", is
    // returned unchanged.
    if (stamp.size() != 20 || stamp[10] != 'T' || stamp.back() != 'Z')
        return stamp;
    return stamp.substr(0, 10) + " " + stamp.substr(11, 5) + " UTC";
}

} // namespace

std::string installedUpdateText(const InstalledAddon&, const AddonUpdateState* update)
{
    return update ? "Update available" : "";
}

// Builds the detail line from left to right and returns early for server addons and for those
// without a known source, so the parts from the version on can rely on a record. `update` may be
// null, which leaves out the update part.
std::string installedDetailText(const InstalledAddon& addon, const AddonUpdateState* update)
{
    std::string text = installedTitleText(addon) + " \u00b7 folders: ";
    for (std::size_t i = 0; i < addon.Folders.size(); ++i)
        text += (i > 0 ? ", " : "") + addon.Folders[i];
    if (!addon.Removed && !addon.for335a())
        text += " \u00b7 made for interface " + (addon.Interface.empty() ? std::string("unknown") : addon.Interface) +
                ", not 3.3.5a's 30300";
    if (addon.Server)
        return text + " \u00b7 " + std::string(serverAddonSource) + " addon, kept up to date by the launcher";
    if (!addon.Record || addon.Record->Source.empty())
        return text + " \u00b7 installed by hand";
    const AddonVersionRecord& installed = addon.Record->Installed;
    text += " \u00b7 " + addon.Record->Source + " version " + installed.Version;
    if (!installed.InstalledAt.empty())
        text += ", installed " + readableTime(installed.InstalledAt);
    // An update can be known without a version number, when the source merely has a newer archive;
    // the text then says so instead of showing an empty version.
    if (update)
        text += update->LatestVersion.empty() ? " \u00b7 Update available: the source has a newer archive"
                                              : " \u00b7 Update available: " + update->LatestVersion;
    if (addon.Record->Previous)
        text += " \u00b7 Roll back returns to " + (addon.Record->Previous->Version.empty()
                                                       ? std::string("the version before")
                                                       : "version " + addon.Record->Previous->Version);
    return text;
}

std::string installedCountText(std::size_t count)
{
    return countText(count, "addon", "addons") + " installed";
}

std::string installedSummaryText(std::size_t count, std::size_t updates, const std::vector<std::string>& failures)
{
    std::string text = installedCountText(count);
    if (updates > 0)
        text += " \u00b7 " + countText(updates, "update", "updates") + " available";
    // Names only the first failure and counts the others. With 12 addons, 2 updates and 3
    // failures, the line ends in the first error followed by " (and 2 more)".
    if (!failures.empty()) {
        text += " \u00b7 could not check for updates: " + failures.front();
        if (failures.size() > 1)
            text += " (and " + std::to_string(failures.size() - 1) + " more)";
    }
    return text;
}

// Takes pairs of an addon's title and the files the player changed in it. The caller passes only
// addons that have such files, so each gets a line with at least one name.
std::string updateConfirmationText(const std::vector<std::pair<std::string, std::vector<std::string>>>& edited)
{
    std::string text = "You changed files since the launcher installed ";
    text += edited.size() == 1 ? "this addon" : "these addons";
    text += ":";
    for (const auto& [title, files] : edited) {
        text += "\n\u2022 " + title + ": ";
        for (std::size_t i = 0; i < files.size() && i < 3; ++i)
            text += (i > 0 ? ", " : "") + files[i];
        // Five changed files show three names and " and 2 more"; exactly three show no remainder.
        if (files.size() > 3)
            text += " and " + std::to_string(files.size() - 3) + " more";
    }
    text += "\n\nThe update replaces them. The changed copy goes to the launcher's backup, so Roll back returns to "
            "it.";
    return text;
}

namespace {

// What one run of updates did, filled by the background work and turned into a status line by
// `outcomeText`. An addon that was tried lands in one of the two lists, unless its install was
// cancelled; addons after a cancellation appear in neither.
struct UpdateOutcome {
    std::vector<std::string> updated; // "<title>" or "<title> to version <v>", with installedFoldersNote
    std::vector<std::string> failed;  // "<title>: <error>"
    bool cancelled = false;
};

// Starts with a semicolon because it follows other text, and is empty without failures so that
// callers can append it unconditionally.
std::string failuresText(const std::vector<std::string>& failed)
{
    if (failed.empty())
        return {};
    std::string text = "; update failed: " + failed.front();
    if (failed.size() > 1)
        text += " (and " + std::to_string(failed.size() - 1) + " more)";
    return text;
}

// ": DBM to version 2.0, Atlas", naming what was updated.
std::string updatedText(const std::vector<std::string>& updated)
{
    std::string text;
    for (std::size_t i = 0; i < updated.size(); ++i)
        text += (i > 0 ? ", " : ": ") + updated[i];
    return text;
}

// `asked` is the number of addons chosen, at least one. With 3 asked, 2 updated and 1 failed, the
// text begins "Updated 2 of 3 addons: ", lists both and then adds the failure.
std::string outcomeText(const UpdateOutcome& outcome, std::size_t asked)
{
    // Cancellation comes first: the lists may then hold fewer entries than were asked for, even
    // none, and the cases below read their first entry.
    if (outcome.cancelled)
        return (outcome.updated.empty()
                    ? std::string("Cancelled")
                    : "Cancelled after updating " + std::to_string(outcome.updated.size()) + " of " +
                          countText(asked, "addon", "addons") + updatedText(outcome.updated)) +
               failuresText(outcome.failed);
    if (asked == 1 && !outcome.failed.empty())
        return "Update failed: " + outcome.failed.front();
    // Without cancellation or failure each addon asked for has an entry in `updated`, so the first
    // one exists.
    if (outcome.failed.empty())
        return asked == 1
                   ? "Updated " + outcome.updated.front()
                   : "Updated " + countText(outcome.updated.size(), "addon", "addons") + updatedText(outcome.updated);
    return "Updated " + std::to_string(outcome.updated.size()) + " of " + countText(asked, "addon", "addons") +
           updatedText(outcome.updated) + failuresText(outcome.failed);
}

// An addon can be checked when it is in place and its record names an origin. This decides both
// whether a check is worth starting and whether a found update may be shown.
bool checkable(const InstalledAddon& addon)
{
    return addon.Record && !addon.Removed && !addon.Record->Origin.empty();
}

} // namespace

InstalledAddonsFlow::InstalledAddonsFlow(InstalledAddonsView& view, AddonShell shell, FlowRunner& runner,
                                         InstalledAddonServices services, Clock now)
    : m_view(view), m_shell(std::move(shell)), m_runner(runner), m_services(std::move(services)), m_now(std::move(now))
{
}

InstalledAddonsFlow::~InstalledAddonsFlow()
{
    // A check still asking the sources has no one to tell.
    m_checkCancel.request();
}

// Returns the update offered for an addon, or null. The result points into `m_updates`, which the
// next finished check empties, so callers copy it before they start work that outlasts the call.
const AddonUpdateState* InstalledAddonsFlow::updateOf(const InstalledAddon& addon) const
{
    // Results of a check on another folder are ignored, since the same addon ID there may stand
    // for another installed version.
    if (!checkable(addon) || m_checkedFolder != m_listedFolder)
        return nullptr;
    const auto found = m_updates.find(asciiLower(addon.Record->ID));
    // The stored state is compared with the addon's present record, so a state that no longer
    // applies after an update or a roll back is not offered. The lower-case key matches the one
    // `checkUpdates` stores.
    return found != m_updates.end() && found->second.availableFor(*addon.Record) ? &found->second : nullptr;
}

// Returns null when nothing is selected. The pointer leads into `m_addons` and must not be kept
// across a refresh, which replaces the list.
const InstalledAddon* InstalledAddonsFlow::selectedAddon() const
{
    return m_selected >= 0 && static_cast<std::size_t>(m_selected) < m_addons.size()
               ? &m_addons[static_cast<std::size_t>(m_selected)]
               : nullptr;
}

// Must follow each change of `m_busy`, `m_checking`, the selection or the list, as the buttons are
// worked out from all of them.
void InstalledAddonsFlow::refreshControls()
{
    const InstalledAddon* selected = selectedAddon();
    const bool anyUpdate =
        std::any_of(m_addons.begin(), m_addons.end(), [this](const InstalledAddon& a) { return updateOf(a); });
    m_view.setInstalledControls(installedControlStatesFor(m_busy, m_shell.launcherBusy(), selected,
                                                          selected && updateOf(*selected), anyUpdate, m_checking));
}

// Shows again what depends on updates, the selection and the state of the check, without
// rebuilding the rows. It is used after a folder read and at both ends of a check.
void InstalledAddonsFlow::showListed()
{
    std::vector<std::string> updates;
    std::size_t available = 0;
    for (const InstalledAddon& addon : m_addons) {
        const AddonUpdateState* update = updateOf(addon);
        available += update ? 1 : 0;
        // One text per addon, empty ones included, so that positions match the rows.
        updates.push_back(installedUpdateText(addon, update));
    }
    m_view.markUpdates(updates);
    const InstalledAddon* addon = selectedAddon();
    m_view.setInstalledDetail(addon ? installedDetailText(*addon, updateOf(*addon)) : std::string());
    // The result of a finished change goes before the check's message, and that before the
    // summary.
    if (!m_outcome.empty())
        m_view.setInstalledStatus(m_outcome);
    else if (m_checking)
        m_view.setInstalledStatus("Checking for updates\u2026");
    else
        m_view.setInstalledStatus(installedSummaryText(m_addons.size(), available, m_checkFailures));
}

// Compares the shell's folder with the one last listed, and starts a new read when they differ.
// Callers stop on true, because their selection and update states belong to the old folder. They
// test `m_busy` first, since a refresh is refused while busy.
bool InstalledAddonsFlow::folderChanged()
{
    if (m_shell.clientPath() == m_listedFolder)
        return false;
    refresh();
    // Written after `refresh`, whose own reading message would otherwise replace it.
    m_view.setInstalledStatus("The game folder changed: reading it again\u2026");
    return true;
}

// Returns false when a read or change is already running, else true once the read has started; the
// list arrives later. `askSources` asks for a new check even if the last one is still recent.
bool InstalledAddonsFlow::refresh(bool askSources)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_view.setInstalledStatus("Reading the addon folder\u2026");
    refreshControls();
    // Taken once and carried to the end, so `m_listedFolder` names the folder really read even if
    // the player picks another one meanwhile. `folderChanged` then notices the difference.
    const std::string clientPath = m_shell.clientPath();
    runThen<Result<std::vector<InstalledAddon>>>(
        m_runner, [list = m_services.ListInstalled, clientPath](const FlowRunner::Poster&) { return list(clientPath); },
        [this, askSources, clientPath](const Result<std::vector<InstalledAddon>>& listed) {
            m_busy = false;
            // The selection is an index, which could point to a different addon in the new list.
            m_selected = -1;
            m_listedFolder = clientPath;
            // A failed read leaves an empty list and starts no check, so old rows cannot be acted
            // on.
            if (!listed.ok()) {
                m_addons.clear();
                m_view.showInstalled(m_addons, {});
                m_view.setInstalledStatus("Unable to read the addon folder: " + listed.error.text());
                m_view.setInstalledDetail({});
                m_outcome.clear();
                refreshControls();
                return;
            }
            m_addons = listed.value;
            // The rows start with blank update texts, one per addon; `showListed` fills them in at
            // once from what is known.
            m_view.showInstalled(m_addons, std::vector<std::string>(m_addons.size()));
            showListed();
            // Cleared after it was shown, so a change's result lasts until the next status text
            // and does not hide later summaries.
            m_outcome.clear();
            refreshControls();
            // A check is due when none has finished, when the last was for another folder, or when
            // it is at least `addonUpdateCheckLifetime` old.
            const bool stale =
                !m_checked || m_checkedFolder != m_listedFolder || m_now() - *m_checked >= addonUpdateCheckLifetime;
            // While a check is running none is added; when that one ends it compares the folders
            // itself and starts another if needed.
            if ((askSources || stale) && !m_checking && std::any_of(m_addons.begin(), m_addons.end(), checkable))
                checkUpdates();
        });
    return true;
}

// Asks the sources about the listed folder and replaces all earlier results when the answers
// arrive. `m_busy` stays unset, so a folder read, roll back, removal or restore can happen in
// between. Callers make sure that no other check is running.
void InstalledAddonsFlow::checkUpdates()
{
    // The check only reads: the rest of the view stays usable while the sources answer.
    m_checking = true;
    // A new signal for each check, kept as a member so that the destructor can reach the one in
    // progress.
    m_checkCancel = CancelSignal();
    showListed();
    refreshControls();
    const std::string clientPath = m_listedFolder;
    runThen<std::vector<AddonUpdateState>>(
        m_runner,
        [check = m_services.CheckUpdates, clientPath, cancel = m_checkCancel](const FlowRunner::Poster&) {
            return check(clientPath, cancel);
        },
        [this, clientPath](const std::vector<AddonUpdateState>& states) {
            m_checking = false;
            m_updates.clear();
            m_checkFailures.clear();
            for (const AddonUpdateState& state : states) {
                // One source's failure does not discard the others' answers; it is collected for
                // the summary line.
                if (state.Failure.failed())
                    m_checkFailures.push_back(state.Failure.text());
                m_updates[asciiLower(state.ID)] = state;
            }
            // Set even when some sources failed, so those are asked again only after the lifetime,
            // on an explicit request or for another folder.
            m_checked = m_now();
            m_checkedFolder = clientPath;
            showListed();
            refreshControls();
            // Another folder was listed meanwhile: its sources are asked now.
            if (m_checkedFolder != m_listedFolder && std::any_of(m_addons.begin(), m_addons.end(), checkable))
                checkUpdates();
        });
}

// An index outside the list, such as -1, clears the selection and empties the detail text.
void InstalledAddonsFlow::select(int index)
{
    m_selected = index >= 0 && static_cast<std::size_t>(index) < m_addons.size() ? index : -1;
    const InstalledAddon* addon = selectedAddon();
    m_view.setInstalledDetail(addon ? installedDetailText(*addon, updateOf(*addon)) : std::string());
    refreshControls();
}

bool InstalledAddonsFlow::updateSelected()
{
    const InstalledAddon* addon = selectedAddon();
    const AddonUpdateState* update = addon ? updateOf(*addon) : nullptr;
    // `folderChanged` comes last because it can start a refresh: it must not run when the update
    // would be refused anyway, and the two pointers are not used once it returns true.
    if (!update || m_busy || m_checking || m_shell.launcherBusy() || folderChanged())
        return false;
    return startUpdates({{*addon, *update}});
}

bool InstalledAddonsFlow::updateAll()
{
    if (m_busy || m_checking || m_shell.launcherBusy() || folderChanged())
        return false;
    // Addons and their update states are copied, as the list and the results may be replaced
    // before the work or the player's answer is done.
    std::vector<std::pair<InstalledAddon, AddonUpdateState>> chosen;
    for (const InstalledAddon& addon : m_addons)
        if (const AddonUpdateState* update = updateOf(addon))
            chosen.emplace_back(addon, *update);
    if (chosen.empty())
        return false;
    return startUpdates(std::move(chosen));
}

// First step of an update: looks for files the player edited, then either goes straight to
// `runUpdates` or asks first. True means that the search has begun, not that anything was updated.
// Only addons with a record get here, because `updateOf` requires one.
bool InstalledAddonsFlow::startUpdates(std::vector<std::pair<InstalledAddon, AddonUpdateState>> chosen)
{
    using Edited = std::vector<std::pair<std::string, std::vector<std::string>>>;
    m_busy = true;
    m_view.setInstalledStatus("Looking for files you changed\u2026");
    refreshControls();
    runThen<Edited>(
        m_runner,
        [localEdits = m_services.LocalEdits, chosen, clientPath = m_listedFolder](const FlowRunner::Poster&) {
            Edited edited;
            for (const auto& [addon, update] : chosen) {
                std::vector<std::string> files = localEdits(clientPath, addon.Record->ID);
                // Addons without edits are left out, so an empty result means that no question is
                // needed.
                if (!files.empty())
                    edited.emplace_back(addon.Title, std::move(files));
            }
            return edited;
        },
        [this, chosen](const Edited& edited) {
            // Released before `runUpdates`, which refuses to start while it is set, and also so
            // that the view is usable while the question is open.
            m_busy = false;
            showListed();
            refreshControls();
            if (edited.empty()) {
                runUpdates(chosen);
                return;
            }
            // The update goes on only through the function handed over here; if the view does not
            // call it, nothing is installed.
            m_view.confirmUpdate(chosen.size() == 1 ? "Update " + chosen.front().first.Title + "?"
                                                    : "Update " + std::to_string(chosen.size()) + " addons?",
                                 updateConfirmationText(edited), [this, chosen] { runUpdates(chosen); });
        });
    return true;
}

// Second step of an update, reached directly or after the player's answer. It tests the state
// again, claims the launcher task, installs the addons one after another and reports a single
// outcome.
void InstalledAddonsFlow::runUpdates(const std::vector<std::pair<InstalledAddon, AddonUpdateState>>& chosen)
{
    // The view may have changed while the question was open.
    if (m_busy || m_checking) {
        m_view.setInstalledStatus("Update failed: the addon list is being read again; try once it is shown");
        return;
    }
    // The chosen addons belong to the folder listed earlier, so a new folder drops the update and
    // lists that folder instead.
    if (folderChanged())
        return;
    const std::string first = chosen.size() == 1 ? "Updating " + chosen.front().first.Title + "\u2026"
                                                 : "Updating " + std::to_string(chosen.size()) + " addons\u2026";
    // Another task may have started while the question was open.
    const TaskToken token = m_shell.begin(LauncherTask::addonInstall, first);
    // An empty token means the shell did not grant the task. It is tested before `m_busy` is set,
    // so this return leaves nothing to undo.
    if (!token) {
        m_view.setInstalledStatus("Update failed: another launcher task is running");
        return;
    }
    m_busy = true;
    m_view.setInstalledStatus(first);
    refreshControls();
    auto pending = std::make_shared<LatestProgress>();
    runThen<UpdateOutcome>(
        m_runner,
        [this, token, pending, install = m_services.InstallUpdate, chosen,
         clientPath = m_listedFolder](const FlowRunner::Poster& post) {
            UpdateOutcome outcome;
            const CancelSignal cancel = token.cancel();
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                const auto& [addon, update] = chosen[i];
                // Asked before each addon, so a cancellation between two installs keeps those
                // already done and skips the rest.
                if (cancel.check().failed()) {
                    outcome.cancelled = true;
                    break;
                }
                // With several addons each message gets a prefix such as "Update 2 of 5: "; a
                // single addon needs none.
                const std::string step = chosen.size() == 1 ? std::string()
                                                            : "Update " + std::to_string(i + 1) + " of " +
                                                                  std::to_string(chosen.size()) + ": ";
                // Holds `post` and `step` by reference, so it may be called only while this
                // addon's install is running.
                const AddonProgress progress = [this, pending, &post, &step](const std::string& message,
                                                                             std::int64_t done, std::int64_t total) {
                    // The message itself travels in `pending`, not in the posted function, which
                    // shows whatever is there when it runs. `pending` is shared, so it outlives
                    // the worker if a posted function is still waiting.
                    if (pending->offer(UpdateProgress{step + message, done, total}))
                        post([this, pending] {
                            const UpdateProgress shown = pending->take();
                            m_view.setInstalledStatus(shown.Message);
                            // Without a known total the bar is left alone, which also avoids
                            // dividing by zero.
                            if (shown.TotalBytes > 0)
                                m_view.showInstalledProgress(static_cast<double>(shown.BytesDownloaded) /
                                                             static_cast<double>(shown.TotalBytes));
                        });
                };
                const Result<InstalledAddons> installed = install(clientPath, progress, update, cancel);
                // An install stopped by the player is reported as a cancellation, not as a failure
                // of that addon.
                if (installed.error.is(cancelledKind)) {
                    outcome.cancelled = true;
                    break;
                }
                // A failure is noted and the loop goes on, so one bad addon does not hold back the
                // others.
                if (!installed.ok())
                    outcome.failed.push_back(addon.Title + ": " + installed.error.text());
                else
                    outcome.updated.push_back((installed.value.Version.empty()
                                                   ? addon.Title
                                                   : addon.Title + " to version " + installed.value.Version) +
                                              installedFoldersNote(addon.Title, installed.value.Names));
            }
            return outcome;
        },
        [this, token, asked = chosen.size()](const UpdateOutcome& outcome) {
            // Must come before `refresh`, which does nothing while busy. The outcome is stored
            // before it too, because the new listing shows it in place of the summary.
            m_busy = false;
            m_view.hideInstalledProgress();
            m_outcome = outcomeText(outcome, asked);
            m_shell.end(token, m_outcome);
            refresh();
        });
}

// Shared path of roll back, removal and restore: claims the launcher task, runs `work` in the
// background on the listed folder, reports the result and reads the folder again. `work` returns
// the success text or an error, and `failed` is the prefix put before an error. True means only
// that the work has started.
bool InstalledAddonsFlow::change(const std::string& running,
                                 std::function<Result<std::string>(const std::string& clientPath)> work,
                                 const std::string& failed)
{
    if (m_busy || folderChanged())
        return false;
    const TaskToken token = m_shell.begin(LauncherTask::addonInstall, running);
    if (!token) {
        m_view.setInstalledStatus(failed + "another launcher task is running");
        return false;
    }
    m_busy = true;
    m_view.setInstalledStatus(running);
    refreshControls();
    // `work` must not rely on the selection or the list, so the callers hand it copies of the ID,
    // title or addon.
    runThen<Result<std::string>>(
        m_runner,
        [work = std::move(work), clientPath = m_listedFolder](const FlowRunner::Poster&) { return work(clientPath); },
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
    // The control rule also guarantees the record whose ID is read below. The update arguments are
    // left at their defaults because rolling back does not depend on them.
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
    // A copy, because the list may be read again before the player answers. `change` then tests
    // the busy state and the folder once more.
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
    // True means that the question was put, whatever the answer will be.
    return true;
}

// Accepts only an addon marked as removed, the opposite of `removeSelected`, and needs no question
// first.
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
