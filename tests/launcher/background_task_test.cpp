/*
 * Checks that work runs on pool threads and that its results come back on the thread that runs the
 * test, which plays the UI thread. The tests start work through runThenCallback, a UiChannel or a
 * flow runner, then wait until the expected deliveries have run. Where the moment of delivery
 * matters, they first wait for the pool alone, which leaves the results queued, and process events
 * afterwards. The context object decides whether a delivery still happens, so several tests
 * destroy it at a chosen point. Plain locals are written by closures on the UI thread, while
 * values written by the work itself are atomic or behind a mutex.
 */
#include "launcher/tasks/background_task.h"

#include "event_wait.h"

#include "base/error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One bound for the gate, the waits on conditions and the wait for the pool: a broken test fails
// after it instead of hanging.
constexpr auto deadline = 10s;

template <typename Condition> bool waitUntil(Condition condition)
{
    return testing::waitUntil(condition, deadline);
}

// Waits for every background task to end; what they posted is then waiting in the UI thread's queue.
bool tasksEnded()
{
    return backgroundPool().waitForDone(static_cast<int>(std::chrono::milliseconds(deadline).count()));
}

// Waits for every background task to end, then runs what they posted to the UI thread.
void finishTasks()
{
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(tasksEnded());
    QCoreApplication::processEvents();
}

// Opened by the test, waited on by the work; the work goes on after the deadline regardless, so that a failing
// test never leaves a task behind.
class Gate {
public:
    // May be called once per gate: a second set_value on the same promise throws.
    void open() { m_promise.set_value(); }
    // For the work: true when the gate was opened in time.
    std::function<bool()> waiter() const
    {
        // The closure holds its own copy of the shared future, so it stays usable after the gate
        // is gone. A shared_future is needed because std::function requires a copyable closure.
        return [opened = m_opened] { return opened.wait_for(deadline) == std::future_status::ready; };
    }

private:
    std::promise<void> m_promise;
    // Must stay below m_promise: members are initialised in declaration order, and this one takes
    // its future from the promise.
    std::shared_future<void> m_opened = m_promise.get_future().share();
};

TEST(BackgroundTask, WorkRunsOffTheUiThreadWithoutBeingWaitedForAndItsResultArrivesOnIt)
{
    Gate gate;
    std::atomic<QThread*> workThread = nullptr;
    QThread* resultThread = nullptr;
    std::optional<Result<std::string>> result;
    QObject context;

    runThenCallback(
        [waitForGate = gate.waiter(), &workThread]() -> Result<std::string> {
            workThread = QThread::currentThread();
            // This fails if runThenCallback blocks until the work ends: the gate is opened after
            // that call returns, so the work would sit out the whole deadline and report the
            // failure.
            if (!waitForGate())
                return Result<std::string>::failure(Error("the task was waited for"));
            return {"content is current", {}};
        },
        &context,
        [&](Result<std::string> r) {
            resultThread = QThread::currentThread();
            result = std::move(r);
        });
    gate.open();

    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok()) << result->error.text();
    EXPECT_EQ(result->value, "content is current");
    EXPECT_NE(workThread.load(), QThread::currentThread());
    EXPECT_EQ(resultThread, QThread::currentThread());
}

TEST(BackgroundTask, VoidWorkIsFollowedByItsCallback)
{
    std::atomic<bool> workDone = false;
    bool workDoneBeforeCallback = false;
    bool called = false;
    QObject context;

    runThenCallback([&workDone] { workDone = true; }, &context,
                    [&] {
                        // The order is recorded inside the callback; a look at workDone after the
                        // wait could not tell which of the two came first.
                        workDoneBeforeCallback = workDone;
                        called = true;
                    });

    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_TRUE(workDoneBeforeCallback);
}

