/*
 * Checks how the publisher learns a launcher program's version and refuses a file that is not the
 * program of the release. Small programs are built in memory, Windows ones by pe::buildPeImage and
 * Linux ones as an ELF start followed by version markers, then written to a temporary folder and
 * read from there. readProgramVersion is tested first, for what it finds and what it refuses.
 * describeLauncherProgram follows, which also compares format and version with those of the
 * release. Most cases sit in tables whose names become the test names, so a new case is usually
 * one more row.
 */
#include "publish/launcher_program.h"

#include "base/text.h"
#include "core/crypto/sha256.h"
#include "core/selfupdate/version_marker.h"
#include "pe_image/pe_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvane::publish {
namespace {

namespace fs = std::filesystem;

// One text and whether it counts as a release version. Leading zeros and any number of parts are
// accepted, but an empty part, a sign, white space or a non-ASCII digit is not.
struct VersionText {
    const char* text;
    bool release;
};

const VersionText versionTexts[] = {
    {"2.7.0", true},     {"3", true},          {"0", true},     {"10.20.30.40.50", true}, {"02.7", true},
    {"", false},         {"2.7.0-rc1", false}, {"v2.7", false}, {"2..7", false},          {".2.7", false},
    {"2.7.", false},     {".", false},         {" 2.7", false}, {"2.7 ", false},          {"2.7\n", false},
    {"2,7", false},      {"+2.7", false},      {"-2.7", false}, {"2.x", false},           {"2.7/1", false},
    {"\xd9\xa3", false}, // an Arabic-Indic digit three
};

TEST(ReleaseVersionText, IsNumbersSeparatedByDotsAndNothingElse)
{
    for (const VersionText& c : versionTexts)
        EXPECT_EQ(isReleaseVersion(c.text), c.release) << quote(c.text);
}

// A complete marker: prefix, version and the zero byte that ends it. The zero is added as a string
// of length 1, because a "\0" literal would convert to an empty string and leave the marker
// unterminated.
std::string marker(std::string_view version)
{
    return std::string(launcherVersionMarkerPrefix) + std::string(version) + std::string(1, '\0');
}

// A Linux program's first bytes, then the rest; the reader looks at nothing but the magic and the markers.
std::string elf(std::string_view rest)
{
    // The literal is split after \x7f because E is a hexadecimal digit and would be read as part
    // of the escape. The length 7 counts 0x7f, the three letters and three more bytes; nine zeros
    // then fill the 16 bytes of the ELF identification.
    return std::string("\x7f"
                       "ELF\x02\x01\x01",
                       7) +
           std::string(9, '\0') + "\x01\x02code and data" + std::string(rest) + "more code";
}

// Builds a Windows program; appended goes behind the finished image, so the image's own structure
// does not refer to it.
std::string windowsImage(const pe::PeImageOptions& options, std::string_view appended = {})
{
    const std::vector<unsigned char> image = pe::buildPeImage(options).bytes;
    return std::string(image.begin(), image.end()) + std::string(appended);
}

std::string windowsProgram(pe::FileVersion version)
{
    pe::PeImageOptions options;
    options.version = version;
    return windowsImage(options);
}

// A valid Windows image with no version resource, for the cases where the format is right and only
// the version is missing.
pe::PeImageOptions unversionedImage()
{
    pe::PeImageOptions options;
    options.withVersionResource = false;
    return options;
}

// A program and what must be read from it. The bytes come from a function, so a program is built
// when its test runs and not while the table is initialized.
struct ReadCase {
    const char* name;
    std::function<std::string()> bytes;
    ProgramVersion expected;
};

// googletest finds this by argument-dependent lookup and prints the case's name; without it, a
// parameter would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReadCase readCases[] = {
    {"WindowsProgram",
     [] {
         return windowsProgram({2, 7, 0, 0});
     },
     {ProgramFormat::pe, "2.7.0.0"}},
    {"WindowsProgramWithABuildNumber",
     [] {
         return windowsProgram({2, 5, 2, 17});
     },
     {ProgramFormat::pe, "2.5.2.17"}},
    // A Windows program is known by its version resource alone.
    {"WindowsProgramWithAMarkerOfAnotherVersion",
     [] { return windowsImage({}, marker("9.9.9")); },
     {ProgramFormat::pe, "1.0.0.0"}},
    {"LinuxProgram", [] { return elf(marker("2.7.0")); }, {ProgramFormat::elf, "2.7.0"}},
    // What is no marker around the one that is: the bare prefix (which the manifest tool itself carries), a version
    // that is no release version, one without its zero byte.
    {"LinuxProgramWithTextsLikeTheMarker",
     [] {
         // The order matters. "2.9x" runs straight into the prefix of the good marker, so a reader
         // that skipped to the next zero byte after a bad candidate would pass over 2.7.0 and find
         // nothing.
         return elf(std::string(launcherVersionMarkerPrefix) + std::string(1, '\0') + marker("2.8.0-rc1") +
                    std::string(launcherVersionMarkerPrefix) + "2.9x" + marker("2.7.0"));
     },
     {ProgramFormat::elf, "2.7.0"}},
    // Debugging information may hold the marker's bytes a second time.
    {"LinuxProgramWithTheMarkerTwice",
     [] { return elf(marker("2.7") + "debug" + marker("2.7.0.0")); },
     {ProgramFormat::elf, "2.7"}},
    {"TextFileWithTheMarker", [] { return "just text " + marker("2.7"); }, {ProgramFormat::other, "2.7"}},
};

