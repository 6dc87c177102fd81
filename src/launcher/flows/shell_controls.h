#pragma once

#include "launcher/flows/pipeline_view.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::ui {

// The four flags every launcher flow shares. Start-up makes exactly one set and hands it to every flow.
struct shellFlags {
    // A launcher task runs; changed only through shellControls::setBusy.
    std::atomic<bool> launcherBusy{false};
    // The selected client folder passed validation.
    std::atomic<bool> clientValidated{false};
    // The content check succeeded since the last validation or folder choice.
    std::atomic<bool> contentChecked{false};
    // The managed content is known to match the manifest.
    std::atomic<bool> contentUpToDate{false};
};

// Which controls may start something, from the flags and the folder box's text.
controlStates controlStatesFor(bool launcherBusy, bool clientValidated, bool contentChecked, bool contentUpToDate,
                               std::string_view clientPathText);

// The operations every launcher task uses to report: the busy guard, the status line, the progress bar and the
// enabled state of the shell's controls. It also keeps the text of the folder box, which the controls' rules and
// the validation read. UI thread only.
class shellControls {
public:
    shellControls(shellFlags& flags, pipelineView& view, std::string clientPathText);

    shellFlags& flags() { return m_flags; }
    pipelineView& view() { return m_view; }

    // Sets launcherBusy; clearing it also hides the progress bar. An empty message leaves the status line as it
    // is. Ends with refreshControls.
    void setBusy(bool busy, const std::string& message);
    // A total of 0 means the report carries no byte count: only the status line changes.
    void showProgress(const std::string& message, std::int64_t done, std::int64_t total);
    void setStatus(const std::string& text);
    void refreshControls();

    const std::string& clientPathText() const { return m_clientPathText; }
    void setClientPathText(std::string text);

    // The Addons tab's own enabling, run last by every refreshControls.
    void setAddonControlsHook(std::function<void()> hook) { m_addonControlsHook = std::move(hook); }

private:
    shellFlags& m_flags;
    pipelineView& m_view;
    std::string m_clientPathText;
    std::function<void()> m_addonControlsHook;
};

} // namespace orvane::ui
