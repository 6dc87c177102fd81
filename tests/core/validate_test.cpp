/*
 * Checks how a chosen folder is accepted as a game client or refused, and with which message. The
 * tests build small game folders with generated executables, so the version resource can hold any
 * build or be left out. The expected messages also fix the order of the checks: a usable path
 * first, then Wow.exe, then the Data folder, and last the version read from the executable.
 * Changing that order changes which message a player sees when several things are wrong.
 */
#include "core/client/validate.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Writes a generated PE image that carries the given version resource.
void writeClient(const fs::path& exe, test::FileVersion version)
{
    test::PeImageOptions o;
    o.version = version;
    test::writeImageFile(pathToUtf8(exe), test::buildPeImage(o).bytes);
}

// A game folder: Wow.exe of the given build and a Data folder.
class ValidateTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path game() const { return dir / "World of Warcraft"; }

    // The default version is the supported one, so a test names a version only when it is about
    // another build.
    void makeClient(test::FileVersion version = {3, 3, 5, 12340})
    {
        fs::create_directories(game() / "Data");
        writeClient(game() / "Wow.exe", version);
    }
};

TEST_F(ValidateTest, AcceptsTheSupportedClient)
{
    makeClient();
    const Result<ValidatedClient> r = Validate(pathToUtf8(game()));
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.Root, pathToUtf8(game()));
    EXPECT_EQ(r.value.Version, "3.3.5.12340");
}

TEST_F(ValidateTest, ReturnsTheTrimmedCleanedRoot)
{
    makeClient();
    const std::string root = pathToUtf8(game());
    // Surrounding blanks and line breaks are trimmed before the path is cleaned. In the last input
    // the line feed goes first, then "./Data/.." cancels out and leaves the root without a
    // trailing slash.
    for (const std::string& input : {"  " + root + "/  ", root + "//", "\t" + root + "/./Data/..\n"}) {
        const Result<ValidatedClient> r = Validate(input);
        ASSERT_TRUE(r.ok()) << input << ": " << r.error.text();
        EXPECT_EQ(r.value.Root, root) << input;
    }
}

TEST_F(ValidateTest, OnlyTheBuildDecides)
{
    makeClient({9, 9, 9, 12340});
    const Result<ValidatedClient> r = Validate(pathToUtf8(game()));
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.Version, "9.9.9.12340");
}

TEST_F(ValidateTest, RejectsOtherBuilds)
{
    makeClient({2, 4, 3, 8606});
    const Result<ValidatedClient> r = Validate(pathToUtf8(game()));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.text(), "unsupported client build 8606 (2.4.3.8606); expected 3.3.5a build 12340");
    // A refused client leaves the result value empty, even though its version was read for the
    // message.
    EXPECT_EQ(r.value.Root, "");
    EXPECT_EQ(r.value.Version, "");
}

// Cleaning reduces these inputs to nothing, the current folder or a bare root. They get a request
// to choose a folder, not the message about a missing Wow.exe, so an empty field does not stand
// for the working folder.
TEST(Validate, BlankPathsAndBareRootsAskForTheFolder)
{
    for (const char* input : {"", "   ", ".", "\\", "/", " / ", "//", "./."}) {
        const Result<ValidatedClient> r = Validate(input);
        ASSERT_FALSE(r.ok()) << '"' << input << '"';
        EXPECT_EQ(r.error.text(), "select the World of Warcraft 3.3.5a installation folder") << '"' << input << '"';
    }
}

TEST_F(ValidateTest, WowExeMissingOrAFolder)
{
    fs::create_directories(game() / "Data");
    EXPECT_EQ(Validate(pathToUtf8(game())).error.text(), "Wow.exe was not found in the selected folder");
    // A folder named Wow.exe exists but is no file, so it counts as missing.
    fs::create_directories(game() / "Wow.exe");
    EXPECT_EQ(Validate(pathToUtf8(game())).error.text(), "Wow.exe was not found in the selected folder");
    // Nothing exists at this path, neither Wow.exe nor Data, and the message about Wow.exe shows
    // that it is looked for first.
    EXPECT_EQ(Validate(pathToUtf8(dir / "nowhere")).error.text(), "Wow.exe was not found in the selected folder");
}

TEST_F(ValidateTest, DataMissingOrAFileStopsBeforeReadingTheExecutable)
{
    fs::create_directories(game());
    // An executable without a version resource: reading it would fail with another message.
    test::PeImageOptions o;
    o.withVersionResource = false;
    test::writeImageFile(pathToUtf8(game() / "Wow.exe"), test::buildPeImage(o).bytes);
    EXPECT_EQ(Validate(pathToUtf8(game())).error.text(), "the selected folder has no Data directory");
    // A plain file named Data is no better than none: the check asks for a folder.
    test::writeFile(game() / "Data", "not a folder");
    EXPECT_EQ(Validate(pathToUtf8(game())).error.text(), "the selected folder has no Data directory");
}

// The same executable as in the test before, but with a Data folder, so validation now gets as far
// as reading the version.
TEST_F(ValidateTest, ExecutableWithoutVersionResource)
{
    fs::create_directories(game() / "Data");
    test::PeImageOptions o;
    o.withVersionResource = false;
    test::writeImageFile(pathToUtf8(game() / "Wow.exe"), test::buildPeImage(o).bytes);
    const Result<ValidatedClient> r = Validate(pathToUtf8(game()));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.text(), "cannot read Wow.exe version: version resource is missing");
}

// On a file system that tells upper from lower case, opening "Wow.exe" would miss WOW.EXE, so the
// names in the folder have to be matched without regard to case.
TEST_F(ValidateTest, GameFilesAreFoundWhateverTheirLetterCase)
{
    fs::create_directories(game() / "DATA");
    writeClient(game() / "WOW.EXE", {3, 3, 5, 12340});
    const Result<ValidatedClient> r = Validate(pathToUtf8(game()));
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(r.value.Version, "3.3.5.12340");
}

TEST_F(ValidateTest, ARealWindowsExecutableIsNotTheGameClient)
{
    // The path is a macro that the build must define. The test is skipped where no file exists
    // there.
    const fs::path real = ORVANE_TEST_WINDOWS_EXE;
    if (!fs::exists(real))
        GTEST_SKIP() << "no Windows executable at " << real;
    fs::create_directories(game() / "Data");
    fs::copy_file(real, game() / "Wow.exe");
    const Result<ValidatedClient> r = Validate(pathToUtf8(game()));
    ASSERT_FALSE(r.ok());
    // Compares just the start of the message, because the build number depends on the executable
    // found. Getting this message at all means the version resource of a real program was read
    // successfully.
    EXPECT_EQ(r.error.text().rfind("unsupported client build ", 0), 0u) << r.error.text();
}

} // namespace
} // namespace orvane
