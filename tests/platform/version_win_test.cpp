/*
 * Runs executableVersion() on Windows against this test program, a system program and generated
 * images. For the generated ones it also parses the same bytes with readPeVersion(), so the two
 * readers must agree on whether there is a version and, if so, on its text.
 */
#include "platform/pe_version.h"
#include "platform/process.h"
#include "platform/version.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::platform {
namespace {

TEST(VersionLibrary, ReadsTheVersionResourceOfThisProgram)
{
    const Result<std::string> self = executablePath();
    ASSERT_TRUE(self.ok()) << self.error.text();
    const Result<ExecutableVersion> v = executableVersion(self.value);
    ASSERT_TRUE(v.ok()) << v.error.text();
    // These numbers must match the version resource linked into this test program, so the two have
    // to change together.
    EXPECT_EQ(v.value.Text, "3.3.5.12340");
    EXPECT_EQ(v.value.Build, 12340u);
}

TEST(VersionLibrary, ReadsASystemProgram)
{
    const std::filesystem::path program = "C:\\windows\\system32\\regsvr32.exe";
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << "no regsvr32.exe";
    const Result<ExecutableVersion> v = executableVersion(pathToUtf8(program));
    ASSERT_TRUE(v.ok()) << v.error.text();
    EXPECT_NE(v.value.Text, "0.0.0.0");
}

// The portable reader must find exactly what the system's version library finds.
TEST(VersionLibrary, AgreesWithThePortableReader)
{
    test::TempDir dir;
    std::vector<std::pair<std::string, test::PeImageOptions>> images;
    for (bool pe32Plus : {false, true}) {
        test::PeImageOptions o;
        o.pe32Plus = pe32Plus;
        o.version = {3, 3, 5, 12340};
        o.otherResourceTypes = {test::kResourceTypeIcon, test::kResourceTypeManifest};
        images.emplace_back(pe32Plus ? "plus.exe" : "plain.exe", o);
    }
    test::PeImageOptions none;
    none.withVersionResource = false;
    images.emplace_back("none.exe", none);
    test::PeImageOptions neutral;
    neutral.language = 0;
    neutral.version = {1, 2, 3, 4};
    neutral.otherLanguages = {{0x0407, {5, 6, 7, 8}}};
    images.emplace_back("languages.exe", neutral);

    for (const auto& [name, options] : images) {
        const std::string path = pathToUtf8(dir / name);
        const test::PeImage image = test::buildPeImage(options);
        test::writeImageFile(path, image.bytes);
        // Parses the very bytes that were written to the file, so a difference comes from the
        // readers and not from their input.
        const PeVersion portable = readPeVersion(image.bytes.data(), image.bytes.size());
        const Result<ExecutableVersion> system = executableVersion(path);
        if (portable.status == PeVersionStatus::ok) {
            ASSERT_TRUE(system.ok()) << name << ": " << system.error.text();
            // The portable reader returns raw words; versionFromWords() formats them so that both
            // sides compare as text.
            EXPECT_EQ(system.value.Text, versionFromWords(portable.fileVersionMS, portable.fileVersionLS).Text) << name;
        } else {
            EXPECT_FALSE(system.ok()) << name << " read as " << system.value.Text;
        }
    }
}

} // namespace
} // namespace orvane::platform
