/*
 * Runs the addon page: searching, narrowing the found list, selecting an entry and installing it.
 * A search fills the full list, the filter text narrows it into the shown list, and the selection
 * is an index into that shown list. An install passes through three stages, each started by the
 * one before: a check of the client, a question to the user, and the installation under a task
 * token from the shell. Slow work goes through the runner, and its completion step updates the
 * flags and the view.
 */
#include "launcher/flows/addons_flow.h"

#include "launcher/flows/latest_progress.h"

#include "core/addons/manage.h"

#include "base/text.h"

#include <utility>

namespace orvane::ui {

AddonServices defaultAddonServices(ServiceConfig config, std::shared_ptr<AddonCatalogueCache> cache)
{
    // The callables share one constant configuration. A copy of a callable held by a running task
    // keeps it alive.
    auto shared = std::make_shared<const ServiceConfig>(std::move(config));
    AddonServices services;
    services.SearchAddons = [shared, cache](const std::string& query) {
        // Without a cache of its own, the search uses the one for the whole process.
        return SearchAddonSources(query, *shared, cache ? *cache : AddonCatalogueCache::process());
    };
    services.Validate = [](const std::string& clientPath) { return Validate(clientPath); };
    services.InstallAddon = [shared](const std::string& clientPath, const AddonProgress& progress, const Addon& addon,
                                     const CancelSignal& cancel) {
        return InstallAddon(clientPath, progress, addon, *shared, cancel);
    };
    services.LocalEdits = [](const std::string& clientPath, const std::string& addonId) {
        return locallyEditedFilesOf(clientPath, addonId);
    };
    return services;
}

// While anything runs, all three controls are off. Otherwise only the install button has
// conditions: a valid selection and a client path that is more than white space.
AddonControlStates addonControlStatesFor(bool addonBusy, bool launcherBusy, int selectedAddon, std::size_t shownCount,
                                         std::string_view clientPath)
{
    if (addonBusy || launcherBusy)
        return {.filter = false, .search = false, .install = false};
    // With 3 addons shown, 0 to 2 are selections; -1, which stands for none, and 3 are not.
    const bool selected = selectedAddon >= 0 && static_cast<std::size_t>(selectedAddon) < shownCount;
    return {.filter = true, .search = true, .install = selected && !trimSpace(clientPath).empty()};
}

std::vector<Addon> narrowAddons(const std::vector<Addon>& all, std::string_view filter)
{
    const std::vector<std::string> words = queryWords(filter);
    std::vector<Addon> shown;
    // The four fields are searched as one text, so one filter word may be found in the name and
    // another in the source.
    for (const Addon& addon : all)
        if (containsEveryWord(addon.Name + " " + addon.Version + " " + addon.Source + " " + addon.Description, words))
            shown.push_back(addon);
    return shown;
}

std::string addonDescription(const Addon& addon)
{
    const std::string_view description = trimSpace(addon.Description);
    return addon.Name + " \u2014 " +
           (description.empty() ? std::string("No description was supplied by the repository.")
                                : std::string(description));
}

std::string shownCountText(std::size_t shown)
{
    return countText(shown, "compatible addon", "compatible addons") + " shown";
}

// A search can bring addons and still report a failed source; the failure then follows the count
// after a semicolon.
std::string shownListText(std::size_t shown, const Error& sourceFailure)
{
    if (sourceFailure.ok())
        return shownCountText(shown);
    return shownCountText(shown) + "; " + sourceFailure.text();
}

std::string installConfirmationTitle()
{
    return "Install third-party addon";
}

std::string installConfirmationText(const Addon& addon, const std::vector<std::string>& edited)
{
    std::string text = "Install " + addon.Name + " from " + addon.Source +
                       "?\n\nThird-party addons contain Lua code that runs inside the game. The launcher will verify "
                       "the 3.3.5a TOC and archive structure, but does not review the addon's behavior.";
    // Only the first changed file is named. With two or more, an ellipsis after it stands for the
    // rest.
    if (!edited.empty()) {
        text += "\n\nYou changed " + countText(edited.size(), "file", "files") +
                " of the installed copy since the "
                "launcher installed it (" +
                edited.front() + (edited.size() > 1 ? ", \u2026" : "") +
                "). Installing replaces them; the changed copy stays in the launcher's backup, and Roll back in the "
                "Installed view brings it back.";
    }
    return text;
}

std::string installedFoldersNote(const std::string& title, const std::vector<std::string>& folders)
{
    // The note is left out when it would only repeat the title: "Bags" installed as the single
    // folder "bags" gives nothing, while the folders "Bags" and "BagsData" give " (folders Bags,
    // BagsData)".
    if (folders.empty() || (folders.size() == 1 && equalsIgnoreAsciiCase(folders.front(), trimSpace(title))))
        return {};
    std::string text = folders.size() == 1 ? " (folder " : " (folders ";
    for (std::size_t i = 0; i < folders.size(); ++i)
        text += (i > 0 ? ", " : "") + folders[i];
    return text + ")";
}

std::string installedAddonText(const std::string& title, const InstalledAddons& installed)
{
    return "Installed " + title + (installed.Version.empty() ? std::string() : " " + installed.Version) +
           installedFoldersNote(title, installed.Names);
}

AddonsFlow::AddonsFlow(AddonsView& view, AddonShell shell, FlowRunner& runner, AddonServices services)
    : m_view(view), m_shell(std::move(shell)), m_runner(runner), m_services(std::move(services))
{
}

bool AddonsFlow::hasSelection() const
{
    return m_selectedAddon >= 0 && static_cast<std::size_t>(m_selectedAddon) < m_shownAddons.size();
}

void AddonsFlow::refreshAddonControls()
{
    m_view.setAddonControls(addonControlStatesFor(m_addonBusy, m_shell.launcherBusy(), m_selectedAddon,
                                                  m_shownAddons.size(), m_shell.clientPath()));
}

// The selection is dropped because its index would point at a different addon in the new list. The
// controls come last, since their state depends on both the list and the selection.
void AddonsFlow::applyAddonFilter()
{
    m_shownAddons = narrowAddons(m_allAddons, m_view.filterText());
    m_selectedAddon = -1;
    m_view.showAddons(m_shownAddons);
    m_view.setAddonDescription(std::string(addonDescriptionPrompt));
    m_view.setAddonStatus(shownListText(m_shownAddons.size(), m_sourceFailure));
    refreshAddonControls();
}

void AddonsFlow::filterChanged()
{
    // A change during a search is not lost: a successful result is narrowed by the filter text as
    // it stands then.
    if (!m_addonBusy)
        applyAddonFilter();
}

void AddonsFlow::selectAddon(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_shownAddons.size()) {
        m_view.clearAddonSelection();
        return;
    }
    m_selectedAddon = index;
    m_view.setAddonDescription(addonDescription(m_shownAddons[static_cast<std::size_t>(index)]));
    refreshAddonControls();
}