TEST(BackgroundTask, SeveralTasksRunAtOnce)
{
    // Each task waits until all of them have started: tasks that ran one after another would time out.
    constexpr int taskCount = 6;
    // Kept by shared_ptr, so a task that is still leaving the wait has a live mutex even when the
    // test has given up.
    struct Meeting {
        std::mutex mutex;
        std::condition_variable arrived;
        int count = 0;
    };
    auto meeting = std::make_shared<Meeting>();
    // An empty optional means that the callback has not come yet, while false means that the task
    // timed out. The vector has its full size from the start, so callbacks write to existing
    // elements.
    std::vector<std::optional<bool>> allMet(taskCount);
    QObject context;

    for (int i = 0; i < taskCount; ++i) {
        runThenCallback(
            [meeting] {
                std::unique_lock lock(meeting->mutex);
                ++meeting->count;
                meeting->arrived.notify_all();
                // The predicate runs under the lock, so the arrival that raises the count to 6
                // releases the earlier five and passes straight through itself.
                return meeting->arrived.wait_for(lock, deadline, [&] { return meeting->count == taskCount; });
            },
            &context, [&allMet, i](bool met) { allMet[i] = met; });
    }

    ASSERT_TRUE(waitUntil([&] { return std::ranges::all_of(allMet, [](auto met) { return met.has_value(); }); }));
    for (int i = 0; i < taskCount; ++i)
        EXPECT_TRUE(*allMet[i]) << "task " << i;
    finishTasks();
}

TEST(BackgroundTask, PostedClosuresRunOnTheUiThreadInOrder)
{
    constexpr int postCount = 1000;
    std::vector<int> seen;
    bool allOnUiThread = true;
    QObject context;
    const UiChannel channel(&context);

    runThenCallback(
        [channel, &seen, &allOnUiThread] {
            for (int i = 0; i < postCount; ++i) {
                channel.post([i, &seen, &allOnUiThread] {
                    // Once false it stays false, so one closure on a wrong thread is enough to
                    // fail the test. Neither this flag nor seen has a lock, as the closures are
                    // meant to run on the UI thread alone.
                    allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
                    seen.push_back(i);
                });
            }
        },
        &context, [] {});

    // Settles the size before the loop below indexes seen.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == postCount; }));
    EXPECT_TRUE(allOnUiThread);
    for (int i = 0; i < postCount; ++i)
        ASSERT_EQ(seen[i], i);
}

// The runner the flows get: runThen's value arrives on the UI thread after what the work posted, and nothing
// arrives once the context is gone.
TEST(BackgroundTask, TheFlowRunnerDeliversInOrderWhileItsContextLives)
{
    std::vector<std::string> seen;
    bool allOnUiThread = true;
    auto record = [&](std::string what) {
        allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
        seen.push_back(std::move(what));
    };
    {
        QObject context;
        BackgroundFlowRunner runner(&context);
        runThen<int>(
            runner,
            [&](const FlowRunner::Poster& post) {
                post([&] { record("progress"); });
                return 42;
            },
            [&](int value) { record("result " + std::to_string(value)); });
        ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
        EXPECT_EQ(seen, (std::vector<std::string>{"progress", "result 42"}));
        EXPECT_TRUE(allOnUiThread);

        runThen<int>(
            runner, [](const FlowRunner::Poster&) { return 7; }, [&](int) { record("late"); });
        // Waits for the pool without processing events, so the result 7 is still queued when the
        // scope ends and destroys the context. The processEvents call after the scope would then
        // run it if it had survived.
        ASSERT_TRUE(tasksEnded());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2u) << "a result for a destroyed context ran";
}

// A held runner starts nothing; once released it starts all it was given.
TEST(BackgroundTask, AHeldFlowRunnerStartsItsWorkOnceReleased)
{
    QObject context;
    BackgroundFlowRunner runner(&context);
    std::atomic<int> started{0};
    std::vector<int> results;
    runner.hold();
    for (int i = 0; i < 3; ++i)
        runThen<int>(
            runner,
            [&started, i](const FlowRunner::Poster&) {
                ++started;
                return i;
            },
            [&](int value) { results.push_back(value); });
    // Nothing has been handed to the pool yet, so this returns at once; processing events gives a
    // wrongly started task the chance to show itself.
    ASSERT_TRUE(tasksEnded());
    QCoreApplication::processEvents();
    EXPECT_EQ(started.load(), 0);

    runner.release();
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(started.load(), 3);
    // The three tasks run at the same time and may finish in a different order, so just the set of
    // results is fixed.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2}));
}

