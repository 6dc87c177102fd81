/*
 * Points a game client at a server by rewriting its text files, and clears cached item data as a
 * separate step. ConfigureRealm validates the folder and hands the root it found to
 * configureRealmFiles, which checks both texts before it writes anything. The realm list goes into
 * each locale folder present, and the settings line comes last. The first error ends the work, and
 * files written before it keep their new content.
 */
#include "core/realm/realm.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/client/validate.h"
#include "core/gamefiles/line_edit.h"
#include "core/gamefiles/walk.h"
#include "core/manifest/manifest.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <filesystem>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// The name is written between quotes on one line: a quote would end the value early, and a line
// break would begin another settings line.
bool holdsQuoteOrLineBreak(std::string_view s)
{
    return s.find_first_of("\"\r\n") != std::string_view::npos;
}

} // namespace

Error ConfigureRealm(const std::string& clientFolder, const std::string& realmlist, const std::string& realmName)
{
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return client.error;
    return configureRealmFiles(client.value.Root, realmlist, realmName);
}

Error configureRealmFiles(const std::string& clientFolder, const std::string& realmlist, const std::string& realmName)
{
    if (!validRealmlist(realmlist))
        return Error("invalid realmlist");
    // Trimming comes before the checks, so a name of nothing but spaces counts as empty.
    const std::string name(trimSpace(realmName));
    if (name.empty() || holdsQuoteOrLineBreak(name))
        return Error("invalid realm name");

    const fs::path root = pathFromUtf8(clientRootOf(clientFolder));
    const std::string content = "set realmlist " + std::string(trimSpace(realmlist)) + "\r\n";
    bool found = false;
    for (std::string_view locale : clientLocales) {
        const fs::path folder = platform::resolveGamePath(root, "Data/" + std::string(locale));
        std::error_code ec;
        // A client rarely has all the locales, so an absent folder is passed over; one that is
        // present must take the write or the whole call fails.
        if (!fs::is_directory(folder, ec))
            continue;
        found = true;
        const fs::path file = platform::findEntry(folder, "realmlist.wtf");
        if (Error e = platform::replaceWholeFile(file, content, 0644); e.failed())
            return Error::wrap("write " + std::string(locale) + " realmlist", e);
    }
    // This stands before the settings step, so a folder without a known locale gets no WTF folder
    // or settings file from here.
    if (!found)
        return Error("no supported client locale directory was found");

    const fs::path wtf = platform::resolveGamePath(root, "WTF");
    if (Error e = platform::makeDirectories(wtf); e.failed())
        return e;
    return rewriteSettingsLine(platform::findEntry(wtf, "Config.wtf"), "set realmname ",
                               "SET realmName \"" + name + "\"");
}

Error clearItemQueryCache(const std::string& clientFolder)
{
    const fs::path cache = platform::resolveGamePath(pathFromUtf8(clientRootOf(clientFolder)), "Cache/WDB");
    return walkTree(cache, [](const fs::path& entry, bool isFolder) {
        if (isFolder || !equalsIgnoreAsciiCase(pathToUtf8(entry.filename()), "itemcache.wdb"))
            return Error();
        std::error_code ec;
        // A file that vanished between the walk and the removal is as good as deleted, so only
        // other errors are returned.
        if (!fs::remove(entry, ec) && ec && ec != std::errc::no_such_file_or_directory)
            return fileSystemError("remove", entry, ec);
        return Error();
    });
}

} // namespace orvane