bool AddonsFlow::startAddonSearch()
{
    if (m_addonBusy)
        return false;
    // Set before the work starts, so that a second call is refused and the refresh below turns the
    // controls off.
    m_addonBusy = true;
    m_view.hideAddonProgress();
    m_view.setAddonStatus("Searching Maddons Manager and GitHub\u2026");
    refreshAddonControls();
    // The work holds copies of the search function and the query and does not touch the flow. The
    // completion uses this object, which must still exist when it runs.
    runThen<Result<AddonSearch>>(
        m_runner,
        [search = m_services.SearchAddons,
         query = std::string(trimSpace(m_view.filterText()))](const FlowRunner::Poster&) { return search(query); },
        [this](const Result<AddonSearch>& found) { finishSearch(found); });
    return true;
}

void AddonsFlow::finishSearch(const Result<AddonSearch>& found)
{
    // Cleared first, because both outcomes refresh the controls, which would otherwise stay off.
    m_addonBusy = false;
    if (!found.ok()) {
        // The previous list and selection stay on screen.
        m_view.setAddonStatus("Unable to load addon repositories: " + found.error.text());
        refreshAddonControls();
        return;
    }
    m_allAddons = found.value.Addons;
    m_sourceFailure = found.value.SourceFailure;
    applyAddonFilter();
}

