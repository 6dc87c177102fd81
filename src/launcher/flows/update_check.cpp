/*
 * Decides whether the manifest's launcher release is to be installed and carries the update
 * through, either on demand or as a step of start-up. Both paths test the release on the UI thread
 * and hand it to startUpdate(), which stages it on a worker and returns one of four outcomes. Once
 * the updater has started, the token is kept and the window closes; otherwise the on-demand task
 * ends, while start-up takes its task back and calls its continuation. The text functions only
 * build status lines from the values they are given.
 */
#include "launcher/flows/update_check.h"

#include "launcher/flows/task_attention.h"

#include <memory>
#include <optional>
#include <utility>

namespace orvane::ui {

LauncherUpdateServices launcherUpdateServicesFor(ServiceConfig config)
{
    // One immutable copy is shared by the closures that need it, so they stay valid on a worker
    // after the caller's configuration is gone.
    auto shared = std::make_shared<const ServiceConfig>(std::move(config));
    return {
        [shared] { return FetchManifest(*shared); },
        [shared](const TextProgress& progress, const Manifest& manifest, const CancelSignal& cancel) {
            return StartLauncherUpdateWithProgress(*shared, progress, manifest, cancel);
        },
        [] { return runningLauncherUpdater() == LauncherUpdater::packageManager; },
        [](const std::string& version) { return launcherReleaseHeldBack(version); },
        [](const LauncherRelease& release) { return heldBackReturn(release); },
        [] { return checkReleaseReturn(); },
    };
}

bool offersNewerLauncher(const Manifest& manifest, std::string_view currentVersion)
{
    const std::optional<LauncherRelease>& release = launcherReleaseFor(manifest);
    // An equal or older release is not an offer: with 1.4.0 running, a manifest naming 1.4.0 gives
    // false. So does a manifest without a release for this platform.
    return release && compareVersions(release->Version, currentVersion) > 0;
}

std::string packageManagerUpdateText(const std::string& version)
{
    return "Launcher " + version + " is available: update it with your system's package manager";
}

std::string heldBackUpdateText(const std::string& version)
{
    return "Launcher " + version + " is not installed automatically: it did not start here last time";
}

std::string releaseReturnText(const ReleaseReturn& back)
{
    // The empty text for the last two kinds means there is nothing to report. With 2.1.0 expected
    // and 2.0.0 running, the first kind gives "Launcher 2.1.0 was installed but reports version
    // 2.0.0", followed by the consequence.
    switch (back.Kind) {
    case ReturnKind::reportsAnotherVersion:
        return "Launcher " + back.Expected + " was installed but reports version " + back.Running +
               ": it is no longer installed automatically";
    case ReturnKind::notInstalled:
        return "Launcher " + back.Expected + " could not be installed: it is no longer installed automatically";
    case ReturnKind::nothingExpected:
    case ReturnKind::returned:
        break;
    }
    return {};
}

std::string heldBackReturnText(const ReleaseReturn& back)
{
    // Only reportsAnotherVersion uses the Running version; each other kind gets the wording for a
    // release that could not be installed.
    return "Launcher " + back.Expected + " is not installed automatically: " +
           (back.Kind == ReturnKind::reportsAnotherVersion ? "once installed here it reported version " + back.Running
                                                           : std::string("it could not be installed here last time"));
}

std::string retryHeldBackText(const ReleaseReturn& back)
{
    return "Launcher " + back.Expected +
           (back.Kind == ReturnKind::reportsAnotherVersion
                ? " reported version " + back.Running + " when it was installed here; trying it again\u2026"
                : std::string(" could not be installed here last time; trying it again\u2026"));
}

bool automaticUpdateDue(bool autoUpdate, const Result<Manifest>& fetched, std::string_view currentVersion)
{
    // The order matters: the manifest is looked at only once the fetch is known to have succeeded.
    return autoUpdate && fetched.ok() && offersNewerLauncher(fetched.value, currentVersion);
}

LauncherUpdateCheck::LauncherUpdateCheck(LauncherUpdateView& view, ShellControls& shell, FlowRunner& runner,
                                         LauncherUpdateServices services, std::string currentVersion)
    : m_view(view), m_shell(shell), m_runner(runner), m_services(std::move(services)),
      m_currentVersion(std::move(currentVersion))
{
}

bool LauncherUpdateCheck::checkLauncherUpdate()
{
    // The button is disabled while a task runs; a tap queued before that took effect is refused all the same.
    const TaskToken token = m_shell.begin(LauncherTask::launcherUpdate, "Checking for launcher updates\u2026");
    // An empty token means the gate was not obtained, so there is no task to end here: only the
    // status line changes.
    if (!token) {
        m_shell.setStatus(std::string(pleaseWaitStatus));
        return false;
    }
    // The worker gets its own copy of the fetch function and does not touch this object; the
    // members are used in the second step, which receives the result.
    runThen<Result<Manifest>>(
        m_runner, [fetch = m_services.FetchManifest](const FlowRunner::Poster&) { return fetch(); },
        [this, token](Result<Manifest> fetched) {
            if (!fetched.ok()) {
                m_shell.end(token, "Launcher update check failed: " + fetched.error.text());
                return;
            }
            if (!offersNewerLauncher(fetched.value, m_currentVersion)) {
                m_shell.end(token, "Launcher is up to date");
                return;
            }
            // The dereference relies on offersNewerLauncher() having found a release. It is copied
            // because the manifest that holds it is moved into startUpdate() below.
            const LauncherRelease release = *launcherReleaseFor(fetched.value);
            if (updatedByPackageManager()) {
                m_shell.end(token, packageManagerUpdateText(release.Version));
                return;
            }
            // Start-up passes over it; asked for, it is tried again, and the status line says what happened last.
            if (const std::optional<ReleaseReturn> back = heldBackReturnOf(release))
                m_shell.setStatus(retryHeldBackText(*back));
            startUpdate(std::move(fetched.value), token, [this, token](const StartResult& started) {
                switch (started.Outcome) {
                case StartOutcome::updaterStarted:
                    // The task holds the gate until the window is gone.
                    m_updaterStarted = token;
                    // The kept copy of the token outlives this callback, and end() is deliberately
                    // not called on this path.
                    showEnd(started);
                    m_view.closeWindowAfter(updaterCloseDelay);
                    return;
                case StartOutcome::failed:
                case StartOutcome::cancelled:
                    // Reported before end(), while the task still holds the gate, as the receiver
                    // of the report expects.
                    showEnd(started);
                    m_shell.end(token, started.Message);
                    return;
                // Nothing was staged, so no task end is reported to the window; the status line
                // alone says so.
                case StartOutcome::nothingStarted:
                    m_shell.end(token, "Launcher is up to date");
                    return;
                }
            });
        });
    return true;
}

void LauncherUpdateCheck::runAutomaticUpdate(bool autoUpdate, const Result<Manifest>& fetched, const TaskToken& startup,
                                             std::function<void()> goOn)
{
    // A release the package manager installs is left to it (the on-demand check says so).
    if (!automaticUpdateDue(autoUpdate, fetched, m_currentVersion) || updatedByPackageManager()) {
        // Each path that installs nothing must call goOn() exactly once, or start-up would stop
        // here. On these early exits it runs before this function returns.
        goOn();
        return;
    }
    // A release that could not start here would be downloaded again and fail again at every start; the button
    // still tries it.
    const LauncherRelease release = *launcherReleaseFor(fetched.value);
    // A missing service counts as "not held back". This test goes by version alone, while the next
    // one is given the whole release.
    if (m_services.HeldBack && m_services.HeldBack(release.Version)) {
        m_shell.setStatus(heldBackUpdateText(release.Version));
        goOn();
        return;
    }
    // Installed again, it would come back as the same program at every start.
    if (const std::optional<ReleaseReturn> back = heldBackReturnOf(release)) {
        m_shell.setStatus(heldBackReturnText(*back));
        goOn();
        return;
    }
    // The start-up token changes its task instead of being ended and replaced by a new one, so the
    // update runs within the same hold of the gate.
    startup.become(LauncherTask::launcherUpdate);
    m_shell.setStatus("Downloading launcher update\u2026");
    startUpdate(fetched.value, startup, [this, startup, goOn = std::move(goOn)](const StartResult& started) {
        // The one outcome that does not call goOn(): the window is about to close, so the rest of
        // start-up is left out.
        if (started.Outcome == StartOutcome::updaterStarted) {
            m_updaterStarted = startup;
            showEnd(started);
            m_view.closeWindowAfter(updaterCloseDelay);
            return;
        }
        // The end is reported while the token still stands for the launcher update, before it
        // turns back into start-up. With nothingStarted the message is empty, so both the report
        // and the status text are skipped.
        if (started.Outcome != StartOutcome::nothingStarted)
            showEnd(started);
        startup.become(LauncherTask::startup);
        if (started.Outcome != StartOutcome::nothingStarted)
            m_shell.setStatus(started.Message);
        goOn();
    });
}

void LauncherUpdateCheck::showEnd(const StartResult& started)
{
    // Whatever is neither failed nor cancelled counts as succeeded. Callers therefore leave out
    // nothingStarted, which would otherwise be reported as a finished update.
    const TaskOutcome outcome = started.Outcome == StartOutcome::failed      ? TaskOutcome::failed
                                : started.Outcome == StartOutcome::cancelled ? TaskOutcome::cancelled
                                                                             : TaskOutcome::succeeded;
    m_shell.view().showTaskEnd({LauncherTask::launcherUpdate, outcome, started.Message});
}

bool LauncherUpdateCheck::updatedByPackageManager() const
{
    // Without this service the launcher installs its releases itself, so the answer is false.
    return m_services.UpdatedByPackageManager && m_services.UpdatedByPackageManager();
}

std::optional<ReleaseReturn> LauncherUpdateCheck::heldBackReturnOf(const LauncherRelease& release) const
{
    return m_services.HeldBackReturn ? m_services.HeldBackReturn(release) : std::nullopt;
}

void LauncherUpdateCheck::startUpdate(Manifest manifest, const TaskToken& token,
                                      std::function<void(const StartResult&)> done)
{
    // The worker owns what it needs: a copy of the start function, the manifest moved in, and the
    // token's cancel signal, through which a cancelled task reaches the running download.
    runThen<StartResult>(
        m_runner,
        [start = m_services.StartLauncherUpdateWithProgress, manifest = std::move(manifest), cancel = token.cancel(),
         this](const FlowRunner::Poster& post) {
            // Called on the worker, so it only posts; the view is touched when the posted step
            // runs on the UI thread. The message is copied into that step because the reference
            // may be gone by then.
            TextProgress progress = [this, post](const std::string& message) {
                post([this, message] { m_view.setStatusText(message); });
            };
            Result<bool> started = start(progress, manifest, cancel);
            // Tested before the general failure, since a cancellation also arrives as an error and
            // would otherwise be shown as "Launcher update error".
            if (started.error.is(cancelledKind))
                return StartResult{StartOutcome::cancelled, "Cancelled"};
            if (!started.ok())
                return StartResult{StartOutcome::failed, "Launcher update error: " + started.error.text()};
            // Success has two meanings: true says the updater is running, false that there was
            // nothing to start. Neither carries a message.
            return StartResult{started.value ? StartOutcome::updaterStarted : StartOutcome::nothingStarted, {}};
        },
        std::move(done));
}

} // namespace orvane::ui
