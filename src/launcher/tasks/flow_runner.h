#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace orvane::ui {

// Where a flow runs its service calls, so that the UI thread never waits on the disk or the network and every
// widget and settings change still happens on the UI thread.
//
// `run` hands the work to a worker and returns at once. The work receives `post`, which queues a function to run
// on the UI thread; the functions one piece of work posts run in the order it posted them. The window's runner
// drops what is still queued once the window is gone, so a flow must live as long as the window that holds it.
// Tests use a runner that does everything on their own thread.
class FlowRunner {
public:
    using UiCall = std::function<void()>;
    using Poster = std::function<void(UiCall)>;
    using Work = std::function<void(const Poster& post)>;

    virtual ~FlowRunner() = default;
    virtual void run(Work task) = 0;
};

// Runs `work` through the runner and hands its value to `done` on the UI thread, after everything the work posted.
template <typename T, typename Work, typename Done> void runThen(FlowRunner& runner, Work work, Done done)
{
    runner.run([work = std::move(work), done = std::move(done)](const FlowRunner::Poster& post) {
        // std::function needs a copyable call; the value may only be movable.
        auto value = std::make_shared<T>(work(post));
        post([done, value] { done(std::move(*value)); });
    });
}

} // namespace orvane::ui
