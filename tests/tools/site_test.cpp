#include "site/static_site.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace orvane::site {
namespace {

namespace fs = std::filesystem;

struct PathCase {
    const char* request;
    const char* served; // relative to the folder, or "" when refused
    const char* error;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.request;
}

class ServedFileTest : public ::testing::TestWithParam<PathCase> {
protected:
    test::TempDir dir;
    void SetUp() override
    {
        test::writeFile(dir / "site" / "manifest.json", "{}");
        test::writeFile(dir / "site" / "files" / "Data" / "patch-T.mpq", "MPQ");
        test::writeFile(dir / "secret.key", "private");
        fs::create_directories(dir / "site" / "empty");
        fs::create_symlink(dir / "secret.key", dir / "site" / "leak.key");
        fs::create_symlink(dir.path(), dir / "site" / "up");
        fs::create_symlink(dir / "site" / "manifest.json", dir / "site" / "inside.json");
    }
};

TEST_P(ServedFileTest, ServesFilesInsideTheFolderOnly)
{
    const PathCase& c = GetParam();
    const Result<fs::path> file = servedFile(dir / "site", c.request);
    if (*c.served == '\0') {
        EXPECT_EQ(file.error.text(), c.error);
    } else {
        ASSERT_TRUE(file.ok()) << file.error.text();
        EXPECT_EQ(file.value, fs::canonical(dir / "site" / c.served));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ServedFileTest,
                         ::testing::Values(PathCase{"/manifest.json", "manifest.json", ""},
                                           PathCase{"/files/Data/patch-T.mpq", "files/Data/patch-T.mpq", ""},
                                           PathCase{"//files/./Data//patch-T.mpq", "files/Data/patch-T.mpq", ""},
                                           PathCase{"/inside.json", "manifest.json", ""},
                                           PathCase{"/../secret.key", "", "outside the served folder"},
                                           PathCase{"/files/../../secret.key", "", "outside the served folder"},
                                           PathCase{"/files/..", "", "outside the served folder"},
                                           PathCase{"/..\\secret.key", "", "outside the served folder"},
                                           PathCase{"/C:/secret.key", "", "outside the served folder"},
                                           PathCase{"/leak.key", "", "outside the served folder"},
                                           PathCase{"/up/secret.key", "", "outside the served folder"},
                                           PathCase{"/up/site/manifest.json", "manifest.json", ""},
                                           PathCase{"/missing.json", "", "not found"},
                                           PathCase{"/empty", "", "not found"}, PathCase{"/", "", "not found"}));

TEST(ServedFileNulTest, NulByteIsRefused)
{
    test::TempDir dir;
    test::writeFile(dir / "site" / "a.json", "{}");
    EXPECT_EQ(servedFile(dir / "site", std::string_view("/a.json\0x", 9)).error.text(), "outside the served folder");
}

TEST(ContentTypeTest, ByExtension)
{
    EXPECT_EQ(contentTypeOf("a/manifest.json"), "application/json");
    EXPECT_EQ(contentTypeOf("x/Addon.ZIP"), "application/zip");
    EXPECT_EQ(contentTypeOf("Data/patch-T.mpq"), "application/octet-stream");
    EXPECT_EQ(contentTypeOf("api/pages"), "application/octet-stream");
}

} // namespace
} // namespace orvane::site
