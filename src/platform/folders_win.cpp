#include "platform/folders.h"
#include "platform/win/wide.h"

#include <cstdlib>

namespace orvane::platform {

namespace {

Result<std::string> folderFromEnvironment(const wchar_t* variable, const char* name)
{
    const wchar_t* value = _wgetenv(variable);
    if (!value || value[0] == L'\0')
        return Result<std::string>::failure(Error(std::string("%") + name + "% is not defined"));
    return {narrow(value), {}};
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

} // namespace orvane::platform
