/*
 * Finds out which launcher version a program file carries and describes the file as a release.
 * Both public readers load the whole file, tell its format from its leading bytes and then look
 * for the version where that format keeps it: the version resource of a PE image, or a marker in
 * the bytes of anything else. readProgramVersion reports what it finds, while
 * describeLauncherProgram holds it against the format and version the caller expects and only then
 * hashes the same bytes. Several failures carry an error kind, which tells them apart without
 * their message text.
 */
#include "publish/launcher_program.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/crypto/sha256.h"
#include "core/manifest/manifest.h"
#include "core/selfupdate/version_marker.h"
#include "platform/pe_version.h"
#include "platform/version.h"

#include <cstdint>
#include <utility>

namespace orvane::publish {

// Errors are given the addresses of these objects, so they stand at namespace scope and last as
// long as the program.
const ErrorKind releaseVersionTextKind{"release version text"};
const ErrorKind launcherProgramFormatKind{"launcher program format"};
const ErrorKind launcherProgramUnversionedKind{"launcher program unversioned"};
const ErrorKind launcherProgramVersionKind{"launcher program version"};

namespace fs = std::filesystem;

namespace {

template <typename T> Result<T> fail(Error e)
{
    return Result<T>::failure(std::move(e));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The caller must make sure that four bytes follow `at`. The cast to unsigned char keeps a byte
// from 0x80 up from being sign-extended over the higher ones; the bytes 80 01 00 00 give 0x180.
std::uint32_t le32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// By the headers the loaders read first: the DOS header's "MZ" and the "PE\0\0" it points at, or ELF's magic.
ProgramFormat formatOf(std::string_view bytes)
{
    constexpr std::size_t peOffsetField = 0x3c; // e_lfanew
    // The field takes four bytes at 0x3c, so a file shorter than 64 bytes cannot be read as a PE
    // image.
    if (bytes.size() >= peOffsetField + 4 && bytes.substr(0, 2) == "MZ") {
        // Held in 64 bits so that adding 4 cannot wrap: an offset of 0xffffffff becomes
        // 0x100000003 and fails the size test, where 32 bits would give 3 and pass it.
        const std::uint64_t at = le32(bytes, peOffsetField);
        // The length is given because the signature holds zero bytes; without it the view would
        // end after "PE".
        if (at + 4 <= bytes.size() && bytes.substr(static_cast<std::size_t>(at), 4) == std::string_view("PE\0\0", 4))
            return ProgramFormat::pe;
    }
    // Split in two because a hex escape takes every hex digit that follows, and the E of ELF is
    // one.
    constexpr std::string_view elfMagic = "\x7f"
                                          "ELF";
    if (bytes.substr(0, elfMagic.size()) == elfMagic)
        return ProgramFormat::elf;
    return ProgramFormat::other;
}

std::string formatName(ProgramFormat format)
{
    switch (format) {
    case ProgramFormat::pe:
        return "a Windows program (PE image)";
    case ProgramFormat::elf:
        return "a Linux program (ELF)";
    case ProgramFormat::other:
        break;
    }
    return "a program";
}

std::string versionSource(ProgramFormat format)
{
    return format == ProgramFormat::pe ? "version resource" : "version marker";
}

Result<std::string> resourceVersion(std::string_view bytes, const fs::path& file)
{
    // Works on the bytes already in memory, so the version belongs to the same content whose
    // format was read.
    const platform::PeVersion found =
        platform::readPeVersion(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    switch (found.status) {
    case platform::PeVersionStatus::ok:
        return {platform::versionFromWords(found.fileVersionMS, found.fileVersionLS).Text, {}};
    case platform::PeVersionStatus::noFixedInfo:
        return fail<std::string>(Error(pathToUtf8(file) + " has a version resource without a fixed file version",
                                       &launcherProgramUnversionedKind));
    case platform::PeVersionStatus::missing:
        break;
    }
    return fail<std::string>(Error(pathToUtf8(file) + " has no version resource", &launcherProgramUnversionedKind));
}

// Every marker: the prefix, a release version and a zero byte. The prefix alone is no marker: the tool itself
// carries it, followed by its zero byte, to search for it.
Result<std::string> markerVersion(std::string_view bytes, const fs::path& file)
{
    constexpr std::string_view prefix = launcherVersionMarkerPrefix;
    constexpr std::size_t longestVersion = 64;
    std::string version;
    // The search resumes one byte past the last hit and not past its text, so a rejected hit
    // cannot hide a marker that begins inside it.
    for (std::size_t at = bytes.find(prefix); at != std::string_view::npos; at = bytes.find(prefix, at + 1)) {
        const std::size_t start = at + prefix.size();
        std::size_t end = start;
        // The limit keeps a long run of digits from being scanned to its end. A run it cuts off is
        // followed by another digit or dot instead of the zero byte, and so is passed over.
        while (end < bytes.size() && end - start <= longestVersion && (isDigit(bytes[end]) || bytes[end] == '.'))
            ++end;
        const std::string_view text = bytes.substr(start, end - start);
        // The prefix followed by "2.7.0" and a zero byte counts. The prefix followed at once by a
        // zero byte leaves empty text, which isReleaseVersion refuses, and the search goes on.
        if (end == bytes.size() || bytes[end] != '\0' || !isReleaseVersion(text))
            continue;
        // One version may be marked several times in a program. Two different ones leave no way to
        // choose, so the file is refused instead of the first being believed.
        if (!version.empty() && compareVersions(version, text) != 0)
            return fail<std::string>(Error(pathToUtf8(file) + " carries version markers of two versions, " + version +
                                           " and " + std::string(text)));
        if (version.empty())
            version = text;
    }
    if (version.empty())
        return fail<std::string>(Error(pathToUtf8(file) + " carries no version marker (" + std::string(prefix) +
                                           "): it is no build of the launcher",
                                       &launcherProgramUnversionedKind));
    return {std::move(version), {}};
}

Result<std::string> versionIn(std::string_view bytes, ProgramFormat format, const fs::path& file)
{
    // A file of neither known format is searched for markers too, so readProgramVersion can
    // succeed on it and report the format as other.
    return format == ProgramFormat::pe ? resourceVersion(bytes, file) : markerVersion(bytes, file);
}

} // namespace

bool isReleaseVersion(std::string_view text)
{
    // True after a digit, false at the start and after a dot. That refuses a leading dot, two dots
    // in a row as in "2..7", and, through the final return, empty text and a trailing dot as in
    // "2.". A lone number such as "2" passes.
    bool digitBefore = false;
    for (const char c : text) {
        if (c == '.' && !digitBefore)
            return false;
        if (c != '.' && !isDigit(c))
            return false;
        digitBefore = c != '.';
    }
    return digitBefore;
}

Result<ProgramVersion> readProgramVersion(const fs::path& file)
{
    const Result<std::string> bytes = readFileBytes(file);
    if (!bytes.ok())
        return fail<ProgramVersion>(bytes.error);
    const ProgramFormat format = formatOf(bytes.value);
    Result<std::string> version = versionIn(bytes.value, format, file);
    if (!version.ok())
        return fail<ProgramVersion>(version.error);
    return {{format, std::move(version.value)}, {}};
}

Result<LauncherRelease> describeLauncherProgram(const fs::path& file, ProgramFormat format, std::string version,
                                                std::string url)
{
    // Tested before the file is read: compareVersions below and the release itself then get
    // well-formed text.
    if (!isReleaseVersion(version))
        return fail<LauncherRelease>(Error(
            "version " + quote(version) + " is not numbers separated by dots, such as 2.7.0", &releaseVersionTextKind));
    const Result<std::string> bytes = readFileBytes(file);
    if (!bytes.ok())
        return fail<LauncherRelease>(bytes.error);
    const ProgramFormat found = formatOf(bytes.value);
    // Tested before the version, since the format decides where the version is looked for; a file
    // for the wrong platform is reported as that and not as one lacking a version.
    if (found != format)
        return fail<LauncherRelease>(
            Error(pathToUtf8(file) + " is not " + formatName(format) +
                      (found != ProgramFormat::other ? ": it is " + formatName(found) : std::string()),
                  &launcherProgramFormatKind));
    const Result<std::string> carried = versionIn(bytes.value, found, file);
    if (!carried.ok())
        return fail<LauncherRelease>(carried.error);
    // The versions are compared by compareVersions and not as strings. The release then takes the
    // caller's spelling, not the one found in the file.
    if (compareVersions(carried.value, version) != 0)
        return fail<LauncherRelease>(Error(pathToUtf8(file) + " is version " + carried.value + " by its " +
                                               versionSource(found) + ", not " + version,
                                           &launcherProgramVersionKind));
    // The bytes checked are the bytes described.
    return {{std::move(version), std::move(url), sha256Hex(bytes.value), static_cast<std::int64_t>(bytes.value.size())},
            {}};
}

} // namespace orvane::publish
