/*
 * Keeps the list of realm environments and the choice stored in the settings consistent, and shows
 * both through a view interface. The free functions hold the rules for lookup, menu entries,
 * placement and status text, and the class applies them to a settings record and a list that it
 * holds by reference, so their owner sees each change. Changes of the list or of the choice end in
 * refreshServerButtons, which repairs a choice that names no entry before it labels the buttons.
 */
#include "launcher/flows/environments.h"

#include "launcher/layouts/launcher_layouts.h"
#include "launcher/shell/identity.h"

#include "base/text.h"

#include <utility>

namespace orvane::ui {

std::vector<RealmEnvironment> builtInEnvironments(std::string_view logonHost)
{
    std::string realmlist = std::string(logonHost) + ":3724";
    return {
        {defaultEnvironmentId, "PTR", realmlist, "PTR"},
        {"orvane", "Duskhollow", realmlist, "Duskhollow"},
    };
}

void applyDefaultEnvironment(Settings& s)
{
    // Only an empty choice is filled in; an ID that names no environment passes through and is
    // repaired by refreshServerButtons.
    if (s.Environment.empty())
        s.Environment = defaultEnvironmentId;
}

std::optional<RealmEnvironment> findEnvironment(const std::vector<RealmEnvironment>& environments, std::string_view id)
{
    for (const RealmEnvironment& environment : environments) {
        if (environment.ID == id)
            return environment;
    }
    return std::nullopt;
}

std::vector<ServerMenuEntry> serverMenuEntries(const std::vector<RealmEnvironment>& environments,
                                               std::string_view selectedId)
{
    std::vector<ServerMenuEntry> entries;
    entries.reserve(environments.size());
    // Only the first of several environments with one ID is the selected one, as only it is ever found.
    bool found = false;
    for (const RealmEnvironment& environment : environments) {
        // With the IDs a, b, a and "a" selected, the flags are true, false, false.
        bool selected = !found && environment.ID == selectedId;
        found = found || selected;
        entries.push_back({environment.ID, environment.Name, selected});
    }
    return entries;
}

LayoutRect serverMenuPlacement(LayoutPoint buttonPosition, double buttonWidth, std::size_t entryCount)
{
    // Three entries of 42 units make a height of 126, so a button at y 600 gets a menu whose top
    // is at 474.
    double height = static_cast<double>(entryCount) * menuItemHeight;
    return {buttonPosition.x, buttonPosition.y - height, buttonWidth, height};
}

std::optional<std::string> statusAfterServerChange(std::string_view status, bool contentUpToDate)
{
    // The text must begin with these words, in any letter case; a status that has them further on
    // stays.
    if (!asciiLower(status).starts_with("launch error:"))
        return std::nullopt;
    if (contentUpToDate)
        return std::string("Client ready");
    return std::string("Server changed. Complete verification before playing.");
}

ServerEnvironments::ServerEnvironments(Settings& settings, std::vector<RealmEnvironment>& environments,
                                       ServerEnvironmentsView& view, SaveFunction save,
                                       std::function<bool()> contentUpToDate)
    : m_settings(settings), m_environments(environments), m_view(view), m_save(std::move(save)),
      m_contentUpToDate(std::move(contentUpToDate))
{
}

std::optional<RealmEnvironment> ServerEnvironments::selectedEnvironment() const
{
    return findEnvironment(m_environments, m_settings.Environment);
}

void ServerEnvironments::refreshServerButtons()
{
    // With an empty list neither branch runs: the stored ID is kept, nothing is saved and the
    // buttons get an empty name.
    std::string name;
    if (std::optional<RealmEnvironment> selected = selectedEnvironment()) {
        name = selected->Name;
    } else if (!m_environments.empty()) {
        m_settings.Environment = m_environments.front().ID;
        m_save(m_settings);
        name = m_environments.front().Name;
    }
    m_view.setServerName(name);
}

void ServerEnvironments::applyManifestEnvironments(const std::vector<RealmEnvironment>& realms,
                                                   const std::string& defaultId)
{
    if (realms.empty())
        return;
    m_environments = realms;
    // The list is replaced first, so the lookup runs on the new realms. With realms a and b and
    // the choice "ptr", a default of b is selected without saving, while a default of c names
    // nothing and refreshServerButtons falls back to a and saves it.
    if (!selectedEnvironment() || (!m_environmentStored && findEnvironment(realms, defaultId)))
        m_settings.Environment = defaultId;
    refreshServerButtons();
}

void ServerEnvironments::openServerMenu()
{
    if (m_menuOpen) {
        closeServerMenu();
        return;
    }
    m_view.showServerMenu(serverMenuEntries(m_environments, m_settings.Environment));
    m_menuOpen = true;
}

void ServerEnvironments::closeServerMenu()
{
    m_view.hideServerMenu();
    m_menuOpen = false;
}

void ServerEnvironments::selectEnvironment(const std::string& id)
{
    m_settings.Environment = id;
    // From here on a manifest's default no longer overrides the choice as long as the list still
    // holds it.
    m_environmentStored = true;
    m_save(m_settings);
    refreshServerButtons();
    closeServerMenu();
    noteServerChanged();
}

void ServerEnvironments::noteServerChanged()
{
    // An empty function counts as not up to date; calling it would throw.
    bool upToDate = m_contentUpToDate && m_contentUpToDate();
    if (std::optional<std::string> status = statusAfterServerChange(m_view.statusText(), upToDate))
        m_view.setStatusText(*status);
}

} // namespace orvane::ui
