#include "core/install/install.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <filesystem>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Removes `folder` and then each folder above it while they are empty, up to `stop` (which stays).
void removeEmptyFolders(fs::path folder, const fs::path& stop)
{
    std::error_code ec;
    while (folder != stop && folder.has_relative_path() && fs::remove(folder, ec))
        folder = folder.parent_path();
}

// Puts `fresh` (a file in the target's folder) in the target's place. The old file is kept under its backup name
// first (a second link to it, or a copy), and the new one then replaces it in one step: the game folder never
// lacks the file, whenever the process may die. On failure the target is as it was and `fresh` stays. A plain file
// discarded gets no backup name: the one-step replacement alone leaves either the old file or the new one.
Error placeFile(const RenameFunction& rename, const fs::path& target, const std::string& backupRoot,
                const std::string& manifestPath, const fs::path& fresh, ReplacedFile replaced)
{
    const fs::path backup = platform::resolveGamePath(pathFromUtf8(backupRoot), manifestPath);
    const Result<platform::EntryKind> kind = platform::inspectEntry(target);
    if (!kind.ok())
        return kind.error;
    const bool backedUp = kind.value != platform::EntryKind::missing &&
                          !(kind.value == platform::EntryKind::file && replaced == ReplacedFile::discard);
    bool linked = false;
    std::error_code ec;
    if (backedUp) {
        if (Error e = platform::makeDirectories(backup.parent_path()); e.failed())
            return e;
        // Only a plain file gets a second name; a folder or a link is moved aside as it is.
        if (kind.value == platform::EntryKind::file) {
            // A backup left at this name (by an earlier run killed within the same second) is replaced, as a move
            // onto it would replace it.
            if (platform::inspectEntry(backup).value == platform::EntryKind::file)
                fs::remove(backup, ec);
            if (Error e = platform::linkOrCopy(target, backup); e.failed())
                return e;
            linked = true;
        } else if (Error e = rename(target, backup); e.failed()) {
            return e;
        }
    }
    if (Error e = rename(fresh, target); e.failed()) {
        // The old file is still in place (or, for a moved entry, comes back); its backup goes, and so do the
        // folders left empty: an empty backup folder would count as the newest backup at the start-up clean-up,
        // which keeps only the newest, and cost the good one before it.
        if (linked)
            fs::remove(backup, ec);
        else if (backedUp)
            (void)rename(backup, target);
        if (backedUp)
            removeEmptyFolders(backup.parent_path(), pathFromUtf8(backupRoot).parent_path());
        return e;
    }
    return {};
}

} // namespace

Result<bool> installManagedFile(const std::string& clientFolder, const std::string& manifestPath,
                                const std::string& backupRoot, std::string_view bytes)
{
    return installManagedFileWith(platform::renameReplacing, clientFolder, manifestPath, backupRoot, bytes);
}

Result<bool> installManagedFileWith(const RenameFunction& rename, const std::string& clientFolder,
                                    const std::string& manifestPath, const std::string& backupRoot,
                                    std::string_view bytes)
{
    using R = Result<bool>;
    const fs::path target = platform::resolveGamePath(pathFromUtf8(clientFolder), manifestPath);
    const Result<std::string> current = sha256FileHex(target);
    if (current.ok() && current.value == sha256Hex(bytes))
        return {false, {}};

    const fs::path folder = target.parent_path();
    if (Error e = platform::makeDirectories(folder); e.failed())
        return R::failure(e);
    Result<fs::path> written = platform::writeTemporaryFile(folder, updateTempPrefix, tempSuffix, bytes);
    if (!written.ok())
        return R::failure(written.error);
    const platform::TemporaryFile temporary(written.value);
    if (Error e = placeFile(rename, target, backupRoot, manifestPath, temporary.path(), ReplacedFile::keep); e.failed())
        return R::failure(e);
    return {true, {}};
}

Result<bool> installVerifiedFile(const std::string& clientFolder, const std::string& manifestPath,
                                 const std::string& backupRoot, const fs::path& verified, std::string_view sha256,
                                 ReplacedFile replaced)
{
    return installVerifiedFileWith(platform::renameReplacing, clientFolder, manifestPath, backupRoot, verified, sha256,
                                   replaced);
}

Result<bool> installVerifiedFileWith(const RenameFunction& rename, const std::string& clientFolder,
                                     const std::string& manifestPath, const std::string& backupRoot,
                                     const fs::path& verified, std::string_view sha256, ReplacedFile replaced)
{
    using R = Result<bool>;
    const fs::path target = platform::resolveGamePath(pathFromUtf8(clientFolder), manifestPath);
    const Result<std::string> current = sha256FileHex(target);
    if (current.ok() && equalsIgnoreAsciiCase(current.value, sha256)) {
        std::error_code ec;
        fs::remove(verified, ec);
        fs::remove(validatorFileFor(verified), ec);
        return {false, {}};
    }
    if (Error e = placeFile(rename, target, backupRoot, manifestPath, verified, replaced); e.failed())
        return R::failure(e);
    std::error_code ec;
    fs::remove(validatorFileFor(verified), ec);
    return {true, {}};
}

Error writeAtomic(const std::string& targetText, std::string_view bytes)
{
    const fs::path target = pathFromUtf8(targetText);
    Result<fs::path> written = platform::writeTemporaryFile(
        target.parent_path().empty() ? fs::path(".") : target.parent_path(), downloadTempPrefix, tempSuffix, bytes);
    if (!written.ok())
        return written.error;
    const platform::TemporaryFile temporary(written.value);
    // Replaced in one step: the target is never missing, not even for a moment.
    return platform::renameReplacing(temporary.path(), target);
}

} // namespace orvane
