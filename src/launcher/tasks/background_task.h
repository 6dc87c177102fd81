#pragma once

#include "launcher/tasks/flow_runner.h"

#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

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

// About one display frame: progress reaches the window at most this often.
inline constexpr std::chrono::milliseconds progressFrame{16};

// Carries a task's progress reports to the UI thread. report() may be called from any thread, as often as the work
// likes, and returns at once. The context's thread receives at most one value per frame, always the latest one;
// values in between are skipped. finish() delivers the value still pending at once, frame or not, and closes the
// relay: nothing reported afterwards is shown.
template <typename T> class ProgressRelay {
public:
    // Made on the context's thread; `show` runs there.
    ProgressRelay(QObject* context, std::function<void(const T&)> show, std::chrono::milliseconds frame = progressFrame)
        : m_state(std::make_shared<State>(UiChannel(context), std::move(show), frame))
    {
    }

    void report(T value) const { m_state->report(std::move(value)); }

    // A callback in the form the services take; it keeps the relay's state alive.
    std::function<void(const T&)> reporter() const
    {
        return [state = m_state](const T& value) { state->report(value); };
    }

    // On the context's thread, when the task's result arrives.
    void finish() const { m_state->finish(); }

private:
    using Clock = std::chrono::steady_clock;

    struct State : std::enable_shared_from_this<State> {
        State(UiChannel uiChannel, std::function<void(const T&)> showValue, std::chrono::milliseconds frameLength)
            : channel(std::move(uiChannel)), show(std::move(showValue)), frame(frameLength)
        {
        }

        void report(T value)
        {
            std::unique_lock lock(mutex);
            if (finished)
                return;
            pending = std::move(value);
            if (deliveryAsked)
                return;
            deliveryAsked = true;
            const auto wait = untilNextFrame();
            lock.unlock();
            askDelivery(wait);
        }

        // On the context's thread. A delivery asked too early (or a timer that fired early) waits for the frame.
        void deliver()
        {
            std::unique_lock lock(mutex);
            if (finished || !pending)
                return;
            if (const auto wait = untilNextFrame(); wait > Clock::duration::zero()) {
                lock.unlock();
                askDelivery(wait);
                return;
            }
            T value = std::move(*pending);
            pending.reset();
            deliveryAsked = false;
            lastDelivery = Clock::now();
            lock.unlock();
            show(value);
        }

        void finish()
        {
            std::unique_lock lock(mutex);
            finished = true;
            std::optional<T> last = std::exchange(pending, std::nullopt);
            lock.unlock();
            if (last)
                show(*last);
        }

        Clock::duration untilNextFrame() const { return lastDelivery + frame - Clock::now(); }

        void askDelivery(Clock::duration wait)
        {
            auto next = [self = this->shared_from_this()] { self->deliver(); };
            if (wait > Clock::duration::zero())
                channel.postAfter(std::chrono::ceil<std::chrono::milliseconds>(wait), std::move(next));
            else
                channel.post(std::move(next));
        }

        const UiChannel channel;
        const std::function<void(const T&)> show;
        const std::chrono::milliseconds frame;
        std::mutex mutex;
        std::optional<T> pending;
        bool deliveryAsked = false;
        bool finished = false;
        Clock::time_point lastDelivery{};
    };

    std::shared_ptr<State> m_state;
};

// runThenCallback for work that reports progress of type T: `work` is called with a std::function<void(const T&)>
// to pass to the services, `showProgress` receives the reports as ProgressRelay delivers them, and the last value
// reported comes before the result, with none after it.
template <typename T, typename Work, typename ShowProgress, typename Done>
void runWithProgress(Work work, QObject* context, ShowProgress showProgress, Done done)
{
    const ProgressRelay<T> relay(context, std::move(showProgress));
    runThenCallback([work = std::move(work), report = relay.reporter()]() mutable { return work(report); }, context,
                    [relay, done = std::move(done)](auto&&... result) mutable {
                        relay.finish();
                        done(std::forward<decltype(result)>(result)...);
                    });
}

// The runner the window gives its flows: work on the launcher's pool, and what the work posts delivered to the
// context's thread in order, or dropped once the context is gone.
class backgroundFlowRunner final : public flowRunner {
public:
    explicit backgroundFlowRunner(QObject* context) : m_channel(context) {}

    void run(work task) override
    {
        detail::startTask([task = std::move(task), channel = m_channel] {
            task([&channel](uiCall call) { channel.post(std::move(call)); });
        });
    }

private:
    UiChannel m_channel;
};

} // namespace orvane::ui
