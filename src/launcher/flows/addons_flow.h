#pragma once

#include "launcher/tasks/flow_runner.h"
#include "launcher/tasks/task_gate.h"

#include "core/addons/archive_install.h"
#include "core/addons/catalogue_rules.h"
#include "core/addons/repository.h"
#include "core/client/validate.h"
#include "core/config/service_config.h"
#include "core/progress/progress.h"

#include "base/error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui {

// The services behind the Addons tab. All run on a worker.
struct AddonServices {
    std::function<Result<AddonSearch>(const std::string& query)> SearchAddons;
    std::function<Result<ValidatedClient>(const std::string& clientPath)> Validate;
    std::function<Result<InstalledAddons>(const std::string& clientPath, const AddonProgress& progress,
                                          const Addon& addon, const CancelSignal& cancel)>
        InstallAddon;
    // The files of an installed addon that the player changed since the launcher installed it.
    std::function<std::vector<std::string>(const std::string& clientPath, const std::string& addonId)> LocalEdits{};
};

// The real services, reaching the addon sources that `config` names. The catalogue is cached in `cache`, or in the
// process's one cache when none is given.
AddonServices defaultAddonServices(ServiceConfig config, std::shared_ptr<AddonCatalogueCache> cache = nullptr);

// What the tab needs of the shell: whether a launcher task runs, the shell's begin and end of a task (the task gate,
// the status line and every control), and the settings' client folder. UI thread only.
struct AddonShell {
    std::function<bool()> launcherBusy;
    std::function<TaskToken(LauncherTask task, const std::string& message)> begin;
    std::function<void(const TaskToken& token, const std::string& message)> end;
    std::function<std::string()> clientPath;
};

// Which of the tab's controls can be used.
struct AddonControlStates {
    bool filter = true;
    bool search = true;
    bool install = false;

    bool operator==(const AddonControlStates&) const = default;
};

// The rule of refreshAddonControls: nothing while a search, an installation or a launcher task runs; otherwise the
// filter and the search, and Install with an addon selected and a client folder named. Whether the folder holds a
// valid client is decided when Install is pressed.
AddonControlStates addonControlStatesFor(bool addonBusy, bool launcherBusy, int selectedAddon, std::size_t shownCount,
                                         std::string_view clientPath);

// The rows the table shows: the addons whose name, version, source and description together contain every word of
// the filter, in order.
std::vector<Addon> narrowAddons(const std::vector<Addon>& all, std::string_view filter);

// The description line for a selected addon.
std::string addonDescription(const Addon& addon);

// "1 compatible addon shown", "2 compatible addons shown".
std::string shownCountText(std::size_t shown);
// The count, followed by the failure of a source whose results are missing from the list ("; GitHub could not be
// searched: ..."), so that a partial list never reads as the whole answer.
std::string shownListText(std::size_t shown, const Error& sourceFailure);

// The confirmation asked before an addon is installed.
std::string installConfirmationTitle();
// `edited` names the files of the installed copy that the player changed, which the installation replaces.
std::string installConfirmationText(const Addon& addon, const std::vector<std::string>& edited = {});

// The folders an installation put in place, for a status line, when they are not the title alone: " (folder
// QuestieDev)", " (folders ElvUI, ElvUI_OptionsUI)"; empty when the one folder is named like the title.
std::string installedFoldersNote(const std::string& title, const std::vector<std::string>& folders);
// The status once an addon is installed: "Installed Questie 4.2.1", the version left out when there is none, and the
// folders' note.
std::string installedAddonText(const std::string& title, const InstalledAddons& installed);

inline constexpr std::string_view addonDescriptionPrompt =
    "Select an addon to see its description and install it into the selected client.";

// What the Addons tab shows. The tab implements it with its widgets; every call comes on the UI thread.
class AddonsView {
public:
    virtual ~AddonsView() = default;

    virtual std::string filterText() const = 0;
    // Replaces the table's rows; nothing is selected afterwards.
    virtual void showAddons(const std::vector<Addon>& shown) = 0;
    virtual void clearAddonSelection() = 0;
    virtual void setAddonStatus(const std::string& text) = 0;
    virtual void setAddonDescription(const std::string& text) = 0;
    // Sets the tab's bar (0 to 1) and shows it.
    virtual void showAddonProgress(double fraction) = 0;
    // Hides the tab's bar and puts its value back to 0.
    virtual void hideAddonProgress() = 0;
    virtual void setAddonControls(const AddonControlStates& controls) = 0;
    // A window-modal question with confirm and dismiss buttons, opened without waiting for it. `confirmed` runs
    // later on the UI thread if the user confirms, never when the question is dismissed.
    virtual void confirmInstall(const std::string& title, const std::string& text, std::function<void()> confirmed) = 0;
};

// The Addons tab's decisions: searching the addon sources, narrowing the list, the selection, and installing the
// selected addon after a confirmation. Searches and installations run through the runner, one at a time
// (`addonBusy`); an installation is also a launcher task, holding the task gate. UI thread only; it must live as long
// as the runner may deliver to it.
class AddonsFlow {
public:
    AddonsFlow(AddonsView& view, AddonShell shell, FlowRunner& runner, AddonServices services);

    // The shell's addon hook: every refreshControls ends here.
    void refreshAddonControls();
    // Rebuilds the rows from the last search result and the filter, and drops the selection.
    void applyAddonFilter();
    // The filter's text changed: filters at once, locally, unless a search or installation runs.
    void filterChanged();
    // The user selected the addon at this index of the shown rows; an index outside them undoes the selection.
    void selectAddon(int index);
    // Searches the catalogue and GitHub with the trimmed filter. Refused (false) while a search or installation runs.
    bool startAddonSearch();
    // Validates the client folder, asks for confirmation and installs the selected addon. Refused (false) while
    // something runs or nothing is selected.
    bool installSelectedAddon();

    bool addonBusy() const { return m_addonBusy; }
    const std::vector<Addon>& allAddons() const { return m_allAddons; }
    const std::vector<Addon>& shownAddons() const { return m_shownAddons; }
    int selectedAddon() const { return m_selectedAddon; }

private:
    bool hasSelection() const;
    void finishSearch(const Result<AddonSearch>& found);
    struct Checked {
        Result<ValidatedClient> valid;
        std::vector<std::string> edited;
    };
    void finishValidation(const Addon& addon, const std::string& clientPath, const Checked& checked);
    void install(const Addon& addon, const std::string& clientPath);
    void showInstallProgress(const UpdateProgress& progress);
    void finishInstall(const TaskToken& token, const std::string& title, const Result<InstalledAddons>& result);

    AddonsView& m_view;
    AddonShell m_shell;
    FlowRunner& m_runner;
    AddonServices m_services;

    bool m_addonBusy = false;
    // From a press of Install until its confirmation is asked: a second press in between is ignored.
    bool m_validating = false;
    std::vector<Addon> m_allAddons;
    // The source that failed in the search that gave m_allAddons.
    Error m_sourceFailure;
    std::vector<Addon> m_shownAddons;
    int m_selectedAddon = -1;
};

} // namespace orvane::ui
