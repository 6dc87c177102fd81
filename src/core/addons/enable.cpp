#include "core/addons/enable.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/client/validate.h"
#include "core/gamefiles/line_edit.h"
#include "core/gamefiles/walk.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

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

// A settings file as lines, each with its own line end ("\r\n", "\n", or "" for a last line without one).
struct SettingsLines {
    std::vector<std::string> Text;
    std::vector<std::string> Ends;

    explicit SettingsLines(std::string_view rest)
    {
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            std::string lineEnd;
            if (end != std::string_view::npos) {
                lineEnd = "\n";
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                    lineEnd = "\r\n";
                }
            }
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            Text.emplace_back(line);
            Ends.push_back(std::move(lineEnd));
        }
    }

    std::string lineEnd(const std::string& otherwise) const
    {
        const auto found = std::find_if(Ends.begin(), Ends.end(), [](const std::string& e) { return !e.empty(); });
        return found == Ends.end() ? otherwise : *found;
    }

    bool endsWithNewline(bool otherwise) const { return Ends.empty() ? otherwise : !Ends.back().empty(); }

    // Every line but the last ends; the last ends only when the file should.
    void settle(const std::string& lineEnd, bool finalNewline)
    {
        for (std::size_t i = 0; i < Ends.size(); ++i) {
            const bool last = i + 1 == Ends.size();
            if (last && !finalNewline)
                Ends[i].clear();
            else if (Ends[i].empty())
                Ends[i] = lineEnd;
        }
    }

    std::string joined() const
    {
        std::string out;
        for (std::size_t i = 0; i < Text.size(); ++i)
            out += Text[i] + Ends[i];
        return out;
    }
};

// A fingerprint of a settings file, to tell whether it is still as a removal left it. Not SHA-256: this library is
// also built without the crypto one, and a forged match only moves the lines the record holds within the file.
std::string settingsFingerprint(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4)
        out += hex[(hash >> shift) & 0x0F];
    return out + ":" + std::to_string(text.size());
}

// The addon a settings line is about, in lower case; empty for a line that names none.
std::string addonKeyOf(std::string_view line)
{
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : asciiLower(trimSpace(line.substr(0, colon)));
}

std::vector<std::string> lowerNames(const std::vector<std::string>& addonNames)
{
    std::vector<std::string> names;
    for (const std::string& name : addonNames)
        names.push_back(asciiLower(name));
    return names;
}

bool namedIn(const std::vector<std::string>& lowerNames, const std::string& key)
{
    return !key.empty() && std::find(lowerNames.begin(), lowerNames.end(), key) != lowerNames.end();
}

// The settings file's path relative to the client folder, '/' between elements.
std::string relativeSettingsPath(const std::string& clientRoot, const std::string& file)
{
    std::string relative = pathToUtf8(pathFromUtf8(file).lexically_relative(pathFromUtf8(clientRoot)));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return relative;
}

// Drops every line of the addons from one AddOns.txt, and returns what it dropped; a missing file has none.
Result<std::optional<AddonSettingsLines>>
removeAddonLinesInFile(const std::string& fileText, const std::string& relative, const std::vector<std::string>& names)
{
    using R = Result<std::optional<AddonSettingsLines>>;
    const fs::path file = pathFromUtf8(fileText);
    const Result<std::string> current = platform::readWholeFile(file);
    if (!current.ok())
        return current.error.is(platform::fileNotFound) ? R{}
                                                        : R::failure(Error::wrap("read " + fileText, current.error));
    const SettingsLines before(current.value);
    AddonSettingsLines taken;
    taken.Path = relative;
    taken.LineEnd = before.lineEnd("\n");
    taken.FinalNewline = before.endsWithNewline(true);
    SettingsLines kept("");
    for (std::size_t i = 0; i < before.Text.size(); ++i) {
        if (namedIn(names, addonKeyOf(before.Text[i]))) {
            taken.Lines.emplace_back(i, before.Text[i]);
            continue;
        }
        kept.Text.push_back(before.Text[i]);
        kept.Ends.push_back(before.Ends[i]);
    }
    if (taken.Lines.empty())
        return {};
    kept.settle(taken.LineEnd, taken.FinalNewline);
    const std::string left = kept.joined();
    taken.LeftFingerprint = settingsFingerprint(left);
    if (Error e = platform::replaceWholeFile(file, left, 0600); e.failed())
        return R::failure(e);
    return {std::move(taken), {}};
}

