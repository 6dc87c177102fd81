#include "platform/folders.h"
#include "platform/win/wide.h"

namespace orvane::platform {

namespace {

// Read from the process's wide environment block: the C runtime's copy may have passed through the ANSI code
// page and lost the characters of a user name outside it.
Result<std::string> folderFromEnvironment(const wchar_t* variable, const char* name)
{
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(variable, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0)
            return Result<std::string>::failure(Error(std::string("%") + name + "% is not defined"));
        if (n < value.size()) {
            value.resize(n);
            return {narrow(value), {}};
        }
        value.resize(n);
    }
}

} // namespace

Result<std::string> userConfigDir()
{
    return folderFromEnvironment(L"AppData", "AppData");
}

Result<std::string> userCacheDir()
{
    return folderFromEnvironment(L"LocalAppData", "LocalAppData");
}

Result<std::string> userStateDir()
{
    return folderFromEnvironment(L"LocalAppData", "LocalAppData");
}

} // namespace orvane::platform
