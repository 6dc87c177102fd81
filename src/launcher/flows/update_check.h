#pragma once

#include "launcher/tasks/flow_runner.h"

#include "core/config/service_config.h"
#include "core/manifest/manifest.h"
#include "core/selfupdate/selfupdate.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::ui {

// How long the window stays after the updater has started, so that its last message can be read.
inline constexpr std::chrono::milliseconds updaterCloseDelay{500};

// The services behind the launcher update. Both run on a worker.
struct launcherUpdateServices {
    std::function<Result<Manifest>()> FetchManifest;
    std::function<Result<bool>(const textProgress&, const Manifest&)> StartLauncherUpdateWithProgress;
    // Whether the system's package manager installs newer releases, not the launcher itself. None: the launcher.
    std::function<bool()> UpdatedByPackageManager;
};

// The real services, reaching the server that `config` names.
launcherUpdateServices launcherUpdateServicesFor(serviceConfig config);

// Whether the manifest names a launcher release for this platform that is newer than `currentVersion`.
bool offersNewerLauncher(const Manifest& manifest, std::string_view currentVersion);

// What the check says when a newer release is offered and the system's package manager installs it.
std::string packageManagerUpdateText(const std::string& version);

// Whether start-up updates the launcher: `AutoUpdate` on, the manifest fetched and a newer release offered.
bool automaticUpdateDue(bool autoUpdate, const Result<Manifest>& fetched, std::string_view currentVersion);

// What the launcher update shows. Every call comes on the UI thread.
class launcherUpdateView {
public:
    virtual ~launcherUpdateView() = default;

    // The shell's `setBusy`: sets or clears `launcherBusy`, shows the status text and refreshes the controls.
    virtual void setBusy(bool busy, const std::string& status) = 0;
    virtual bool busy() const = 0;
    // A progress message of the update in the status line.
    virtual void setStatusText(const std::string& text) = 0;
    // Closes the window after the delay, which ends the process so that the updater can replace the executable.
    virtual void closeWindowAfter(std::chrono::milliseconds delay) = 0;
};

// The automatic launcher update at start-up and the on-demand check behind the circular-arrow button. It lives on
// the UI thread; the runner must drop its steps once it is gone.
class launcherUpdateCheck {
public:
    launcherUpdateCheck(launcherUpdateView& view, flowRunner& runner, launcherUpdateServices services,
                        std::string currentVersion);

    // A tap on the button. Whatever `AutoUpdate` says, a newer release is installed. Refused (false) while a
    // launcher task or an update of this check's own runs.
    bool checkLauncherUpdate();

    // Start-up's update step, given the start-up fetch. Unless the updater starts (the window then closes), the
    // start-up task goes on with `goOn`, also after a failed update.
    void runAutomaticUpdate(bool autoUpdate, const Result<Manifest>& fetched, std::function<void()> goOn);

    // Between the start of a check or an update and its outcome; stays set once the updater runs.
    bool running() const { return m_running; }

private:
    enum class outcome { updaterStarted, failed, nothingStarted };
    struct startResult {
        outcome Outcome = outcome::nothingStarted;
        std::string Message;
    };

    // Stages and starts the release on a worker, then hands the outcome to `done` on the UI thread.
    void startUpdate(Manifest manifest, std::function<void(const startResult&)> done);
    // Closes the window once the updater runs (true); otherwise ends the check, showing a failure.
    bool finishUpdate(const startResult& started);
    bool updatedByPackageManager() const;

    launcherUpdateView& m_view;
    flowRunner& m_runner;
    launcherUpdateServices m_services;
    std::string m_currentVersion;
    bool m_running = false;
};

} // namespace orvane::ui
