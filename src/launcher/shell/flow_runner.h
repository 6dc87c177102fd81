#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace orvane::ui {

// The part of a task that must run on the UI thread: a widget change, a change of the shared state, a decision.
using uiStep = std::function<void()>;

// Hands a step to the UI thread. Safe to call from any thread; steps run in the order they were posted.
using postToUi = std::function<void(uiStep)>;

// How a flow runs work away from the UI thread. The runner calls `work` on a worker with a `postToUi` for progress;
// the step that `work` returns runs on the UI thread after every step the work posted. The window passes a runner
// over its background tasks; tests pass one that runs everything at once, or one that holds the work until they
// release it.
using flowRunner = std::function<void(std::function<uiStep(const postToUi&)> work)>;

// Runs `work` through the runner and hands its value to `done` on the UI thread.
template <typename T, typename Work, typename Done> void runThen(const flowRunner& runner, Work work, Done done)
{
    runner([work = std::move(work), done = std::move(done)](const postToUi& post) -> uiStep {
        // std::function needs a copyable step; the value may only be movable.
        auto value = std::make_shared<T>(work(post));
        return [done, value] { done(std::move(*value)); };
    });
}

} // namespace orvane::ui
