/*
 * Takes a game folder through validation, content check and installation, keeping the step rows,
 * the status line and the shared flags in line with the results. The work goes in pairs: one
 * method copies the service and folder it needs and hands them to the runner, and a finish method,
 * posted back, applies the result and passes the task token on or ends the task. ClientPath and
 * m_toDownload carry the folder and the download size between steps. The posted calls hold `this`,
 * so the pipeline must outlive them.
 */
#include "launcher/flows/client_pipeline.h"

#include "launcher/flows/latest_progress.h"

#include "base/text.h"
#include "core/content/disk_room.h"

#include <cctype>
#include <memory>
#include <utility>

namespace orvane::ui {

PipelineServices defaultPipelineServices(ServiceConfig config)
{
    // One read-only configuration serves the three lambdas that need it. The pipeline copies a
    // service function for each run, which then duplicates a pointer rather than the whole
    // configuration.
    auto shared = std::make_shared<const ServiceConfig>(std::move(config));
    PipelineServices services;
    services.Validate = [](const std::string& clientPath) { return Validate(clientPath); };
    services.CheckContent = [shared](const std::string& clientFolder) { return CheckContent(*shared, clientFolder); };
    services.UpdateWithDetailedProgress = [shared](const std::string& clientFolder, const ProgressCallback& progress,
                                                   const CancelSignal& cancel) {
        return UpdateWithDetailedProgress(*shared, clientFolder, progress, cancel);
    };
    services.VerifyFiles = [shared](const std::string& clientFolder, const ProgressCallback& progress,
                                    const CancelSignal& cancel) {
        return VerifyFiles(*shared, clientFolder, progress, cancel);
    };
    services.saveSettings = [](const Settings& record) { saveSettings(record); };
    return services;
}

// Two kinds of failure get advice for the player; other errors keep their own text. The disk case
// is tested first, by kind, so its message is not searched for "rename ".
std::string installErrorStatus(const Error& error)
{
    std::string text = error.text();
    if (error.is(notEnoughSpaceKind) && !text.empty()) {
        // The cast is needed because toupper is undefined for negative values other than EOF,
        // which a plain char can hold.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        return text + ". Free some space and try again.";
    }
    // Every failed file move says "rename " and the two paths; the game holds its archives open while it runs.
    if (asciiLower(text).find("rename ") != std::string::npos)
        return "Error: you need to close your game before updating it.";
    return text;
}

std::string notEnoughSpaceStatus(const DiskRoom& room)
{
    return installErrorStatus(checkDiskRoom(room));
}

ClientPipeline::ClientPipeline(Settings& record, ShellControls& shell, FlowRunner& runner, PipelineServices services)
    : m_settings(record), m_shell(shell), m_runner(runner), m_services(std::move(services))
{
}

void ClientPipeline::selectClient(const std::optional<std::string>& chosenFolder)
{
    if (!chosenFolder)
        return;
    // While a task other than start-up runs, nothing is changed: that task goes on with the folder
    // it began with. The deferred call runs this whole method again, so the holder is tested
    // afresh.
    const std::optional<LauncherTask> running = m_shell.gate().holder();
    if (running && running != LauncherTask::startup) {
        // A dialog answered while a task began: the choice is taken once the task is over.
        m_shell.gate().whenFree([this, chosenFolder] { selectClient(chosenFolder); });
        return;
    }
    // The path is set in two places because both are read later: validateWith takes the folder
    // box's text, and finishStartup looks at ClientPath to decide whether there is anything to
    // validate.
    m_shell.setClientPathText(*chosenFolder);
    // Saved before validating: the choice is kept even when the folder turns out to be invalid.
    m_settings.ClientPath = *chosenFolder;
    m_services.saveSettings(m_settings);
    m_shell.view().setClientState(ClientState::Working);
    m_shell.flags().clientValidated = false;
    clearContentFlags();
    for (const PipelineStep step : {PipelineStep::Validate, PipelineStep::Check, PipelineStep::Install})
        setStep(step, StepState::Pending, std::string(textsOf(step).initialDetail));
    m_shell.refreshControls();
    // Start-up validates the folder as its last step.
    if (!running)
        validateClient();
}

// A refused begin gives a token that tests false, and the request is then dropped, not queued.
void ClientPipeline::validateClient()
{
    if (const TaskToken token = m_shell.begin(LauncherTask::clientCheck, {}))
        validateWith(token);
}

void ClientPipeline::validateWith(const TaskToken& token)
{
    token.become(LauncherTask::clientCheck);
    m_shell.view().setClientState(ClientState::Working);
    setStep(PipelineStep::Validate, StepState::Working, "Reading Wow.exe\u2026");
    // The service and the path are copied here on the UI thread, so the worker reads neither
    // m_services nor the folder box.
    m_runner.run([this, token, validate = m_services.Validate, path = m_shell.clientPathText()](const auto& post) {
        Result<ValidatedClient> result = validate(path);
        post([this, token, result = std::move(result)] { finishValidation(token, result); });
    });
}

void ClientPipeline::finishValidation(const TaskToken& token, const Result<ValidatedClient>& result)
{
    ShellFlags& flags = m_shell.flags();
    if (!result.ok()) {
        // This branch ends the task by hand. The token goes first, so that the refresh at the end
        // of the branch no longer runs under this task.
        token.release();
        m_shell.view().setClientState(ClientState::Failed);
        flags.clientValidated = false;
        clearContentFlags();
        setStep(PipelineStep::Validate, StepState::Failed, "Invalid client");
        m_shell.setStatus(result.error.text());
        m_shell.refreshControls();
        return;
    }
    // The services act on the cleaned folder; the folder box keeps what the user chose.
    m_settings.ClientPath = result.value.Root;
    m_services.saveSettings(m_settings);
    m_shell.view().setClientState(ClientState::Success);
    flags.clientValidated = true;
    clearContentFlags();
    setStep(PipelineStep::Validate, StepState::Complete, "Build " + result.value.Version);
    m_shell.setStatus("Client validated");
    m_shell.refreshControls();
    // The token is handed on unreleased, so no other task can begin between the two steps.
    // checkWith copies ClientPath, so the cleaned root has to be stored before this call.
    checkWith(token);
}

void ClientPipeline::checkUpdates()
{
    if (const TaskToken token = m_shell.begin(LauncherTask::clientCheck, {}))
        checkWith(token);
}

void ClientPipeline::checkWith(const TaskToken& token)
{
    token.become(LauncherTask::clientCheck);
    setStep(PipelineStep::Check, StepState::Working, "Checking\u2026");
    m_shell.setStatus("Comparing signed Orvane files\u2026");
    m_runner.run([this, token, check = m_services.CheckContent, folder = m_settings.ClientPath](const auto& post) {
        Result<ContentStatus> result = check(folder);
        post([this, token, result = std::move(result)] { finishCheck(token, result); });
    });
}

// A failed check, an up-to-date folder and a lack of disk space each end the task here; otherwise
// the token goes on to the installation. After a lack of space the flags read checked but not up
// to date.
void ClientPipeline::finishCheck(const TaskToken& token, const Result<ContentStatus>& result)
{
    ShellFlags& flags = m_shell.flags();
    if (!result.ok()) {
        clearContentFlags();
        setStep(PipelineStep::Check, StepState::Failed, "Check failed");
        m_shell.end(token, result.error.text());
        return;
    }
    flags.contentChecked = true;
    if (result.value.UpToDate) {
        flags.contentUpToDate = true;
        setStep(PipelineStep::Check, StepState::Complete, "Up to date");
        setStep(PipelineStep::Install, StepState::Complete, "No patch needed");
        m_shell.end(token, "Client ready");
        return;
    }
    flags.contentUpToDate = false;
    setStep(PipelineStep::Check, StepState::Complete, checkFoundText(result.value.Outdated, result.value.Extraneous));
    const DiskRoom& room = result.value.Room;
    if (checkDiskRoom(room).is(notEnoughSpaceKind)) {
        // Nothing is downloaded that could not be installed; a retry checks the disk again.
        setStep(PipelineStep::Install, StepState::Failed, std::string(notEnoughSpaceDetail));
        m_shell.end(token, notEnoughSpaceStatus(room));
        return;
    }
    // Kept in a member so that a retry through installPatch can show the size as well. At 0 there
    // is no figure to show, and the row reads "Patch available".
    m_toDownload = room.ToDownload;
    setStep(PipelineStep::Install, StepState::Pending,
            m_toDownload > 0 ? toDownloadText(m_toDownload) : std::string("Patch available"));
    m_shell.setStatus("Installing required files\u2026");
    m_shell.refreshControls();
    installWith(token);
}

void ClientPipeline::installPatch()
{
    if (const TaskToken token = m_shell.begin(LauncherTask::contentInstall, {}))
        installWith(token);
}

void ClientPipeline::installWith(const TaskToken& token)
{
    token.become(LauncherTask::contentInstall);
    // The size stays on show until the first report replaces it.
    if (m_toDownload > 0) {
        setStep(PipelineStep::Install, StepState::Working, toDownloadText(m_toDownload));
        m_shell.setStatus("Installing signed Orvane files: " + toDownloadText(m_toDownload) + "\u2026");
    } else {
        setStep(PipelineStep::Install, StepState::Working, "Installing\u2026");
        m_shell.setStatus("Installing signed Orvane files\u2026");
    }
    // The worker offers reports to this object and the posted UI calls take them from it. Shared
    // ownership keeps it alive for a call delivered after the worker has finished.
    auto pending = std::make_shared<LatestProgress>();
    m_runner.run([this, token, pending, update = m_services.UpdateWithDetailedProgress,
                  folder = m_settings.ClientPath](const auto& post) {
        // A UI call is posted only when offer returns true, so a report need not queue a call of
        // its own. `post` is captured by reference, which limits this callback to the time the
        // worker function runs.
        const ProgressCallback progress = [this, pending, &post](const UpdateProgress& report) {
            if (pending->offer(report))
                post([this, pending] { showInstallProgress(pending->take()); });
        };
        Result<std::string> result = update(folder, progress, token.cancel());
        post([this, token, result = std::move(result)] { finishInstall(token, result); });
    });
}

void ClientPipeline::showInstallProgress(const UpdateProgress& progress)
{
    m_shell.showInstallProgress(progress);
}

void ClientPipeline::verifyFiles()
{
    const TaskToken token = m_shell.begin(LauncherTask::contentInstall, "Verifying the signed Orvane files\u2026");
    if (!token)
        return;
    setStep(PipelineStep::Install, StepState::Working, "Verifying files\u2026");
    auto pending = std::make_shared<LatestProgress>();
    m_runner.run(
        [this, token, pending, verify = m_services.VerifyFiles, folder = m_settings.ClientPath](const auto& post) {
            const ProgressCallback progress = [this, pending, &post](const UpdateProgress& report) {
                if (pending->offer(report))
                    post([this, pending] { showInstallProgress(pending->take()); });
            };
            Result<std::string> result = verify(folder, progress, token.cancel());
            post([this, token, result = std::move(result)] { finishVerify(token, result); });
        });
}

// Failure and cancellation are shown just as for an installation. Success also sets
// contentChecked, because a verification can run without a check before it, whereas finishInstall
// leaves that flag as it was.
void ClientPipeline::finishVerify(const TaskToken& token, const Result<std::string>& result)
{
    if (!result.ok()) {
        finishInstall(token, result);
        return;
    }
    // Every managed file now matches the manifest.
    m_shell.flags().contentChecked = true;
    m_shell.flags().contentUpToDate = true;
    setStep(PipelineStep::Check, StepState::Complete, "Up to date");
    setStep(PipelineStep::Install, StepState::Complete, result.value);
    endInstall(token, TaskOutcome::succeeded, result.value);
}

void ClientPipeline::finishInstall(const TaskToken& token, const Result<std::string>& result)
{
    if (!result.ok()) {
        m_shell.flags().contentUpToDate = false;
        // Cancellation is told apart before the general failure: the row goes back to Pending
        // instead of Failed, and the row and the status are both built from the amount held.
        // m_toDownload is left alone in either case, so a retry can still show the size.
        if (result.error.is(cancelledKind)) {
            const std::int64_t kept = m_shell.downloadHeld();
            setStep(PipelineStep::Install, StepState::Pending, cancelledRowText(kept));
            endInstall(token, TaskOutcome::cancelled, cancelledStatus(kept));
            return;
        }
        setStep(PipelineStep::Install, StepState::Failed,
                result.error.is(notEnoughSpaceKind) ? std::string(notEnoughSpaceDetail) : std::string("Patch failed"));
        endInstall(token, TaskOutcome::failed, installErrorStatus(result.error));
        return;
    }
    m_shell.flags().contentUpToDate = true;
    m_toDownload = 0;
    setStep(PipelineStep::Install, StepState::Complete, "Installed");
    endInstall(token, TaskOutcome::succeeded, result.value);
}

void ClientPipeline::endInstall(const TaskToken& token, TaskOutcome outcome, const std::string& status)
{
    // The view hears of the outcome while the token is still held; ending the task comes last. A
    // verification is reported as a contentInstall too.
    m_shell.view().showTaskEnd({LauncherTask::contentInstall, outcome, status});
    m_shell.end(token, status);
}

void ClientPipeline::finishStartup(const TaskToken& startup)
{
    // The exchange empties the notice, so it is shown once. validateWith sets no status of its
    // own, which leaves the notice readable until finishValidation replaces it.
    m_shell.setStatus(m_startupNotice.empty() ? std::string("Ready") : std::exchange(m_startupNotice, {}));
    if (m_settings.ClientPath.empty()) {
        m_shell.end(startup, {});
        return;
    }
    validateWith(startup);
}

void ClientPipeline::setStep(PipelineStep step, StepState state, const std::string& detail)
{
    m_shell.view().setStep(step, state, detail);
}

void ClientPipeline::clearContentFlags()
{
    // The size came from the same check as the flags and would be wrong for another folder. At 0,
    // installWith shows "Installing…" without a figure.
    m_toDownload = 0;
    m_shell.flags().contentChecked = false;
    m_shell.flags().contentUpToDate = false;
}

} // namespace orvane::ui
