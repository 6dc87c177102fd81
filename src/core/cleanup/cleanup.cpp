/*
 * Deletes what earlier runs of the launcher left on disk. CleanupObsoleteVersions gathers the
 * places and cleanupObsoleteVersionsIn goes through them in turn: beside the executable, the
 * update cache, the settings folder and, once safeClientRootForCleanup accepts it, the game
 * folder. Backups and previous executables are ranked by the time in their names and the newest or
 * the needed ones stay, while temporaries are recognised by prefix, hexadecimal digits and suffix
 * and go only when old enough. One time taken at the start serves all the age tests, and failures
 * are collected in one list, so a failed pass does not keep the later ones from running.
 */
#include "core/cleanup/cleanup.h"

#include "base/paths.h"
#include "base/text.h"
#include "build_config.h"
#include "core/addons/activate.h"
#include "core/addons/installed.h"
#include "core/client/validate.h"
#include "core/gamefiles/walk.h"
#include "core/install/install.h"
#include "core/manifest/manifest.h"
#include "core/realm/realm.h"
#include "core/selfupdate/safe_version.h"
#include "core/settings/settings.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/local_paths.h"
#include "platform/process.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Does not check the text's length; parseTimestamp does so before calling. No caller asks for more
// than five digits, so the sum stays far within an int. On failure `out` may hold the digits read
// so far.
bool digits(std::string_view s, std::size_t from, std::size_t count, int& out)
{
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Lists a folder's entries; a missing folder has none.
Result<std::vector<fs::directory_entry>> listFolder(const fs::path& folder)
{
    using R = Result<std::vector<fs::directory_entry>>;
    // The whole listing is gathered before anything is returned, so callers delete entries only
    // after the iteration has ended.
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? R{} : R::failure(fileSystemError("open", folder, ec));
    // increment(ec) reports a failure through ec instead of throwing, and a failed iterator
    // becomes equal to the end, which can end the loop by its condition. The check after the loop
    // is therefore what keeps a partial listing from passing as a complete one.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        entries.push_back(*it);
    }
    if (ec)
        return R::failure(fileSystemError("open", folder, ec));
    return {std::move(entries), {}};
}

// Capital A to F do not count, so a name that contains them is not taken for a temporary.
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Needs at least one character between prefix and suffix, which also keeps the comparison of the
// suffix within the name. With prefix "up-" and suffix ".tmp", "up-3fa9.tmp" matches, while
// "up-.tmp" and "up-notes.tmp" do not.
bool isTemporaryName(std::string_view name, const TemporaryName& kind)
{
    if (name.size() <= kind.Prefix.size() + kind.Suffix.size() || name.rfind(kind.Prefix, 0) != 0 ||
        name.compare(name.size() - kind.Suffix.size(), kind.Suffix.size(), kind.Suffix) != 0)
        return false;
    const std::string_view random =
        name.substr(kind.Prefix.size(), name.size() - kind.Prefix.size() - kind.Suffix.size());
    return std::all_of(random.begin(), random.end(), isHexDigit);
}

// Goes from the cheapest test to the last: the name, then the kind of entry, then its age. An
// entry that cannot be inspected, or whose time cannot be read, is left in place without a
// failure.
void removeIfStale(const fs::path& entry, std::initializer_list<TemporaryName> kinds, fs::file_time_type now,
                   std::vector<Error>& failures)
{
    const std::string name = pathToUtf8(entry.filename());
    if (std::none_of(kinds.begin(), kinds.end(), [&](const TemporaryName& k) { return isTemporaryName(name, k); }))
        return;
    // Only plain files pass. A link has its own kind and stops here, before last_write_time, which
    // would follow it and give the age of its target.
    const Result<platform::EntryKind> kind = platform::inspectEntry(entry);
    if (!kind.ok() || kind.value != platform::EntryKind::file)
        return;
    std::error_code ec;
    const fs::file_time_type changed = fs::last_write_time(entry, ec);
    // A file changed 59 minutes ago stays and one changed exactly an hour ago goes. A time in the
    // future gives a negative age, so that file stays too.
    if (ec || now - changed < staleTemporaryAge)
        return;
    // remove returns false without an error when the file is already gone, for example because
    // another launcher was quicker; only a real error is recorded.
    if (!fs::remove(entry, ec) && ec && ec != std::errc::no_such_file_or_directory)
        failures.push_back(fileSystemError("remove", entry, ec));
}

