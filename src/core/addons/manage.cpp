/*
 * Records, rolls back, removes and restores addons by moving whole folders between the addon
 * folder and folders of the backup. The three moving operations share one order: the folders move
 * first through FolderMoves, which can undo them, then the AddOns.txt lines change, and the record
 * is written last. A failed move puts the earlier ones back and leaves the record alone. Once the
 * folders are in place nothing is undone any more: the remaining steps all run and the first error
 * is returned. Installed.Backup carries the state between calls, being set by a removal, required
 * by a restore and refused by a roll back.
 */
#include "core/addons/manage.h"

#include "core/addons/archive_rules.h"
#include "core/addons/catalogue_rules.h"
#include "core/addons/enable.h"
#include "core/client/validate.h"
#include "core/crypto/sha256.h"
#include "core/gamefiles/walk.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"

#include <algorithm>
#include <chrono>

namespace orvane {

namespace fs = std::filesystem;

namespace {

fs::path addonFolderOf(const std::string& clientRoot)
{
    return platform::resolveGamePath(pathFromUtf8(clientRoot), "Interface/AddOns");
}

// A new folder of the addon backup: its path, and how the record names it.
struct NewBackup {
    fs::path Folder;
    std::string Recorded;
};

// The folder is named by the current time in nanoseconds, which keeps one backup apart from the
// next. Recorded is the same place written with addonBackupRoot, the form that readAddonRecords
// accepts.
Result<NewBackup> makeBackupFolder(const std::string& clientRoot)
{
    const std::string name = utcStampNanos(std::chrono::system_clock::now());
    NewBackup made{platform::resolveGamePath(pathFromUtf8(clientRoot), ".orvane-backup/addons") / pathFromUtf8(name),
                   std::string(addonBackupRoot) + name};
    if (Error e = platform::makeDirectories(made.Folder); e.failed())
        return Result<NewBackup>::failure(e);
    return {made, {}};
}

bool sameAddon(const std::string& a, const std::string& b)
{
    return equalsIgnoreAsciiCase(a, b);
}

// One common name is enough, whatever its letter case: {"Bags", "Map"} and {"map", "Chat"} share a
// folder.
bool sharesFolder(const AddonVersionRecord& version, const std::vector<std::string>& folders)
{
    return std::any_of(version.Folders.begin(), version.Folders.end(), [&](const std::string& folder) {
        return std::any_of(folders.begin(), folders.end(),
                           [&](const std::string& other) { return equalsIgnoreAsciiCase(folder, other); });
    });
}

// Moves folders one by one; undo() puts back what was moved, last first.
class FolderMoves {
public:
    // Only a reference is kept, so the move function has to outlive this object.
    explicit FolderMoves(const AddonFolderMove& move) : m_move(move) {}

    Error move(const fs::path& from, const fs::path& to)
    {
        std::error_code ec;
        // symlink_status does not follow links, so even a link that leads nowhere counts as in the
        // way. A target whose state cannot be read is refused as well, because only not_found lets
        // the move go on.
        if (fs::symlink_status(to, ec).type() != fs::file_type::not_found)
            return Error("addon folder " + pathToUtf8(to.filename()) + " is in the way at " + pathToUtf8(to));
        if (Error e = m_move(from, to); e.failed())
            return e;
        // Noted only after the move succeeded, so undo() does not touch a folder that never moved.
        m_done.emplace_back(from, to);
        return {};
    }

