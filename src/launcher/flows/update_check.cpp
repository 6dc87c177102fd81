#include "launcher/flows/update_check.h"

#include <memory>
#include <optional>
#include <utility>

namespace orvane::ui {

launcherUpdateServices launcherUpdateServicesFor(serviceConfig config)
{
    auto shared = std::make_shared<const serviceConfig>(std::move(config));
    return {
        [shared] { return FetchManifest(*shared); },
        [shared](const textProgress& progress, const Manifest& manifest, const cancelSignal& cancel) {
            return StartLauncherUpdateWithProgress(*shared, progress, manifest, cancel);
        },
        [] { return runningLauncherUpdater() == launcherUpdater::packageManager; },
    };
}

bool offersNewerLauncher(const Manifest& manifest, std::string_view currentVersion)
{
    const std::optional<LauncherRelease>& release = launcherReleaseFor(manifest);
    return release && compareVersions(release->Version, currentVersion) > 0;
}

std::string packageManagerUpdateText(const std::string& version)
{
    return "Launcher " + version + " is available: update it with your system's package manager";
}

bool automaticUpdateDue(bool autoUpdate, const Result<Manifest>& fetched, std::string_view currentVersion)
{
    return autoUpdate && fetched.ok() && offersNewerLauncher(fetched.value, currentVersion);
}

launcherUpdateCheck::launcherUpdateCheck(launcherUpdateView& view, shellControls& shell, flowRunner& runner,
                                         launcherUpdateServices services, std::string currentVersion)
    : m_view(view), m_shell(shell), m_runner(runner), m_services(std::move(services)),
      m_currentVersion(std::move(currentVersion))
{
}

bool launcherUpdateCheck::checkLauncherUpdate()
{
    // The button is disabled while a task runs; a tap queued before that took effect is refused all the same.
    const taskToken token = m_shell.begin(launcherTask::launcherUpdate, "Checking for launcher updates\u2026");
    if (!token) {
        m_shell.setStatus(std::string(pleaseWaitStatus));
        return false;
    }
    runThen<Result<Manifest>>(
        m_runner, [fetch = m_services.FetchManifest](const flowRunner::poster&) { return fetch(); },
        [this, token](Result<Manifest> fetched) {
            if (!fetched.ok()) {
                m_shell.end(token, "Launcher update check failed: " + fetched.error.text());
                return;
            }
            if (!offersNewerLauncher(fetched.value, m_currentVersion)) {
                m_shell.end(token, "Launcher is up to date");
                return;
            }
            if (updatedByPackageManager()) {
                m_shell.end(token, packageManagerUpdateText(launcherReleaseFor(fetched.value)->Version));
                return;
            }
            startUpdate(std::move(fetched.value), token, [this, token](const startResult& started) {
                switch (started.Outcome) {
                case outcome::updaterStarted:
                    // The task holds the gate until the window is gone.
                    m_updaterStarted = token;
                    m_view.closeWindowAfter(updaterCloseDelay);
                    return;
                case outcome::failed:
                    m_shell.end(token, started.Message);
                    return;
                case outcome::nothingStarted:
                    m_shell.end(token, "Launcher is up to date");
                    return;
                }
            });
        });
    return true;
}

void launcherUpdateCheck::runAutomaticUpdate(bool autoUpdate, const Result<Manifest>& fetched, const taskToken& startup,
                                             std::function<void()> goOn)
{
    // A release the package manager installs is left to it (the on-demand check says so).
    if (!automaticUpdateDue(autoUpdate, fetched, m_currentVersion) || updatedByPackageManager()) {
        goOn();
        return;
    }
    startup.become(launcherTask::launcherUpdate);
    m_shell.setStatus("Downloading launcher update\u2026");
    startUpdate(fetched.value, startup, [this, startup, goOn = std::move(goOn)](const startResult& started) {
        if (started.Outcome == outcome::updaterStarted) {
            m_updaterStarted = startup;
            m_view.closeWindowAfter(updaterCloseDelay);
            return;
        }
        startup.become(launcherTask::startup);
        if (started.Outcome == outcome::failed)
            m_shell.setStatus(started.Message);
        goOn();
    });
}

bool launcherUpdateCheck::updatedByPackageManager() const
{
    return m_services.UpdatedByPackageManager && m_services.UpdatedByPackageManager();
}

void launcherUpdateCheck::startUpdate(Manifest manifest, const taskToken& token,
                                      std::function<void(const startResult&)> done)
{
    runThen<startResult>(
        m_runner,
        [start = m_services.StartLauncherUpdateWithProgress, manifest = std::move(manifest), cancel = token.cancel(),
         this](const flowRunner::poster& post) {
            textProgress progress = [this, post](const std::string& message) {
                post([this, message] { m_view.setStatusText(message); });
            };
            Result<bool> started = start(progress, manifest, cancel);
            if (started.error.is(cancelledKind))
                return startResult{outcome::failed, "Cancelled"};
            if (!started.ok())
                return startResult{outcome::failed, "Launcher update error: " + started.error.text()};
            return startResult{started.value ? outcome::updaterStarted : outcome::nothingStarted, {}};
        },
        std::move(done));
}

} // namespace orvane::ui