// The temporaries directly inside one folder.
void removeStaleTemporaries(const fs::path& folder, std::initializer_list<TemporaryName> kinds, fs::file_time_type now,
                            std::vector<Error>& failures)
{
    const auto listed = listFolder(folder);
    if (!listed.ok()) {
        failures.push_back(listed.error);
        return;
    }
    for (const fs::directory_entry& entry : listed.value)
        removeIfStale(entry.path(), kinds, now, failures);
}

// The staging folders of addon installations that a killed launcher left in the addon folder.
void removeStaleStagingFolders(const fs::path& addonFolder, fs::file_time_type now, std::vector<Error>& failures)
{
    const auto listed = listFolder(addonFolder);
    if (!listed.ok()) {
        failures.push_back(listed.error);
        return;
    }
    for (const fs::directory_entry& entry : listed.value) {
        // The empty suffix means that everything after the prefix must be hexadecimal digits, so
        // an addon folder whose name merely begins like a staging folder is passed over.
        if (!isTemporaryName(pathToUtf8(entry.path().filename()), {addonStagingPrefix, ""}))
            continue;
        const Result<platform::EntryKind> kind = platform::inspectEntry(entry.path());
        std::error_code ec;
        const fs::file_time_type changed = fs::last_write_time(entry.path(), ec);
        if (!kind.ok() || kind.value != platform::EntryKind::folder || ec || now - changed < staleTemporaryAge)
            continue;
        failures.push_back(platform::removeTree(entry.path()));
    }
}

// The temporaries anywhere below a folder.
void removeStaleTemporariesBelow(const fs::path& folder, std::initializer_list<TemporaryName> kinds,
                                 fs::file_time_type now, std::vector<Error>& failures)
{
    // The callback reports success for each entry so that the walk goes on after a file that could
    // not be removed; such failures go straight into the list, and only the walk's own error is
    // added afterwards.
    const Error walked = walkTree(folder, [&](const fs::path& entry, bool isFolder) {
        if (!isFolder)
            removeIfStale(entry, kinds, now, failures);
        return Error();
    });
    if (walked.failed())
        failures.push_back(walked);
}

} // namespace

// Works by fixed positions: eight date digits, a dash, six time digits and, in the longer form, a
// full stop and nine more digits. The length is checked first, which keeps every later index
// within the text. `out` is written only on success.
bool parseTimestamp(std::string_view text, TimeForm form, std::chrono::system_clock::time_point& out)
{
    using namespace std::chrono;
    const std::size_t length = form == TimeForm::seconds ? 15 : 25;
    if (text.size() != length || text[8] != '-' || (form == TimeForm::nanoseconds && text[15] != '.'))
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanosHigh = 0, nanosLow = 0;
    if (!digits(text, 0, 4, year) || !digits(text, 4, 2, month) || !digits(text, 6, 2, day) ||
        !digits(text, 9, 2, hour) || !digits(text, 11, 2, minute) || !digits(text, 13, 2, second))
        return false;
    if (form == TimeForm::nanoseconds && (!digits(text, 16, 4, nanosHigh) || !digits(text, 20, 5, nanosLow)))
        return false;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // date.ok() knows the length of each month, so "20250230-120000" is refused, as are hour 24
    // and second 60.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return false;
    // The nine digits were read in two pieces: "123456789" gives 1234 and 56789, and 1234 * 100000
    // + 56789 is 123456789. The cast cuts the time to the clock's own resolution, so on a clock
    // with steps of 100 nanoseconds two different names can carry equal times.
    out = time_point_cast<system_clock::duration>(sys_days{date} + hours{hour} + minutes{minute} + seconds{second} +
                                                  nanoseconds{static_cast<long long>(nanosHigh) * 100000 + nanosLow});
    return true;
}

