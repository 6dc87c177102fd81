#include "launcher/flows/shell_controls.h"

#include "base/text.h"

namespace orvane::ui {

controlStates controlStatesFor(bool launcherBusy, bool clientValidated, bool contentChecked, bool contentUpToDate,
                               std::string_view clientPathText)
{
    const bool idle = !launcherBusy;
    const bool haveFolder = !trimSpace(clientPathText).empty();
    controlStates c;
    c.selectClient = idle;
    c.validateRetry = idle && haveFolder;
    c.checkRetry = idle && clientValidated;
    c.installRetry = idle && clientValidated && contentChecked && !contentUpToDate;
    // PLAY does not wait for a validation: the launch checks and patches first.
    c.play = idle && haveFolder;
    c.updateCheck = idle;
    return c;
}

shellControls::shellControls(shellFlags& flags, pipelineView& view, std::string clientPathText)
    : m_flags(flags), m_view(view), m_clientPathText(std::move(clientPathText))
{
}

void shellControls::setBusy(bool busy, const std::string& message)
{
    m_flags.launcherBusy = busy;
    if (!busy)
        m_view.hideProgress();
    if (!message.empty())
        m_view.setStatus(message);
    refreshControls();
}

void shellControls::showProgress(const std::string& message, std::int64_t done, std::int64_t total)
{
    if (total > 0)
        m_view.showProgressValue(static_cast<double>(done) / static_cast<double>(total));
    m_view.setStatus(message);
}

void shellControls::setStatus(const std::string& text)
{
    m_view.setStatus(text);
}

void shellControls::refreshControls()
{
    m_view.setControls(controlStatesFor(m_flags.launcherBusy, m_flags.clientValidated, m_flags.contentChecked,
                                        m_flags.contentUpToDate, m_clientPathText));
    if (m_addonControlsHook)
        m_addonControlsHook();
}

void shellControls::setClientPathText(std::string text)
{
    m_clientPathText = std::move(text);
    m_view.setClientPathText(m_clientPathText);
}

} // namespace orvane::ui
