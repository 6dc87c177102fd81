#pragma once

#include "launcher/flows/shell_controls.h"
#include "launcher/tasks/flow_runner.h"

#include "core/config/service_config.h"
#include "core/manifest/manifest.h"
#include "core/selfupdate/release_return.h"
#include "core/selfupdate/selfupdate.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::ui {

// How long the window stays after the updater has started, so that its last message can be read.
inline constexpr std::chrono::milliseconds updaterCloseDelay{500};

// The services behind the launcher update. Both run on a worker.
struct LauncherUpdateServices {
    std::function<Result<Manifest>()> FetchManifest;
    std::function<Result<bool>(const TextProgress&, const Manifest&, const CancelSignal&)>
        StartLauncherUpdateWithProgress;
    // Whether the system's package manager installs newer releases, not the launcher itself. None: the launcher.
    std::function<bool()> UpdatedByPackageManager;
    // Whether start-up passes over this release, as its updater did not come up here before. None: it never does.
    std::function<bool(const std::string& version)> HeldBack;
    // How this release came back when it was installed here, if not as itself; start-up then passes over it.
    // None: it never does.
    std::function<std::optional<ReleaseReturn>(const LauncherRelease&)> HeldBackReturn;
    // Start-up's look at the release the last updater was to install (reads and clears the update cache's record).
    // Runs on a worker. None: nothing is expected.
    std::function<ReleaseReturn()> CheckReleaseReturn;
};

// The real services, reaching the server that `config` names.
LauncherUpdateServices launcherUpdateServicesFor(ServiceConfig config);

// Whether the manifest names a launcher release for this platform that is newer than `currentVersion`.
bool offersNewerLauncher(const Manifest& manifest, std::string_view currentVersion);

// What the check says when a newer release is offered and the system's package manager installs it.
std::string packageManagerUpdateText(const std::string& version);

// What start-up says when it passes over a release whose updater did not come up here before.
std::string heldBackUpdateText(const std::string& version);

// What start-up says, in place of "Ready", when the launcher that came back after an update is not the release the
// updater was to install; empty when there is nothing to say.
std::string releaseReturnText(const ReleaseReturn& back);

// What start-up says when it passes over a release that did not come back as itself here before.
std::string heldBackReturnText(const ReleaseReturn& back);

// What the on-demand check says as it tries such a release all the same.
std::string retryHeldBackText(const ReleaseReturn& back);

// Whether start-up updates the launcher: `AutoUpdate` on, the manifest fetched and a newer release offered.
bool automaticUpdateDue(bool autoUpdate, const Result<Manifest>& fetched, std::string_view currentVersion);

// The status line when a launcher task is asked for while another runs.
inline constexpr std::string_view pleaseWaitStatus = "Please wait for the current launcher task to finish";

// What the launcher update shows besides the shell's status line and controls. Every call comes on the UI thread.
class LauncherUpdateView {
public:
    virtual ~LauncherUpdateView() = default;

    // A progress message of the update in the status line.
    virtual void setStatusText(const std::string& text) = 0;
    // Closes the window after the delay, which ends the process so that the updater can replace the executable.
    virtual void closeWindowAfter(std::chrono::milliseconds delay) = 0;
};

// The automatic launcher update at start-up and the on-demand check behind the circular-arrow button. It lives on
// the UI thread; the runner must drop its steps once it is gone.
class LauncherUpdateCheck {
public:
    LauncherUpdateCheck(LauncherUpdateView& view, ShellControls& shell, FlowRunner& runner,
                        LauncherUpdateServices services, std::string currentVersion);

    // A tap on the button: a launcher task of its own. Whatever `AutoUpdate` says, a newer release is installed.
    // Refused (false, with "please wait" in the status line) while another launcher task runs.
    bool checkLauncherUpdate();

    // Start-up's update step, given the start-up fetch, within start-up's task. Unless the updater starts (the
    // window then closes, and the task never ends), start-up goes on with `goOn`, also after a failed or cancelled
    // update.
    void runAutomaticUpdate(bool autoUpdate, const Result<Manifest>& fetched, const TaskToken& startup,
                            std::function<void()> goOn);

    // The updater runs and the window is closing for it.
    bool updaterStarted() const { return static_cast<bool>(m_updaterStarted); }

private:
    enum class StartOutcome { updaterStarted, failed, cancelled, nothingStarted };
    struct StartResult {
        StartOutcome Outcome = StartOutcome::nothingStarted;
        std::string Message;
    };

    // Stages and starts the release on a worker, then hands the outcome to `done` on the UI thread.
    void startUpdate(Manifest manifest, const TaskToken& token, std::function<void(const StartResult&)> done);
    // Tells the window how a staging that ran ended.
    void showEnd(const StartResult& started);
    bool updatedByPackageManager() const;
    std::optional<ReleaseReturn> heldBackReturnOf(const LauncherRelease& release) const;

    LauncherUpdateView& m_view;
    ShellControls& m_shell;
    FlowRunner& m_runner;
    LauncherUpdateServices m_services;
    std::string m_currentVersion;
    // Once the updater runs, the window is closing: its task keeps the gate until then.
    TaskToken m_updaterStarted;
};

} // namespace orvane::ui
