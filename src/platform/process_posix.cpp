#include "platform/process.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace orvane::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::int64_t currentProcessId()
{
    return static_cast<std::int64_t>(::getpid());
}

Result<std::string> executablePath()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return Result<std::string>::failure(Error::fromSystem("cannot determine executable path: " + ec.message(), ec));
    return {p.string(), {}};
}

} // namespace orvane::platform
