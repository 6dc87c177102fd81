#pragma once

#include "base/error.h"
#include "core/client/validate.h"
#include "core/config/service_config.h"
#include "core/content/content.h"
#include "core/progress/progress.h"
#include "core/settings/settings.h"
#include "launcher/flows/shell_controls.h"
#include "launcher/flows/task_attention.h"
#include "launcher/tasks/flow_runner.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvane::ui {

// The services the pipeline calls. Validate, CheckContent, UpdateWithDetailedProgress and VerifyFiles run on a worker;
// saveSettings runs on the UI thread.
struct PipelineServices {
    std::function<Result<ValidatedClient>(const std::string& clientPath)> Validate;
    std::function<Result<ContentStatus>(const std::string& clientFolder)> CheckContent;
    std::function<Result<std::string>(const std::string& clientFolder, const ProgressCallback& progress,
                                      const CancelSignal& cancel)>
        UpdateWithDetailedProgress;
    std::function<Result<std::string>(const std::string& clientFolder, const ProgressCallback& progress,
                                      const CancelSignal& cancel)>
        VerifyFiles;
    std::function<void(const Settings& record)> saveSettings;
};

// The real services, talking to the server that `config` names.
PipelineServices defaultPipelineServices(ServiceConfig config);

// The status line for a failed installation: a file that could not be replaced is held open by the running game;
// a disk too small for the download says so with its figures.
std::string installErrorStatus(const Error& error);

// The status line when the game folder's disk cannot hold the update: "Not enough disk space: 100.0 MiB to
// download, 42.0 MiB free in the game folder. Free some space and try again."
std::string notEnoughSpaceStatus(const DiskRoom& room);

// Brings the chosen game folder to ready to play in three steps that chain by themselves: a folder choice starts
// the validation, a valid folder starts the content check, and a check that finds outdated files starts the
// installation. The chain is one launcher task: it holds the gate from its first step to its last, whichever
// starts it (a folder choice, a retry, or start-up, whose token it takes over). Each step tells the view what its
// row, the status line and the client icon show, keeps the shared flags, and ends by refreshing the controls.
//
// UI thread only; the service calls run through the runner.
class ClientPipeline {
public:
    ClientPipeline(Settings& record, ShellControls& shell, FlowRunner& runner, PipelineServices services);

    // The answer of the folder-open dialog: no value when it was cancelled or failed, which changes nothing. During
    // start-up the folder is kept for start-up's own validation; during another task, the choice waits for it.
    void selectClient(const std::optional<std::string>& chosenFolder);
    // Validates the folder box's text.
    void validateClient();
    // Compares the managed files of `ClientPath` with the signed manifest.
    void checkUpdates();
    // Downloads and installs the managed files of `ClientPath`.
    void installPatch();
    // Checks every managed file of `ClientPath` against the manifest and repairs what differs; the status line
    // then says how many were verified or which were repaired.
    void verifyFiles();
    // The end of the start-up task, whose token the chain takes over: "Ready", then, with a folder configured, the
    // validation and what it chains to.
    void finishStartup(const TaskToken& startup);
    // Said once in place of "Ready" when start-up ends (a settings file that could not be read, say).
    void setStartupNotice(std::string notice) { m_startupNotice = std::move(notice); }
    // The same after any notice given before.
    void addStartupNotice(const std::string& notice)
    {
        m_startupNotice = m_startupNotice.empty() ? notice : m_startupNotice + ". " + notice;
    }

private:
    void validateWith(const TaskToken& token);
    void checkWith(const TaskToken& token);
    void installWith(const TaskToken& token);
    void finishValidation(const TaskToken& token, const Result<ValidatedClient>& result);
    void finishCheck(const TaskToken& token, const Result<ContentStatus>& result);
    void showInstallProgress(const UpdateProgress& progress);
    void finishInstall(const TaskToken& token, const Result<std::string>& result);
    void finishVerify(const TaskToken& token, const Result<std::string>& result);
    // The installation's (or the verification's) last step: its end is told, then the task ends with `status`.
    void endInstall(const TaskToken& token, TaskOutcome outcome, const std::string& status);
    void setStep(PipelineStep step, StepState state, const std::string& detail);
    void clearContentFlags();

    Settings& m_settings;
    std::string m_startupNotice;
    ShellControls& m_shell;
    FlowRunner& m_runner;
    PipelineServices m_services;
    // What the last content check found still to download, for the installation it starts or a retry of it.
    std::int64_t m_toDownload = 0;
};

} // namespace orvane::ui
