#pragma once

#include "publish/publish.h"

#include "base/error.h"

#include <filesystem>
#include <string>
#include <string_view>

// The publisher's checks of a launcher release's file before the manifest names it: that the file is the program
// of the release's platform and carries the release's version. A launcher that installed a file of another version
// would be offered the same update again at every start.
namespace orvane::publish {

// A version text that is no release version (see isReleaseVersion).
extern const ErrorKind releaseVersionTextKind;
// A file that is not a program of the release's platform: a Linux program given as the Windows release, a text file.
extern const ErrorKind launcherProgramFormatKind;
// A program that carries no version: a Windows program without a version resource, another file without the
// launcher's version marker.
extern const ErrorKind launcherProgramUnversionedKind;
// A program of another version than the release's.
extern const ErrorKind launcherProgramVersionKind;

enum class ProgramFormat {
    pe,    // a Windows program
    elf,   // a Linux program
    other, // anything else
};

struct ProgramVersion {
    ProgramFormat format = ProgramFormat::other;
    // A Windows program's fixed file version ("2.5.2.0"); elsewhere the version marker's text
    // (core/selfupdate/version_marker.h), exactly as the build wrote it.
    std::string version;

    friend bool operator==(const ProgramVersion&, const ProgramVersion&) = default;
};

// Whether the text is a version a release is published as: numbers separated by dots ("2.7.0", "3"), nothing else.
bool isReleaseVersion(std::string_view text);

// The version a launcher program carries: a Windows program's from its version resource (never its marker), any
// other file's from the version marker. Fails when the file cannot be read, carries no version, or carries
// markers of two versions.
Result<ProgramVersion> readProgramVersion(const std::filesystem::path& file);

// The release of the platform whose programs have the format, described by its file, once the version is a release
// version and the file is a program of that format carrying that version. Versions compare as the launcher compares
// them: "2.7" is "2.7.0.0".
Result<LauncherRelease> describeLauncherProgram(const std::filesystem::path& file, ProgramFormat format,
                                                std::string version, std::string url);

} // namespace orvane::publish
