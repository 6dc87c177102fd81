/*
 * Lists a folder tree for a visitor and words file-system errors. walkTree reads one folder
 * completely, sorts what it found, then calls the visitor and goes down into each subfolder by
 * calling itself.
 */
#include "core/gamefiles/walk.h"

#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <vector>

namespace orvane {

namespace fs = std::filesystem;

Error fileSystemError(const std::string& operation, const fs::path& path, const std::error_code& ec)
{
    return Error::fromSystem(operation + " " + pathToUtf8(path) + ": " + systemReason(ec), ec);
}

Error walkTree(const fs::path& folder, const WalkVisitor& visit)
{
    struct Entry {
        fs::path path;
        bool isFolder;
    };
    // Gathered before the first visit, so a visitor that removes or renames entries does not
    // disturb the listing.
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? Error() : fileSystemError("open", folder, ec);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code typeError;
        // Looks at the link itself, so a link to a folder counts as no folder and is not entered.
        const fs::file_status status = it->symlink_status(typeError);
        if (typeError == std::errc::no_such_file_or_directory)
            continue;
        entries.push_back({it->path(), fs::is_directory(status)});
    }
    // A failed increment makes `it` the end iterator, so the loop can finish with the error still
    // set.
    if (ec)
        return fileSystemError("open", folder, ec);

    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path.filename() < b.path.filename(); });
    for (const Entry& e : entries) {
        if (Error stop = visit(e.path, e.isFolder); stop.failed())
            return stop;
        if (e.isFolder) {
            if (Error stop = walkTree(e.path, visit); stop.failed())
                return stop;
        }
    }
    return {};
}

} // namespace orvane
