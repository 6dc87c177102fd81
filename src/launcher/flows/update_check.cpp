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
        [shared](const textProgress& progress, const Manifest& manifest) {
            return StartLauncherUpdateWithProgress(*shared, progress, manifest);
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

launcherUpdateCheck::launcherUpdateCheck(launcherUpdateView& view, flowRunner& runner, launcherUpdateServices services,
                                         std::string currentVersion)
    : m_view(view), m_runner(runner), m_services(std::move(services)), m_currentVersion(std::move(currentVersion))
{
}

bool launcherUpdateCheck::checkLauncherUpdate()
{
    // The button is disabled while busy; a tap queued before that took effect must still not start a second task.
    if (m_running || m_view.busy())
        return false;
    m_running = true;
    m_view.setBusy(true, "Checking for launcher updates\u2026");
    runThen<Result<Manifest>>(
        m_runner, [fetch = m_services.FetchManifest](const flowRunner::poster&) { return fetch(); },
        [this](Result<Manifest> fetched) {
            if (!fetched.ok()) {
                m_running = false;
                m_view.setBusy(false, "Launcher update check failed: " + fetched.error.text());
                return;
            }
            if (!offersNewerLauncher(fetched.value, m_currentVersion)) {
                m_running = false;
                m_view.setBusy(false, "Launcher is up to date");
                return;
            }
            if (updatedByPackageManager()) {
                m_running = false;
                m_view.setBusy(false, packageManagerUpdateText(launcherReleaseFor(fetched.value)->Version));
                return;
            }
            startUpdate(std::move(fetched.value), [this](const startResult& started) {
                if (!finishUpdate(started) && started.Outcome == outcome::nothingStarted)
                    m_view.setBusy(false, "Launcher is up to date");
            });
        });
    return true;
}

void launcherUpdateCheck::runAutomaticUpdate(bool autoUpdate, const Result<Manifest>& fetched,
                                             std::function<void()> goOn)
{
    // An on-demand check already under way installs the same release; a second staging would race it. A release
    // the package manager installs is left to it (the on-demand check says so).
    if (m_running || !automaticUpdateDue(autoUpdate, fetched, m_currentVersion) || updatedByPackageManager()) {
        goOn();
        return;
    }
    m_running = true;
    m_view.setBusy(true, "Downloading launcher update\u2026");
    startUpdate(fetched.value, [this, goOn = std::move(goOn)](const startResult& started) {
        if (finishUpdate(started))
            return;
        // Start-up goes on as the one task running; the update it tried holds the busy flag no longer.
        if (started.Outcome == outcome::nothingStarted)
            m_view.setBusy(false, {});
        goOn();
    });
}

bool launcherUpdateCheck::updatedByPackageManager() const
{
    return m_services.UpdatedByPackageManager && m_services.UpdatedByPackageManager();
}

bool launcherUpdateCheck::finishUpdate(const startResult& started)
{
    if (started.Outcome == outcome::updaterStarted) {
        // `launcherBusy` stays set until the window is gone.
        m_view.closeWindowAfter(updaterCloseDelay);
        return true;
    }
    m_running = false;
    if (started.Outcome == outcome::failed)
        m_view.setBusy(false, "Launcher update error: " + started.Message);
    return false;
}

void launcherUpdateCheck::startUpdate(Manifest manifest, std::function<void(const startResult&)> done)
{
    runThen<startResult>(
        m_runner,
        [start = m_services.StartLauncherUpdateWithProgress, manifest = std::move(manifest),
         this](const flowRunner::poster& post) {
            textProgress progress = [this, post](const std::string& message) {
                post([this, message] { m_view.setStatusText(message); });
            };
            Result<bool> started = start(progress, manifest);
            if (!started.ok())
                return startResult{outcome::failed, started.error.text()};
            return startResult{started.value ? outcome::updaterStarted : outcome::nothingStarted, {}};
        },
        std::move(done));
}

} // namespace orvane::ui
