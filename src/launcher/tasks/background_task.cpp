#include "launcher/tasks/background_task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

namespace orvane::ui {

// Workers post into the mailbox under its lock, and the receiver takes what was posted under the same lock; it
// clears the mailbox when it goes, so no post can reach a destroyed receiver. The closures pass through this queue
// rather than through Qt's queued calls, so that the lock orders every hand-off, also for ThreadSanitizer, which
// cannot see into Qt.
struct UiChannel::Mailbox {
    std::mutex mutex;
    QObject* receiver = nullptr;
    std::deque<std::function<void()>> posted;
    // A delivery event is on its way to the receiver.
    bool deliveryAsked = false;
};

namespace {

const QEvent::Type deliveryEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The context's child that receives the posted closures; it goes with the context. One per context, shared by all
// of its channels.
class Receiver : public QObject {
public:
    explicit Receiver(QObject* context) : QObject(context), mailbox(std::make_shared<UiChannel::Mailbox>())
    {
        mailbox->receiver = this;
    }

    ~Receiver() override
    {
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(mailbox->mutex);
        mailbox->receiver = nullptr;
        dropped.swap(mailbox->posted);
    }

    bool event(QEvent* e) override
    {
        if (e->type() != deliveryEvent)
            return QObject::event(e);
        std::deque<std::function<void()>> due;
        {
            std::lock_guard lock(mailbox->mutex);
            due.swap(mailbox->posted);
            mailbox->deliveryAsked = false;
        }
        // A closure may destroy the context, and this receiver with it: the rest are dropped then.
        const QPointer<Receiver> alive(this);
        for (std::function<void()>& call : due) {
            if (!alive)
                break;
            call();
        }
        return true;
    }

    const std::shared_ptr<UiChannel::Mailbox> mailbox;
};

std::shared_ptr<UiChannel::Mailbox> mailboxOf(QObject* context)
{
    Q_ASSERT(context != nullptr);
    Q_ASSERT(context->thread() == QThread::currentThread());
    for (QObject* child : context->children()) {
        if (auto* receiver = dynamic_cast<Receiver*>(child))
            return receiver->mailbox;
    }
    return (new Receiver(context))->mailbox;
}

// The launcher's pool, with the tasks started and not yet taken by a thread. Like the mailbox, the queue and its
// lock order each start before its run.
struct LauncherPool : QThreadPool {
    LauncherPool() { setMaxThreadCount(std::max(16, QThread::idealThreadCount())); }
    // Its tasks end before the queue goes.
    ~LauncherPool() override { waitForDone(); }

    std::mutex mutex;
    std::deque<std::function<void()>> started;
};

LauncherPool& launcherPool()
{
    // Destroyed after main returns, once its tasks are done: their results find no receiver and are dropped.
    static LauncherPool pool;
    return pool;
}

// Runs the oldest task started: one runnable per task, so the pool runs them in the order they were started.
class StartedTask final : public QRunnable {
public:
    void run() noexcept override
    {
        LauncherPool& pool = launcherPool();
        std::function<void()> task;
        {
            std::lock_guard lock(pool.mutex);
            task = std::move(pool.started.front());
            pool.started.pop_front();
        }
        task();
    }
};

} // namespace

QThreadPool& backgroundPool()
{
    return launcherPool();
}

void endProcessIfTasksRun(int status)
{
    if (backgroundPool().activeThreadCount() == 0)
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

UiChannel::UiChannel(QObject* context) : m_mailbox(mailboxOf(context)) {}

void UiChannel::post(std::function<void()> closure) const
{
    std::lock_guard lock(m_mailbox->mutex);
    if (!m_mailbox->receiver)
        return;
    m_mailbox->posted.push_back(std::move(closure));
    if (!m_mailbox->deliveryAsked) {
        m_mailbox->deliveryAsked = true;
        // Qt drops the event with the receiver.
        QCoreApplication::postEvent(m_mailbox->receiver, new QEvent(deliveryEvent));
    }
}

void UiChannel::postAfter(std::chrono::milliseconds delay, std::function<void()> closure) const
{
    // The timer belongs to the receiver's thread and is dropped with it; the receiver is alive while its closures
    // run.
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    post([mailbox, delay, closure = std::move(closure)] { QTimer::singleShot(delay, mailbox->receiver, closure); });
}

namespace detail {

void startTask(std::function<void()> task)
{
    LauncherPool& pool = launcherPool();
    {
        std::lock_guard lock(pool.mutex);
        pool.started.push_back(std::move(task));
    }
    pool.start(new StartedTask);
}

} // namespace detail

} // namespace orvane::ui
