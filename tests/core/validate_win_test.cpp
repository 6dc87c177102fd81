/*
 * Builds a throwaway client folder with a generated Wow.exe and a Data folder, then checks that
 * Validate gives one root and version for different spellings of its path, and one fixed message
 * for input that names no folder.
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

// Windows path rules: forward slashes, blanks around the path and a trailing separator all lead to one root.
TEST(ValidateWindows, CleansTheFolderByTheWindowsRules)
{
    test::TempDir dir;
    const fs::path game = dir / "Games" / "WoW";
    fs::create_directories(game / "Data");
    test::PeImageOptions exe;
    exe.version = {3, 3, 5, 12340};
    test::writeImageFile(pathToUtf8(game / "Wow.exe"), test::buildPeImage(exe).bytes);

    // Normal form on Windows uses backslashes, so this is the exact text that every accepted
    // spelling has to come back as.
    const std::string root = pathToUtf8(game.lexically_normal());
    std::string forward = root;
    for (char& c : forward) {
        if (c == '\\')
            c = '/';
    }
    // The last spelling steps into Data and out again, so it cancels down to the root.
    for (const std::string& input : {root + "\\", "  " + forward + "  ", forward + "//", root + "\\.\\Data\\.."}) {
        const Result<ValidatedClient> r = Validate(input);
        ASSERT_TRUE(r.ok()) << input << ": " << r.error.text();
        EXPECT_EQ(r.value.Root, root) << input;
        EXPECT_EQ(r.value.Version, "3.3.5.12340");
    }
    // Letter case does not matter to Windows either.
    std::string upper = root;
    // toupper is undefined for negative values, which a char of a non-ASCII temp path can have,
    // hence the cast.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(Validate(upper).ok());
}

TEST(ValidateWindows, ABareSeparatorAsksForTheFolder)
{
    for (const char* input : {"\\", "/", " \\ ", ".", ""})
        EXPECT_EQ(Validate(input).error.text(), "select the World of Warcraft 3.3.5a installation folder") << input;
}

} // namespace
} // namespace orvane
