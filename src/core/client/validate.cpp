/*
 * Decides whether a folder is a game client the launcher can work on. Validate cleans the text
 * with clientRootOf, looks at the disk from the cheapest check to the reading of the executable's
 * version, and hands back the cleaned folder, which callers should use instead of their own text.
 */
#include "core/client/validate.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/local_paths.h"
#include "platform/version.h"

#include <filesystem>

namespace orvane {

namespace {

Result<ValidatedClient> fail(Error e)
{
    return Result<ValidatedClient>::failure(std::move(e));
}

} // namespace

std::string clientRootOf(std::string_view clientPath)
{
    return platform::cleanLocalPath(trimSpace(clientPath));
}

Result<ValidatedClient> Validate(const std::string& clientPath)
{
    namespace fs = std::filesystem;

    const std::string root = clientRootOf(clientPath);
    if (platform::isBareRoot(root))
        return fail(Error("select the World of Warcraft 3.3.5a installation folder"));

    const fs::path folder = pathFromUtf8(root);
    std::error_code ec;
    const fs::path executable = platform::findEntry(folder, "Wow.exe");
    const fs::file_status exeStatus = fs::status(executable, ec);
    // The status follows symbolic links, so a link to a file is accepted and a link to a folder is
    // not.
    if (ec || !fs::exists(exeStatus) || fs::is_directory(exeStatus))
        return fail(Error("Wow.exe was not found in the selected folder"));

    const fs::file_status dataStatus = fs::status(platform::findEntry(folder, "Data"), ec);
    if (ec || !fs::is_directory(dataStatus))
        return fail(Error("the selected folder has no Data directory"));

    const Result<platform::ExecutableVersion> version = platform::executableVersion(pathToUtf8(executable));
    if (!version.ok())
        return fail(Error::wrap("cannot read Wow.exe version", version.error));

    // The build number alone decides; the version text only serves the message and the result.
    if (version.value.Build != expectedBuild)
        return fail(Error("unsupported client build " + std::to_string(version.value.Build) + " (" +
                          version.value.Text + "); expected 3.3.5a build " + std::to_string(expectedBuild)));

    return {{root, version.value.Text}, {}};
}

} // namespace orvane
