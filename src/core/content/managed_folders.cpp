#include "core/content/managed_folders.h"

#include "base/paths.h"
#include "core/download/download.h"
#include "core/gamefiles/walk.h"
#include "core/install/install.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// The partial downloads (with their validators) and the installation's temporary files.
bool isLauncherTemporary(std::string_view name)
{
    if (name.rfind(partialPrefix, 0) == 0)
        return true;
    return name.rfind(updateTempPrefix, 0) == 0 && name.size() >= updateTempPrefix.size() + tempSuffix.size() &&
           name.compare(name.size() - tempSuffix.size(), tempSuffix.size(), tempSuffix) == 0;
}

// A path relative to the client folder with "/" between its elements.
std::string relativeText(const fs::path& relative)
{
    std::string text;
    for (const fs::path& element : relative)
        text += (text.empty() ? "" : "/") + pathToUtf8(element);
    return text;
}

// walkTree asks the C++ library what an entry is, and on Windows that library takes a junction for a plain
// folder; here every link must stay an entry, so each one is inspected by the platform.
Error collectUnnamed(const fs::path& folder, const std::string& relative, const std::set<std::string>& named,
                     std::vector<ExtraneousEntry>& out)
{
    std::vector<fs::path> children;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? Error() : fileSystemError("open", folder, ec);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        children.push_back(it->path());
    }
    if (ec)
        return fileSystemError("open", folder, ec);
    std::sort(children.begin(), children.end());

    for (const fs::path& child : children) {
        const std::string name = pathToUtf8(child.filename());
        const std::string childRelative = relative + "/" + name;
        const Result<platform::EntryKind> kind = platform::inspectEntry(child);
        if (!kind.ok())
            return kind.error;
        // A link is the player's own arrangement (a shared folder, a working copy): it is never entered, counted or
        // moved, as what it names lies outside the game folder.
        if (kind.value == platform::EntryKind::missing || kind.value == platform::EntryKind::link ||
            isLauncherTemporary(name))
            continue;
        if (kind.value == platform::EntryKind::folder) {
            if (Error e = collectUnnamed(child, childRelative, named, out); e.failed())
                return e;
        } else if (named.count(managedFileKey(childRelative)) == 0) {
            out.push_back({child, childRelative});
        }
    }
    return {};
}

// Removes `folder` and then each folder above it while they are empty, up to `stop` (which stays).
void removeEmptyFolders(fs::path folder, const fs::path& stop)
{
    std::error_code ec;
    while (folder != stop && folder.has_relative_path() && folder != folder.parent_path() && fs::remove(folder, ec))
        folder = folder.parent_path();
}

} // namespace

Result<std::vector<ExtraneousEntry>> findExtraneousEntries(const fs::path& clientRoot,
                                                           const std::vector<ManifestFile>& files)
{
    using R = Result<std::vector<ExtraneousEntry>>;
    std::set<std::string> named;
    for (const ManifestFile& file : files)
        named.insert(managedFileKey(file.Path));

    std::vector<ExtraneousEntry> out;
    for (std::string_view managed : managedAddonFolders) {
        const fs::path folder = platform::resolveGamePath(clientRoot, managed);
        const Result<platform::EntryKind> kind = platform::inspectEntry(folder);
        if (!kind.ok())
            return R::failure(kind.error);
        const std::string relative = relativeText(folder.lexically_relative(clientRoot));
        if (kind.value == platform::EntryKind::folder) {
            if (Error e = collectUnnamed(folder, relative, named, out); e.failed())
                return R::failure(e);
        }
    }
    return {std::move(out), {}};
}

Error moveIntoBackup(const fs::path& clientRoot, const std::vector<ExtraneousEntry>& entries,
                     const fs::path& backupRoot)
{
    for (const ExtraneousEntry& entry : entries) {
        // Found element by element as the installation finds the backups of the files it replaces, so that one
        // folder of the backup holds both whatever their letter case.
        fs::path destination = backupRoot;
        for (const fs::path& element : entry.Path.lexically_relative(clientRoot))
            destination = platform::findEntry(destination, pathToUtf8(element));
        Error e = platform::makeDirectories(destination.parent_path());
        if (e.ok())
            e = platform::renameReplacing(entry.Path, destination);
        if (e.failed())
            return Error::wrap("remove extra file " + entry.Relative, e);
    }
    // Only once every entry is gone: a folder that held several is empty after the last of them.
    const fs::path addons = platform::resolveGamePath(clientRoot, "Interface/AddOns");
    for (const ExtraneousEntry& entry : entries)
        removeEmptyFolders(entry.Path.parent_path(), addons);
    return {};
}

} // namespace orvane
