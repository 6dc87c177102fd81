#include "launcher/tasks/task_gate.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace orvane::ui {

bool cancellable(launcherTask task)
{
    switch (task) {
    case launcherTask::contentInstall:
    case launcherTask::play:
    case launcherTask::launcherUpdate:
    case launcherTask::addonInstall:
        return true;
    case launcherTask::startup:
    case launcherTask::clientCheck:
        break;
    }
    return false;
}

// What tokens and the gate share: the gate may go (with the window) while closures still hold tokens.
struct taskGate::state {
    std::mutex mutex;
    std::optional<launcherTask> holder;
    std::uint64_t holdId = 0;
    cancelSignal cancel;
    const std::thread::id owner = std::this_thread::get_id();
    taskGate* gate = nullptr;
};

struct taskToken::hold {
    std::weak_ptr<taskGate::state> gate;
    std::uint64_t id = 0;
    cancelSignal cancel;
    std::atomic<bool> ended{false};

    hold(std::weak_ptr<taskGate::state> g, std::uint64_t holdId, cancelSignal c)
        : gate(std::move(g)), id(holdId), cancel(std::move(c))
    {
    }
    ~hold() { end(); }

    void end()
    {
        if (ended.exchange(true))
            return;
        const std::shared_ptr<taskGate::state> s = gate.lock();
        if (!s)
            return;
        taskGate* notify = nullptr;
        {
            std::lock_guard lock(s->mutex);
            if (s->holdId != id || !s->holder)
                return;
            s->holder.reset();
            if (std::this_thread::get_id() == s->owner)
                notify = s->gate;
        }
        if (notify)
            notify->freed();
    }
};

cancelSignal taskToken::cancel() const
{
    return m_hold ? m_hold->cancel : cancelSignal();
}

void taskToken::become(launcherTask next) const
{
    if (!m_hold || m_hold->ended)
        return;
    if (const std::shared_ptr<taskGate::state> s = m_hold->gate.lock()) {
        taskGate* notify = nullptr;
        {
            std::lock_guard lock(s->mutex);
            if (s->holdId == m_hold->id && s->holder) {
                s->holder = next;
                notify = s->gate;
            }
        }
        if (notify && notify->m_changed)
            notify->m_changed();
    }
}

void taskToken::release() const
{
    if (m_hold)
        m_hold->end();
}

taskGate::taskGate(std::function<void()> changed, std::function<void(std::function<void()>)> later)
    : m_state(std::make_shared<state>()), m_changed(std::move(changed)), m_later(std::move(later))
{
    m_state->gate = this;
}

taskGate::~taskGate()
{
    std::lock_guard lock(m_state->mutex);
    m_state->gate = nullptr;
}

taskToken taskGate::tryTake(launcherTask task)
{
    if (m_closed)
        return {};
    std::shared_ptr<taskToken::hold> granted;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->holder)
            return {};
        m_state->holder = task;
        m_state->cancel = cancelSignal();
        granted = std::make_shared<taskToken::hold>(m_state, ++m_state->holdId, m_state->cancel);
    }
    if (m_changed)
        m_changed();
    return taskToken(std::move(granted));
}

std::optional<launcherTask> taskGate::holder() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->holder;
}

void taskGate::cancel()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->holder)
        m_state->cancel.request();
}

void taskGate::whenFree(std::function<void()> next)
{
    if (m_closed)
        return;
    m_waiting.push_back(std::move(next));
    if (!busy())
        scheduleWaiting();
}

void taskGate::close()
{
    m_closed = true;
    m_waiting.clear();
}

void taskGate::freed()
{
    if (m_changed)
        m_changed();
    if (!m_waiting.empty())
        scheduleWaiting();
}

void taskGate::scheduleWaiting()
{
    if (m_waitingScheduled)
        return;
    m_waitingScheduled = true;
    m_later([this] { runWaiting(); });
}

void taskGate::runWaiting()
{
    m_waitingScheduled = false;
    while (!m_waiting.empty() && !busy()) {
        std::function<void()> next = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        next();
    }
}

} // namespace orvane::ui
