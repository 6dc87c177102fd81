/*
 * Brings the client up to date and starts the game. PLAY and an account tile both enter
 * runLaunchPipeline, which takes the task gate and has a worker check, update, write the realm and
 * read the credential into a PreparedLaunch. The UI thread then copies the password and hands the
 * start itself to a second worker run. Either way finish ends the task and brings flags, rows and
 * reports in line with the outcome. Worker code touches the view only through posted functions.
 */
#include "launcher/flows/play_flow.h"

#include "core/manifest/trust.h"

#include "launcher/flows/latest_progress.h"

#include "base/text.h"
#include "core/launch/launch.h"
#include "core/realm/realm.h"
#include "platform/process.h"

#include <memory>
#include <utility>

namespace orvane::ui {

LaunchServices defaultLaunchServices(ServiceConfig config)
{
    // The first two services share one constant configuration, so the copies of LaunchServices
    // that the workers take do not copy it. The window's own callbacks (copyPassword,
    // confirmPlayAnyway, closeWindow) are not set here, and each is tested before it is called.
    auto shared = std::make_shared<const ServiceConfig>(std::move(config));
    LaunchServices services;
    services.CheckContent = [shared](const std::string& clientFolder) { return CheckContent(*shared, clientFolder); };
    services.UpdateWithDetailedProgress = [shared](const std::string& clientFolder, const ProgressCallback& progress,
                                                   const CancelSignal& cancel) {
        return UpdateWithDetailedProgress(*shared, clientFolder, progress, cancel);
    };
    services.ConfigureRealm = [](const std::string& clientFolder, const std::string& realmlist,
                                 const std::string& realmName) {
        return ConfigureRealm(clientFolder, realmlist, realmName);
    };
    services.Launch = [](const std::string& clientFolder) { return Launch(clientFolder); };
    services.LaunchWithAccount = [](const std::string& clientFolder, const std::string& accountName) {
        return LaunchWithAccount(clientFolder, accountName);
    };
    services.ReadAccountCredential = [](const std::string& profileId) {
        return platform::ReadAccountCredential(profileId);
    };
    return services;
}

std::string launchErrorStatus(const Error& error)
{
    std::string text = error.text();
    // Recognises the failure by the prefix that configureSelectedRealm puts before it; rewording
    // it there would drop this advice without any error.
    if (asciiLower(text).starts_with("configure "))
        text += ". Close the game and check that the client folder is writable.";
    return "Launch error: " + text;
}

Error configureSelectedRealm(const std::optional<RealmEnvironment>& selected, const std::string& clientFolder,
                             const LaunchServices& services)
{
    // This text does not start with "configure ", so launchErrorStatus adds no advice about the
    // folder to it.
    if (!selected)
        return Error("select a server environment");
    return Error::wrap("configure " + selected->Name,
                       services.ConfigureRealm(clientFolder, selected->Realmlist, selected->RealmName));
}

std::string credentialStoreName()
{
    return platform::runsOnWindows() ? "Windows" : "system keyring";
}

// What the worker found before the game is started.
struct PlayFlow::PreparedLaunch {
    // Kept so that playing anyway can run the launch again for the same account; empty means a
    // start without one.
    std::optional<std::string> accountId;
    // The client was checked and current when the launch began.
    bool wasCurrent = false;
    // Played anyway: nothing was checked, so the rows keep what they show.
    bool checkSkipped = false;
    // Copied to preLaunchError as well, which stops the launch; held apart so that finish can tell
    // a failed check from a failed update.
    Error checkError;
    // Stays true after a successful update, so finish reads it together with installed.
    bool updateNeeded = false;
    // The update ran and nothing is left outdated.
    bool installed = false;
    // The check, the update or the check after it failed, or the player cancelled. While it is ok,
    // finish takes the content as current, even when launchError is set.
    Error preLaunchError;
    // The realm could not be written, or the account's credential not read.
    Error launchError;
    // Filled only when an account was asked for and its credential could be read. The UI thread
    // wipes the password once it has been copied.
    std::optional<platform::StoredCredential> credential;
};

PlayFlow::PlayFlow(Settings& record, SelectedEnvironmentFunction selectedEnvironment, ShellControls& shell,
                   FlowRunner& runner, LaunchServices services)
    : m_settings(record), m_selectedEnvironment(std::move(selectedEnvironment)), m_shell(shell), m_runner(runner),
      m_services(std::move(services))
{
}

void PlayFlow::play()
{
    // A second tap on PLAY launches once.
    if (m_shell.launchWaiting() || m_shell.gate().holder() == LauncherTask::play)
        return;
    // No default account leaves this empty, and the game then starts through Launch instead of
    // LaunchWithAccount.
    std::optional<std::string> account;
    if (!m_settings.DefaultAccount.empty())
        account = m_settings.DefaultAccount;
    // PLAY gives only an error report, which is why the pipeline tests each report before calling
    // it.
    runLaunchPipeline(std::move(account),
                      {{}, {}, [this](const Error& error) { m_shell.setStatus(launchErrorStatus(error)); }});
}

void PlayFlow::launchFromTile(const AccountProfile& profile, std::function<void(const std::string&)> showAccountsStatus)
{
    showAccountsStatus("Checking for game updates before launching " + profile.Label + "\u2026");
    LaunchReports reports;
    reports.progress = showAccountsStatus;
    // m_copyNote is read when the game has started, not now: the pipeline clears or sets it just
    // before the start.
    reports.success = [this, showAccountsStatus] {
        showAccountsStatus(m_copyNote.empty() ? std::string("Game launched") : "Game launched. " + m_copyNote);
    };
    reports.error = [this, showAccountsStatus](const Error& error) {
        const std::string text = "Launch stopped: " + error.text();
        showAccountsStatus(text);
        m_shell.setStatus(text);
    };
    runLaunchPipeline(profile.ID, std::move(reports));
}

void PlayFlow::runLaunchPipeline(std::optional<std::string> accountId, LaunchReports reports)
{
    runLaunchPipeline(std::move(accountId), std::move(reports), false);
}

void PlayFlow::runLaunchPipeline(std::optional<std::string> accountId, LaunchReports reports, bool skipCheck)
{
    // The token is false when another task holds the gate. Otherwise the gate stays held through
    // both worker runs until finish ends the task.
    const TaskToken token = m_shell.begin(LauncherTask::play, "Checking for game updates before launch\u2026");
    if (!token) {
        const std::optional<LauncherTask> running = m_shell.gate().holder();
        // Only one launch may wait. A second one, or one that meets a task launches do not wait
        // for, gets the error below.
        if (running && launchWaitsFor(*running) && !m_shell.launchWaiting()) {
            // The launch follows the check that runs now, which brings the client to ready first.
            m_shell.setLaunchWaiting(true);
            m_shell.setStatus(std::string(launchWaitingStatus));
            if (reports.progress)
                reports.progress(std::string(launchWaitingStatus));
            // The flag is cleared first, because the launch starts over and may find the gate
            // taken again; with the flag still set it would be refused instead of waiting once
            // more.
            m_shell.gate().whenFree([this, accountId = std::move(accountId), reports = std::move(reports)] {
                m_shell.setLaunchWaiting(false);
                runLaunchPipeline(accountId, reports);
            });
            return;
        }
        if (reports.error)
            reports.error(Error("please wait for the current launcher task to finish"));
        return;
    }

    // The worker gets copies of everything it reads: the settings and the environments change on the UI thread.
    auto pending = std::make_shared<LatestProgress>();
    const std::string folder = m_settings.ClientPath;
    // Read before the work starts, since finish overwrites both flags; it decides later whether
    // playing anyway may be offered.
    const bool wasCurrent = m_shell.flags().contentChecked && m_shell.flags().contentUpToDate;
    runThen<PreparedLaunch>(
        m_runner,
        [this, token, pending, reports, folder, accountId, skipCheck, wasCurrent, services = m_services,
         environment = m_selectedEnvironment(), accounts = m_settings.Accounts](const FlowRunner::Poster& post) {
            PreparedLaunch prepared;
            prepared.accountId = accountId;
            prepared.wasCurrent = wasCurrent;
            prepared.checkSkipped = skipCheck;
            // A skipped check counts as up to date with nothing outdated, so the run goes past the
            // update straight to the realm.
            const Result<ContentStatus> checked =
                skipCheck ? Result<ContentStatus>{{"", true, 0}, {}} : services.CheckContent(folder);
            prepared.checkError = checked.error;
            if (checked.ok() && !checked.value.UpToDate) {
                prepared.updateNeeded = true;
                // Posted before the update starts, so the rows change while the worker goes on.
                // With nothing to download the row says "Installing…" at once.
                post([this, found = checkFoundText(checked.value.Outdated, checked.value.Extraneous),
                      toDownload = checked.value.Room.ToDownload] {
                    m_shell.view().setStep(PipelineStep::Check, StepState::Complete, found);
                    m_shell.view().setStep(PipelineStep::Install, StepState::Working,
                                           toDownload > 0 ? toDownloadText(toDownload) : "Installing\u2026");
                });
                // Holds post by reference, which is sound only because the callback is used while
                // this worker function runs. The posted function runs later and therefore owns its
                // share of pending. If 50 reports arrive before the UI thread gets to it, one post
                // is queued and it shows the 50th.
                const ProgressCallback progress = [this, pending, reports, &post](const UpdateProgress& report) {
                    if (pending->offer(report))
                        post([this, pending, reports] { showInstallProgress(pending->take(), reports); });
                };
                const Result<std::string> updated =
                    services.UpdateWithDetailedProgress(folder, progress, token.cancel());
                // An update that reports success is not enough: the content is checked again, and
                // only a result that is up to date lets the launch go on.
                if (!updated.ok()) {
                    prepared.preLaunchError = updated.error;
                } else if (const Result<ContentStatus> again = services.CheckContent(folder); !again.ok()) {
                    prepared.preLaunchError = again.error;
                } else if (!again.value.UpToDate) {
                    // Outdated files take precedence: 2 outdated and 1 extra give "2 managed files
                    // are still outdated", and extra files are named only when none is outdated.
                    const std::string left =
                        again.value.Outdated > 0
                            ? countText(again.value.Outdated, "managed file is", "managed files are") +
                                  " still outdated"
                            : countText(again.value.Extraneous, "extra file is", "extra files are") +
                                  " still in the managed addon folders";
                    prepared.preLaunchError = Error("update verification failed: " + left);
                }
                prepared.installed = prepared.preLaunchError.ok();
            } else {
                prepared.preLaunchError = prepared.checkError;
            }
            // The last moment to stop: what follows writes the realm and starts the game.
            if (prepared.preLaunchError.ok())
                prepared.preLaunchError = token.cancel().check();
            // Nothing has been written to the realm yet, and the credential has not been read.
            if (prepared.preLaunchError.failed())
                return prepared;

            // From here on failures go to launchError, because the content is already known to be
            // current.
            prepared.launchError = configureSelectedRealm(environment, folder, services);
            if (prepared.launchError.failed() || !accountId)
                return prepared;
            // The ID is looked up in the copy of the accounts taken at the start, so the
            // credential store is not asked for an ID that has no saved profile.
            bool known = false;
            for (const AccountProfile& profile : accounts)
                known = known || profile.ID == *accountId;
            if (!known) {
                prepared.launchError = Error("select a saved account");
                return prepared;
            }
            Result<platform::StoredCredential> credential = services.ReadAccountCredential(*accountId);
            if (!credential.ok())
                prepared.launchError =
                    Error::wrap("cannot read the saved " + credentialStoreName() + " credential", credential.error);
            else
                prepared.credential = std::move(credential.value);
            return prepared;
        },
        [this, token, folder, reports](PreparedLaunch prepared) {
            // Both errors end the launch before the password reaches the clipboard; one from
            // before the launch steps is the one reported.
            if (prepared.preLaunchError.failed() || prepared.launchError.failed()) {
                finish(token, prepared,
                       prepared.preLaunchError.failed() ? prepared.preLaunchError : prepared.launchError, reports);
                return;
            }
            std::optional<std::string> accountName;
            // Cleared for a launch without a credential too, or the tile would repeat the note of
            // an earlier launch.
            m_copyNote.clear();
            if (prepared.credential) {
                // On the clipboard before the game starts, and left there whatever the start does.
                if (m_services.copyPassword)
                    m_copyNote = m_services.copyPassword(prepared.credential->Password);
                accountName = prepared.credential->AccountName;
                // Overwritten before clear, which by itself only resets the length and can leave
                // the characters in the buffer. The copy to the clipboard has to come first.
                prepared.credential->Password.assign(prepared.credential->Password.size(), '\0');
                prepared.credential->Password.clear();
            }
            // Keeps the findings alive for finish, which runs only after the second worker run has
            // returned.
            auto shared = std::make_shared<PreparedLaunch>(std::move(prepared));
            runThen<Error>(
                m_runner,
                [services = m_services, folder, accountName](const FlowRunner::Poster&) {
                    // An account name is present only when a credential was read; a launch that
                    // asked for an account and got no credential has ended above.
                    return accountName ? services.LaunchWithAccount(folder, *accountName) : services.Launch(folder);
                },
                [this, token, shared, reports](Error launched) { finish(token, *shared, launched, reports); });
        });
}

void PlayFlow::showInstallProgress(const UpdateProgress& progress, const LaunchReports& reports)
{
    // Runs on the UI thread. The shell shows the whole report, while the caller's own status line
    // gets only its message.
    m_shell.showInstallProgress(progress);
    if (reports.progress)
        reports.progress(progress.Message);
}

void PlayFlow::finish(const TaskToken& token, const PreparedLaunch& prepared, const Error& finalError,
                      const LaunchReports& reports)
{
    // Before the task's end forgets it.
    const std::int64_t kept = m_shell.downloadHeld();
    m_shell.end(token, {});
    ShellFlags& flags = m_shell.flags();
    PipelineView& view = m_shell.view();
    // Describes the install row when the content is current: "Installed" only if this launch ran
    // an update that passed the second check.
    const char* const installDetail = prepared.installed ? "Installed" : "No patch needed";
    if (finalError.failed()) {
        // Only the start failed: the content is known to be current.
        const bool contentCurrent = prepared.preLaunchError.ok();
        // Any failure before the realm step, a cancellation included, withdraws what was known
        // about the content, so both flags change together.
        flags.contentChecked = contentCurrent;
        flags.contentUpToDate = contentCurrent;
        // A cancellation goes to the progress report and not to the error report, so the caller
        // does not show it as a failure.
        if (finalError.is(cancelledKind)) {
            // Nothing was changed: the rows show what was known before.
            if (prepared.updateNeeded)
                view.setStep(PipelineStep::Install, StepState::Pending, cancelledRowText(kept));
            m_shell.setStatus(cancelledStatus(kept));
            if (reports.progress)
                reports.progress(cancelledStatus(kept));
            m_shell.refreshControls();
            return;
        }
        // Tested before updateNeeded, which is also false after a failed check and would otherwise
        // lead to the "Up to date" rows.
        if (prepared.checkError.failed()) {
            view.setStep(PipelineStep::Check, StepState::Failed, "Check failed");
            // The server could not be reached, or offered a manifest the launcher does not trust (replayed,
            // expired, badly signed), but the files were current when last checked: the player may start the game
            // anyway (only then: a trusted manifest that fails its rules or outdated files never offer it).
            if ((prepared.checkError.is(manifestUnreachableKind) || prepared.checkError.is(manifestRefusedKind)) &&
                prepared.wasCurrent && m_services.confirmPlayAnyway) {
                // Puts back the flags cleared above. The launch that may follow reads them as its
                // wasCurrent, so they must be set before the question is asked.
                flags.contentChecked = true;
                flags.contentUpToDate = true;
                if (reports.error)
                    reports.error(finalError);
                m_shell.refreshControls();
                // The task has already ended, so the question does not hold the gate. Confirming
                // starts a new launch that takes it again and skips the check; without a
                // confirmation nothing is left to do, as the error is already reported.
                m_services.confirmPlayAnyway(finalError.text(), [this, accountId = prepared.accountId, reports] {
                    runLaunchPipeline(accountId, reports, true);
                });
                return;
            }
        } else if (!prepared.updateNeeded || prepared.installed) {
            // Reached when the realm, the credential or the start failed: the content itself was
            // fine, so the rows say so and only the report carries the error.
            view.setStep(PipelineStep::Check, StepState::Complete, "Up to date");
            view.setStep(PipelineStep::Install, StepState::Complete, installDetail);
        } else {
            // The update failed, or the check after it did. A full disk gets its own text because
            // the player can act on it.
            view.setStep(PipelineStep::Install, StepState::Failed,
                         finalError.is(notEnoughSpaceKind) ? std::string(notEnoughSpaceDetail)
                                                           : std::string("Update failed"));
        }
        if (reports.error)
            reports.error(finalError);
        m_shell.refreshControls();
        return;
    }
    // After a skipped check there is no new knowledge to show, so flags and rows are left alone.
    if (!prepared.checkSkipped) {
        flags.clientValidated = true;
        flags.contentChecked = true;
        flags.contentUpToDate = true;
        view.setClientState(ClientState::Success);
        view.setStep(PipelineStep::Check, StepState::Complete, "Up to date");
        view.setStep(PipelineStep::Install, StepState::Complete, installDetail);
    }
    m_shell.setStatus("Game launched");
    m_shell.refreshControls();
    if (reports.success)
        reports.success();
    // Comes last, so the status and the success report are given before the window is asked to
    // close.
    if (m_settings.CloseAfterLaunch && m_services.closeWindow)
        m_services.closeWindow();
}

} // namespace orvane::ui