class ReadProgramVersionTest : public ::testing::TestWithParam<ReadCase> {
protected:
    test::TempDir dir;
};

TEST_P(ReadProgramVersionTest, FindsTheVersionTheProgramCarries)
{
    test::writeFile(dir / "program", GetParam().bytes());
    const Result<ProgramVersion> read = readProgramVersion(dir / "program");
    ASSERT_TRUE(read.ok()) << read.error.text();
    EXPECT_EQ(read.value.format, GetParam().expected.format);
    EXPECT_EQ(read.value.version, GetParam().expected.version);
}

// The last argument names each test after its case. googletest wants such names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadProgramVersionTest, ::testing::ValuesIn(readCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// A program whose version cannot be read, with the start of the message expected for it.
struct UnversionedCase {
    const char* name;
    std::function<std::string()> bytes;
    const char* reason; // after the file's path
};

void PrintTo(const UnversionedCase& c, std::ostream* os)
{
    *os << c.name;
}

// A Windows image is refused for its missing resource even when a marker follows it: the marker is
// no fallback. Files of other formats, the empty one included, are refused for the missing marker.
const UnversionedCase unversionedCases[] = {
    {"WindowsProgramWithoutAVersionResource", [] { return windowsImage(unversionedImage()); },
     " has no version resource"},
    {"WindowsProgramWithOnlyAMarker", [] { return windowsImage(unversionedImage(), marker("2.7.0")); },
     " has no version resource"},
    {"VersionResourceWithoutFixedInformation",
     [] {
         pe::PeImageOptions options;
         // Shorter than the 52 bytes of a VS_FIXEDFILEINFO, so the resource is there but gives no
         // file version.
         options.valueLength = 20;
         return windowsImage(options);
     },
     " has a version resource without a fixed file version"},
    {"LinuxProgramWithoutAMarker", [] { return elf("orvane-launcher 2.7.0"); },
     " carries no version marker (orvane-launcher-version=): it is no build of the launcher"},
    {"LinuxProgramWithTheBarePrefix",
     [] { return elf(std::string(launcherVersionMarkerPrefix) + std::string(1, '\0')); }, " carries no version marker"},
    {"MarkerOfAVersionThatIsNoReleaseVersion", [] { return elf(marker("2.7.0-rc1") + marker("2..7")); },
     " carries no version marker"},
    {"MarkerWithoutItsZeroByteAtTheEnd", [] { return elf("") + std::string(launcherVersionMarkerPrefix) + "2.7.0"; },
     " carries no version marker"},
    {"EmptyFile", [] { return std::string(); }, " carries no version marker"},
};

class UnversionedProgramTest : public ::testing::TestWithParam<UnversionedCase> {
protected:
    test::TempDir dir;
};

