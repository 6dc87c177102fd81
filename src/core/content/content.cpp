#include "core/content/content.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "core/client/validate.h"
#include "core/content/content_record.h"
#include "core/content/managed_folders.h"
#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "core/install/install.h"
#include "core/manifest/manifest.h"
#include "core/progress/transfer.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <vector>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Any doubt counts as outdated: a missing file, an unreadable size or a digest that cannot be
// computed. The caller then fetches the file anew.
bool isCurrent(const fs::path& file, const ManifestFile& expected)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size != static_cast<std::uintmax_t>(expected.Size))
        return false;
    // The digest only for files of the right length.
    const Result<std::string> digest = sha256FileHex(file);
    return digest.ok() && equalsIgnoreAsciiCase(digest.value, expected.SHA256);
}

// A copy that differs from what the launcher last installed at its path: damaged, not an older version. Unknown
// (no record of the path, or a file that cannot be read) counts as not damaged, so that the copy is kept.
bool isDamaged(const fs::path& file, const ContentRecord& record, const std::string& manifestPath)
{
    const auto recorded = record.find(contentRecordKey(manifestPath));
    if (recorded == record.end())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        return false;
    if (size != static_cast<std::uintmax_t>(recorded->second.Size))
        return true;
    const Result<std::string> digest = sha256FileHex(file);
    return digest.ok() && !equalsIgnoreAsciiCase(digest.value, recorded->second.SHA256);
}

} // namespace

Result<ContentStatus> CheckContent(const ServiceConfig& config, const std::string& clientFolder)
{
    using R = Result<ContentStatus>;
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return R::failure(client.error);
    const Result<Manifest> manifest = FetchManifest(config);
    if (!manifest.ok())
        return R::failure(manifest.error);

    ContentStatus status;
    status.Version = manifest.value.Version;
    const fs::path root = pathFromUtf8(client.value.Root);
    std::vector<ManifestFile> outdated;
    for (const ManifestFile& file : manifest.value.Files) {
        if (!isCurrent(platform::resolveGamePath(root, file.Path), file)) {
            ++status.Outdated;
            status.OutdatedBytes += file.Size;
            outdated.push_back(file);
        }
    }
    if (!outdated.empty())
        status.Room = measureDiskRoom(root, outdated, config.FreeDiskSpace);
    const Result<std::vector<ExtraneousEntry>> extraneous = findExtraneousEntries(root, manifest.value.Files);
    if (!extraneous.ok())
        return R::failure(extraneous.error);
    status.Extraneous = static_cast<int>(extraneous.value.size());
    status.UpToDate = status.Outdated == 0 && status.Extraneous == 0;
    return {status, {}};
}

namespace {

struct UpdateRun {
    std::string Version;
    std::size_t Managed = 0;                // files in the manifest
    std::vector<std::string> RepairedFiles; // file names of the managed files replaced or created
    int Changed = 0;                        // those plus the legacy addon folders moved
    int Removed = 0;                        // entries of the managed addon folders the manifest does not name
};

// Removes the partial downloads in the managed files' folders that belong to no file still to download: content
// the manifest no longer names, or a file that is current now.
void removeStalePartials(const fs::path& root, const std::vector<ManifestFile>& all,
                         const std::vector<ManifestFile>& outdated)
{
    std::set<fs::path> folders;
    std::set<fs::path> wanted;
    for (const ManifestFile& file : all)
        folders.insert(platform::resolveGamePath(root, file.Path).parent_path());
    for (const ManifestFile& file : outdated) {
        const fs::path partial = partialFileFor(platform::resolveGamePath(root, file.Path).parent_path(), file.SHA256);
        if (partial.empty())
            continue; // a digest that names no partial file: its download fails before it makes one
        wanted.insert(partial);
        wanted.insert(validatorFileFor(partial));
    }
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = pathToUtf8(it->path().filename());
            if (name.rfind(partialPrefix, 0) == 0 && wanted.count(it->path()) == 0 && it->is_regular_file(ec)) {
                std::error_code ignored;
                fs::remove(it->path(), ignored);
            }
        }
    }
}

