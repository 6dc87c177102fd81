#include "platform/running_mark.h"

#include "platform/win/wide.h"

#include <system_error>

namespace orvane::platform {

Error holdRunningMark(const std::string& name)
{
    // A mutex that nobody locks: only its name matters, which the installer opens (OpenMutexW) to learn that a
    // launcher runs. Its handle is never closed, so that the name lasts exactly as long as the process.
    if (CreateMutexW(nullptr, FALSE, widen(name).c_str()) != nullptr)
        return {};
    const DWORD code = GetLastError();
    return Error::fromSystem("hold the running mark " + name + ": " + systemMessage(code),
                             std::error_code(static_cast<int>(code), std::system_category()));
}

} // namespace orvane::platform
