/*
 * Cleans local paths by POSIX rules and turns Windows-style game paths into paths on a
 * case-sensitive disk, looking up each element in the folder found for the one before.
 */
#include "platform/local_paths.h"

#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <system_error>

namespace orvane::platform {

std::string cleanLocalPath(std::string_view path)
{
    return cleanPosixPath(path);
}

bool isBareRoot(std::string_view cleaned)
{
    return cleaned == "." || cleaned == "/" || cleaned == "\\";
}

std::filesystem::path findEntry(const std::filesystem::path& folder, std::string_view name)
{
    std::filesystem::path exact = folder / pathFromUtf8(name);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and keeps its
    // exact name.
    if (std::filesystem::symlink_status(exact, ec).type() != std::filesystem::file_type::not_found)
        return exact;

    // Several entries may differ only in case; take the first in name order so the choice is stable.
    std::filesystem::path best;
    // A missing or unreadable folder sets ec, which skips the loop and returns the path as given.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path candidate = it->path();
        if (equalsIgnoreAsciiCase(pathToUtf8(candidate.filename()), name) && (best.empty() || candidate < best))
            best = candidate;
    }
    return best.empty() ? exact : best;
}

std::filesystem::path resolveGamePath(const std::filesystem::path& root, std::string_view relative)
{
    const std::string cleaned = cleanWindowsPath(relative);
    std::filesystem::path out = root;
    std::size_t start = 0;
    // For "a\b", size 3, end is 1 and then 3; start becomes 4 and the loop stops.
    while (start <= cleaned.size()) {
        const std::size_t end = std::min(cleaned.find('\\', start), cleaned.size());
        const std::string_view element = std::string_view(cleaned).substr(start, end - start);
        if (!element.empty() && element != ".")
            out = findEntry(out, element);
        start = end + 1;
    }
    return out;
}

} // namespace orvane::platform