TEST_P(UnversionedProgramTest, IsRefusedNamingWhatIsMissing)
{
    test::writeFile(dir / "program", GetParam().bytes());
    const Result<ProgramVersion> read = readProgramVersion(dir / "program");
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error.is(launcherProgramUnversionedKind)) << read.error.text();
    // rfind from position 0 tests for a prefix. A row may therefore give only the start of the
    // reason, as most marker rows do, while the path before it must match in full.
    EXPECT_EQ(read.error.text().rfind((dir / "program").string() + GetParam().reason, 0), 0u) << read.error.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, UnversionedProgramTest, ::testing::ValuesIn(unversionedCases),
                         [](const ::testing::TestParamInfo<UnversionedCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ReadProgramVersion, MarkersOfTwoVersionsAndAMissingFileFail)
{
    test::TempDir dir;
    test::writeFile(dir / "program", elf(marker("2.7.0") + marker("2.8.0")));
    const Result<ProgramVersion> two = readProgramVersion(dir / "program");
    ASSERT_FALSE(two.ok());
    EXPECT_EQ(two.error.text(),
              (dir / "program").string() + " carries version markers of two versions, 2.7.0 and 2.8.0");

    // A file that cannot be opened keeps its system error, so it can be told apart from a program
    // without a version.
    const Result<ProgramVersion> missing = readProgramVersion(dir / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error.systemCode(), std::errc::no_such_file_or_directory) << missing.error.text();
}

