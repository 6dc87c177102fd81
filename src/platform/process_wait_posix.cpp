/*
 * Waits for a process to end by sleeping on a process descriptor or, where none can be opened, by
 * looking for its ID at intervals. Both ways measure against a steady-clock deadline, so adjusting
 * the system time does not change the wait. An ID that names no process is reported as exited.
 */
#include "platform/process_wait.h"

#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

Error errnoError(int code)
{
    const std::error_code ec(code, std::generic_category());
    return Error::fromSystem(systemReason(ec), ec);
}

// Signal 0 delivers nothing; kill() then merely checks existence and permission.
bool processExists(pid_t pid)
{
    // EPERM: it exists, it merely belongs to someone else.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

Result<std::uint32_t> waitForProcess(std::int64_t processId, std::chrono::milliseconds limit)
{
    using R = Result<std::uint32_t>;
    using Clock = std::chrono::steady_clock;
    // kill() reads zero and negative IDs as process groups, and larger values would not survive
    // the cast to pid_t.
    if (processId <= 0 || processId > INT32_MAX)
        return {waitExited, {}};
    const auto pid = static_cast<pid_t>(processId);

#ifdef SYS_pidfd_open
    // A process descriptor becomes readable when the process ends, however it ends and whoever its parent is.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        const auto deadline = Clock::now() + limit;
        int ready = 0;
        for (;;) {
            // Recomputed after a signal: of 1000 ms interrupted after 300, about 700 remain.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // A negative timeout would make poll() wait without end; zero still checks once.
            ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (ready >= 0 || errno != EINTR)
                break;
        }
        // Saved first because close() may change errno.
        const int code = errno;
        ::close(fd);
        if (ready < 0)
            return R::failure(errnoError(code));
        return {ready > 0 ? waitExited : waitTimedOut, {}};
    }
    if (errno == ESRCH)
        return {waitExited, {}};
#endif
    // Kernels without process descriptors: look every 50 ms.
    const auto deadline = Clock::now() + limit;
    // Looked at before the deadline, so a limit of zero still notices a process that is gone.
    while (processExists(pid)) {
        if (Clock::now() >= deadline)
            return {waitTimedOut, {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {waitExited, {}};
}

} // namespace orvane::platform