    // Calls the move function directly, without the check for a target in the way, and ignores
    // failures, since the caller already has the first error to return. Clearing the list makes a
    // second call do nothing.
    void undo()
    {
        for (auto it = m_done.rbegin(); it != m_done.rend(); ++it)
            (void)m_move(it->second, it->first);
        m_done.clear();
    }

private:
    const AddonFolderMove& m_move;
    // From and to of each finished move, oldest first; undo() relies on this order.
    std::vector<std::pair<fs::path, fs::path>> m_done;
};

// Removes a backup folder once nothing is left in it.
void dropIfEmpty(const fs::path& folder)
{
    std::error_code ec;
    // A folder that undo() could not move back is still in the backup, and this test keeps it from
    // being deleted along with its parent.
    if (fs::is_empty(folder, ec) && !ec)
        fs::remove(folder, ec);
}

// The iterator points into records.Addons, so adding or erasing entries makes it invalid.
std::vector<AddonRecord>::iterator findRecord(AddonRecords& records, const std::string& id)
{
    return std::find_if(records.Addons.begin(), records.Addons.end(),
                        [&](const AddonRecord& r) { return sameAddon(r.ID, id); });
}

} // namespace

std::string handInstalledAddonID(const std::string& folder)
{
    // The folder "MyAddon" gives "local:myaddon". restoreAddon recognises an addon installed by
    // hand by this prefix, so the two have to change together.
    return "local:" + asciiLower(folder);
}

// Has to run after the new folders are in place, because sizes and digests are read from there.
// backup is empty when nothing was replaced, else the folder that holds what was.
Error recordAddonInstall(const std::string& clientRoot, const AddonIdentity& addon, const std::string& version,
                         const std::vector<std::string>& folders, const std::filesystem::path& backup,
                         const std::string& revision)
{
    const fs::path addonFolder = addonFolderOf(clientRoot);
    AddonVersionRecord installed;
    installed.Version = version;
    installed.Revision = revision;
    installed.InstalledAt = isoUtcTime(std::chrono::system_clock::now());
    installed.Folders = folders;
    for (const std::string& folder : folders) {
        const fs::path root = addonFolder / pathFromUtf8(folder);
        const Error walked = walkTree(root, [&](const fs::path& entry, bool isFolder) {
            if (isFolder)
                return Error();
            const Result<std::string> digest = sha256FileHex(entry);
            if (!digest.ok())
                return digest.error;
            std::error_code ec;
            const auto size = static_cast<std::int64_t>(fs::file_size(entry, ec));
            // The path starts with the addon's folder, as in "Foo/Libs/a.lua", because
            // locallyEditedFiles looks it up below the addon folder.
            installed.Files.push_back({folder + "/" + fs::relative(entry, root).generic_string(), size, digest.value});
            return Error();
        });
        // Leaves before the record is read or changed, so a file that cannot be hashed keeps the
        // old record as it was.
        if (walked.failed())
            return walked;
    }

    AddonRecords records = readAddonRecords(addonFolder);
    // What this installation replaces: the addon's own entry, and any other whose folders it took.
    std::optional<AddonRecord> replaced;
    std::vector<AddonRecord> kept;
    for (AddonRecord& r : records.Addons) {
        const bool same = sameAddon(r.ID, addon.ID);
        // An entry with the same ID goes even if it was removed. Another addon's entry goes only
        // while it is installed, as a removed one has its folders in the backup and loses nothing
        // here.
        if (same || (r.Installed.Backup.empty() && sharesFolder(r.Installed, folders))) {
            // The addon's own entry wins over another addon's, whichever comes first in the list;
            // among other addons the first one counts. A removed entry is dropped without becoming
            // the replaced one.
            if (r.Installed.Backup.empty() && (same || !replaced))
                replaced = std::move(r);
            continue;
        }
        kept.push_back(std::move(r));
    }
    AddonRecord entry;
    entry.ID = addon.ID;
    entry.Name = addon.Name;
    entry.Source = addon.Source;
    entry.Origin = addon.Origin;
    entry.Installed = std::move(installed);
    if (!backup.empty()) {
        AddonVersionRecord previous;
        // Without a record of what was replaced, as for folders installed by hand, the earlier
        // version keeps empty details and only its folders are known.
        if (replaced)
            previous = replaced->Installed;
        // The names come from the backup itself and not from the old record, since the
        // installation may have replaced folders of several addons, or only some of one.
        previous.Folders.clear();
        std::error_code ec;
        for (fs::directory_iterator it(backup, ec), end; !ec && it != end; it.increment(ec))
            previous.Folders.push_back(pathToUtf8(it->path().filename()));
        // A directory is read in no fixed order; sorting makes the record the same each time.
        std::sort(previous.Folders.begin(), previous.Folders.end());
        // Only the last element of the path is recorded, so backup has to lie directly in the
        // addon backup folder.
        previous.Backup = std::string(addonBackupRoot) + pathToUtf8(backup.filename());
        entry.Previous = std::move(previous);
    }
    kept.push_back(std::move(entry));
    records.Addons = std::move(kept);
    return writeAddonRecords(addonFolder, records);
}

std::vector<std::string> locallyEditedFiles(const std::filesystem::path& addonFolder, const AddonVersionRecord& version)
{
    std::vector<std::string> edited;
    for (const AddonFileRecord& file : version.Files) {
        const fs::path path = platform::resolveGamePath(addonFolder, file.Path);
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        // A missing or unreadable file counts as edited. Comparing the size first saves hashing a
        // file that has plainly changed.
        if (ec || static_cast<std::int64_t>(size) != file.Size) {
            edited.push_back(file.Path);
            continue;
        }
        const Result<std::string> digest = sha256FileHex(path);
        if (!digest.ok() || !equalsIgnoreAsciiCase(digest.value, file.SHA256))
            edited.push_back(file.Path);
    }
    return edited;
}

std::vector<std::string> locallyEditedFilesOf(const std::string& clientFolder, const std::string& id)
{
    const fs::path addonFolder = addonFolderOf(clientRootOf(clientFolder));
    AddonRecords records = readAddonRecords(addonFolder);
    const auto found = findRecord(records, id);
    // A removed addon has no files in the addon folder, so comparing them would report them as
    // edited; like an unknown ID it gives an empty list.
    if (found == records.Addons.end() || !found->Installed.Backup.empty())
        return {};
    return locallyEditedFiles(addonFolder, found->Installed);
}

Result<AddonRecord> rollBackAddon(const std::string& clientFolder, const std::string& id, const AddonFolderMove& move)
{
    using R = Result<AddonRecord>;
    const std::string clientRoot = clientRootOf(clientFolder);
    const fs::path addonFolder = addonFolderOf(clientRoot);
    AddonRecords records = readAddonRecords(addonFolder);
    const auto found = findRecord(records, id);
    if (found == records.Addons.end() || !found->Previous || !found->Installed.Backup.empty())
        return R::failure(Error("there is no earlier version of this addon to go back to"));
    AddonRecord& record = *found;
    // Worked out now, because record.Previous is overwritten once the folders have moved.
    const fs::path previousFolder = platform::resolveGamePath(pathFromUtf8(clientRoot), record.Previous->Backup);

    Result<NewBackup> backup = makeBackupFolder(clientRoot);
    if (!backup.ok())
        return R::failure(Error::wrap("back up the installed version", backup.error));
    FolderMoves moves(move);
    for (const std::string& folder : record.Installed.Folders) {
        const fs::path installed = platform::findEntry(addonFolder, folder);
        std::error_code ec;
        // A folder the player deleted by hand is skipped, so it does not stop the roll back.
        if (fs::symlink_status(installed, ec).type() == fs::file_type::not_found)
            continue;
        if (Error e = moves.move(installed, backup.value.Folder / pathFromUtf8(folder)); e.failed()) {
            moves.undo();
            dropIfEmpty(backup.value.Folder);
            return R::failure(Error::wrap("back up the installed version", e));
        }
    }
    // The installed folders had to leave first: move() refuses a target that exists, and both
    // versions mostly use the same names.
    for (const std::string& folder : record.Previous->Folders) {
        if (Error e = moves.move(platform::findEntry(previousFolder, folder), addonFolder / pathFromUtf8(folder));
            e.failed()) {
            // The same FolderMoves covers both loops, so this also brings the installed version
            // back from its new backup.
            moves.undo();
            dropIfEmpty(backup.value.Folder);
            return R::failure(Error::wrap("put back the earlier version", e));
        }
    }
    dropIfEmpty(previousFolder);

    // The two versions change places. With 2.0 installed and 1.0 kept, 1.0 becomes Installed with
    // no Backup, and 2.0 becomes Previous with the new backup's path, so another roll back returns
    // to 2.0. The earlier version is taken out first, as the next assignment overwrites it.
    AddonVersionRecord restored = std::move(*record.Previous);
    restored.Backup.clear();
    record.Previous = std::move(record.Installed);
    record.Previous->Backup = backup.value.Recorded;
    record.Installed = std::move(restored);
    // Folders that only the version just replaced had: going from {"A", "B"} to {"A"} leaves "B",
    // whose lines no longer belong to a folder in place.
    std::vector<std::string> gone;
    for (const std::string& folder : record.Previous->Folders)
        if (!containsFold(record.Installed.Folders, folder))
            gone.push_back(folder);
    // The folders are in place: what follows only tells the game and the record.
    Error settled = RemoveAddonLines(clientRoot, gone);
    // Runs even when taking out the lines failed; the first error is the one kept.
    if (Error e = EnableAddons(clientRoot, record.Installed.Folders); settled.ok())
        settled = e;
    const AddonRecord now = record;
    if (Error e = writeAddonRecords(addonFolder, records); settled.ok())
        settled = e;
    if (settled.failed())
        return R::failure(settled);
    return {now, {}};
}

Error removeAddon(const std::string& clientFolder, const InstalledAddon& addon, const AddonFolderMove& move)
{
    // The content update would only put them back, and until then the server's features would be missing.
    if (std::any_of(addon.Folders.begin(), addon.Folders.end(),
                    [](const std::string& folder) { return serverAddonFolder(folder); }))
        return Error("remove " + addon.Title + ": the server's addons are kept by the launcher's content update");
    const std::string clientRoot = clientRootOf(clientFolder);
    const fs::path addonFolder = addonFolderOf(clientRoot);
    Result<NewBackup> backup = makeBackupFolder(clientRoot);
    if (!backup.ok())
        return Error::wrap("remove " + addon.Title, backup.error);
    FolderMoves moves(move);
    for (const std::string& folder : addon.Folders) {
        if (Error e = moves.move(platform::findEntry(addonFolder, folder), backup.value.Folder / pathFromUtf8(folder));
            e.failed()) {
            moves.undo();
            dropIfEmpty(backup.value.Folder);
            return Error::wrap("remove " + addon.Title, e);
        }
    }

    // Read only after the moves, so a removal that fails leaves the record untouched.
    AddonRecords records = readAddonRecords(addonFolder);
    AddonRecord record;
    if (addon.Record) {
        record = *addon.Record;
    } else {
        // An addon without a record gets one made from the view, so that it can be listed and
        // restored. This needs at least one folder, and the first one gives the ID.
        record.ID = handInstalledAddonID(addon.Folders.front());
        record.Name = addon.Title;
        record.Installed.Version = addon.Version;
        record.Installed.Folders = addon.Folders;
    }
    // This marks the addon as removed, and tells restoreAddon where its folders are.
    record.Installed.Backup = backup.value.Recorded;
    // What the game had of the addon per account and character, so that a restore puts exactly that back.
    Result<std::vector<AddonSettingsLines>> taken = takeAddonLines(clientRoot, addon.Folders);
    // Stored even when taking the lines failed, since the value still holds what came out of the
    // files edited before that.
    record.Installed.RemovedSettings = std::move(taken.value);
    const auto found = findRecord(records, record.ID);
    // Overwriting the entry in place keeps one entry per ID; only an addon not yet recorded is
    // added.
    if (found != records.Addons.end())
        *found = record;
    else
        records.Addons.push_back(record);
    Error settled = std::move(taken.error);
    // Written even after an error with the lines: the folders are already in the backup, and the
    // record is what names it.
    if (Error e = writeAddonRecords(addonFolder, records); settled.ok())
        settled = e;
    return settled;
}

Error restoreAddon(const std::string& clientFolder, const std::string& id, const AddonFolderMove& move)
{
    const std::string clientRoot = clientRootOf(clientFolder);
    const fs::path addonFolder = addonFolderOf(clientRoot);
    AddonRecords records = readAddonRecords(addonFolder);
    const auto found = findRecord(records, id);
    if (found == records.Addons.end() || found->Installed.Backup.empty())
        return Error("this addon was not removed");
    const fs::path backup = platform::resolveGamePath(pathFromUtf8(clientRoot), found->Installed.Backup);
    FolderMoves moves(move);
    // Folders go back under their recorded names. If one of the same name was installed in the
    // meantime, move() refuses it and the addon stays removed.
    for (const std::string& folder : found->Installed.Folders) {
        if (Error e = moves.move(platform::findEntry(backup, folder), addonFolder / pathFromUtf8(folder)); e.failed()) {
            moves.undo();
            return Error::wrap("restore " + found->Name, e);
        }
    }
    dropIfEmpty(backup);
    // Copied, because the entry may be erased below while the names are still needed for
    // AddOns.txt.
    const std::vector<std::string> folders = found->Installed.Folders;
    const std::optional<std::vector<AddonSettingsLines>> settings = std::move(found->Installed.RemovedSettings);
    // Moving from an optional leaves it set, so it is cleared here; otherwise the entry of an
    // installed addon would be written with a list of removed lines.
    found->Installed.RemovedSettings.reset();
    // An addon installed by hand goes back to being one: the record only kept it while it was removed.
    if (found->ID.rfind("local:", 0) == 0)
        records.Addons.erase(found);
    else
        found->Installed.Backup.clear();
    // A removal recorded before the lines were kept left nothing to put back: the addon is enabled everywhere.
    Error settled = settings ? putBackAddonLines(clientRoot, folders, *settings) : EnableAddons(clientRoot, folders);
    // Written even if the lines could not be put back, since the folders have already left the
    // backup that the old record names.
    if (Error e = writeAddonRecords(addonFolder, records); settled.ok())
        settled = e;
    return settled;
}

} // namespace orvane
