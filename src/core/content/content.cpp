#include "core/content/content.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "core/client/validate.h"
#include "core/crypto/sha256.h"
#include "core/download/download.h"
#include "core/install/install.h"
#include "core/manifest/manifest.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <chrono>
#include <filesystem>

namespace orvane {

namespace fs = std::filesystem;

namespace {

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
    for (const ManifestFile& file : manifest.value.Files) {
        if (!isCurrent(platform::resolveGamePath(root, file.Path), file))
            ++status.Outdated;
    }
    status.UpToDate = status.Outdated == 0;
    return {status, {}};
}

Result<std::string> UpdateWithDetailedProgress(const ServiceConfig& config, const std::string& clientFolder,
                                               const ProgressCallback& progress, const CancelSignal& cancel)
{
    using R = Result<std::string>;
    report(progress, "Validating your World of Warcraft installation\u2026");
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return R::failure(client.error);

    report(progress, "Checking the signed Orvane content manifest\u2026");
    const Result<Manifest> manifest = FetchManifest(config);
    if (!manifest.ok())
        return R::failure(manifest.error);

    Result<std::vector<DownloadedFile>> files =
        downloadManifestFilesWithDetailedProgress(config, manifest.value, progress, cancel);
    if (!files.ok())
        return R::failure(files.error);
    // The last moment to stop: from here on every file is replaced, as a whole batch.
    if (Error e = cancel.check(); e.failed())
        return R::failure(e);

    const fs::path root = pathFromUtf8(client.value.Root);
    const fs::path backupRoot = root / pathFromUtf8(backupFolderName) / utcStamp(config.Clock());
    const std::string backupRootText = pathToUtf8(backupRoot);

    int changed = 0;
    const std::size_t n = files.value.size();
    for (std::size_t i = 0; i < n; ++i) {
        DownloadedFile& file = files.value[i];
        report(progress, "Installing update file " + std::to_string(i + 1) + " of " + std::to_string(n) + ": " +
                             fileNameOf(file.File.Path));
        const Result<bool> installed =
            installManagedFile(client.value.Root, file.File.Path, backupRootText, file.Bytes);
        if (!installed.ok())
            return R::failure(Error::wrap("install " + file.File.Path, installed.error));
        if (installed.value)
            ++changed;
        // Free each file once it is on disk.
        std::string().swap(file.Bytes);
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
        ++changed;
    }

    const std::string& version = manifest.value.Version;
    if (changed > 0) {
        report(progress, "Installation complete. Your client is ready to play.");
        return {"Installed client content " + version + " (" + std::to_string(changed) + " files updated).", {}};
    }
    report(progress, "Verification complete. Your client is already up to date.");
    return {"Client content " + version + " is already current.", {}};
}

} // namespace orvane
