/*
 * Cleans paths by Windows rules and leaves case matching to the file system, so a game path joins
 * the root in one step.
 */
#include "platform/local_paths.h"

#include "base/paths.h"

namespace orvane::platform {

std::string cleanLocalPath(std::string_view path)
{
    return cleanWindowsPath(path);
}

bool isBareRoot(std::string_view cleaned)
{
    return cleaned == "." || cleaned == "\\";
}

std::filesystem::path findEntry(const std::filesystem::path& folder, std::string_view name)
{
    // The file system itself ignores letter case.
    return folder / pathFromUtf8(name);
}

std::filesystem::path resolveGamePath(const std::filesystem::path& root, std::string_view relative)
{
    const std::string cleaned = cleanWindowsPath(relative);
    // Joining "." would leave a trailing dot element on the root path.
    if (cleaned == ".")
        return root;
    return root / pathFromUtf8(cleaned);
}

} // namespace orvane::platform
