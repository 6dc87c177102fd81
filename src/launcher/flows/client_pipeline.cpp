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
    services.UpdateWithDetailedProgress = [shared](const std::string& clientFolder, const progressCallback& progress) {
        return UpdateWithDetailedProgress(*shared, clientFolder, progress);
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
    validateClient();
}

void clientPipeline::validateClient()
{
    m_shell.view().setClientState(clientState::Working);
    setStep(pipelineStep::Validate, stepState::Working, "Reading Wow.exe\u2026");
    const std::uint64_t run = ++m_validationRun;
    m_runner.run([this, run, validate = m_services.Validate, path = m_shell.clientPathText()](const auto& post) {
        Result<validatedClient> result = validate(path);
        post([this, run, result = std::move(result)] { finishValidation(run, result); });
    });
}

void clientPipeline::finishValidation(std::uint64_t run, const Result<validatedClient>& result)
{
    if (run != m_validationRun)
        return;
    shellFlags& flags = m_shell.flags();
    if (!result) {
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
    checkUpdates();
}

void clientPipeline::checkUpdates()
{
    setStep(pipelineStep::Check, stepState::Working, "Checking\u2026");
    m_shell.setBusy(true, "Comparing signed Orvane files\u2026");
    m_runner.run([this, check = m_services.CheckContent, folder = m_settings.ClientPath](const auto& post) {
        Result<contentStatus> result = check(folder);
        post([this, result = std::move(result)] { finishCheck(result); });
    });
}

void clientPipeline::finishCheck(const Result<contentStatus>& result)
{
    // The status line keeps the check's text until the outcome replaces it.
    m_shell.setBusy(false, "");
    shellFlags& flags = m_shell.flags();
    if (!result) {
        clearContentFlags();
        setStep(pipelineStep::Check, stepState::Failed, "Check failed");
        m_shell.setStatus(result.error.text());
        m_shell.refreshControls();
        return;
    }
    flags.contentChecked = true;
    if (result.value.UpToDate) {
        flags.contentUpToDate = true;
        setStep(pipelineStep::Check, stepState::Complete, "Up to date");
        setStep(pipelineStep::Install, stepState::Complete, "No patch needed");
        m_shell.setStatus("Client ready");
        m_shell.refreshControls();
        return;
    }
    flags.contentUpToDate = false;
    setStep(pipelineStep::Check, stepState::Complete, std::to_string(result.value.Outdated) + " file(s) found");
    setStep(pipelineStep::Install, stepState::Pending, "Patch available");
    m_shell.setStatus("Installing required files\u2026");
    m_shell.refreshControls();
    installPatch();
}

void clientPipeline::installPatch()
{
    setStep(pipelineStep::Install, stepState::Working, "Installing\u2026");
    m_shell.setBusy(true, "Installing signed Orvane files\u2026");
    auto pending = std::make_shared<latestProgress>();
    m_runner.run([this, pending, update = m_services.UpdateWithDetailedProgress,
                  folder = m_settings.ClientPath](const auto& post) {
        const progressCallback progress = [this, pending, &post](const UpdateProgress& report) {
            if (pending->offer(report))
                post([this, pending] { showInstallProgress(pending->take()); });
        };
        Result<std::string> result = update(folder, progress);
        post([this, result = std::move(result)] { finishInstall(result); });
    });
}

void clientPipeline::showInstallProgress(const UpdateProgress& progress)
{
    setStep(pipelineStep::Install, stepState::Working, progress.Message);
    m_shell.showProgress(progress.Message, progress.BytesDownloaded, progress.TotalBytes);
}

void clientPipeline::finishInstall(const Result<std::string>& result)
{
    m_shell.setBusy(false, "");
    if (!result) {
        m_shell.flags().contentUpToDate = false;
        setStep(pipelineStep::Install, stepState::Failed, "Patch failed");
        m_shell.setStatus(installErrorStatus(result.error));
        m_shell.refreshControls();
        return;
    }
    m_shell.flags().contentUpToDate = true;
    setStep(pipelineStep::Install, stepState::Complete, "Installed");
    m_shell.setStatus(result.value);
    m_shell.refreshControls();
}

void clientPipeline::finishStartup()
{
    // A task the user started meanwhile (a launcher update check, or a folder chosen and already being checked)
    // keeps the busy flag and the status line: "Ready" would re-enable its controls while it runs, and a second
    // validation would chain a second check.
    if (m_shell.flags().launcherBusy)
        return;
    m_shell.setBusy(false, "Ready");
    if (!m_settings.ClientPath.empty())
        validateClient();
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