// A program and the release it is offered for. format and version are those asked for, not those
// of the file, so a row can pair a Linux program with a Windows release.
struct ReleaseCase {
    const char* name;
    std::function<std::string()> bytes;
    ProgramFormat format;
    const char* version;
    const ErrorKind* refusal; // none: described
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string windows27()
{
    return windowsProgram({2, 7, 0, 0});
}

std::string linux27()
{
    return elf(marker("2.7.0"));
}

constexpr ProgramFormat windowsPe = ProgramFormat::pe;
constexpr ProgramFormat linuxElf = ProgramFormat::elf;

const ReleaseCase releaseCases[] = {
    {"WindowsSameVersion", windows27, windowsPe, "2.7.0.0", nullptr},
    {"WindowsMissingPartsAreZero", windows27, windowsPe, "2.7", nullptr},
    {"WindowsMorePartsOfZero", windows27, windowsPe, "2.7.0.0.0", nullptr},
    {"WindowsLeadingZero", windows27, windowsPe, "2.07.0", nullptr},
    {"WindowsOtherPatch", windows27, windowsPe, "2.7.1", &launcherProgramVersionKind},
    {"WindowsOtherBuild", windows27, windowsPe, "2.7.0.1", &launcherProgramVersionKind},
    {"WindowsOlder", windows27, windowsPe, "2.6.9", &launcherProgramVersionKind},
    {"WindowsFifthPart", windows27, windowsPe, "2.7.0.0.1", &launcherProgramVersionKind},
    // A resource holds four numbers of up to 65535 each; 65536 is none of them.
    {"WindowsPartTooLargeForAResource",
     [] {
         // The zero second part is what makes this case work: 65536 cut to 16 bits is 0, so a
         // comparison that narrowed the number would take 2.65536 for 2.0.0.0.
         return windowsProgram({2, 0, 0, 0});
     },
     windowsPe, "2.65536", &launcherProgramVersionKind},
    {"LinuxSameVersion", linux27, linuxElf, "2.7.0", nullptr},
    {"LinuxMoreParts", linux27, linuxElf, "2.7.0.0", nullptr},
    {"LinuxFewerParts", linux27, linuxElf, "2.7", nullptr},
    {"LinuxOtherVersion", linux27, linuxElf, "2.70", &launcherProgramVersionKind},
    {"LinuxNewer", linux27, linuxElf, "2.7.0.1", &launcherProgramVersionKind},
    {"LinuxProgramAsWindowsRelease", linux27, windowsPe, "2.7.0", &launcherProgramFormatKind},
    {"WindowsProgramAsLinuxRelease", windows27, linuxElf, "2.7.0", &launcherProgramFormatKind},
    {"TextWithAMarkerAsLinuxRelease", [] { return "text " + marker("2.7.0"); }, linuxElf, "2.7.0",
     &launcherProgramFormatKind},
    {"TextAsWindowsRelease", [] { return std::string("MZ but nothing more"); }, windowsPe, "2.7.0",
     &launcherProgramFormatKind},
    {"WindowsWithoutAVersion", [] { return windowsImage(unversionedImage()); }, windowsPe, "2.7.0",
     &launcherProgramUnversionedKind},
    {"LinuxWithoutAMarker", [] { return elf(""); }, linuxElf, "2.7.0", &launcherProgramUnversionedKind},
    {"VersionTextWithASuffix", windows27, windowsPe, "2.7.0-rc1", &releaseVersionTextKind},
    {"VersionTextWithAPrefix", linux27, linuxElf, "v2.7.0", &releaseVersionTextKind},
    {"VersionTextEmpty", linux27, linuxElf, "", &releaseVersionTextKind},
};

class DescribeLauncherProgramTest : public ::testing::TestWithParam<ReleaseCase> {
protected:
    test::TempDir dir;
};

TEST_P(DescribeLauncherProgramTest, DescribesOnlyTheProgramOfTheRelease)
{
    // Kept for the comparison below, where the expected hash and size are computed from the same
    // bytes that were written.
    const std::string bytes = GetParam().bytes();
    test::writeFile(dir / "program", bytes);
    const Result<LauncherRelease> release =
        describeLauncherProgram(dir / "program", GetParam().format, GetParam().version, "https://cdn.example/l");
    if (GetParam().refusal == nullptr) {
        ASSERT_TRUE(release.ok()) << release.error.text();
        // The version as given, which the launcher compares with its own.
        EXPECT_EQ(release.value, (LauncherRelease{GetParam().version, "https://cdn.example/l", sha256Hex(bytes),
                                                  static_cast<std::int64_t>(bytes.size())}));
        // Ends the accepted cases here, as the checks below require a refusal.
        return;
    }
    ASSERT_FALSE(release.ok());
    EXPECT_TRUE(release.error.is(*GetParam().refusal)) << release.error.text();
    // A refusal has to stay on one line, whichever kind it is.
    EXPECT_EQ(release.error.text().find('\n'), std::string::npos) << release.error.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, DescribeLauncherProgramTest, ::testing::ValuesIn(releaseCases),
                         [](const ::testing::TestParamInfo<ReleaseCase>& param) {
                             return std::string(param.param.name);
                         });

// Compares whole messages, where the table above checks only the error kind. Each names the file
// and what was found in it, except the one for a malformed version text, which quotes that text
// instead.
TEST(DescribeLauncherProgram, RefusalsSayWhatTheFileIs)
{
    test::TempDir dir;
    test::writeFile(dir / "Orvane.exe", windows27());
    test::writeFile(dir / "orvane-launcher", linux27());
    const std::string exe = (dir / "Orvane.exe").string();
    const std::string program = (dir / "orvane-launcher").string();
    // Only for calls that are expected to fail, as it returns the error's text without looking at
    // ok().
    const auto refusal = [](const fs::path& file, ProgramFormat format, const char* version) {
        return describeLauncherProgram(file, format, version, "https://cdn.example/l").error.text();
    };
    EXPECT_EQ(refusal(exe, windowsPe, "2.7.1"), exe + " is version 2.7.0.0 by its version resource, not 2.7.1");
    EXPECT_EQ(refusal(program, linuxElf, "2.8"), program + " is version 2.7.0 by its version marker, not 2.8");
    EXPECT_EQ(refusal(program, windowsPe, "2.7.0"),
              program + " is not a Windows program (PE image): it is a Linux program (ELF)");
    EXPECT_EQ(refusal(exe, linuxElf, "2.7.0"),
              exe + " is not a Linux program (ELF): it is a Windows program (PE image)");
    EXPECT_EQ(refusal(exe, windowsPe, "2.7.0-rc1"),
              "version \"2.7.0-rc1\" is not numbers separated by dots, such as 2.7.0");
    EXPECT_EQ(describeLauncherProgram(dir / "missing", windowsPe, "2.7.0", "https://cdn.example/l").error.systemCode(),
              std::errc::no_such_file_or_directory);
}

} // namespace
} // namespace orvane::publish
