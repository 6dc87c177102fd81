#include "core/launch/launch.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/addons/enable.h"
#include "core/client/validate.h"
#include "core/gamefiles/line_edit.h"
#include "core/realm/realm.h"
#include "platform/files.h"
#include "platform/local_paths.h"
#include "platform/process.h"

namespace orvane {

Error Launch(const std::string& clientFolder)
{
    const Result<validatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return client.error;
    if (Error e = EnableAddons(client.value.Root, {serverAddonName}))
        return e;
    return launchProcess(client.value.Root).error;
}

Error LaunchWithAccount(const std::string& clientFolder, const std::string& accountName)
{
    const Result<validatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return client.error;
    if (Error e = EnableAddons(client.value.Root, {serverAddonName}))
        return e;
    if (trimSpace(accountName).empty())
        return Error("account name is missing");
    if (Error e = rememberAccountName(client.value.Root, accountName))
        return e;
    return launchProcess(client.value.Root).error;
}

Result<std::int64_t> launchProcess(const std::string& clientFolder)
{
    using R = Result<std::int64_t>;
    const Result<validatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return R::failure(client.error);
    if (Error e = clearItemQueryCache(client.value.Root))
        return R::failure(Error::wrap("clear stale item cache", e));
    const std::filesystem::path root = pathFromUtf8(client.value.Root);
    return platform::startGame(pathToUtf8(platform::findEntry(root, "Wow.exe")), pathToUtf8(root));
}

Error rememberAccountName(const std::string& clientFolder, const std::string& accountName)
{
    const std::filesystem::path wtf = platform::resolveGamePath(pathFromUtf8(clientRootOf(clientFolder)), "WTF");
    if (Error e = platform::makeDirectories(wtf))
        return e;
    std::string name;
    for (char c : accountName) {
        if (c != '\\' && c != '"')
            name += c;
    }
    return rewriteSettingsLine(platform::findEntry(wtf, "Config.wtf"), "set accountname ",
                               "SET accountName \"" + name + "\"");
}

} // namespace orvane