// Puts the lines taken from one AddOns.txt back where they were; a file that is gone stays gone.
Error putBackAddonLinesInFile(const std::string& fileText, const AddonSettingsLines& taken,
                              const std::vector<std::string>& names)
{
    const fs::path file = pathFromUtf8(fileText);
    const Result<std::string> current = platform::readWholeFile(file);
    if (!current.ok())
        return current.error.is(platform::fileNotFound) ? Error() : Error::wrap("read " + fileText, current.error);
    const SettingsLines before(current.value);
    const std::string lineEnd = before.lineEnd(taken.LineEnd);
    const bool finalNewline = before.endsWithNewline(taken.FinalNewline);
    SettingsLines after("");
    for (std::size_t i = 0; i < before.Text.size(); ++i) {
        if (namedIn(names, addonKeyOf(before.Text[i])))
            continue;
        after.Text.push_back(before.Text[i]);
        after.Ends.push_back(before.Ends[i]);
    }
    // A file the game or the player changed since keeps its order, and gets the lines at its end.
    const bool asLeft = settingsFingerprint(current.value) == taken.LeftFingerprint;
    std::vector<std::pair<std::size_t, std::string>> lines = taken.Lines;
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, text] : lines) {
        // The record is read from the disk: only a single line of one of these addons goes back.
        if (text.find_first_of("\r\n") != std::string::npos || !namedIn(names, addonKeyOf(text)))
            continue;
        const std::size_t at = asLeft ? std::min(index, after.Text.size()) : after.Text.size();
        after.Text.insert(after.Text.begin() + static_cast<std::ptrdiff_t>(at), text);
        after.Ends.insert(after.Ends.begin() + static_cast<std::ptrdiff_t>(at), lineEnd);
    }
    after.settle(lineEnd, finalNewline);
    const std::string text = after.joined();
    return text == current.value ? Error() : platform::replaceWholeFile(file, text, 0600);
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
    return takeAddonLines(clientFolder, addonNames).error;
}

Result<std::vector<AddonSettingsLines>> takeAddonLines(const std::string& clientFolder,
                                                       const std::vector<std::string>& addonNames)
{
    std::vector<AddonSettingsLines> taken;
    if (addonNames.empty())
        return {};
    const std::string clientRoot = clientRootOf(clientFolder);
    const std::vector<std::string> names = lowerNames(addonNames);
    Error e = forEachAddOnsFile(clientFolder, [&](const std::string& file) {
        Result<std::optional<AddonSettingsLines>> removed =
            removeAddonLinesInFile(file, relativeSettingsPath(clientRoot, file), names);
        if (removed.ok() && removed.value)
            taken.push_back(std::move(*removed.value));
        return removed.error;
    });
    return {std::move(taken), std::move(e)};
}

Error putBackAddonLines(const std::string& clientFolder, const std::vector<std::string>& addonNames,
                        const std::vector<AddonSettingsLines>& taken)
{
    if (addonNames.empty() || taken.empty())
        return {};
    const std::string clientRoot = clientRootOf(clientFolder);
    const std::vector<std::string> names = lowerNames(addonNames);
    // Only the settings files the game has are edited, whatever paths the record names.
    return forEachAddOnsFile(clientFolder, [&](const std::string& file) {
        const std::string relative = relativeSettingsPath(clientRoot, file);
        const auto found = std::find_if(taken.begin(), taken.end(), [&](const AddonSettingsLines& t) {
            return equalsIgnoreAsciiCase(t.Path, relative);
        });
        return found == taken.end() ? Error() : putBackAddonLinesInFile(file, *found, names);
    });
}

} // namespace orvane
