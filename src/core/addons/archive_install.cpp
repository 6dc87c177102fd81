/*
 * Downloads an addon's ZIP archive, checks it entry by entry and puts its folders into the game's
 * addon folder. InstallAddon and installAddonUpdate validate the client, settle which version to
 * fetch and meet in installAddonVersion, which downloads, installs and then records the result.
 * installAddonArchive has checkArchive go through the whole archive before it touches the disk,
 * then unpacks into a staging folder inside the addon folder and leaves the swap to
 * activateAddonFolders. Order matters: unpack works from the list checkArchive built, and the
 * staging folder must live until activation has moved its contents out.
 */
#include "core/addons/archive_install.h"

#include "core/addons/archive_rules.h"
#include "core/addons/manage.h"
#include "core/addons/repository.h"
#include "core/addons/updates.h"
#include "core/client/validate.h"
#include "core/gamefiles/walk.h"
#include "core/http/http_client.h"

#include "platform/files.h"
#include "platform/local_paths.h"

#include "base/paths.h"
#include "base/text.h"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <unordered_set>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// The figure is spelled out in the text, so it has to change together with
// addonArchiveDownloadLimit, which is what the download is measured against.
const std::string tooLarge = "addon archive exceeds the 256 MiB safety limit";
constexpr std::size_t readPiece = 256 * 1024;

// ZIP "version made by" systems whose attributes carry Unix mode bits in their upper half, and those that carry
// MS-DOS attributes.
constexpr unsigned unixSystems[] = {ZIP_OPSYS_UNIX, ZIP_OPSYS_OS_X};
constexpr unsigned dosSystems[] = {ZIP_OPSYS_DOS, ZIP_OPSYS_WINDOWS_NTFS, 11, ZIP_OPSYS_VFAT};
// Tested as a single bit, because other attribute flags may be set beside it: 0x11 & 0x10 is still
// nonzero and means a folder.
constexpr zip_uint32_t dosDirectory = 0x10;

// zip_discard closes the archive without writing anything back, which suits one that is only read.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The text from zip_error_strerror belongs to the error object, so it is copied into `text` before
// zip_error_fini releases it. A checksum mismatch gets fixed wording instead of the library's.
std::string zipReason(int code)
{
    if (code == ZIP_ER_CRC)
        return "zip: checksum error";
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = "zip: " + asciiLower(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Reads an entry whole, at most `limit` bytes; passes `piece` each part as it arrives. Reading goes on until the
// reader reports the end, because the stored checksum is only compared on the read that reaches the end of the
// entry: nothing read may be trusted before that.
Error readZipEntry(zip_t* archive, const AddonArchiveEntry& entry, std::uint64_t limit,
                   const std::function<Error(std::string_view)>& piece)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, entry.Index, 0));
    if (!file)
        return Error("open " + quote(entry.Name) + ": " + zipReason(zip_error_code_zip(zip_get_error(archive))));
    // Room for one byte more than the limit, so that an entry that is too long shows itself. With
    // a limit of 10 the buffer holds 11 bytes: a good entry gives 10, then the next read asks for
    // 1 and gets 0, the end; a longer one gives 11 and is refused. A limit of 0 still leaves one
    // byte to read with.
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, readPiece)), '\0');
    std::uint64_t total = 0;
    for (;;) {
        const zip_uint64_t want = std::min<std::uint64_t>(buffer.size(), limit + 1 - total);
        if (want == 0)
            break;
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), want);
        if (got < 0)
            return Error(zipReason(zip_error_code_zip(zip_file_get_error(file.get()))));
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
        // Leaves before `piece` sees the part that crosses the limit, so the receiver never gets
        // more than `limit` bytes.
        if (total > limit)
            break;
        if (Error e = piece(std::string_view(buffer.data(), static_cast<std::size_t>(got))); e.failed())
            return e;
    }
    // A total that differs from the declared size in either direction fails. checkArchive adds up
    // declared sizes, so this is what makes its sum hold for the bytes really unpacked.
    if (total > limit || total != entry.Size)
        return Error("addon file " + quote(entry.Name) + " exceeds its declared size");
    return {};
}

// Gathers the parts in memory and hands them out only when readZipEntry has succeeded, so callers
// never see the bytes of an entry that failed its size or checksum test.
Result<std::string> readZipFile(zip_t* archive, const AddonArchiveEntry& entry, std::uint64_t limit)
{
    std::string bytes;
    if (Error e = readZipEntry(archive, entry, limit,
                               [&](std::string_view part) {
                                   bytes.append(part);
                                   return Error();
                               });
        e.failed())
        return Result<std::string>::failure(e);
    return {std::move(bytes), {}};
}

