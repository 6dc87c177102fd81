/*
 * Checks that version numbers packed into two 32-bit words become dotted text, and that
 * executableVersion() reads the same text from files on disk. The parameterized cases build PE
 * images in memory, write them into a temporary folder and read them back by path; a null expected
 * text turns a case into a failure check. The other tests cover paths that hold no executable and,
 * where the build names one, a real Windows program.
 */
#include "platform/version.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::platform {
namespace {

TEST(ExecutableVersion, FormatsTheFourNumbers)
{
    // Each word carries two 16-bit numbers, the high half first: (3 << 16) | 3 gives "3.3" and (5
    // << 16) | 12340 gives "5.12340". Build is the low half of the second word.
    const ExecutableVersion v = versionFromWords((3u << 16) | 3u, (5u << 16) | 12340u);
    EXPECT_EQ(v.Text, "3.3.5.12340");
    EXPECT_EQ(v.Build, 12340u);
    // With all bits set, each half must come out as 65535 by itself, without a sign and without
    // spilling into its neighbour.
    EXPECT_EQ(versionFromWords(0xFFFFFFFFu, 0).Text, "65535.65535.0.0");
    EXPECT_EQ(versionFromWords(0, 0).Text, "0.0.0.0");
}

struct FileCase {
    const char* name;
    test::PeImageOptions options;
    const char* expected; // nullptr: "version resource is missing"
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExecutableVersionFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ExecutableVersionFileTest, ReadsGeneratedImages)
{
    test::TempDir dir;
    const std::string path = pathToUtf8(dir / "Wow.exe");
    test::writeImageFile(path, test::buildPeImage(GetParam().options).bytes);

    const Result<ExecutableVersion> v = executableVersion(path);
    if (GetParam().expected) {
        ASSERT_TRUE(v.ok()) << v.error.text();
        EXPECT_EQ(v.value.Text, GetParam().expected);
    } else {
        ASSERT_FALSE(v.ok());
        EXPECT_EQ(v.error.text(), "version resource is missing");
        EXPECT_EQ(v.value.Text, "");
    }
}

test::PeImageOptions image(bool pe32Plus, test::FileVersion version)
{
    test::PeImageOptions o;
    o.pe32Plus = pe32Plus;
    o.version = version;
    return o;
}

test::PeImageOptions withoutVersion()
{
    test::PeImageOptions o;
    o.withVersionResource = false;
    // An icon is asked for instead, so the image is meant to have resources, just none of the
    // version type.
    o.otherResourceTypes = {test::kResourceTypeIcon};
    return o;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExecutableVersionFileTest,
                         ::testing::Values(FileCase{"Client32", image(false, {3, 3, 5, 12340}), "3.3.5.12340"},
                                           FileCase{"Client64", image(true, {3, 3, 5, 12340}), "3.3.5.12340"},
                                           FileCase{"OlderClient", image(false, {2, 4, 3, 8606}), "2.4.3.8606"},
                                           FileCase{"Extremes", image(false, {65535, 0, 0, 65535}), "65535.0.0.65535"},
                                           FileCase{"NoVersionResource", withoutVersion(), nullptr}),
                         [](const ::testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

TEST(ExecutableVersion, FilesThatAreNoExecutableHaveNoVersion)
{
    test::TempDir dir;
    test::writeFile(dir / "empty.exe", "");
    test::writeFile(dir / "text.exe", "this is not a program\n");
    // The two-byte DOS signature alone, with no header behind it.
    test::writeFile(dir / "mz.exe", "MZ");
    std::filesystem::create_directory(dir / "folder.exe");
    for (const char* name : {"empty.exe", "text.exe", "mz.exe", "folder.exe", "missing.exe"}) {
        const Result<ExecutableVersion> v = executableVersion(pathToUtf8(dir / name));
        ASSERT_FALSE(v.ok()) << name;
        EXPECT_EQ(v.error.text(), "version resource is missing") << name;
    }
}

TEST(ExecutableVersion, ReadsARealWindowsExecutable)
{
    const std::string path = ORVANE_TEST_WINDOWS_EXE;
    // The path comes from the build; if it is empty or names a file this machine lacks, the test
    // is skipped, not failed.
    if (path.empty() || !std::filesystem::exists(pathFromUtf8(path)))
        GTEST_SKIP() << "no Windows executable at " << path;
    const Result<ExecutableVersion> v = executableVersion(path);
    ASSERT_TRUE(v.ok()) << v.error.text();
    EXPECT_NE(v.value.Text, "0.0.0.0");
    // The text and the build agree.
    EXPECT_EQ(v.value.Text.substr(v.value.Text.rfind('.') + 1), std::to_string(v.value.Build));
}

} // namespace
} // namespace orvane::platform
