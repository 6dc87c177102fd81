/*
 * Opens the process by ID and lets the kernel wait on its handle, which becomes signaled when the
 * process ends.
 */
#include "platform/process_wait.h"
#include "platform/win/wide.h"

namespace orvane::platform {

namespace {

Error systemError(DWORD code)
{
    return Error::fromSystem(systemMessage(code), std::error_code(static_cast<int>(code), std::system_category()));
}

} // namespace

Result<std::uint32_t> waitForProcess(std::int64_t processId, std::chrono::milliseconds limit)
{
    using R = Result<std::uint32_t>;
    // Waiting needs no right beyond SYNCHRONIZE.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (!process) {
        const DWORD code = GetLastError();
        // No process has this ID (any more).
        if (code == ERROR_INVALID_PARAMETER)
            return {waitExited, {}};
        return R::failure(systemError(code));
    }
    const DWORD result = WaitForSingleObject(process, static_cast<DWORD>(limit.count()));
    // Taken before CloseHandle, which may replace the thread's last error.
    const DWORD code = GetLastError();
    CloseHandle(process);
    if (result == WAIT_FAILED)
        return R::failure(systemError(code));
    // WAIT_OBJECT_0 is 0 and WAIT_TIMEOUT is 258, so the raw result already equals waitExited or
    // waitTimedOut.
    return {static_cast<std::uint32_t>(result), {}};
}

} // namespace orvane::platform