// The contents are complete and checked in memory before the destination is written, so an entry
// that fails to read leaves no file behind. The cost is holding one whole entry in memory at a
// time.
Error extractAddonFile(zip_t* archive, const AddonArchiveEntry& entry, const fs::path& destination)
{
    const Result<std::string> bytes = readZipFile(archive, entry, entry.Size);
    if (!bytes.ok())
        return bytes.error;
    if (Error e = platform::writeWholeFile(destination, bytes.value, 0644); e.failed())
        return Error::wrap("extract " + entry.Name, e);
    return {};
}

// Folder or regular file by the entry's recorded attributes; symbolic links and devices are neither.
enum class EntryType { folder, file, unsupported };

// Combines two signs of a folder: a trailing slash in the name and the recorded attributes.
// Attributes can turn a name without a slash into a folder but never turn a name with one into a
// file. When they can't be read, or come from a system in neither list, the name alone decides.
EntryType typeOf(zip_t* archive, zip_uint64_t index, std::string_view name)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    bool folder = !name.empty() && name.back() == '/';
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        if (std::find(std::begin(unixSystems), std::end(unixSystems), system) != std::end(unixSystems)) {
            // The Unix mode sits in the upper 16 bits. 0x41ED0000 shifts to 040755, a folder;
            // 0xA1FF0000 shifts to 0120777, a symbolic link, which falls to the default and is
            // refused. Zero means that no type was recorded, so the name's verdict stands.
            switch ((attributes >> 16) & S_IFMT) {
            case 0:
            case S_IFREG:
                break;
            case S_IFDIR:
                folder = true;
                break;
            default:
                return EntryType::unsupported;
            }
        } else if (std::find(std::begin(dosSystems), std::end(dosSystems), system) != std::end(dosSystems)) {
            folder = folder || (attributes & dosDirectory) != 0;
        }
    }
    return folder ? EntryType::folder : EntryType::file;
}

// Gives 16 digits: four draws from the random device, each supplying its low 16 bits as four
// digits, lowest first. A draw ending in 0x1a2b adds "b2a1".
std::string randomSuffix()
{
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device device;
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
        unsigned value = device();
        for (int j = 0; j < 4; ++j, value >>= 4)
            suffix += hex[value & 0x0F];
    }
    return suffix;
}

// A fresh folder for this installation, removed with everything in it when the installation ends.
class StagingFolder {
public:
    // After a successful activation the addon folders have been moved out, and this clears what is
    // left; after a failure it clears whatever was unpacked. An empty path means create never
    // succeeded, so nothing is touched.
    ~StagingFolder()
    {
        if (!m_path.empty())
            (void)platform::removeTree(m_path);
    }

    Error create(const fs::path& parent)
    {
        // create_directory returns false without an error when the folder already exists, and only
        // then is another name tried, nine in all. A real error ends the loop at once. The path is
        // kept only for a folder made here, so the destructor can't remove someone else's.
        for (int attempt = 0;; ++attempt) {
            const fs::path candidate = parent / (std::string(addonStagingPrefix) + randomSuffix());
            std::error_code ec;
            if (fs::create_directory(candidate, ec)) {
                m_path = candidate;
                return {};
            }
            if (ec || attempt == 8)
                return fileSystemError("mkdir", candidate, ec ? ec : std::make_error_code(std::errc::file_exists));
        }
    }

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// An entry to write, with its path below the staging folder ("<targetDir>/<path inside the root>").
struct AddonFileToWrite {
    std::size_t entry; // position in CheckedArchive::entries
    std::string relative;
};

// What checkArchive passes on to unpack. `files` refers to `entries` by position, so the entries
// must not be reordered or removed once `files` is filled.
struct CheckedArchive {
    std::vector<AddonArchiveEntry> entries;
    std::vector<AddonArchiveRoot> roots;
    std::vector<AddonFileToWrite> files;
};

// Three passes in a fixed order: every entry is checked and listed, the addon roots are found from
// that full list, and then the files to write are chosen by root. One bad entry refuses the whole
// archive, even an entry that would not have been written.
Result<CheckedArchive> checkArchive(zip_t* archive, const std::string& defaultVersion)
{
    using Outcome = Result<CheckedArchive>;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 1 || static_cast<std::uint64_t>(count) > addonArchiveMaxEntries)
        return Outcome::failure(Error("addon archive has an unsafe file count"));

