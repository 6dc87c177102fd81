#pragma once

#include "core/progress/progress.h"

#include "launcher/flows/pipeline_view.h"
#include "launcher/tasks/task_gate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::ui {

// The flags every launcher flow shares. Start-up makes exactly one set and hands it to every flow.
struct ShellFlags {
    // The selected client folder passed validation.
    std::atomic<bool> clientValidated{false};
    // The content check succeeded since the last validation or folder choice.
    std::atomic<bool> contentChecked{false};
    // The managed content is known to match the manifest.
    std::atomic<bool> contentUpToDate{false};
};

// Whether a launch asked for while `task` runs waits for it and then starts: the checks that bring the client to
// ready (start-up's included) end by themselves, and a launch checks the client again anyway.
bool launchWaitsFor(LauncherTask task);

// Which controls may start something, from the task holding the gate (none when it is free), whether a launch waits
// for it, the flags and the folder box's text.
ControlStates controlStatesFor(std::optional<LauncherTask> running, bool launchWaiting, bool clientValidated,
                               bool contentChecked, bool contentUpToDate, std::string_view clientPathText);

// The operations every launcher task uses to report: the task gate, the status line, the progress bar and the
// enabled state of the shell's controls. It also keeps the text of the folder box, which the controls' rules and
// the validation read. UI thread only.
class ShellControls {
public:
    ShellControls(ShellFlags& flags, TaskGate& gate, PipelineView& view, std::string clientPathText);

    ShellFlags& flags() { return m_flags; }
    TaskGate& gate() { return m_gate; }
    PipelineView& view() { return m_view; }

    // Takes the gate for `task` and shows the message (unless empty); an empty token, and nothing shown, when
    // another task holds it. Ends with refreshControls.
    TaskToken begin(LauncherTask task, const std::string& message);
    // A task's end: frees the gate, hides the progress bar and shows the message (unless empty). Ends with
    // refreshControls.
    void end(const TaskToken& token, const std::string& message);
    // A launch waits for the task running now (the PLAY control then shows nothing more to do).
    void setLaunchWaiting(bool waiting);
    bool launchWaiting() const { return m_launchWaiting; }
    // A total of 0 means the report carries no byte count: only the status line changes.
    void showProgress(const std::string& message, std::int64_t done, std::int64_t total);
    // A report of a content update or file check: the INSTALL PATCH row shows the transfer's short figures (size,
    // time left) where the report has them, else its message; the status line shows the whole figures (with the
    // speed), then the message.
    void showInstallProgress(const UpdateProgress& progress);
    // The bytes of the download that the running task's last transfer report counted as held: what a cancelled
    // update keeps for the next one. 0 when no report of the task carried a transfer.
    std::int64_t downloadHeld() const { return m_downloadHeld; }
    void setStatus(const std::string& text);
    void refreshControls();

    const std::string& clientPathText() const { return m_clientPathText; }
    void setClientPathText(std::string text);

    // The Addons tab's own enabling, run last by every refreshControls.
    void setAddonControlsHook(std::function<void()> hook) { m_addonControlsHook = std::move(hook); }

private:
    ShellFlags& m_flags;
    TaskGate& m_gate;
    PipelineView& m_view;
    bool m_launchWaiting = false;
    std::int64_t m_downloadHeld = 0;
    std::string m_clientPathText;
    std::function<void()> m_addonControlsHook;
};

} // namespace orvane::ui