Error cleanupTimestampedEntries(const std::string& folderText, std::string_view prefix, TimeForm form, bool folders,
                                int keep, const std::set<std::string>& alsoKeep)
{
    const fs::path folder = pathFromUtf8(folderText);
    const auto listed = listFolder(folder);
    if (!listed.ok())
        return listed.error;

    std::vector<TimestampedEntry> candidates;
    for (const fs::directory_entry& entry : listed.value) {
        // Links are passed over even when they point to an entry of the wanted kind. With
        // `folders` false, whatever is neither a link nor a folder can be a candidate.
        const Result<platform::EntryKind> kind = platform::inspectEntry(entry.path());
        if (!kind.ok() || kind.value == platform::EntryKind::link ||
            (kind.value == platform::EntryKind::folder) != folders)
            continue;
        const std::string name = pathToUtf8(entry.path().filename());
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        TimestampedEntry candidate{name, {}};
        // Names in alsoKeep do not become candidates, so they do not use up the places that `keep`
        // grants. A name without a valid time after the prefix is no candidate either and stays.
        if (alsoKeep.count(name) == 0 &&
            parseTimestamp(std::string_view(name).substr(prefix.size()), form, candidate.time))
            candidates.push_back(std::move(candidate));
    }
    // Newest first. Equal times are ordered by name, so which entry stays does not depend on the
    // order of the listing.
    std::sort(candidates.begin(), candidates.end(), [](const TimestampedEntry& a, const TimestampedEntry& b) {
        return a.time != b.time ? a.time > b.time : a.name > b.name;
    });

    // A negative `keep` counts as 0 and one above the number of candidates keeps them all. With
    // five candidates, 1 removes the four older ones and 9 removes none.
    const std::size_t kept = static_cast<std::size_t>(std::clamp(keep, 0, static_cast<int>(candidates.size())));
    std::vector<Error> failures;
    for (std::size_t i = kept; i < candidates.size(); ++i)
        failures.push_back(platform::removeTree(folder / pathFromUtf8(candidates[i].name)));
    return joinErrors(failures);
}

// Goes by name alone, without regard to age: a staged launcher of another version is removed even
// if it was written a moment ago.
Error cleanupLauncherUpdateCache(const std::string& folderText)
{
    const fs::path folder = pathFromUtf8(folderText);
    const auto listed = listFolder(folder);
    if (!listed.ok())
        return listed.error;
    const std::string keep = stagedLauncherName(build::launcherVersion);

    std::vector<Error> failures;
    for (const fs::directory_entry& entry : listed.value) {
        const Result<platform::EntryKind> kind = platform::inspectEntry(entry.path());
        if (!kind.ok() || kind.value == platform::EntryKind::link || kind.value == platform::EntryKind::folder)
            continue;
        const std::string name = pathToUtf8(entry.path().filename());
        if (name.rfind("OrvaneLauncher-", 0) != 0)
            continue;
        const std::string lower = asciiLower(name);
        const std::string suffix = asciiLower(platform::executableSuffix());
        // The length test comes first because the subtraction would wrap around for a name shorter
        // than the suffix. The kept name is compared without regard to case, so the running
        // version's file stays however its letters are written.
        if (lower.size() < suffix.size() || lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) != 0 ||
            equalsIgnoreAsciiCase(name, keep))
            continue;
        // Where executables carry no suffix, only a version after the prefix marks a staged launcher (the safe
        // version's digits, full stops and dashes): "OrvaneLauncher-notes.txt" is somebody's file.
        const std::string_view version = std::string_view(name).substr(std::string_view("OrvaneLauncher-").size());
        if (suffix.empty() && (version.empty() || safeVersion(version) != version))
            continue;
        std::error_code ec;
        if (!fs::remove(entry.path(), ec) && ec && ec != std::errc::no_such_file_or_directory)
            failures.push_back(fileSystemError("remove", entry.path(), ec));
    }
    return joinErrors(failures);
}

// The gate before anything in the game folder is deleted. An empty path or a bare root is refused
// before the disk is read, then both Wow.exe and Data must be there, so a mistaken path does not
// have its folders cleaned.
bool safeClientRootForCleanup(const std::string& cleanedPath)
{
    if (cleanedPath.empty() || platform::isBareRoot(cleanedPath))
        return false;
    const fs::path root = pathFromUtf8(cleanedPath);
    std::error_code ec;
    const fs::file_status exe = fs::status(platform::findEntry(root, "Wow.exe"), ec);
    if (ec || !fs::exists(exe) || fs::is_directory(exe))
        return false;
    return fs::is_directory(platform::findEntry(root, "Data"), ec);
}