    CheckedArchive checked;
    checked.entries.reserve(static_cast<std::size_t>(count));
    std::uint64_t expanded = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            return Outcome::failure(Error("addon download is not a valid ZIP archive"));
        AddonArchiveEntry entry;
        entry.Name = stat.name;
        entry.Index = i;
        entry.Size = stat.size;
        Result<std::string> cleaned = cleanAddonArchivePath(entry.Name);
        if (!cleaned.ok())
            return Outcome::failure(cleaned.error);
        entry.Cleaned = std::move(cleaned.value);
        const EntryType type = typeOf(archive, i, entry.Name);
        if (type == EntryType::unsupported)
            return Outcome::failure(Error("addon archive contains unsupported file " + quote(entry.Name)));
        entry.Folder = type == EntryType::folder;
        if (unsafeAddonFile(entry.Cleaned))
            return Outcome::failure(Error("addon archive contains blocked executable file " + quote(entry.Name)));
        // Compares with what is left instead of adding first, so a huge declared size can't
        // overflow the sum. `expanded` never passes the limit, which keeps the subtraction from
        // wrapping. With 500 of 512 MiB used, an entry of 13 MiB is refused because 13 is more
        // than 12.
        if (entry.Size > addonArchiveExpandedLimit - expanded)
            return Outcome::failure(Error("addon archive expands beyond the 512 MiB safety limit"));
        expanded += entry.Size;
        checked.entries.push_back(std::move(entry));
    }

    Result<std::vector<AddonArchiveRoot>> roots = discoverAddonRoots(
        checked.entries,
        [archive](const AddonArchiveEntry& entry, std::uint64_t limit) { return readZipFile(archive, entry, limit); },
        defaultVersion);
    if (!roots.ok())
        return Outcome::failure(roots.error);
    checked.roots = std::move(roots.value);

    // Every file that will be written must keep its own name on Windows: no device names, no names the system
    // would trim or fold into another entry's.
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < checked.entries.size(); ++i) {
        const AddonArchiveEntry& entry = checked.entries[i];
        const std::optional<AddonDestination> destination = archiveDestination(entry.Cleaned, checked.roots);
        // Left out are entries outside the roots, a root itself, folders and version control
        // entries. Folders are made from the paths of their files, so an empty folder inside a
        // root is not created.
        if (!destination || destination->remaining.empty() || entry.Folder ||
            versionControlAddonEntry(destination->remaining))
            continue;
        const std::string relative = destination->root.targetDir + "/" + destination->remaining;
        if (!portableAddonPath(relative)) {
            std::string slashed = entry.Name;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            return Outcome::failure(Error("addon archive contains unsafe path " + quote(slashed)));
        }
        // The folded path serves only for comparison; the file is written under `relative` with
        // its own spelling. Without this check, a later entry could overwrite an earlier one where
        // the two names mean the same file.
        if (!seen.insert(foldAddonPath(relative)).second)
            return Outcome::failure(Error("addon archive contains duplicate file path " + quote(entry.Name)));
        checked.files.push_back({i, relative});
    }
    return {std::move(checked), {}};
}

Error unpack(zip_t* archive, const CheckedArchive& checked, const fs::path& staging)
{
    // Root folders are made even when no file goes into them, because activateAddonFolders moves
    // one folder for each root name and would fail on one that is absent.
    for (const AddonArchiveRoot& root : checked.roots) {
        if (Error e = platform::makeDirectories(staging / pathFromUtf8(root.targetDir)); e.failed())
            return e;
    }
    // Parent folders already made, so that many files in one folder cost a single makeDirectories
    // call.
    std::set<fs::path> made;
    for (const AddonFileToWrite& file : checked.files) {
        const fs::path path = staging / pathFromUtf8(file.relative);
        if (made.insert(path.parent_path()).second) {
            if (Error e = platform::makeDirectories(path.parent_path()); e.failed())
                return e;
        }
        if (Error e = extractAddonFile(archive, checked.entries[file.entry], path); e.failed())
            return e;
    }
    return {};
}

} // namespace

