/*
 * Adds "name: enabled" lines to the AddOns.txt files below WTF/Account, or takes the lines of
 * given addons out again. EnableAddons and RemoveAddonLines both hand a per-file edit to
 * forEachAddOnsFile, which finds the files and stops at the first failure. Each edit reads a whole
 * file, changes the text in memory and replaces the file, so files edited before a failure stay
 * changed. Addon names are matched in lower case.
 */
#include "core/addons/enable.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/client/validate.h"
#include "core/gamefiles/line_edit.h"
#include "core/gamefiles/walk.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// One read and one write per file, however many addons an archive brought.
Error enableAddonsInFile(const std::string& fileText, const std::vector<std::string>& addonNames)
{
    const fs::path file = pathFromUtf8(fileText);
    Result<std::string> current = platform::readWholeFile(file);
    // A missing file counts as empty text, so it is created below with just the new lines. Any
    // other read failure has to stop here: going on would replace the player's existing settings
    // with only those lines.
    if (!current.ok() && !current.error.is(platform::fileNotFound))
        return Error::wrap("read " + fileText, current.error);
    std::string text = current.ok() ? std::move(current.value) : std::string();
    // Addon folder names never hold a colon; a name that does is matched as a plain prefix.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const std::string& name : addonNames) {
        // "Foo" becomes the pair "foo" and "Foo: enabled": the key is lowered for matching, while
        // the written line keeps the caller's spelling.
        if (name.find(':') == std::string::npos)
            keyed.emplace_back(asciiLower(name), name + ": enabled");
        else
            text = replaceOrAppendLine(text, asciiLower(name) + ":", name + ": enabled");
    }
    text = replaceOrAppendKeyedLines(text, ':', keyed);
    if (Error e = platform::makeDirectories(file.parent_path()); e.failed())
        return e;
    return platform::replaceWholeFile(file, text, 0600);
}

} // namespace

Error enableAddonInFile(const std::string& fileText, const std::string& addonName)
{
    return enableAddonsInFile(fileText, {addonName});
}

namespace {

// Calls `edit` with the AddOns.txt of every account (which need not exist yet) and every one that exists in the
// account's realm and character folders below it, accounts in name order.
Error forEachAddOnsFile(const std::string& clientFolder, const std::function<Error(const std::string& file)>& edit)
{
    const fs::path accounts = platform::resolveGamePath(pathFromUtf8(clientRootOf(clientFolder)), "WTF/Account");

    std::vector<fs::path> accountFolders;
    std::error_code ec;
    fs::directory_iterator it(accounts, ec);
    if (ec) {
        // A client without WTF/Account has nothing to edit, which is success. Other errors are
        // reported, so an unreadable folder is not mistaken for one without accounts.
        if (ec == std::errc::no_such_file_or_directory)
            return {};
        return Error::wrap("read account addon settings", fileSystemError("open", accounts, ec));
    }
    // A failed increment turns the iterator into the end iterator, so the loop just stops; the
    // check of ec after it tells a failure from a finished listing.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code typeError;
        // symlink_status does not follow links, so a linked account folder is left out, as is an
        // entry whose type cannot be read.
        if (fs::is_directory(it->symlink_status(typeError)))
            accountFolders.push_back(it->path());
    }
    if (ec)
        return Error::wrap("read account addon settings", fileSystemError("open", accounts, ec));
    std::sort(accountFolders.begin(), accountFolders.end());

    for (const fs::path& account : accountFolders) {
        // Called whether or not the file exists: enabling then creates it, removing does nothing.
        if (Error e = edit(pathToUtf8(platform::findEntry(account, "AddOns.txt"))); e.failed())
            return e;
        const Error walked = walkTree(account, [&](const fs::path& entry, bool isFolder) {
            // The walk also meets the account's own AddOns.txt, which was edited just above, so a
            // match directly in the account folder is skipped. ME/AddOns.txt is passed over here,
            // ME/Realm/Name/AddOns.txt is edited.
            if (isFolder || !equalsIgnoreAsciiCase(pathToUtf8(entry.filename()), "AddOns.txt") ||
                equalsIgnoreAsciiCase(pathToUtf8(entry.parent_path()), pathToUtf8(account)))
                return Error();
            return edit(pathToUtf8(entry));
        });
        if (walked.failed())
            return Error::wrap("update character addon settings for " + pathToUtf8(account.filename()), walked);
    }
    return {};
}

// Drops every line of the addons from one AddOns.txt; a missing file has none.
Error removeAddonLinesInFile(const std::string& fileText, const std::vector<std::string>& addonNames)
{
    const fs::path file = pathFromUtf8(fileText);
    const Result<std::string> current = platform::readWholeFile(file);
    if (!current.ok())
        return current.error.is(platform::fileNotFound) ? Error() : Error::wrap("read " + fileText, current.error);
    std::vector<std::string> names;
    for (const std::string& name : addonNames)
        names.push_back(asciiLower(name));
    std::string kept;
    std::string_view rest = current.value;
    bool changed = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // The line keeps its '\n', so kept lines are copied byte for byte, and a last line without
        // a line break stays without one.
        const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        rest.remove_prefix(line.size());
        const std::size_t colon = line.find(':');
        const std::string key =
            colon == std::string_view::npos ? std::string() : asciiLower(trimSpace(line.substr(0, colon)));
        // " Foo : enabled" has the key "foo". A line without a colon, or with nothing before it,
        // has an empty key and is kept.
        if (!key.empty() && std::find(names.begin(), names.end(), key) != names.end()) {
            changed = true;
            continue;
        }
        kept += line;
    }
    return changed ? platform::replaceWholeFile(file, kept, 0600) : Error();
}

} // namespace

Error EnableAddons(const std::string& clientFolder, const std::vector<std::string>& addonNames)
{
    // Without this return an empty list would still rewrite the files and create the missing
    // account ones.
    if (addonNames.empty())
        return {};
    return forEachAddOnsFile(clientFolder,
                             [&](const std::string& file) { return enableAddonsInFile(file, addonNames); });
}

Error RemoveAddonLines(const std::string& clientFolder, const std::vector<std::string>& addonNames)
{
    if (addonNames.empty())
        return {};
    return forEachAddOnsFile(clientFolder,
                             [&](const std::string& file) { return removeAddonLinesInFile(file, addonNames); });
}

} // namespace orvane
