#pragma once

#include "launcher/tasks/flow_runner.h"

#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Background tasks for the window. Work runs on the launcher's pool; everything it has to say (results, progress,
// status texts) comes back as closures run on the UI thread, and only while a context object, usually the widget
// the closure changes, is alive. A closure for a destroyed context is dropped without running.
//
// Closures handed to these functions may be copied and destroyed on a worker thread; they run only on the
// context's thread.

namespace orvane::ui {

// The pool that runs the launcher's tasks. They mostly wait on the network and the disk, so it holds more threads
// than the machine has cores: a long download never keeps a news load or a search waiting.
QThreadPool& backgroundPool();

// A way back to the UI thread through one context object. Made on the context's thread; copies may be kept and
// used on any thread. Closures posted while the context is alive run later on its thread, in the order they were
// posted; once the context is destroyed, closures not yet run are dropped, and so is every later post.
class UiChannel {
public:
    explicit UiChannel(QObject* context);

    // Returns at once, from any thread.
    void post(std::function<void()> closure) const;
    // As post, but the closure runs no sooner than `delay` after it reaches the context's thread.
    void postAfter(std::chrono::milliseconds delay, std::function<void()> closure) const;

    struct Mailbox;

private:
    std::shared_ptr<Mailbox> m_mailbox;
};

// At the end of the program, once everything that must be saved is saved: when background tasks still run, ends the
// process at once with the given status, neither waiting for them nor running static destructors under them;
// otherwise returns.
void endProcessIfTasksRun(int status = 0);

namespace detail {
// Starts `task` on the background pool. An exception that escapes it ends the program through std::terminate, as
// one escaping a std::thread does: the services report failures as values, so an exception is a fault, and a
// fault must never pass for a result.
void startTask(std::function<void()> task);
} // namespace detail

// Runs `work` on the background pool and returns at once; the task is never cancelled. When the work returns,
// `done` receives its result (or nothing, for void work) on the context's thread, unless the context is gone by
// then. Call it on the context's thread.
template <typename Work, typename Done> void runThenCallback(Work work, QObject* context, Done done)
{
    using Value = std::invoke_result_t<Work&>;
    detail::startTask([work = std::move(work), channel = UiChannel(context), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<Value>) {
            work();
            channel.post(std::move(done));
        } else {
            auto result = std::make_shared<Value>(work());
            channel.post([done = std::move(done), result]() mutable { done(std::move(*result)); });
        }
    });
}

// The runner the window gives its flows: work on the launcher's pool, and what the work posts delivered to the
// context's thread in order, or dropped once the context is gone.
class BackgroundFlowRunner final : public FlowRunner {
public:
    explicit BackgroundFlowRunner(QObject* context) : m_channel(context) {}

    void run(Work task) override
    {
        if (m_held) {
            m_waiting.push_back(std::move(task));
            return;
        }
        detail::startTask([task = std::move(task), channel = m_channel] {
            task([&channel](UiCall call) { channel.post(std::move(call)); });
        });
    }

    // While held, work handed to the runner waits; release starts it, in the order it came. Both on the context's
    // thread.
    void hold() { m_held = true; }
    void release()
    {
        m_held = false;
        for (Work& task : std::exchange(m_waiting, {}))
            run(std::move(task));
    }

private:
    UiChannel m_channel;
    bool m_held = false;
    std::vector<Work> m_waiting;
};

} // namespace orvane::ui
