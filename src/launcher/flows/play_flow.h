#pragma once

#include "base/error.h"
#include "core/config/service_config.h"
#include "core/content/content.h"
#include "core/manifest/manifest.h"
#include "core/progress/progress.h"
#include "core/settings/settings.h"
#include "launcher/flows/shell_controls.h"
#include "launcher/tasks/flow_runner.h"
#include "platform/credentials.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::ui {

// The services a launch calls. All but copyPassword run on a worker; copyPassword runs on the UI thread.
struct LaunchServices {
    std::function<Result<ContentStatus>(const std::string& clientFolder)> CheckContent;
    std::function<Result<std::string>(const std::string& clientFolder, const ProgressCallback& progress,
                                      const CancelSignal& cancel)>
        UpdateWithDetailedProgress;
    std::function<Error(const std::string& clientFolder, const std::string& realmlist, const std::string& realmName)>
        ConfigureRealm;
    std::function<Error(const std::string& clientFolder)> Launch;
    std::function<Error(const std::string& clientFolder, const std::string& accountName)> LaunchWithAccount;
    std::function<Result<platform::StoredCredential>(const std::string& profileId)> ReadAccountCredential;
    // Puts a saved account's password on the clipboard, replacing what was there; returns a sentence for the
    // player about it (when it will be cleared), or nothing.
    std::function<std::string(const std::string& password)> copyPassword;
    // Asks whether to start the game although its files could not be checked (the reason names the error);
    // `playAnyway` runs on the UI thread if the player agrees, never otherwise. Without it the launch just fails.
    std::function<void(const std::string& reason, std::function<void()> playAnyway)> confirmPlayAnyway;
    // Closes the window once a launch has started the game, when the settings ask for it (`CloseAfterLaunch`);
    // never after a launch that failed. Runs on the UI thread, after the launch's last step.
    std::function<void()> closeWindow;
};

// The real services (copyPassword excepted: the window sets it), talking to the server that `config` names.
LaunchServices defaultLaunchServices(ServiceConfig config);

// How a launch reports to the place it was started from. Each runs on the UI thread and may be empty.
struct LaunchReports {
    std::function<void(const std::string& message)> progress;
    std::function<void()> success;
    std::function<void(const Error& error)> error;
};

// The status line while a launch waits for the check that runs.
inline constexpr std::string_view launchWaitingStatus = "The game starts once the client check is done\u2026";

// The status line after a failed PLAY: "Launch error: " and the error's text, with advice when the realm could
// not be configured.
std::string launchErrorStatus(const Error& error);

// The realm step of every launch: the selected environment written into the client's configuration.
Error configureSelectedRealm(const std::optional<RealmEnvironment>& selected, const std::string& clientFolder,
                             const LaunchServices& services);

// What the store that keeps the passwords is called in messages: the Windows Credential Manager on Windows, the
// system keyring elsewhere.
std::string credentialStoreName();

// Starts the game through one pre-launch pipeline: check the managed content, install and verify what is outdated,
// write the selected realm, and only then start the game, for a saved account or without one. It shares the
// shell's flags, rows, status line and progress bar with the client pipeline, so a launch also repairs the client.
// UI thread only; the service calls run through the runner.
class PlayFlow {
public:
    using SelectedEnvironmentFunction = std::function<std::optional<RealmEnvironment>()>;

    PlayFlow(Settings& record, SelectedEnvironmentFunction selectedEnvironment, ShellControls& shell,
             FlowRunner& runner, LaunchServices services);

    // A tap on PLAY: for the default account when one is set, else without an account. Errors go to the status
    // line. During a client check (start-up's too) the launch waits for it and then starts; a second tap, while a
    // launch waits or runs, does nothing.
    void play();
    // A tap on an account tile: launches for that profile. `showAccountsStatus` sets the Accounts tab's status
    // label, which follows the launch; an error also reaches the status line as "Launch stopped: ".
    void launchFromTile(const AccountProfile& profile, std::function<void(const std::string&)> showAccountsStatus);

    // The pipeline itself, for a saved account (its profile ID) or without one. It holds the task gate; during a
    // client check it waits for it, during any other task it is refused with "please wait".
    void runLaunchPipeline(std::optional<std::string> accountId, LaunchReports reports);

private:
    // `skipCheck`: the player chose to play although the server could not be reached; nothing is checked or
    // installed, the realm is written and the game started.
    void runLaunchPipeline(std::optional<std::string> accountId, LaunchReports reports, bool skipCheck);
    struct PreparedLaunch;
    void finish(const TaskToken& token, const PreparedLaunch& prepared, const Error& launchError,
                const LaunchReports& reports);
    void showInstallProgress(const UpdateProgress& progress, const LaunchReports& reports);

    Settings& m_settings;
    SelectedEnvironmentFunction m_selectedEnvironment;
    ShellControls& m_shell;
    FlowRunner& m_runner;
    LaunchServices m_services;
    // What the last launch said about the password it put on the clipboard.
    std::string m_copyNote;
};

} // namespace orvane::ui
