/*
 * Prepares a client folder and starts the game in it. Launch and LaunchWithAccount share one path:
 * validate, enable the addon, optionally store the account name, clear the item cache, start.
 * launchProcess validates and goes straight to the last two steps. The first error ends the
 * sequence, and steps already done are not undone.
 */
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

namespace {

// Starts the game in a folder that validation has accepted; the stale item cache goes first.
Result<std::int64_t> startValidatedClient(const std::string& root)
{
    using R = Result<std::int64_t>;
    // A cache that cannot be cleared stops the start, so the game does not run with stale items.
    if (Error e = clearItemQueryCache(root); e.failed())
        return R::failure(Error::wrap("clear stale item cache", e));
    const std::filesystem::path folder = pathFromUtf8(root);
    return platform::startGame(pathToUtf8(platform::findEntry(folder, "Wow.exe")), pathToUtf8(folder));
}

// Both entry points: validate once, enable the server addon, write the account name when there is one, start.
Error launchClient(const std::string& clientFolder, const std::string* accountName)
{
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return client.error;
    // From here on the validated Root is used, not the folder text the caller passed in.
    if (Error e = EnableAddons(client.value.Root, {serverAddonName}); e.failed())
        return e;
    if (accountName) {
        // Trimming serves only this test; the name is passed on with its spaces. A blank name
        // fails after the addon was enabled, and that change stays.
        if (trimSpace(*accountName).empty())
            return Error("account name is missing");
        if (Error e = rememberAccountName(client.value.Root, *accountName); e.failed())
            return e;
    }
    // Only the error is passed on; callers that need the process ID use launchProcess.
    return startValidatedClient(client.value.Root).error;
}

} // namespace

Error Launch(const std::string& clientFolder)
{
    return launchClient(clientFolder, nullptr);
}

Error LaunchWithAccount(const std::string& clientFolder, const std::string& accountName)
{
    return launchClient(clientFolder, &accountName);
}

Result<std::int64_t> launchProcess(const std::string& clientFolder)
{
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return Result<std::int64_t>::failure(client.error);
    return startValidatedClient(client.value.Root);
}

Error rememberAccountName(const std::string& clientFolder, const std::string& accountName)
{
    const std::filesystem::path wtf = platform::resolveGamePath(pathFromUtf8(clientRootOf(clientFolder)), "WTF");
    if (Error e = platform::makeDirectories(wtf); e.failed())
        return e;
    // The name goes between double quotes, so a quote inside it would end the value early. For
    // example, a"b\c is written as SET accountName "abc".
    std::string name;
    for (char c : accountName) {
        if (c != '\\' && c != '"')
            name += c;
    }
    return rewriteSettingsLine(platform::findEntry(wtf, "Config.wtf"), "set accountname ",
                               "SET accountName \"" + name + "\"");
}

} // namespace orvane