bool AddonsFlow::installSelectedAddon()
{
    // The button is disabled while anything runs; a press queued before that took effect must still not start a
    // second task.
    if (m_addonBusy || m_validating || m_shell.launcherBusy() || !hasSelection())
        return false;
    // A copy: a search result arriving while the question is open does not change what is installed.
    Addon addon = m_shownAddons[static_cast<std::size_t>(m_selectedAddon)];
    // Read once and handed on through the check, the question and the installation, so the client
    // that was checked is the one installed into.
    std::string clientPath = m_shell.clientPath();
    // Taken before the lambdas: one of them moves the addon, and arguments are made in no fixed order.
    std::string id = addon.ID;
    // A flag apart from the busy one: it stops a second install request, while searching and
    // filtering stay possible during the check.
    m_validating = true;
    runThen<Checked>(
        m_runner,
        [validate = m_services.Validate, localEdits = m_services.LocalEdits, clientPath,
         id = std::move(id)](const FlowRunner::Poster&) {
            Checked checked{validate(clientPath), {}};
            // Edits are looked up only in a valid client and only if that service is set, as
            // calling an empty function would throw. Otherwise the list stays empty and the
            // question does not mention changes.
            if (checked.valid.ok() && localEdits)
                checked.edited = localEdits(clientPath, id);
            return checked;
        },
        [this, addon = std::move(addon), clientPath](const Checked& checked) {
            finishValidation(addon, clientPath, checked);
        });
    return true;
}

void AddonsFlow::finishValidation(const Addon& addon, const std::string& clientPath, const Checked& checked)
{
    const Result<ValidatedClient>& valid = checked.valid;
    m_validating = false;
    if (!valid.ok()) {
        m_view.setAddonStatus("Select and validate a WoW 3.3.5a client before installing addons: " +
                              valid.error.text());
        return;
    }
    // The callback holds its own copies of the addon and the path, because the answer may come
    // after this call has returned.
    m_view.confirmInstall(installConfirmationTitle(), installConfirmationText(addon, checked.edited),
                          [this, addon, clientPath] { install(addon, clientPath); });
}

void AddonsFlow::install(const Addon& addon, const std::string& clientPath)
{
    // Another task may have started while the question was open (start-up's content check, a search).
    const TaskToken token =
        m_addonBusy ? TaskToken()
                    : m_shell.begin(LauncherTask::addonInstall, "Installing addon " + addon.Name + "\u2026");
    // An empty token means either that this flow is busy or that the shell refused the task.
    // Nothing has been changed yet, so there is nothing to undo.
    if (!token) {
        m_view.setAddonStatus("Addon installation failed: another launcher task is running");
        return;
    }
    m_addonBusy = true;
    m_view.setAddonStatus("Preparing " + addon.Name + "\u2026");
    auto pending = std::make_shared<LatestProgress>();
    runThen<Result<InstalledAddons>>(
        m_runner,
        [this, token, pending, installAddon = m_services.InstallAddon, addon,
         clientPath](const FlowRunner::Poster& post) {
            // The poster is captured by reference, so this callback may be used only while the
            // work function runs. The posted step holds the shared progress object itself and may
            // run later.
            const AddonProgress progress = [this, pending, &post](const std::string& message, std::int64_t done,
                                                                  std::int64_t total) {
                // A step is posted only when the offer asks for one, and it shows what is held
                // when it runs, not necessarily the report that caused it.
                if (pending->offer(UpdateProgress{message, done, total}))
                    post([this, pending] { showInstallProgress(pending->take()); });
            };
            return installAddon(clientPath, progress, addon, token.cancel());
        },
        [this, token, title = addon.Name](const Result<InstalledAddons>& result) {
            finishInstall(token, title, result);
        });
}

void AddonsFlow::showInstallProgress(const UpdateProgress& progress)
{
    m_view.setAddonStatus(progress.Message);
    // An unknown total of 0 updates the text alone and avoids a division by zero; 512 of 2048
    // bytes shows as 0.25.
    if (progress.TotalBytes > 0)
        m_view.showAddonProgress(static_cast<double>(progress.BytesDownloaded) /
                                 static_cast<double>(progress.TotalBytes));
}

// Each outcome ends the token exactly once. The view gets the full error text, the shell a short
// summary.
void AddonsFlow::finishInstall(const TaskToken& token, const std::string& title, const Result<InstalledAddons>& result)
{
    m_addonBusy = false;
    m_view.hideAddonProgress();
    // Tested before the general failure, since a cancelled result also carries an error and would
    // be reported as a failed installation.
    if (result.error.is(cancelledKind)) {
        m_view.setAddonStatus("Cancelled");
        m_shell.end(token, "Cancelled");
        return;
    }
    if (!result.ok()) {
        m_view.setAddonStatus("Addon installation failed: " + result.error.text());
        m_shell.end(token, "Addon installation failed");
        return;
    }
    // The page returns to its list count; the shell receives the news of what was installed.
    m_view.setAddonStatus(shownListText(m_shownAddons.size(), m_sourceFailure));
    m_shell.end(token, installedAddonText(title, result.value));
}

} // namespace orvane::ui