Result<AddonArchive> downloadAddonArchive(const AddonProgress& progress, const Addon& addon,
                                          const ServiceConfig& config, const CancelSignal& cancel)
{
    using Outcome = Result<AddonArchive>;
    // Comes before the request is built, so a refused address is never contacted. Callers pass the
    // addon of the chosen version, so an address found by a version lookup goes through this check
    // too.
    if (!trustedAddonUrl(addon.DownloadURL, config))
        return Outcome::failure(Error("addon download URL is not from a trusted repository"));

    const std::string message = "Downloading " + addon.Name + "\u2026";
    HttpRequest request = addonHTTPClient(config, addon.DownloadURL);
    request.Headers = {{"Accept", "application/octet-stream"}, {"User-Agent", std::string(addonUserAgent)}};
    // One byte above the limit, so a body of exactly the permitted size fits and one byte more can
    // still reach the size check below.
    request.MaxBody = static_cast<std::int64_t>(addonArchiveDownloadLimit) + 1;
    request.Cancel = &cancel;
    std::int64_t announced = -1;
    AddonArchive archive;
    std::string& body = archive.Bytes;
    // Declines the body of an error page or of an archive announced as too large; the checks after
    // httpGet then turn the same response into a message. The length is tested before `reserve`,
    // so a server's claim can't cause an allocation above the limit.
    request.WantBody = [&](const HttpResponse& response) {
        if (response.StatusCode != 200 || response.ContentLength > static_cast<std::int64_t>(addonArchiveDownloadLimit))
            return false;
        announced = response.ContentLength;
        if (announced > 0)
            body.reserve(static_cast<std::size_t>(announced));
        if (progress)
            progress(message, 0, announced);
        return true;
    };
    const Result<HttpResponse> got = httpGet(request, [&](std::string_view chunk) {
        body.append(chunk);
        if (progress)
            progress(message, static_cast<std::int64_t>(body.size()), announced);
        return Error();
    });
    if (!got.ok())
        return Outcome::failure(Error::wrap("download " + addon.Name, got.error));
    // Checked before the size, so an error response is reported by its status whatever length it
    // announced.
    if (got.value.StatusCode != 200)
        return Outcome::failure(Error("download " + addon.Name + ": repository returned " + got.value.Status));
    if (got.value.ContentLength > static_cast<std::int64_t>(addonArchiveDownloadLimit) ||
        body.size() > addonArchiveDownloadLimit)
        return Outcome::failure(Error(tooLarge));
    const auto size = static_cast<std::int64_t>(body.size());
    if (progress)
        progress("Validating 3.3.5a addon files\u2026", size, size);
    // Identifies this download for the addon's record: the ETag if the server sent one, else the
    // Last-Modified value, and empty when it sent neither.
    archive.Validator = !got.value.ETag.empty() ? got.value.ETag : got.value.LastModified;
    return {std::move(archive), {}};
}

Result<InstalledAddons> installAddonArchive(const std::string& clientFolder, std::string_view archiveBytes,
                                            const std::string& defaultVersion, const AddonFolderMove& move,
                                            const std::vector<std::string>& addonNames)
{
    using Outcome = Result<InstalledAddons>;
    zip_error_t openError;
    zip_error_init(&openError);
    // The 0 leaves the bytes in the caller's ownership. libzip reads from them directly, so
    // `archiveBytes` must stay alive and unchanged until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(archiveBytes.data(), archiveBytes.size(), 0, &openError);
    std::unique_ptr<zip_t, ZipCloser> archive(
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &openError) : nullptr);
    zip_error_fini(&openError);
    if (!archive) {
        // An archive that opened owns its source, but a failed open leaves it with the caller, so
        // it is freed only here. Freeing it after a success would release it twice.
        if (source)
            zip_source_free(source);
        return Outcome::failure(Error("addon download is not a valid ZIP archive"));
    }

    Result<CheckedArchive> checked = checkArchive(archive.get(), defaultVersion);
    if (!checked.ok())
        return Outcome::failure(checked.error);
    const std::vector<AddonArchiveRoot>& roots = checked.value.roots;

    const std::string clientRoot = clientRootOf(clientFolder);
    const fs::path client = pathFromUtf8(clientRoot);
    const fs::path addonFolder = platform::resolveGamePath(client, "Interface/AddOns");
    if (Error e = platform::makeDirectories(addonFolder); e.failed())
        return Outcome::failure(Error::wrap("create addon directory", e));
    // Lies inside the addon folder, so that activation can rename folders within one directory
    // tree instead of copying them. It is declared before unpacking so that every return below
    // cleans it up.
    StagingFolder staging;
    if (Error e = staging.create(addonFolder); e.failed())
        return Outcome::failure(Error::wrap("create addon staging directory", e));
    if (Error e = unpack(archive.get(), checked.value, staging.path()); e.failed())
        return Outcome::failure(e);

    InstalledAddons installed;
    for (const AddonArchiveRoot& root : roots)
        installed.Names.push_back(root.targetDir);
    // The addon's version is its main folder's: the one named like the addon, else the first.
    const auto main = std::find_if(roots.begin(), roots.end(), [&](const AddonArchiveRoot& root) {
        return containsFold(addonNames, root.targetDir);
    });
    // If "Bags_Config" comes first but the addon is called "Bags", the version is taken from the
    // "Bags" folder. front() needs at least one root, so discoverAddonRoots must not succeed with
    // an empty list.
    const std::string& version = (main != roots.end() ? *main : roots.front()).version;
    installed.Version = version.empty() ? defaultVersion : version;
    if (Error e =
            activateAddonFolders(clientRoot, addonFolder, staging.path(), installed.Names, move, &installed.Backup);
        e.failed())
        return Outcome::failure(e);
    return {std::move(installed), {}};
}

