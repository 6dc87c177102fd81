/*
 * Lets one task at a time hold the launcher and queues closures until it is free.
 * TaskGate::tryTake hands out a token whose Hold refers only weakly to the shared State. Releasing
 * the token, or destroying its Hold, clears the holder and, on the gate's own thread, leads
 * through freed() to the waiting closures. The State's mutex guards holder, id and signal, and
 * callbacks run outside it.
 */
#include "launcher/tasks/task_gate.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace orvane::ui {

const char* taskName(LauncherTask task)
{
    switch (task) {
    case LauncherTask::startup:
        return "start-up";
    case LauncherTask::clientCheck:
        return "client check";
    case LauncherTask::contentInstall:
        return "content install";
    case LauncherTask::play:
        return "play";
    case LauncherTask::launcherUpdate:
        return "launcher update";
    case LauncherTask::addonInstall:
        return "addon install";
    }
    return "task";
}

bool cancellable(LauncherTask task)
{
    switch (task) {
    case LauncherTask::contentInstall:
    case LauncherTask::play:
    case LauncherTask::launcherUpdate:
    case LauncherTask::addonInstall:
        return true;
    case LauncherTask::startup:
    case LauncherTask::clientCheck:
        break;
    }
    return false;
}

// What tokens and the gate share: the gate may go (with the window) while closures still hold tokens.
struct TaskGate::State {
    std::mutex mutex;
    std::optional<LauncherTask> holder;
    std::uint64_t holdId = 0;
    CancelSignal cancel;
    const std::thread::id owner = std::this_thread::get_id();
    TaskGate* gate = nullptr;
};

struct TaskToken::Hold {
    std::weak_ptr<TaskGate::State> gate;
    std::uint64_t id = 0;
    CancelSignal cancel;
    std::atomic<bool> ended{false};

    Hold(std::weak_ptr<TaskGate::State> g, std::uint64_t holdId, CancelSignal c)
        : gate(std::move(g)), id(holdId), cancel(std::move(c))
    {
    }
    ~Hold() { end(); }

    void end()
    {
        // The exchange lets one caller through, so release() followed by the destructor frees the
        // gate once.
        if (ended.exchange(true))
            return;
        const std::shared_ptr<TaskGate::State> s = gate.lock();
        if (!s)
            return;
        TaskGate* notify = nullptr;
        {
            std::lock_guard lock(s->mutex);
            if (s->holdId != id || !s->holder)
                return;
            s->holder.reset();
            // freed() uses m_waiting without a lock, so only the thread that built the gate goes
            // on to call it.
            if (std::this_thread::get_id() == s->owner)
                notify = s->gate;
        }
        if (notify)
            notify->freed();
    }
};

CancelSignal TaskToken::cancel() const
{
    return m_hold ? m_hold->cancel : CancelSignal();
}

void TaskToken::become(LauncherTask next) const
{
    if (!m_hold || m_hold->ended)
        return;
    if (const std::shared_ptr<TaskGate::State> s = m_hold->gate.lock()) {
        TaskGate* notify = nullptr;
        {
            std::lock_guard lock(s->mutex);
            // The hold may end between the check above and this lock. If hold 1 ends and tryTake
            // grants hold 2, the ids differ and the new holder's task is left alone.
            if (s->holdId == m_hold->id && s->holder) {
                s->holder = next;
                notify = s->gate;
            }
        }
        if (notify && notify->m_changed)
            notify->m_changed();
    }
}

void TaskToken::release() const
{
    if (m_hold)
        m_hold->end();
}

TaskGate::TaskGate(std::function<void()> changed, std::function<void(std::function<void()>)> later)
    : m_state(std::make_shared<State>()), m_changed(std::move(changed)), m_later(std::move(later))
{
    m_state->gate = this;
}

TaskGate::~TaskGate()
{
    std::lock_guard lock(m_state->mutex);
    // A token that outlives the gate then finds nothing to notify.
    m_state->gate = nullptr;
}

TaskToken TaskGate::tryTake(LauncherTask task)
{
    if (m_closed)
        return {};
    std::shared_ptr<TaskToken::Hold> granted;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->holder)
            return {};
        m_state->holder = task;
        // A fresh signal for each hold, so that a cancel requested of the previous holder does not
        // stop this one.
        m_state->cancel = CancelSignal();
        granted = std::make_shared<TaskToken::Hold>(m_state, ++m_state->holdId, m_state->cancel);
    }
    // Called after the lock is dropped, because m_changed may ask holder(), which locks the same
    // non-recursive mutex.
    if (m_changed)
        m_changed();
    return TaskToken(std::move(granted));
}

std::optional<LauncherTask> TaskGate::holder() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->holder;
}

void TaskGate::cancel()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->holder)
        m_state->cancel.request();
}

void TaskGate::whenFree(std::function<void()> next)
{
    if (m_closed)
        return;
    m_waiting.push_back(std::move(next));
    if (!busy())
        scheduleWaiting();
}

void TaskGate::close()
{
    // The current holder keeps its hold; from here on tryTake returns an empty token and whenFree
    // drops its closure.
    m_closed = true;
    m_waiting.clear();
}

void TaskGate::freed()
{
    if (m_changed)
        m_changed();
    if (!m_waiting.empty())
        scheduleWaiting();
}

void TaskGate::scheduleWaiting()
{
    if (m_waitingScheduled)
        return;
    m_waitingScheduled = true;
    m_later([this] { runWaiting(); });
}

void TaskGate::runWaiting()
{
    m_waitingScheduled = false;
    // Busy is asked again before each closure: with three waiting, if the second takes the gate
    // and keeps it, the third stays queued until freed() schedules another run.
    while (!m_waiting.empty() && !busy()) {
        // Taken off the queue before it runs, since the closure may itself call whenFree or close
        // and change m_waiting.
        std::function<void()> next = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        next();
    }
}

} // namespace orvane::ui
