#include "platform/folders.h"

#include <cstdlib>
#include <string_view>

namespace orvane::platform {

namespace {

// XDG base directories: the variable when it holds an absolute path, else the given folder in the home folder.
Result<std::string> xdgDir(const char* variable, std::string_view homeRelative)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return {value, {}};
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0')
        return Result<std::string>::failure(Error(std::string("neither $") + variable + " nor $HOME is defined"));
    std::string dir = home;
    if (dir.back() != '/')
        dir += '/';
    dir += homeRelative;
    return {dir, {}};
}

} // namespace

Result<std::string> userConfigDir()
{
    return xdgDir("XDG_CONFIG_HOME", ".config");
}

Result<std::string> userCacheDir()
{
    return xdgDir("XDG_CACHE_HOME", ".cache");
}

Result<std::string> userStateDir()
{
    return xdgDir("XDG_STATE_HOME", ".local/state");
}

} // namespace orvane::platform