Result<UpdateRun> runUpdate(const ServiceConfig& config, const std::string& clientFolder,
                            const ProgressCallback& progress, const CancelSignal& cancel)
{
    using R = Result<UpdateRun>;
    report(progress, "Validating your World of Warcraft installation\u2026");
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return R::failure(client.error);

    report(progress, "Checking the signed Orvane content manifest\u2026");
    const Result<Manifest> manifest = FetchManifest(config);
    if (!manifest.ok())
        return R::failure(manifest.error);
    const fs::path root = pathFromUtf8(client.value.Root);
    const ContentRecord record = readContentRecord(client.value.Root);
    UpdateRun run;
    run.Version = manifest.value.Version;
    run.Managed = manifest.value.Files.size();

    // Only what differs is downloaded: each file arrives on the disk beside its target, so the whole set is still
    // verified before anything is installed.
    std::int64_t total = 0;
    for (const ManifestFile& file : manifest.value.Files)
        total += file.Size;
    std::vector<ManifestFile> outdated;
    std::set<std::string> damaged; // manifest paths whose replaced copy is not worth a backup
    std::int64_t checked = 0;
    std::int64_t outdatedBytes = 0;
    const std::size_t n = manifest.value.Files.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (Error e = cancel.check(); e.failed())
            return R::failure(e);
        const ManifestFile& file = manifest.value.Files[i];
        report(progress,
               "Verifying file " + std::to_string(i + 1) + " of " + std::to_string(n) + ": " + fileNameOf(file.Path),
               checked, total);
        const fs::path target = platform::resolveGamePath(root, file.Path);
        if (!isCurrent(target, file)) {
            outdated.push_back(file);
            outdatedBytes += file.Size;
            if (isDamaged(target, record, file.Path))
                damaged.insert(file.Path);
        }
        checked += file.Size;
    }
    removeStalePartials(root, manifest.value.Files, outdated);

    std::vector<DownloadedFile> files;
    if (!outdated.empty()) {
        if (Error e = checkDiskRoom(measureDiskRoom(root, outdated, config.FreeDiskSpace)); e.failed())
            return R::failure(e);
        report(progress, downloadSizeText(outdated.size(), outdatedBytes), 0, outdatedBytes);
        Result<std::vector<DownloadedFile>> downloaded =
            downloadManifestFilesWithDetailedProgress(config, outdated, root, progress, cancel);
        if (!downloaded.ok())
            return R::failure(downloaded.error);
        files = std::move(downloaded.value);
    }
    // The last moment to stop: from here on every file is replaced, as a whole batch.
    if (Error e = cancel.check(); e.failed())
        return R::failure(e);

    const fs::path backupRoot = root / pathFromUtf8(backupFolderName) / utcStamp(config.Clock());
    const std::string backupRootText = pathToUtf8(backupRoot);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const DownloadedFile& file = files[i];
        report(progress, "Installing update file " + std::to_string(i + 1) + " of " + std::to_string(files.size()) +
                             ": " + fileNameOf(file.File.Path));
        // A damaged copy goes once the verified one replaces it: kept, it would be the newest backup, and the
        // start-up clean-up would remove the older, good ones for it.
        const ReplacedFile replaced = damaged.count(file.File.Path) ? ReplacedFile::discard : ReplacedFile::keep;
        const Result<bool> installed = installVerifiedFile(client.value.Root, file.File.Path, backupRootText,
                                                           file.Verified, file.File.SHA256, replaced);
        if (!installed.ok())
            return R::failure(Error::wrap("install " + file.File.Path, installed.error));
        if (installed.value) {
            ++run.Changed;
            run.RepairedFiles.push_back(fileNameOf(file.File.Path));
        }
    }

    for (std::string_view legacy : legacyAddonFolders) {
        const std::string relative = "Interface/AddOns/" + std::string(legacy);
        const fs::path source = platform::resolveGamePath(root, relative);
        std::error_code ec;
        if (fs::symlink_status(source, ec).type() == fs::file_type::not_found || ec)
            continue;
        const fs::path destination = platform::resolveGamePath(backupRoot, relative);
        if (Error e = platform::makeDirectories(destination.parent_path()); e.failed())
            return R::failure(Error::wrap("prepare legacy addon backup", e));
        if (Error e = platform::renameReplacing(source, destination); e.failed())
            return R::failure(Error::wrap("remove legacy addon", e));
        ++run.Changed;
    }
    // Only now that every managed file is in place: a run that stops before keeps the addon folders as they were.
    const Result<std::vector<ExtraneousEntry>> extraneous = findExtraneousEntries(root, manifest.value.Files);
    if (!extraneous.ok())
        return R::failure(Error::wrap("look for extra files", extraneous.error));
    if (Error e = moveIntoBackup(root, extraneous.value, backupRoot); e.failed())
        return R::failure(e);
    run.Removed = static_cast<int>(extraneous.value.size());
    // Every managed file is current now. Without the record the next run only knows less: it keeps every copy it
    // replaces, as launchers without the record do, so a failure to write it fails nothing.
    (void)writeContentRecord(client.value.Root, manifest.value.Files);
    return {std::move(run), {}};
}

std::string removedText(int removed)
{
    return countText(removed, "extra file", "extra files") + " removed";
}

} // namespace

Result<std::string> UpdateWithDetailedProgress(const ServiceConfig& config, const std::string& clientFolder,
                                               const ProgressCallback& progress, const CancelSignal& cancel)
{
    const Result<UpdateRun> run = runUpdate(config, clientFolder, progress, cancel);
    if (!run.ok())
        return Result<std::string>::failure(run.error);
    if (run.value.Changed > 0 || run.value.Removed > 0) {
        report(progress, "Installation complete. Your client is ready to play.");
        std::string changes;
        if (run.value.Changed > 0)
            changes = countText(run.value.Changed, "file", "files") + " updated";
        if (run.value.Removed > 0)
            changes += (changes.empty() ? "" : ", ") + removedText(run.value.Removed);
        return {"Installed client content " + run.value.Version + " (" + changes + ").", {}};
    }
    report(progress, "Verification complete. Your client is already up to date.");
    return {"Client content " + run.value.Version + " is already current.", {}};
}

Result<std::string> VerifyFiles(const ServiceConfig& config, const std::string& clientFolder,
                                const ProgressCallback& progress, const CancelSignal& cancel)
{
    const Result<UpdateRun> run = runUpdate(config, clientFolder, progress, cancel);
    if (!run.ok())
        return Result<std::string>::failure(run.error);
    const std::vector<std::string>& repaired = run.value.RepairedFiles;
    const std::string managed = std::to_string(run.value.Managed);
    const std::string removed = run.value.Removed > 0 ? removedText(run.value.Removed) : std::string();
    if (repaired.empty())
        return {"All " + managed + " files verified" + (removed.empty() ? "" : ", " + removed), {}};
    std::string names;
    const std::size_t shown = std::min<std::size_t>(repaired.size(), 3);
    for (std::size_t i = 0; i < shown; ++i)
        names += (i > 0 ? ", " : "") + repaired[i];
    if (repaired.size() > shown)
        names += " and " + std::to_string(repaired.size() - shown) + " more";
    return {"Repaired " + std::to_string(repaired.size()) + " of " + managed + " files: " + names +
                (removed.empty() ? "" : "; " + removed),
            {}};
}

} // namespace orvane
