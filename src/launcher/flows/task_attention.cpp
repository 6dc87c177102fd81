/*
 * Keeps four pieces of state (the running task, the bar's value, a failure nobody has seen and
 * what was last shown) and derives the taskbar button from them. The public calls change the state
 * and then go through refresh(), which passes on only a differing result. The end of a task may
 * also produce a notice, chosen by noticeFor() from the task, its outcome and the window's place.
 */
#include "launcher/flows/task_attention.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

namespace {

// The tasks that may run for minutes with nothing to show in the window's bar.
bool longWithoutValue(std::optional<LauncherTask> task)
{
    // An empty optional equals neither task, so a free gate gives false.
    return task == LauncherTask::contentInstall || task == LauncherTask::launcherUpdate;
}

double thousandths(double fraction)
{
    // Clamping comes first, so 1.2 gives 1.0; 0.33349 gives 0.333. Steps this coarse let refresh()
    // drop tiny movements as equal.
    return std::round(std::clamp(fraction, 0.0, 1.0) * 1000.0) / 1000.0;
}

platform::TaskbarProgress taskbarProgressFor(std::optional<LauncherTask> running, std::optional<double> barValue,
                                             std::optional<double> unseenFailure)
{
    using platform::TaskbarState;
    // The tests ask whether a value is present, not whether it is above zero: a failure at 0.0
    // still wins over the bar.
    if (unseenFailure)
        return {TaskbarState::error, thousandths(*unseenFailure)};
    if (barValue)
        return {TaskbarState::normal, thousandths(*barValue)};
    if (longWithoutValue(running))
        return {TaskbarState::indeterminate, 0};
    return {};
}

} // namespace

std::optional<TaskNotice> noticeFor(const TaskEnd& end, WindowPlace place)
{
    if (place != WindowPlace::behind || end.Outcome == TaskOutcome::cancelled)
        return std::nullopt;
    const bool failed = end.Outcome == TaskOutcome::failed;
    switch (end.Task) {
    case LauncherTask::contentInstall:
        // The INSTALL PATCH row's words for a failure.
        return TaskNotice{failed ? "Patch failed" : "Client files are up to date", end.Status, failed};
    case LauncherTask::launcherUpdate:
        if (failed)
            return TaskNotice{"Launcher update failed", end.Status, true};
        return std::nullopt;
    case LauncherTask::startup:
    case LauncherTask::clientCheck:
    case LauncherTask::play:
    case LauncherTask::addonInstall:
        break;
    }
    return std::nullopt;
}

TaskAttention::TaskAttention(AttentionView& view) : m_view(view) {}

void TaskAttention::setRunning(std::optional<LauncherTask> running)
{
    // A new attempt replaces the failure on the button.
    if (longWithoutValue(running) && running != m_running)
        m_unseenFailure.reset();
    // Assigned only after the comparison above, which needs the previous task: reporting the same
    // task twice keeps its failure.
    m_running = running;
    refresh();
}

void TaskAttention::showProgressValue(double fraction)
{
    m_unseenFailure.reset();
    m_barValue = fraction;
    refresh();
}

void TaskAttention::hideProgress()
{
    m_barValue.reset();
    refresh();
}

void TaskAttention::taskEnded(const TaskEnd& end)
{
    // Read once, so that the red bar and the notice are decided on the same place.
    const WindowPlace place = m_view.windowPlace();
    // A failure before the first byte count fills the red bar: an empty one would show nothing.
    if (end.Outcome == TaskOutcome::failed && place == WindowPlace::behind)
        m_unseenFailure = m_barValue.value_or(1.0);
    refresh();
    if (const std::optional<TaskNotice> notice = noticeFor(end, place))
        m_view.notify(*notice);
}

void TaskAttention::windowCameToFront()
{
    m_unseenFailure.reset();
    refresh();
}

void TaskAttention::refresh()
{
    const platform::TaskbarProgress next = taskbarProgressFor(m_running, m_barValue, m_unseenFailure);
    // The record must change together with the view, or later comparisons would be made against
    // something not on the button.
    if (next == m_shown)
        return;
    m_shown = next;
    m_view.showTaskbarProgress(next);
}

} // namespace orvane::ui
