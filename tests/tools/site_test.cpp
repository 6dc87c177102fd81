/*
 * Checks how request paths map to files inside a served folder, how content types and cache
 * validators are derived, and what binding an occupied port reports. The path cases form a table,
 * and each runs in its own temporary tree, where SetUp puts a private file beside the served
 * folder and links that lead out of it or back in. A case ends in a canonical path or an exact
 * error text. The other tests call the functions directly, without the fixture.
 */
#include "site/static_site.h"

#include "support/folder_link.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace orvane::site {
namespace {

namespace fs = std::filesystem;

struct PathCase {
    const char* request;
    const char* served; // relative to the folder, or "" when refused
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PathCase's namespace.
// Without it a failure would show the struct's raw bytes, which are only pointers.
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
        // Lies one level above the served folder, so a request that climbs out would reach a real
        // file and could not pass as merely missing.
        test::writeFile(dir / "secret.key", "private");
        fs::create_directories(dir / "site" / "empty");
        // Under Wine a folder link is the host's own, which a Windows program cannot remove: removing the test folder
        // would walk the loop for ever.
        if (!test::runsUnderWine())
            test::makeFolderLink(dir.path(), dir / "site" / "up");
        // Links to files, where the system makes them (Wine makes none).
        std::error_code ec;
        // With the error_code overload a refused link does not throw; the test body looks for the
        // link itself and skips the case.
        fs::create_symlink(dir / "secret.key", dir / "site" / "leak.key", ec);
        fs::create_symlink(dir / "site" / "manifest.json", dir / "site" / "inside.json", ec);
    }
    // The link leads back to the folder that holds it: it goes first, so that removing the folder never walks the
    // loop (Windows programs under Wine see the host's link as a folder).
    void TearDown() override
    {
        std::error_code ec;
        fs::remove(dir / "site" / "up", ec);
    }
};

TEST_P(ServedFileTest, ServesFilesInsideTheFolderOnly)
{
    const PathCase& c = GetParam();
    // Cases through a link that this system could not make.
    for (const std::string_view link : {"leak.key", "inside.json", "up"}) {
        const std::string_view request = std::string_view(c.request).substr(1);
        // symlink_status looks at the link, not its target. The match is by prefix, so
        // "/up/secret.key" counts as a case through "up", but so would a new case such as
        // "/upload.json".
        if (request.starts_with(link) && !fs::exists(fs::symlink_status(dir / "site" / link)))
            GTEST_SKIP() << "this system makes no such link";
    }
    const Result<fs::path> file = servedFile(dir / "site", c.request);
    if (*c.served == '\0') {
        EXPECT_EQ(file.error.text(), c.error);
    } else {
        ASSERT_TRUE(file.ok()) << file.error.text();
        // canonical resolves links, so "/inside.json" is expected to give the path of
        // manifest.json. It throws if the expected file does not exist.
        EXPECT_EQ(file.value, fs::canonical(dir / "site" / c.served));
    }
}

// "/files/.." would end inside the folder and is still refused, while "/up/site/manifest.json"
// leaves through a link, comes back and is served.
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
    // The length of 9 counts "/a.json" (7), the NUL and the x. Without it the view would end at
    // the NUL and name a file that exists.
    EXPECT_EQ(servedFile(dir / "site", std::string_view("/a.json\0x", 9)).error.text(), "outside the served folder");
}

TEST(ContentTypeTest, ByExtension)
{
    EXPECT_EQ(contentTypeOf("a/manifest.json"), "application/json");
    EXPECT_EQ(contentTypeOf("x/Addon.ZIP"), "application/zip");
    EXPECT_EQ(contentTypeOf("Data/patch-T.mpq"), "application/octet-stream");
    EXPECT_EQ(contentTypeOf("api/pages"), "application/octet-stream");
}

TEST(StaticSiteTest, ValidatorsChangeWithTheFile)
{
    using namespace std::chrono_literals;
    const fs::file_time_type modified = fs::file_time_type::clock::now();
    const Validators first = validatorsOf(1024, modified);
    EXPECT_EQ(first.etag.front(), '"');
    EXPECT_EQ(first.etag.back(), '"');
    EXPECT_TRUE(first.lastModified.ends_with(" GMT")) << first.lastModified;
    EXPECT_EQ(validatorsOf(1024, modified).etag, first.etag);
    EXPECT_NE(validatorsOf(1025, modified).etag, first.etag);
    // The etag must notice a millisecond, but an HTTP date holds whole seconds, so the next check
    // moves the time by two.
    EXPECT_NE(validatorsOf(1024, modified + 1ms).etag, first.etag);
    EXPECT_NE(validatorsOf(1024, modified + 2s).lastModified, first.lastModified);
}

TEST(StaticSiteTest, APortAnotherServerListensOnIsRefused)
{
    const test::TempDir dir;
    const test::TestCa ca({"localhost"});
    const auto options = [&](int port) {
        ServeOptions o;
        o.folder = dir.path();
        o.port = port;
        o.certificatePem = ca.serverCertificatePem();
        o.keyPem = ca.serverKeyPem();
        return o;
    };
    // Port 0 lets the system pick a free port, which port() then reports; first must stay alive so
    // that the port is still taken at the second bind.
    const Result<std::unique_ptr<StaticSite>> first = StaticSite::bind(options(0));
    ASSERT_TRUE(first.ok()) << first.error.text();
    const int port = first.value->port();
    const Result<std::unique_ptr<StaticSite>> second = StaticSite::bind(options(port));
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(second.error.text(), "listen on 127.0.0.1:" + std::to_string(port) +
                                       ": the port is already in use (another server listens there: stop it or "
                                       "choose another port) or the address is not one of this machine's");
}

} // namespace
} // namespace orvane::site
