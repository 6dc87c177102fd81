/*
 * Decides which shell controls are enabled and carries a task's reports to the view. A flow calls
 * begin, reports progress while it holds the token, then calls end; both finish in
 * refreshControls, which derives every control afresh from the gate's holder, the shared flags,
 * the waiting launch and the folder text. A change to the flags alone reaches the controls only
 * with the next refresh.
 */
#include "launcher/flows/shell_controls.h"

#include "base/text.h"

namespace orvane::ui {

bool launchWaitsFor(LauncherTask task)
{
    return task == LauncherTask::startup || task == LauncherTask::clientCheck || task == LauncherTask::contentInstall;
}

ControlStates controlStatesFor(std::optional<LauncherTask> running, bool launchWaiting, bool clientValidated,
                               bool contentChecked, bool contentUpToDate, std::string_view clientPathText)
{
    // `running` may be dereferenced only when it holds a task, so the rules below test `idle` or
    // `running` before they read it.
    const bool idle = !running;
    const bool haveFolder = !trimSpace(clientPathText).empty();
    ControlStates c;
    // A folder chosen during start-up is the one start-up validates.
    c.selectClient = idle || running == LauncherTask::startup;
    c.validateRetry = idle && haveFolder;
    c.checkRetry = idle && clientValidated;
    // Needs a finished check that found something outdated: with `contentChecked` false the
    // content's state is unknown, so the row stays disabled even though `contentUpToDate` is false
    // as well.
    c.installRetry = idle && clientValidated && contentChecked && !contentUpToDate;
    // PLAY does not wait for a validation: the launch checks and patches first. Pressed during a check, it waits
    // for it; once it waits, there is nothing more to press.
    c.play = haveFolder && !launchWaiting && (idle || launchWaitsFor(*running));
    if (!haveFolder)
        c.playHint = chooseFolderFirstHint;
    c.updateCheck = idle;
    c.cancel = running && cancellable(*running);
    return c;
}

ShellControls::ShellControls(ShellFlags& flags, TaskGate& gate, PipelineView& view, std::string clientPathText)
    : m_flags(flags), m_gate(gate), m_view(view), m_clientPathText(std::move(clientPathText))
{
}

TaskToken ShellControls::begin(LauncherTask task, const std::string& message)
{
    TaskToken token = m_gate.tryTake(task);
    // Reset only when the gate was taken: a refused begin must not wipe the count of the task that
    // is still running.
    if (token)
        m_downloadHeld = 0;
    if (token && !message.empty())
        m_view.setStatus(message);
    refreshControls();
    return token;
}

void ShellControls::end(const TaskToken& token, const std::string& message)
{
    // Released before the refresh, which reads the gate's holder; the other way round the controls
    // would still be set for the finished task. The held byte count is cleared here too, so a
    // caller that wants to mention it must read it before calling end.
    token.release();
    m_downloadHeld = 0;
    m_view.hideProgress();
    if (!message.empty())
        m_view.setStatus(message);
    refreshControls();
}

void ShellControls::setLaunchWaiting(bool waiting)
{
    m_launchWaiting = waiting;
    refreshControls();
}

void ShellControls::showProgress(const std::string& message, std::int64_t done, std::int64_t total)
{
    // Also keeps the division from a zero total; the bar then stays as it was. 50 of 200 bytes
    // gives 0.25.
    if (total > 0)
        m_view.showProgressValue(static_cast<double>(done) / static_cast<double>(total));
    m_view.setStatus(message);
}

void ShellControls::showInstallProgress(const UpdateProgress& progress)
{
    const bool transfer = !progress.Transfer.empty();
    // A report without a transfer, such as one about checking files, leaves the last count in
    // place.
    if (transfer)
        m_downloadHeld = progress.BytesDownloaded;
    m_view.setStep(PipelineStep::Install, StepState::Working,
                   !progress.TransferBrief.empty() ? progress.TransferBrief
                   : transfer                      ? progress.Transfer
                                                   : progress.Message);
    // The figures first: a long file name is what the status line cuts short.
    showProgress(transfer ? progress.Transfer + " \u00b7 " + progress.Message : progress.Message,
                 progress.BytesDownloaded, progress.TotalBytes);
}

void ShellControls::setStatus(const std::string& text)
{
    m_view.setStatus(text);
}

void ShellControls::refreshControls()
{
    m_view.setControls(controlStatesFor(m_gate.holder(), m_launchWaiting, m_flags.clientValidated,
                                        m_flags.contentChecked, m_flags.contentUpToDate, m_clientPathText));
    if (m_addonControlsHook)
        m_addonControlsHook();
}

void ShellControls::setClientPathText(std::string text)
{
    // The controls are not recomputed here; PLAY and the retry rows follow the new text at the
    // next refreshControls.
    m_clientPathText = std::move(text);
    m_view.setClientPathText(m_clientPathText);
}

} // namespace orvane::ui
