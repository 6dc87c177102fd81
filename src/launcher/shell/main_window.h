#pragma once

#include "core/config/service_config.h"
#include "core/manifest/manifest.h"
#include "core/settings/settings.h"
#include "launcher/flows/addons_flow.h"
#include "launcher/flows/client_pipeline.h"
#include "launcher/flows/environments.h"
#include "launcher/flows/installed_addons_flow.h"
#include "launcher/flows/play_flow.h"
#include "launcher/flows/saved_accounts.h"
#include "launcher/flows/shell_controls.h"
#include "launcher/flows/startup_flow.h"
#include "launcher/flows/update_check.h"
#include "launcher/shell/server_menu.h"
#include "launcher/shell/window_attention.h"
#include "launcher/tasks/background_task.h"
#include "launcher/tasks/task_gate.h"
#include "platform/wine_version.h"

#include "core/news/news.h"
#include "launcher/flows/news_feed.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;

namespace orvane::ui {

class AccountsTab;
class AddonsTab;
class ClientTab;
class CanvasImage;
class ConfigurationTab;
class SecretClipboard;
class ServerMenuOverlay;
class StatusIcon;
class StepRow;
class BorderedButton;
class ElidedLabel;
class HoverIconButton;
class HoverTabButton;
class NewsTab;

// The folder-open dialog: opened over the window without waiting for it; `answer` later receives the chosen
// folder, and is never called when the dialog is cancelled.
using FolderChooser = std::function<void(QWidget& window, std::function<void(std::string folder)> answer)>;

// Everything the window reaches outside itself. The real program uses defaultWindowServices; tests point the
// services at a loopback server or make one fail.
struct WindowServices {
    std::string LogonHost;
    std::function<void(const Settings& record)> saveSettings;
    // Start-up's first step; its outcome is ignored.
    std::function<void(const std::string& clientPath)> CleanupObsoleteVersions;
    // Validation, content check and installation; their saveSettings is replaced by the one above.
    PipelineServices pipeline;
    // The manifest fetch (also start-up's) and the launcher update.
    LauncherUpdateServices launcherUpdate;
    // PLAY and the account tiles.
    LaunchServices launch;
    FolderChooser chooseFolder;
    // The news list, on a worker; and the system browser, for the web links of the news cards.
    std::function<Result<std::vector<NewsItem>>()> FetchNews;
    // The last news loaded, for a start without the server; empty keeps none. The program keeps it in the update
    // cache folder (newsArchiveIn).
    NewsArchive newsArchive;
    std::function<void(const QUrl& url)> openUrl;
    // The launcher's log (a line at a time, from the UI thread) and the folder that holds it; the servers it talks
    // to, for the log's first lines.
    std::function<void(const std::string& line)> log;
    std::string logFolder;
    std::string serverAddresses;
    // Shows a folder (the log's) in the desktop's file manager, on a worker; the error says why nothing showed it.
    std::function<Error(const std::string& folder)> showFolder;
    // For the diagnostics the Configuration tab copies: the system the launcher runs on (asked on a worker), and
    // the Wine under it.
    std::function<std::string()> describeSystem;
    std::optional<platform::WineVersion> wine;
    // Saved accounts' passwords, and how long one stays on the clipboard after a launch put it there.
    CredentialServices credentials;
    std::chrono::milliseconds clipboardKeep = std::chrono::minutes(1);
    // The Addons tab's search, validation and installation.
    AddonServices addons;
    // The Addons tab's Installed view: the addon folder, roll backs, removals and restores.
    InstalledAddonServices installedAddons;
    // Told what the window shows on its taskbar button and in the notification area, for tests.
    AttentionObservers attention;
};

WindowServices defaultWindowServices(const ServiceConfig& config);

// The tabs, in the order of the tab bar.
enum class TabIndex { News = 0, Accounts = 1, Client = 2, Addons = 3, Configuration = 4 };
inline constexpr int tabCount = 5;

// The launcher's one window: backdrop and statue, the header, the tab bar over the selected panel, the STATUS
// column and the bottom bar. It owns the state every flow shares (the settings record, the environments, the four
// flags) and shows what the flows decide; it decides nothing itself. Everything here runs on the UI thread;
// background work reports back through the window as context, so a closed window drops late results.
class MainWindow final : public QWidget,
                         private PipelineView,
                         private ServerEnvironmentsView,
                         private LauncherUpdateView {
    Q_OBJECT

public:
    // Builds the window with the News tab selected and repairs an unknown stored environment (saving it). The
    // Accounts, Addons and Configuration tabs, which the first frame does not show, are built just after the window
    // is first painted, or at once when something asks for them.
    MainWindow(Settings loaded, WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What loading the settings found, before start(): whether the file chose an environment, and where a file
    // that could not be read was kept (the status line says so once when start-up ends).
    void noteSettingsLoad(bool environmentStored, const std::string& unreadableCopy);

    // The first actions and the start-up task: clean-up, manifest, environments, automatic launcher update,
    // "Ready", and the validation of a configured client. Returns at once.
    void start();

    // Once the window is closed: no task starts any more, the running one is asked to stop and its last steps run,
    // for at most `limit`, so that it ends as a failure does (every file old or new, no staging folder left). True
    // when no task runs any more; a launcher update whose updater runs is not waited for.
    bool finishRunningTask(std::chrono::milliseconds limit);

    void selectTab(int index);
    int selectedTab() const { return m_selectedTab; }

    // The backdrop and the statue are drawn; they come a moment after the window appears.
    bool artworkIsShown() const { return m_artworkShown; }

    const Settings& currentSettings() const { return m_settings; }
    const std::vector<RealmEnvironment>& environments() const { return m_environments; }
    const ShellFlags& flags() const { return m_flags; }
    QString status() const;
    ElidedLabel* statusLabel() const { return m_status; }

    // The window's controls, for its tests and its pictures.
    StepRow* stepRow(PipelineStep step) const { return m_steps[static_cast<std::size_t>(step)]; }
    BorderedButton* selectClientButton() const;
    BorderedButton* playButton() const { return m_play; }
    BorderedButton* cancelButton() const { return m_cancel; }
    TaskGate& gate() { return m_gate; }
    BorderedButton* serverButton() const { return m_server; }
    HoverIconButton* updateCheckButton() const { return m_updateCheck; }
    HoverTabButton* tabButton(int index) const { return m_tabs[static_cast<std::size_t>(index)]; }
    QWidget* panel(int index) const
    {
        if (!m_panels[static_cast<std::size_t>(index)])
            laterTabs();
        return m_panels[static_cast<std::size_t>(index)];
    }
    QWidget* tabContent() const { return m_tabContent; }
    QWidget* tabBar() const { return m_tabBar; }
    QWidget* header() const { return m_header; }
    QWidget* bottomBar() const { return m_bottomBar; }
    QWidget* statusColumn() const { return m_statusColumn; }
    QWidget* leftColumn() const { return m_leftColumn; }
    QProgressBar* progressBar() const { return m_progress; }
    ElidedLabel* clientPathLabel() const;
    StatusIcon* clientStatusIcon() const;
    ClientTab* clientTab() const { return m_client; }
    ConfigurationTab* configurationTab() const { return laterTabs().configuration; }
    // Launches for PLAY and the account tiles.
    PlayFlow& launcher() const { return *m_playFlow; }
    NewsTab* newsTab() const { return m_news; }
    AccountsTab* accountsTab() const { return laterTabs().accounts; }
    AddonsTab* addonsTab() const { return laterTabs().addons; }
    // The open SERVER menu, or none.
    ServerMenuOverlay* serverMenu() const { return m_serverMenu; }

Q_SIGNALS:
    void artworkShown();

private:
    struct LaterTabs {
        ConfigurationTab* configuration;
        AccountsTab* accounts;
        AddonsTab* addons;
    };
    // The tabs the first frame does not show, built on first use. Building them changes what the window holds but
    // not what it is, so the const accessors may ask for them.
    LaterTabs laterTabs() const;
    void buildLaterTabs();
    void build();
    void loadArtwork();
    QWidget* buildHeader();
    QWidget* buildBottomBar();
    QWidget* buildStatusColumn();
    QWidget* buildTabArea();
    void setTabOrder();
    void save(const Settings& record);
    void chooseClientFolder();
    void confirmPlayAnyway(const std::string& reason, std::function<void()> playAnyway);
    // After a launch that started the game, with `CloseAfterLaunch` set.
    void closeAfterLaunch();
    // The Configuration tab's log buttons.
    void showLogFolder();
    void copyDiagnosticsToClipboard();
    void log(const std::string& line) const;
    // A task that starts or ends goes to the log, an ended one with its duration and the status it left.
    void logTaskChange();

    // PipelineView
    void setStep(PipelineStep step, StepState state, const std::string& detail) override;
    void setStatus(const std::string& text) override;
    void showProgressValue(double fraction) override;
    void hideProgress() override;
    void setClientPathText(const std::string& text) override;
    void setClientState(ClientState state) override;
    void setControls(const ControlStates& controls) override;
    void showTaskEnd(const TaskEnd& end) override;
    // ServerEnvironmentsView
    void setServerName(const std::string& name) override;
    void showServerMenu(const std::vector<ServerMenuEntry>& entries) override;
    void hideServerMenu() override;
    std::string statusText() const override;
    // ServerEnvironmentsView and LauncherUpdateView
    void setStatusText(const std::string& text) override;
    // LauncherUpdateView
    void closeWindowAfter(std::chrono::milliseconds delay) override;

    Settings m_settings;
    std::vector<RealmEnvironment> m_environments;
    ShellFlags m_flags;
    WindowServices m_services;
    BackgroundFlowRunner m_runner{this};
    // Before the flows, which it outlives. Work waiting for it starts from the event loop, after the step that
    // freed it.
    TaskGate m_gate{[this] {
                        logTaskChange();
                        if (m_attention)
                            m_attention->flow().setRunning(m_gate.holder());
                        if (m_shell)
                            m_shell->refreshControls();
                    },
                    [this](std::function<void()> next) { QTimer::singleShot(0, this, std::move(next)); }};
    // Before the flows, whose tasks it follows.
    std::unique_ptr<WindowAttention> m_attention;

    ElidedLabel* m_status = nullptr;
    SecretClipboard* m_clipboard = nullptr;
    std::optional<LauncherTask> m_loggedTask;
    std::chrono::steady_clock::time_point m_loggedTaskStart;
    std::string m_statusText = "Starting launcher\u2026";
    QProgressBar* m_progress = nullptr;
    std::array<StepRow*, 3> m_steps{};
    ClientTab* m_client = nullptr;
    BorderedButton* m_play = nullptr;
    BorderedButton* m_cancel = nullptr;
    BorderedButton* m_server = nullptr;
    HoverIconButton* m_updateCheck = nullptr;
    std::array<HoverTabButton*, tabCount> m_tabs{};
    std::array<QWidget*, tabCount> m_panels{};
    ConfigurationTab* m_configuration = nullptr;
    NewsTab* m_news = nullptr;
    AccountsTab* m_accounts = nullptr;
    AddonsTab* m_addons = nullptr;
    // start() asked for the addon search before the later tabs were built.
    bool m_addonSearchPending = false;
    QWidget* m_tabContent = nullptr;
    QWidget* m_tabBar = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_bottomBar = nullptr;
    QWidget* m_statusColumn = nullptr;
    QWidget* m_leftColumn = nullptr;
    QPointer<ServerMenuOverlay> m_serverMenu;
    CanvasImage* m_backdrop = nullptr;
    CanvasImage* m_statue = nullptr;
    bool m_artworkShown = false;
    int m_selectedTab = -1;

    std::unique_ptr<ShellControls> m_shell;
    std::unique_ptr<ClientPipeline> m_pipeline;
    std::unique_ptr<ServerEnvironments> m_servers;
    std::unique_ptr<LauncherUpdateCheck> m_launcherUpdate;
    std::unique_ptr<PlayFlow> m_playFlow;
    std::unique_ptr<StartupFlow> m_startup;
};

} // namespace orvane::ui
