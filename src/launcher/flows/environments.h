#pragma once

#include "core/manifest/manifest.h"
#include "core/settings/settings.h"

#include "launcher/layouts/geometry.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui {

// The environments offered until the manifest brings its own realms, in menu order: "ptr" ("PTR") first, then
// "orvane" ("Duskhollow"), both on the logon host's port 3724.
std::vector<RealmEnvironment> builtInEnvironments(std::string_view logonHost);

// Loaded settings without an environment select "ptr"; only in memory, the next save writes it.
void applyDefaultEnvironment(Settings& s);

// The first environment whose ID equals `id` exactly (letter case counts).
std::optional<RealmEnvironment> findEnvironment(const std::vector<RealmEnvironment>& environments, std::string_view id);

// One entry of the SERVER menu.
struct ServerMenuEntry {
    std::string ID;
    std::string Name;
    // The environment the settings select.
    bool Selected = false;

    bool operator==(const ServerMenuEntry&) const = default;
};

// The menu's entries: every environment in list order, named by its `Name`.
std::vector<ServerMenuEntry> serverMenuEntries(const std::vector<RealmEnvironment>& environments,
                                               std::string_view selectedId);

// Where the open menu lies on the window: as wide as the SERVER button, one 42-unit row per entry, its bottom edge on
// the button's top edge and its left edge on the button's left edge.
LayoutRect serverMenuPlacement(LayoutPoint buttonPosition, double buttonWidth, std::size_t entryCount);

// The status line after the user picked another environment, or nothing when it stays: only a launch error is
// replaced, since it may not hold for the new environment.
std::optional<std::string> statusAfterServerChange(std::string_view status, bool contentUpToDate);

// What the server selector shows. Every call comes on the UI thread.
class ServerEnvironmentsView {
public:
    virtual ~ServerEnvironmentsView() = default;

    // Every button that carries the selected environment's name shows this text.
    virtual void setServerName(const std::string& name) = 0;
    // Opens the menu with these entries above the SERVER button and sets the button's dropdown-open flag.
    virtual void showServerMenu(const std::vector<ServerMenuEntry>& entries) = 0;
    // Removes the menu if it is shown and clears the dropdown-open flag.
    virtual void hideServerMenu() = 0;
    virtual std::string statusText() const = 0;
    virtual void setStatusText(const std::string& text) = 0;
};

// The server environments and their selector: the list, the stored choice and its repair, the menu, the merge with
// the manifest's realms. It changes the settings record and the list it is given, so it lives on the UI thread
// and a worker hands it the manifest's realms through the UI thread.
class ServerEnvironments {
public:
    using SaveFunction = std::function<void(const Settings&)>;

    ServerEnvironments(Settings& settings, std::vector<RealmEnvironment>& environments, ServerEnvironmentsView& view,
                       SaveFunction save, std::function<bool()> contentUpToDate);

    const std::vector<RealmEnvironment>& environments() const { return m_environments; }
    std::optional<RealmEnvironment> selectedEnvironment() const;

    // Falls back to the first environment (and saves) when the stored ID names none, then labels the buttons.
    void refreshServerButtons();

    // The manifest's realms replace the list unless there are none. A selection they do not hold moves to the
    // manifest's default, kept in memory only while that default exists; otherwise to the first realm, saved.
    void applyManifestEnvironments(const std::vector<RealmEnvironment>& realms, const std::string& defaultId);

    // Whether the settings file chose the environment (the default: true). Until the player chooses one, the
    // manifest's default wins over the built-in one, and the choice is not written: the operator's default stays
    // in force for a player who never chose.
    void setEnvironmentStored(bool stored) { m_environmentStored = stored; }
    bool environmentStored() const { return m_environmentStored; }

    // A tap on SERVER: opens the menu, or closes it when it is open.
    void openServerMenu();
    void closeServerMenu();
    bool menuOpen() const { return m_menuOpen; }

    // A tap on a menu entry. Saves even when the entry is the current choice.
    void selectEnvironment(const std::string& id);

    void noteServerChanged();

private:
    Settings& m_settings;
    std::vector<RealmEnvironment>& m_environments;
    ServerEnvironmentsView& m_view;
    SaveFunction m_save;
    std::function<bool()> m_contentUpToDate;
    bool m_menuOpen = false;
    bool m_environmentStored = true;
};

} // namespace orvane::ui