// When the context goes relative to the work.
enum class ContextGone { BeforeTheWorkEnds, AfterTheResultIsPosted, BeforeAStatusIsPosted };

const char* nameOf(ContextGone when)
{
    switch (when) {
    case ContextGone::BeforeTheWorkEnds:
        return "BeforeTheWorkEnds";
    case ContextGone::AfterTheResultIsPosted:
        return "AfterTheResultIsPosted";
    case ContextGone::BeforeAStatusIsPosted:
        return "BeforeAStatusIsPosted";
    }
    // Reached for a value outside the enumerators, which the switch has no case for.
    return "Unknown";
}

void PrintTo(ContextGone when, std::ostream* os)
{
    *os << nameOf(when);
}

class DestroyedContext : public ::testing::TestWithParam<ContextGone> {};

TEST_P(DestroyedContext, DropsWhatArrivesLate)
{
    // The closures write into the label: a delivery after it is gone would be a use after free.
    bool delivered = false;
    bool liveDelivered = false;
    QObject liveContext;
    auto label = std::make_unique<QLabel>();
    Gate gate;
    const auto show = [&delivered, target = label.get()] {
        delivered = true;
        target->setText(QStringLiteral("late"));
    };

    switch (GetParam()) {
    case ContextGone::BeforeTheWorkEnds:
        // The gate's waiter is itself the work: it is still waiting when the label is deleted, and
        // finishes after that.
        runThenCallback(gate.waiter(), label.get(), [show](bool) { show(); });
        label.reset();
        gate.open();
        break;
    case ContextGone::AfterTheResultIsPosted:
        runThenCallback([] { return 1; }, label.get(), [show](int) { show(); });
        // The work is over and its result queued, but no event has been processed, so the label is
        // deleted with the delivery pending.
        ASSERT_TRUE(tasksEnded());
        label.reset();
        break;
    case ContextGone::BeforeAStatusIsPosted:
        // The callback belongs to the live context and the channel to the label, which leaves the
        // posted status as the one delivery that can go astray. The work posts it after the label
        // is gone, since the gate opens after the reset.
        runThenCallback(
            [waitForGate = gate.waiter(), channel = UiChannel(label.get()), show] {
                waitForGate();
                channel.post(show);
            },
            &liveContext, [] {});
        label.reset();
        gate.open();
        break;
    }
    // A task for a context still alive shows that the late deliveries had their chance.
    runThenCallback([] {}, &liveContext, [&liveDelivered] { liveDelivered = true; });
    finishTasks();

    EXPECT_TRUE(liveDelivered);
    EXPECT_FALSE(delivered);
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyedContext,
                         ::testing::Values(ContextGone::BeforeTheWorkEnds, ContextGone::AfterTheResultIsPosted,
                                           ContextGone::BeforeAStatusIsPosted),
                         [](const ::testing::TestParamInfo<ContextGone>& param) { return nameOf(param.param); });

TEST(BackgroundTaskDeathTest, AnExceptionFromTheWorkEndsTheProgram)
{
    // This style starts the test program afresh for the child process instead of continuing a fork
    // of one that already has pool threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The wait keeps the child alive until the exception has escaped from the work. The last
    // argument is a pattern for the child's error output, so the exception's text must appear
    // there.
    EXPECT_DEATH(
        {
            QObject context;
            bool called = false;
            runThenCallback([]() -> int { throw std::runtime_error("broken invariant"); }, &context,
                            [&called](int) { called = true; });
            (void)waitUntil([&] { return called; });
        },
        "broken invariant");
}

} // namespace
} // namespace orvane::ui
