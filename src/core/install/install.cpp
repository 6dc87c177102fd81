#include "core/install/install.h"

#include "base/paths.h"
#include "core/crypto/sha256.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <filesystem>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Removes the temporary file on every way out; after a successful move there is nothing left to remove.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

bool entryExists(const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

} // namespace

Result<bool> installManagedFile(const std::string& clientFolder, const std::string& manifestPath,
                                const std::string& backupRoot, std::string_view bytes)
{
    using R = Result<bool>;
    const fs::path target = platform::resolveGamePath(pathFromUtf8(clientFolder), manifestPath);

    const Result<std::string> current = sha256FileHex(target);
    if (current.ok() && current.value == sha256Hex(bytes))
        return {false, {}};

    const fs::path folder = target.parent_path();
    if (Error e = platform::makeDirectories(folder))
        return R::failure(e);

    Result<fs::path> written = platform::writeTemporaryFile(folder, updateTempPrefix, tempSuffix, bytes);
    if (!written.ok())
        return R::failure(written.error);
    const TemporaryFile temporary(written.value);

    const fs::path backup = platform::resolveGamePath(pathFromUtf8(backupRoot), manifestPath);
    if (entryExists(target)) {
        if (Error e = platform::makeDirectories(backup.parent_path()))
            return R::failure(e);
        if (Error e = platform::renameReplacing(target, backup))
            return R::failure(e);
    }
    if (Error e = platform::renameReplacing(temporary.path(), target)) {
        if (entryExists(backup))
            (void)platform::renameReplacing(backup, target);
        return R::failure(e);
    }
    return {true, {}};
}

Error writeAtomic(const std::string& targetText, std::string_view bytes)
{
    const fs::path target = pathFromUtf8(targetText);
    Result<fs::path> written = platform::writeTemporaryFile(
        target.parent_path().empty() ? fs::path(".") : target.parent_path(), downloadTempPrefix, tempSuffix, bytes);
    if (!written.ok())
        return written.error;
    const TemporaryFile temporary(written.value);

    std::error_code ec;
    fs::remove(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Error::fromSystem("remove " + targetText + ": " + ec.message(), ec);
    return platform::renameReplacing(temporary.path(), target);
}

} // namespace orvane
