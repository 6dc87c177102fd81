/*
 * Covers the parts of installManagedFile that depend on POSIX permissions and on a case-sensitive
 * file system. One test takes away the right to write in the target folder and runs the install as
 * an unprivileged user; the other asks for a path whose case differs from the folders on disk.
 */
#include "core/install/install.h"

#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(InstallPosix, AReadOnlyTargetFolderFailsAtTheTemporaryFile)
{
    test::TempDir dir;
    const fs::path client = dir / "client";
    test::writeFile(client / "Data" / "patch-T.mpq", "old");
    // Others need read and exec on each folder down to the target, or the unprivileged run would
    // fail on the way there and not at the temporary file.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(client, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(client / "Data",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);

    // Root passes over permission bits, so the install would succeed if the tests ran as root.
    const std::string error = test::runUnprivileged([&] {
        const Result<bool> r =
            installManagedFile(pathToUtf8(client), "Data/patch-T.mpq", pathToUtf8(client / ".orvane-backup/x"), "new");
        return r.ok() ? std::string("installed") : r.error.text();
    });
    // rfind from position 0 is a prefix test, as the rest of the temporary name varies. The file
    // lies beside its target in Data.
    EXPECT_EQ(error.rfind("open " + (client / "Data").string() + "/.orvane-update-", 0), 0u) << error;
    EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(client / "Data" / "patch-T.mpq"), "old");
    EXPECT_FALSE(fs::exists(client / ".orvane-backup"));
}

TEST(InstallPosix, GameFoldersAreFoundWhateverTheirCase)
{
    test::TempDir dir;
    test::writeFile(dir / "client" / "interface" / "addons" / "orvane" / "Orvane.toc", "old");
    const Result<bool> r = installManagedFile(pathToUtf8(dir / "client"), "Interface/AddOns/Orvane/Orvane.toc",
                                              pathToUtf8(dir / "backup"), "new");
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(test::readFile(dir / "client" / "interface" / "addons" / "orvane" / "Orvane.toc"), "new");
    // A second tree in the requested spelling would mean the existing folders were not found.
    EXPECT_FALSE(fs::exists(dir / "client" / "Interface"));
    // The backup keeps the spelling of the request, not the one on disk.
    EXPECT_EQ(test::readFile(dir / "backup" / "Interface" / "AddOns" / "Orvane" / "Orvane.toc"), "old");
}

} // namespace
} // namespace orvane
