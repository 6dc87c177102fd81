#include "core/selfupdate/release_return.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/time_stamp.h"
#include "build_config.h"
#include "core/crypto/sha256.h"
#include "core/json/json_fields.h"
#include "core/selfupdate/safe_version.h"
#include "platform/files.h"
#include "platform/process.h"

#include <map>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// A record older than this tells nothing any more: the launcher it expected came back long ago, or never will.
constexpr std::chrono::hours recordLifetime{24};
// Both files hold a few short fields.
constexpr std::size_t recordLimit = 64 * 1024;

fs::path recordFile(const std::string& cacheFolder)
{
    return pathFromUtf8(cacheFolder) / "expected-launcher.json";
}

// Beside the staged file: the release came back as another version, or not at all.
fs::path notReturnedMark(const std::string& cacheFolder, const std::string& version)
{
    return pathFromUtf8(cacheFolder) / pathFromUtf8(stagedLauncherName(version) + ".did-not-return");
}

// The string and boolean fields of a small JSON object; none when the text is no such object.
struct Fields {
    std::map<std::string, std::string> Strings;
    std::map<std::string, bool> Flags;
};

std::optional<Fields> readFields(const fs::path& file)
{
    const Result<std::string> text = platform::readWholeFile(file, recordLimit + 1);
    if (!text.ok() || text.value.size() > recordLimit)
        return std::nullopt;
    const Result<json::Value> parsed = json::parse(text.value);
    if (!parsed.ok() || !parsed.value.is_object())
        return std::nullopt;
    Fields fields;
    for (const auto& [key, item] : parsed.value.items()) {
        if (item.is_string())
            fields.Strings[key] = item.get<std::string>();
        else if (item.is_boolean())
            fields.Flags[key] = item.get<bool>();
    }
    return fields;
}

std::string field(const Fields& fields, const std::string& name)
{
    const auto found = fields.Strings.find(name);
    return found == fields.Strings.end() ? std::string() : found->second;
}

std::optional<ExpectedRelease> readRecord(const std::string& cacheFolder)
{
    const std::optional<Fields> fields = readFields(recordFile(cacheFolder));
    if (!fields)
        return std::nullopt;
    ExpectedRelease expected{field(*fields, "version"), field(*fields, "sha256"), field(*fields, "launcher"), {}};
    const std::optional<std::chrono::system_clock::time_point> recorded = parseRfc3339(field(*fields, "recorded"));
    if (expected.Version.empty() || expected.SHA256.empty() || expected.LauncherPath.empty() || !recorded)
        return std::nullopt;
    expected.Recorded = *recorded;
    return expected;
}

bool sameLauncher(const std::string& recorded, const std::string& running)
{
    std::error_code ec;
    const bool same = fs::equivalent(pathFromUtf8(recorded), pathFromUtf8(running), ec);
    return ec ? pathFromUtf8(recorded).lexically_normal() == pathFromUtf8(running).lexically_normal() : same;
}

} // namespace

Error recordExpectedReleaseIn(const std::string& cacheFolder, const ExpectedRelease& expected)
{
    const json::Value record = {{"version", expected.Version},
                                {"sha256", asciiLower(expected.SHA256)},
                                {"launcher", expected.LauncherPath},
                                {"recorded", isoUtcTime(expected.Recorded)}};
    return platform::replaceWholeFile(recordFile(cacheFolder), record.dump(2) + "\n", 0644);
}

void forgetExpectedReleaseIn(const std::string& cacheFolder)
{
    std::error_code ignored;
    fs::remove(recordFile(cacheFolder), ignored);
}

ReleaseReturn checkReleaseReturnIn(const std::string& cacheFolder, const std::string& executablePath,
                                   std::string_view runningVersion, std::chrono::system_clock::time_point now)
{
    if (cacheFolder.empty() || executablePath.empty())
        return {};
    std::error_code ec;
    if (!fs::exists(recordFile(cacheFolder), ec))
        return {};
    const std::optional<ExpectedRelease> expected = readRecord(cacheFolder);
    // A clock set back keeps a record no longer than one set forward does.
    if (!expected || now - expected->Recorded > recordLifetime || expected->Recorded - now > recordLifetime) {
        forgetExpectedReleaseIn(cacheFolder);
        return {};
    }
    // Another installation sharing the cache started its updater: its launcher is still to come back.
    if (!sameLauncher(expected->LauncherPath, executablePath))
        return {};
    forgetExpectedReleaseIn(cacheFolder);
    const int order = compareVersions(expected->Version, runningVersion);
    if (order < 0)
        return {};
    ReleaseReturn back{ReturnKind::returned, expected->Version, std::string(runningVersion)};
    if (order == 0) {
        // An earlier try of the on-demand check may have marked it.
        fs::remove(notReturnedMark(cacheFolder, expected->Version), ec);
        return back;
    }
    // An older version runs: either the release's own program says so, or the program was never replaced.
    const Result<std::string> digest = sha256FileHex(pathFromUtf8(executablePath));
    const bool installed = digest.ok() && equalsIgnoreAsciiCase(digest.value, expected->SHA256);
    back.Kind = installed ? ReturnKind::reportsAnotherVersion : ReturnKind::notInstalled;
    const json::Value mark = {
        {"sha256", asciiLower(expected->SHA256)}, {"reported", back.Running}, {"installed", installed}};
    (void)platform::replaceWholeFile(notReturnedMark(cacheFolder, expected->Version), mark.dump(2) + "\n", 0644);
    return back;
}

ReleaseReturn checkReleaseReturn()
{
    const Result<std::string> executable = platform::executablePath();
    return checkReleaseReturnIn(launcherUpdateCacheFolder(), executable.ok() ? executable.value : "",
                                build::launcherVersion, std::chrono::system_clock::now());
}

std::optional<ReleaseReturn> heldBackReturnIn(const std::string& cacheFolder, const LauncherRelease& release)
{
    if (cacheFolder.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path mark = notReturnedMark(cacheFolder, release.Version);
    if (!fs::exists(mark, ec))
        return std::nullopt;
    const std::optional<Fields> fields = readFields(mark);
    // The same version published again with other bytes is another release.
    if (!fields || !equalsIgnoreAsciiCase(field(*fields, "sha256"), release.SHA256))
        return std::nullopt;
    const auto installed = fields->Flags.find("installed");
    const bool sameProgram = installed != fields->Flags.end() && installed->second;
    return ReleaseReturn{sameProgram ? ReturnKind::reportsAnotherVersion : ReturnKind::notInstalled, release.Version,
                         field(*fields, "reported")};
}

std::optional<ReleaseReturn> heldBackReturn(const LauncherRelease& release)
{
    return heldBackReturnIn(launcherUpdateCacheFolder(), release);
}

} // namespace orvane
