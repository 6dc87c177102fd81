#include "core/addons/activate.h"

#include "core/addons/enable.h"
#include "core/gamefiles/walk.h"

#include "platform/files.h"
#include "platform/local_paths.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"

#include <chrono>
#include <map>
#include <optional>

namespace orvane {

namespace fs = std::filesystem;

namespace {

struct ActivatedAddon {
    fs::path target;   // the new live folder
    fs::path backup;   // where the folder it replaced went, empty when there was none
    fs::path replaced; // the replaced folder's own path (its name may differ in letter case)
};

void rollBack(const std::vector<ActivatedAddon>& activated, const AddonFolderMove& move)
{
    for (auto it = activated.rbegin(); it != activated.rend(); ++it) {
        (void)platform::removeTree(it->target);
        if (!it->backup.empty())
            (void)move(it->backup, it->replaced);
    }
}

// The entries of the addon folder by name in lower case (ASCII letters), each the first in name order of those that
// differ only in case: what findEntry would pick, from one listing however many addons an archive brings.
Result<std::map<std::string, fs::path>> listAddonFolder(const fs::path& addonFolder)
{
    std::map<std::string, fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(addonFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        auto [known, added] = entries.emplace(asciiLower(pathToUtf8(path.filename())), path);
        if (!added && path < known->second)
            known->second = path;
    }
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Result<std::map<std::string, fs::path>>::failure(fileSystemError("open", addonFolder, ec));
    return {std::move(entries), {}};
}

} // namespace

Error moveAddonFolder(const fs::path& from, const fs::path& to)
{
    return platform::renameReplacing(from, to);
}

Error activateAddonFolders(const std::string& clientFolder, const fs::path& addonFolder, const fs::path& staging,
                           const std::vector<std::string>& names, const AddonFolderMove& move, fs::path* backup)
{
    const std::string stamp = utcStampNanos(std::chrono::system_clock::now());
    const fs::path backupFolder =
        platform::resolveGamePath(pathFromUtf8(clientFolder), ".orvane-backup/addons") / stamp;
    bool backupMade = false;
    std::vector<ActivatedAddon> activated;
    auto fail = [&](Error e) {
        rollBack(activated, move);
        return e;
    };
    // Listed once, when the first name is not there as spelled.
    std::optional<std::map<std::string, fs::path>> present;
    for (const std::string& targetDir : names) {
        const fs::path name = pathFromUtf8(targetDir);
        const fs::path target = addonFolder / name;
        // An entry of exactly this name comes first, as in findEntry; then one that differs only in case.
        fs::path existing = target;
        std::error_code ec;
        if (fs::symlink_status(target, ec).type() == fs::file_type::not_found) {
            if (!present) {
                Result<std::map<std::string, fs::path>> listed = listAddonFolder(addonFolder);
                if (!listed.ok())
                    return fail(listed.error);
                present = std::move(listed.value);
            }
            if (const auto found = present->find(asciiLower(targetDir)); found != present->end())
                existing = found->second;
        }
        const Result<platform::EntryKind> kind = platform::inspectEntry(existing);
        if (!kind.ok())
            return fail(kind.error);
        ActivatedAddon step{target, {}, existing};
        if (kind.value != platform::EntryKind::missing) {
            if (kind.value == platform::EntryKind::link)
                return fail(Error("refusing to replace symlinked addon directory " + targetDir));
            if (!backupMade) {
                if (Error e = platform::makeDirectories(backupFolder); e.failed())
                    return fail(e);
                backupMade = true;
            }
            step.backup = backupFolder / name;
            if (Error e = move(existing, step.backup); e.failed())
                return fail(Error::wrap("back up existing addon " + targetDir, e));
        }
        if (Error e = move(staging / name, target); e.failed()) {
            if (!step.backup.empty())
                (void)move(step.backup, existing);
            return fail(Error::wrap("activate addon " + targetDir, e));
        }
        activated.push_back(step);
    }
    if (Error e = EnableAddons(clientFolder, names); e.failed())
        return fail(e);
    if (backup && backupMade)
        *backup = backupFolder;
    return {};
}

} // namespace orvane
