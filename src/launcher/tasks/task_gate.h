#pragma once

#include "core/progress/cancel.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane::ui {

// The launcher's tasks that write game or launcher files or start programs. One runs at a time.
enum class LauncherTask {
    // Clean-up, manifest, environments and the automatic launcher update, then the validation chain of the
    // configured folder.
    startup,
    // The validation of the folder and the content check.
    clientCheck,
    // The installation of the managed content (downloads first).
    contentInstall,
    // PLAY or an account tile: check, install, realm, start.
    play,
    // The on-demand launcher update check and the staging of a release.
    launcherUpdate,
    addonInstall,
};

// The task's name in the log: "start-up", "client check", ...
const char* taskName(LauncherTask task);

// Whether a task's work is long enough (downloads) that the window offers to cancel it.
bool cancellable(LauncherTask task);

class TaskGate;

// The right to run, given by the gate. While a token (or a copy: work and its closures pass it on) lives and is not
// released, its task holds the gate; the last copy's end releases it, on whatever path the task ends by. A task
// releases it explicitly as the first thing of its last step, so that its controls come back as that step shows
// its outcome. A default token holds nothing.
class TaskToken {
public:
    TaskToken() = default;

    explicit operator bool() const { return m_hold != nullptr; }
    // The task's cancel request, which its work passes to the services.
    CancelSignal cancel() const;
    // The task goes on as another kind (start-up handing over to the validation chain, a check to an install).
    void become(LauncherTask next) const;
    // Frees the gate now, for every copy. UI thread.
    void release() const;

private:
    friend class TaskGate;
    struct Hold;
    explicit TaskToken(std::shared_ptr<Hold> granted) : m_hold(std::move(granted)) {}

    std::shared_ptr<Hold> m_hold;
};

// Lets exactly one launcher task run at a time. It lives on the UI thread, and everything but a token's end is
// called there. A token may end on a worker when its closures are dropped there, which happens once the window is
// gone: such an end frees the gate without telling anyone.
class TaskGate {
public:
    // `changed` runs whenever the gate is taken or freed, `later` queues a call to run on the UI thread after the
    // current one (the window's event loop; tests keep a list), so that work waiting for the gate starts only
    // after the last step of the task before it has shown its outcome.
    TaskGate(std::function<void()> changed, std::function<void(std::function<void()>)> later);
    ~TaskGate();
    TaskGate(const TaskGate&) = delete;
    TaskGate& operator=(const TaskGate&) = delete;

    // A token for `task` when the gate is free; an empty one when another task holds it.
    TaskToken tryTake(LauncherTask task);
    // The task holding the gate, or none.
    std::optional<LauncherTask> holder() const;
    bool busy() const { return holder().has_value(); }
    // Asks the task holding the gate to stop. No effect when the gate is free.
    void cancel();
    // `next` runs (through `later`) once the gate is free: at once when it is. Calls waiting together run in the
    // order they came, and one that takes the gate makes the rest wait again.
    void whenFree(std::function<void()> next);
    // The window is closing: no task starts any more, and what waits for the gate is dropped.
    void close();

private:
    friend class TaskToken;
    struct State;
    void freed();
    void scheduleWaiting();
    void runWaiting();

    std::shared_ptr<State> m_state;
    std::function<void()> m_changed;
    std::function<void(std::function<void()>)> m_later;
    std::vector<std::function<void()>> m_waiting;
    bool m_waitingScheduled = false;
    bool m_closed = false;
};

} // namespace orvane::ui