namespace {

// Downloads `target` (the exact version to install of the addon found as `found`) and installs and records it.
Result<InstalledAddons> installAddonVersion(const ValidatedClient& client, const AddonProgress& progress,
                                            const Addon& found, const AddonLatest& target, const ServiceConfig& config,
                                            const CancelSignal& cancel)
{
    using Outcome = Result<InstalledAddons>;
    const Result<AddonArchive> archive = downloadAddonArchive(progress, target.Found, config, cancel);
    if (!archive.ok())
        return Outcome::failure(archive.error);
    // The last moment to stop: the installation that follows ends whole or leaves everything as it was.
    if (Error e = cancel.check(); e.failed())
        return Outcome::failure(e);
    // Names that mark the main folder for the version choice. A GitHub addon may be listed under
    // another title than its folder, so the last part of its ID is added: "someone/Bags" gives
    // "Bags".
    std::vector<std::string> names = {found.Name};
    if (const std::size_t slash = found.ID.rfind('/'); found.Source == githubAddonSource && slash != std::string::npos)
        names.push_back(found.ID.substr(slash + 1));
    Result<InstalledAddons> installed =
        installAddonArchive(client.Root, archive.value.Bytes, target.Found.Version, moveAddonFolder, names);
    if (installed.ok()) {
        // The addon is in place whatever becomes of its record: one that cannot be written lists it as installed by
        // hand, with nothing to update or roll back.
        const std::string revision = found.Source == githubAddonSource ? target.Revision : archive.value.Validator;
        (void)recordAddonInstall(client.Root, {found.ID, found.Name, found.Source, found.DownloadURL},
                                 installed.value.Version, installed.value.Names, installed.value.Backup, revision);
    }
    return installed;
}

} // namespace

Result<InstalledAddons> InstallAddon(const std::string& clientFolder, const AddonProgress& progress, const Addon& addon,
                                     const ServiceConfig& config, const CancelSignal& cancel)
{
    using Outcome = Result<InstalledAddons>;
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return Outcome::failure(client.error);
    // The exact version to install where the source names one; the address as found when it names none.
    AddonLatest target{addon, {}};
    // Only GitHub addons are looked up. A lookup that reports no version keeps the address as
    // found and leaves the revision empty; any other failure stops here, before a download starts.
    if (addon.Source == githubAddonSource) {
        Result<AddonLatest> latest = latestAddonVersion(addon, config, cancel);
        if (latest.ok())
            target = std::move(latest.value);
        else if (!latest.error.is(addonNoVersionKind))
            return Outcome::failure(Error::wrap("download " + addon.Name, latest.error));
    }
    if (Error e = cancel.check(); e.failed())
        return Outcome::failure(e);
    return installAddonVersion(client.value, progress, addon, target, config, cancel);
}

Result<InstalledAddons> installAddonUpdate(const std::string& clientFolder, const AddonProgress& progress,
                                           const AddonUpdateState& update, const ServiceConfig& config,
                                           const CancelSignal& cancel)
{
    using Outcome = Result<InstalledAddons>;
    // An empty revision means there is nothing to install, and this is settled before the client
    // is examined.
    if (update.LatestRevision.empty())
        return Outcome::failure(Error("no newer version of " + update.Found.Name + " was found"));
    const Result<ValidatedClient> client = Validate(clientFolder);
    if (!client.ok())
        return Outcome::failure(client.error);
    // Installs the version already held in `update` without a new lookup. `Found` supplies the
    // identity for the record, `Update` the address and version to download.
    return installAddonVersion(client.value, progress, update.Found, {update.Update, update.LatestRevision}, config,
                               cancel);
}

} // namespace orvane
