#pragma once

#include "launcher/tasks/task_gate.h"

#include "platform/taskbar.h"

#include <optional>
#include <string>

namespace orvane::ui {

// How a long task ended.
enum class TaskOutcome { succeeded, failed, cancelled };

// The end of an installation or a launcher update as its flow reports it, with the status line it leaves.
struct TaskEnd {
    LauncherTask Task = LauncherTask::contentInstall;
    TaskOutcome Outcome = TaskOutcome::succeeded;
    std::string Status;

    bool operator==(const TaskEnd&) const = default;
};

// Where the window is for the player: in front (the active window, not minimised), behind other windows or
// minimised, or closed (the launcher is ending).
enum class WindowPlace { front, behind, closed };

// A message of the notification area.
struct TaskNotice {
    std::string Title;
    std::string Message;
    // Shown with a warning icon; else with an information icon.
    bool Failed = false;

    bool operator==(const TaskNotice&) const = default;
};

// What a player who looks elsewhere is told of a task's end: an installation's outcome, a launcher update's failure.
// Nothing while the window is in front (its status line says it) or closed, nor for a cancelled task, which is the
// player's own doing. A launcher update that succeeded has started the updater: the window closes half a second
// later, and a message of its notification area icon would go with the icon.
std::optional<TaskNotice> noticeFor(const TaskEnd& end, WindowPlace place);

// What the window shows outside itself. Every call comes on the UI thread.
class AttentionView {
public:
    virtual ~AttentionView() = default;

    virtual WindowPlace windowPlace() const = 0;
    // Called only when what the button shows changes.
    virtual void showTaskbarProgress(const platform::TaskbarProgress& progress) = 0;
    // Shows the notice in the notification area and flashes the taskbar button until the window comes to front.
    virtual void notify(const TaskNotice& notice) = 0;
};

// The taskbar button and the notices of the launcher's long tasks. The button shows, first match wins: a failure
// that ended behind the player's back, in red where it stopped, until the window comes to front or another
// installation or update starts; the progress bar's value while the bar shows; a running bar without a value while
// an installation or a launcher update knows no total yet; nothing. Values are kept to thousandths, the progress
// bar's own steps, and the view hears only of changes. UI thread only.
class TaskAttention {
public:
    explicit TaskAttention(AttentionView& view);

    // The task holding the gate changed (none: the gate is free).
    void setRunning(std::optional<LauncherTask> running);
    void showProgressValue(double fraction);
    void hideProgress();
    // An installation or a launcher update ended; its flow reports it before the task frees the gate.
    void taskEnded(const TaskEnd& end);
    // The player brought the window to front.
    void windowCameToFront();

private:
    void refresh();

    AttentionView& m_view;
    std::optional<LauncherTask> m_running;
    std::optional<double> m_barValue;
    std::optional<double> m_unseenFailure;
    platform::TaskbarProgress m_shown;
};

} // namespace orvane::ui