Error cleanupObsoleteVersionsIn(const std::string& executablePath, const std::string& updateCacheFolder,
                                const std::string& clientPath, const std::string& settingsFolder)
{
    const fs::file_time_type now = fs::file_time_type::clock::now();
    std::vector<Error> failures;
    if (!executablePath.empty()) {
        std::error_code ec;
        // A bare file name has no parent folder, so the path is made absolute first. If that
        // fails, only this pass is left out.
        const fs::path exe = fs::absolute(pathFromUtf8(executablePath), ec);
        if (!ec) {
            // The prefix includes the executable's whole file name, as in
            // "Launcher.exe.previous-20250102-150405", so the previous versions of a differently
            // named executable beside it are not touched.
            failures.push_back(cleanupTimestampedEntries(
                pathToUtf8(exe.parent_path()), pathToUtf8(exe.filename()) + ".previous-", TimeForm::seconds, false, 1));
            const std::string suffix = platform::executableSuffix();
            removeStaleTemporaries(exe.parent_path(),
                                   {{writeTestPrefix, ".tmp"},
                                    {launcherCopyPrefix, ".new"},
                                    {updaterCopyPrefix, suffix},
                                    {updaterCopyPrefix, updaterReadySuffix}},
                                   now, failures);
        }
    }
    if (!updateCacheFolder.empty()) {
        failures.push_back(cleanupLauncherUpdateCache(updateCacheFolder));
        removeStaleTemporaries(pathFromUtf8(updateCacheFolder), {{downloadTempPrefix, tempSuffix}}, now, failures);
    }
    if (!settingsFolder.empty())
        removeStaleTemporaries(pathFromUtf8(settingsFolder), {{settingsTempPrefix, ".tmp"}}, now, failures);

    const std::string root = clientRootOf(clientPath);
    if (safeClientRootForCleanup(root)) {
        const fs::path client = pathFromUtf8(root);
        const fs::path backups = platform::findEntry(client, ".orvane-backup");
        // With an empty prefix the whole folder name must be a time. That is why the "addons"
        // folder, which lies among these backups and is handled next, is not removed with them.
        failures.push_back(cleanupTimestampedEntries(pathToUtf8(backups), "", TimeForm::seconds, true, 1));
        // With a record of the installed addons, exactly the backups it needs stay; without one, the newest.
        const std::optional<std::set<std::string>> needed =
            addonBackupsInUse(platform::resolveGamePath(client, "Interface/AddOns"));
        // With a record, `keep` is 0 and the set alone decides, so an empty set lets every dated
        // addon backup go. Without one, `keep` is 1 and the set is empty.
        failures.push_back(cleanupTimestampedEntries(pathToUtf8(backups / "addons"), "", TimeForm::nanoseconds, true,
                                                     needed ? 0 : 1, needed.value_or(std::set<std::string>())));

        // Where content updates and the game's settings files are written.
        const fs::path archiveFolder = platform::resolveGamePath(client, managedArchivePath).parent_path();
        removeStaleTemporaries(archiveFolder, {{updateTempPrefix, tempSuffix}}, now, failures);
        for (std::string_view folder : managedAddonFolders)
            removeStaleTemporariesBelow(platform::resolveGamePath(client, folder), {{updateTempPrefix, tempSuffix}},
                                        now, failures);
        // A client has only some of these locales; the folders of the others are missing, which
        // listFolder treats as empty and not as a failure.
        for (std::string_view locale : clientLocales)
            removeStaleTemporaries(platform::resolveGamePath(client, "Data/" + std::string(locale)),
                                   {{platform::replaceTempPrefix, ".tmp"}}, now, failures);
        removeStaleTemporariesBelow(platform::resolveGamePath(client, "WTF"), {{platform::replaceTempPrefix, ".tmp"}},
                                    now, failures);
        removeStaleStagingFolders(platform::resolveGamePath(client, "Interface/AddOns"), now, failures);
    }
    return joinErrors(failures);
}

// When the executable's path cannot be found out, the empty text skips the pass beside it and the
// others still run.
Error CleanupObsoleteVersions(const std::string& clientPath)
{
    const Result<std::string> exe = platform::executablePath();
    return cleanupObsoleteVersionsIn(exe.ok() ? exe.value : std::string(), launcherUpdateCacheFolder(), clientPath,
                                     settingsFolder());
}

} // namespace orvane
