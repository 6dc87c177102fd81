#include "launcher/flows/client_pipeline.h"

#include "launcher/flows/latest_progress.h"

#include "base/text.h"

#include <memory>
#include <utility>

namespace orvane::ui {

pipelineServices defaultPipelineServices(serviceConfig config)
{
    auto shared = std::make_shared<const serviceConfig>(std::move(config));
    pipelineServices services;
    services.Validate = [](const std::string& clientPath) { return Validate(clientPath); };
    services.CheckContent = [shared](const std::string& clientFolder) { return CheckContent(*shared, clientFolder); };
    services.UpdateWithDetailedProgress = [shared](const std::string& clientFolder, const progressCallback& progress,
                                                   const cancelSignal& cancel) {
        return UpdateWithDetailedProgress(*shared, clientFolder, progress, cancel);
    };
    services.saveSettings = [](const settings& record) { saveSettings(record); };
    return services;
}

std::string installErrorStatus(const Error& error)
{
    std::string text = error.text();
    // Every failed file move says "rename " and the two paths; the game holds its archives open while it runs.
    if (asciiLower(text).find("rename ") != std::string::npos)
        return "Error: you need to close your game before updating it.";
    return text;
}

clientPipeline::clientPipeline(settings& record, shellControls& shell, flowRunner& runner, pipelineServices services)
    : m_settings(record), m_shell(shell), m_runner(runner), m_services(std::move(services))
{
}

void clientPipeline::selectClient(const std::optional<std::string>& chosenFolder)
{
    if (!chosenFolder)
        return;
    const std::optional<launcherTask> running = m_shell.gate().holder();
    if (running && running != launcherTask::startup) {
        // A dialog answered while a task began: the choice is taken once the task is over.
        m_shell.gate().whenFree([this, chosenFolder] { selectClient(chosenFolder); });
        return;
    }
    m_shell.setClientPathText(*chosenFolder);
    // Saved before validating: the choice is kept even when the folder turns out to be invalid.
    m_settings.ClientPath = *chosenFolder;
    m_services.saveSettings(m_settings);
    m_shell.view().setClientState(clientState::Working);
    m_shell.flags().clientValidated = false;
    clearContentFlags();
    for (const pipelineStep step : {pipelineStep::Validate, pipelineStep::Check, pipelineStep::Install})
        setStep(step, stepState::Pending, std::string(textsOf(step).initialDetail));
    m_shell.refreshControls();
    // Start-up validates the folder as its last step.
    if (!running)
        validateClient();
}

void clientPipeline::validateClient()
{
    if (const taskToken token = m_shell.begin(launcherTask::clientCheck, {}))
        validateWith(token);
}

void clientPipeline::validateWith(const taskToken& token)
{
    token.become(launcherTask::clientCheck);
    m_shell.view().setClientState(clientState::Working);
    setStep(pipelineStep::Validate, stepState::Working, "Reading Wow.exe\u2026");
    m_runner.run([this, token, validate = m_services.Validate, path = m_shell.clientPathText()](const auto& post) {
        Result<validatedClient> result = validate(path);
        post([this, token, result = std::move(result)] { finishValidation(token, result); });
    });
}

void clientPipeline::finishValidation(const taskToken& token, const Result<validatedClient>& result)
{
    shellFlags& flags = m_shell.flags();
    if (!result.ok()) {
        token.release();
        m_shell.view().setClientState(clientState::Failed);
        flags.clientValidated = false;
        clearContentFlags();
        setStep(pipelineStep::Validate, stepState::Failed, "Invalid client");
        m_shell.setStatus(result.error.text());
        m_shell.refreshControls();
        return;
    }
    // The services act on the cleaned folder; the folder box keeps what the user chose.
    m_settings.ClientPath = result.value.Root;
    m_services.saveSettings(m_settings);
    m_shell.view().setClientState(clientState::Success);
    flags.clientValidated = true;
    clearContentFlags();
    setStep(pipelineStep::Validate, stepState::Complete, "Build " + result.value.Version);
    m_shell.setStatus("Client validated");
    m_shell.refreshControls();
    checkWith(token);
}

void clientPipeline::checkUpdates()
{
    if (const taskToken token = m_shell.begin(launcherTask::clientCheck, {}))
        checkWith(token);
}

void clientPipeline::checkWith(const taskToken& token)
{
    token.become(launcherTask::clientCheck);
    setStep(pipelineStep::Check, stepState::Working, "Checking\u2026");
    m_shell.setStatus("Comparing signed Orvane files\u2026");
    m_runner.run([this, token, check = m_services.CheckContent, folder = m_settings.ClientPath](const auto& post) {
        Result<contentStatus> result = check(folder);
        post([this, token, result = std::move(result)] { finishCheck(token, result); });
    });
}

void clientPipeline::finishCheck(const taskToken& token, const Result<contentStatus>& result)
{
    shellFlags& flags = m_shell.flags();
    if (!result.ok()) {
        clearContentFlags();
        setStep(pipelineStep::Check, stepState::Failed, "Check failed");
        m_shell.end(token, result.error.text());
        return;
    }
    flags.contentChecked = true;
    if (result.value.UpToDate) {
        flags.contentUpToDate = true;
        setStep(pipelineStep::Check, stepState::Complete, "Up to date");
        setStep(pipelineStep::Install, stepState::Complete, "No patch needed");
        m_shell.end(token, "Client ready");
        return;
    }
    flags.contentUpToDate = false;
    setStep(pipelineStep::Check, stepState::Complete, std::to_string(result.value.Outdated) + " file(s) found");
    setStep(pipelineStep::Install, stepState::Pending, "Patch available");
    m_shell.setStatus("Installing required files\u2026");
    m_shell.refreshControls();
    installWith(token);
}

void clientPipeline::installPatch()
{
    if (const taskToken token = m_shell.begin(launcherTask::contentInstall, {}))
        installWith(token);
}

void clientPipeline::installWith(const taskToken& token)
{
    token.become(launcherTask::contentInstall);
    setStep(pipelineStep::Install, stepState::Working, "Installing\u2026");
    m_shell.setStatus("Installing signed Orvane files\u2026");
    auto pending = std::make_shared<latestProgress>();
    m_runner.run([this, token, pending, update = m_services.UpdateWithDetailedProgress,
                  folder = m_settings.ClientPath](const auto& post) {
        const progressCallback progress = [this, pending, &post](const UpdateProgress& report) {
            if (pending->offer(report))
                post([this, pending] { showInstallProgress(pending->take()); });
        };
        Result<std::string> result = update(folder, progress, token.cancel());
        post([this, token, result = std::move(result)] { finishInstall(token, result); });
    });
}

void clientPipeline::showInstallProgress(const UpdateProgress& progress)
{
    setStep(pipelineStep::Install, stepState::Working, progress.Message);
    m_shell.showProgress(progress.Message, progress.BytesDownloaded, progress.TotalBytes);
}

void clientPipeline::finishInstall(const taskToken& token, const Result<std::string>& result)
{
    if (!result.ok()) {
        m_shell.flags().contentUpToDate = false;
        if (result.error.is(cancelledKind)) {
            setStep(pipelineStep::Install, stepState::Pending, "Cancelled");
            m_shell.end(token, "Cancelled");
            return;
        }
        setStep(pipelineStep::Install, stepState::Failed, "Patch failed");
        m_shell.end(token, installErrorStatus(result.error));
        return;
    }
    m_shell.flags().contentUpToDate = true;
    setStep(pipelineStep::Install, stepState::Complete, "Installed");
    m_shell.end(token, result.value);
}

void clientPipeline::finishStartup(const taskToken& startup)
{
    m_shell.setStatus("Ready");
    if (m_settings.ClientPath.empty()) {
        m_shell.end(startup, {});
        return;
    }
    validateWith(startup);
}

void clientPipeline::setStep(pipelineStep step, stepState state, const std::string& detail)
{
    m_shell.view().setStep(step, state, detail);
}

void clientPipeline::clearContentFlags()
{
    m_shell.flags().contentChecked = false;
    m_shell.flags().contentUpToDate = false;
}

} // namespace orvane::ui
