#include "launcher/tasks/background_task.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef ORVANE_THREAD_SANITIZE
#include <sanitizer/tsan_interface.h>
#endif

namespace orvane::ui {

// Workers post through the mailbox under its lock; the receiver clears it under the same lock when it goes, so no
// post can reach a destroyed receiver, and Qt drops the calls still queued for it.
struct UiChannel::Mailbox {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

namespace {

// The context's child that receives the queued calls; it goes with the context. One per context, shared by all
// of its channels.
class Receiver : public QObject {
public:
    explicit Receiver(QObject* context) : QObject(context), mailbox(std::make_shared<UiChannel::Mailbox>())
    {
        mailbox->receiver = this;
    }

    ~Receiver() override
    {
        std::lock_guard lock(mailbox->mutex);
        mailbox->receiver = nullptr;
    }

    const std::shared_ptr<UiChannel::Mailbox> mailbox;
};

// Qt is not built for ThreadSanitizer, so it cannot see that a queued call runs after it was posted, or a pool task
// after it was started: under ThreadSanitizer each hand-off is marked, a release where the work is handed over and
// an acquire where it begins.
std::function<void()> handedOver(std::function<void()> work)
{
#ifdef ORVANE_THREAD_SANITIZE
    auto box = std::make_shared<std::function<void()>>(std::move(work));
    __tsan_release(box.get());
    return [box] {
        __tsan_acquire(box.get());
        (*box)();
    };
#else
    return work;
#endif
}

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

} // namespace

QThreadPool& backgroundPool()
{
    // Destroyed after main returns, once its tasks are done: their results find no receiver and are dropped.
    struct LauncherPool : QThreadPool {
        LauncherPool() { setMaxThreadCount(std::max(16, QThread::idealThreadCount())); }
    };
    static LauncherPool pool;
    return pool;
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
    if (m_mailbox->receiver)
        QMetaObject::invokeMethod(m_mailbox->receiver, handedOver(std::move(closure)), Qt::QueuedConnection);
}

void UiChannel::postAfter(std::chrono::milliseconds delay, std::function<void()> closure) const
{
    std::lock_guard lock(m_mailbox->mutex);
    if (QObject* receiver = m_mailbox->receiver) {
        // The timer belongs to the receiver's thread and is dropped with it.
        QMetaObject::invokeMethod(receiver, handedOver([receiver, delay, closure = std::move(closure)] {
                                      QTimer::singleShot(delay, receiver, closure);
                                  }),
                                  Qt::QueuedConnection);
    }
}

namespace detail {

void startTask(std::function<void()> task)
{
    backgroundPool().start([task = handedOver(std::move(task))]() noexcept { task(); });
}

} // namespace detail

} // namespace orvane::ui
