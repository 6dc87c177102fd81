/*
 * Checks how files are put in place under a client folder: what ends up at the target, what goes
 * into the backup and what is left behind when a step fails. The fixture gives each test a
 * temporary client with the backup root inside it, and folder listings are compared so that stray
 * files show up. Failures are provoked by a real obstacle on disk or by passing in a rename
 * function that returns an error.
 */
#include "core/install/install.h"

#include "support/temp_dir.h"

#include "base/paths.h"
#include "core/crypto/sha256.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Nothing exists below dir until a test writes there, so a test that needs the client folder has
// to create it or a file in it.
class InstallTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path client() const { return dir / "client"; }
    // Lies inside the client, so a listing of the whole client includes the backups; the tests
    // that look for leftovers after a failed install list only the Data folder.
    fs::path backupRoot() const { return dir / "client" / ".orvane-backup" / "20250102-150405"; }

    // A true value means the file was put in place, false that it already held these bytes;
    // failures come through the error instead.
    Result<bool> install(const std::string& path, std::string_view bytes)
    {
        return installManagedFile(pathToUtf8(client()), path, pathToUtf8(backupRoot()), bytes);
    }

    // Every entry below the folder, relative, sorted.
    static std::vector<std::string> tree(const fs::path& folder)
    {
        // Folders are listed as entries too, so an unwanted empty folder is noticed. Iteration
        // order is unspecified, hence the sort before comparing with a fixed list.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            out.push_back(fs::relative(e.path(), folder).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(InstallTest, IdenticalBytesChangeNothing)
{
    test::writeFile(client() / "Data" / "patch-T.mpq", "same");
    const Result<bool> r = install("Data/patch-T.mpq", "same");
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_FALSE(r.value);
    EXPECT_EQ(tree(client()), (std::vector<std::string>{"Data", "Data/patch-T.mpq"}));
}

TEST_F(InstallTest, ReplacingKeepsTheOldFileInTheBackup)
{
    test::writeFile(client() / "Interface" / "AddOns" / "Orvane" / "Orvane.toc", "old");
    // The path has backslashes, while the checks below look for nested folders: on a POSIX system
    // that holds only if the installer converts them, since a backslash is an ordinary file name
    // character there.
    const Result<bool> r = install("Interface\\AddOns\\Orvane\\Orvane.toc", "new");
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_TRUE(r.value);
    EXPECT_EQ(test::readFile(client() / "Interface/AddOns/Orvane/Orvane.toc"), "new");
    EXPECT_EQ(test::readFile(backupRoot() / "Interface/AddOns/Orvane/Orvane.toc"), "old");
    for (const std::string& entry : tree(client()))
        EXPECT_EQ(entry.find(".orvane-update-"), std::string::npos) << entry;
}

TEST_F(InstallTest, ANewFileGetsItsFoldersAndNoBackup)
{
    fs::create_directories(client());
    // Empty content still counts as a change when the file is new, so the result must be true.
    const Result<bool> r = install("Interface/AddOns/OrvaneHeroicUI/Media/a.blp", "");
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_TRUE(r.value);
    EXPECT_EQ(test::readFile(client() / "Interface/AddOns/OrvaneHeroicUI/Media/a.blp"), "");
    EXPECT_FALSE(fs::exists(client() / ".orvane-backup"));
}

TEST_F(InstallTest, ABlockedBackupStopsBeforeAnyMove)
{
    test::writeFile(client() / "Data" / "patch-T.mpq", "old");
    // A non-empty folder where the backup should go.
    test::writeFile(backupRoot() / "Data" / "patch-T.mpq" / "blocker", "x");
    const Result<bool> r = install("Data/patch-T.mpq", "new");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(test::readFile(client() / "Data" / "patch-T.mpq"), "old");
    EXPECT_EQ(tree(client() / "Data"), std::vector<std::string>{"patch-T.mpq"});
}

TEST_F(InstallTest, AFailedFinalMoveKeepsTheOldFileAndItsWording)
{
    test::writeFile(client() / "Data" / "patch-T.mpq", "old");
    // The game holds the archive: moving the new file over it fails.
    const RenameFunction locked = [](const fs::path& from, const fs::path& to) {
        return Error("rename " + from.string() + " " + to.string() + ": the file is in use", &platform::fileLocked);
    };
    const Result<bool> r =
        installManagedFileWith(locked, pathToUtf8(client()), "Data/patch-T.mpq", pathToUtf8(backupRoot()), "new");
    ASSERT_FALSE(r.ok());
    // The staged name ends in a part the test does not know, so the text is checked in two pieces.
    // Calling rfind with position 0 makes it a starts-with test.
    EXPECT_EQ(r.error.text().rfind("rename " + (client() / "Data" / ".orvane-update-").string(), 0), 0u)
        << r.error.text();
    EXPECT_NE(r.error.text().find(" " + (client() / "Data" / "patch-T.mpq").string() + ": the file is in use"),
              std::string::npos);
    EXPECT_EQ(test::readFile(client() / "Data" / "patch-T.mpq"), "old");
    EXPECT_FALSE(fs::exists(backupRoot() / "Data" / "patch-T.mpq"));
    EXPECT_EQ(tree(client() / "Data"), std::vector<std::string>{"patch-T.mpq"});
}

// A verified download replaces the old file in one step whatever becomes of the old one; a discarded old file is
// kept nowhere, and when the move fails the old file stays in place and the download beside it.
TEST_F(InstallTest, AVerifiedFileReplacesTheOldOneKeptOrDiscarded)
{
    struct Case {
        const char* name;
        ReplacedFile replaced;
        bool moveFails;
        std::vector<std::string> backup; // the backup root's entries afterwards
    };
    const std::vector<Case> cases = {
        {"kept", ReplacedFile::keep, false, {"Data", "Data/patch-T.mpq"}},
        {"discarded", ReplacedFile::discard, false, {}},
        {"kept, the move failing", ReplacedFile::keep, true, {}},
        {"discarded, the move failing", ReplacedFile::discard, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one temporary folder. Removing the client also removes the backup root
        // inside it, so a backup kept by one case cannot pass for that of the next.
        fs::remove_all(client());
        test::writeFile(client() / "Data" / "patch-T.mpq", "damaged");
        const fs::path verified = client() / "Data" / "verified.part";
        test::writeFile(verified, "new");
        const RenameFunction rename = [&c](const fs::path& from, const fs::path& to) {
            if (c.moveFails)
                return Error("rename: the file is in use", &platform::fileLocked);
            return platform::renameReplacing(from, to);
        };
        const Result<bool> r =
            installVerifiedFileWith(rename, pathToUtf8(client()), "Data/patch-T.mpq", pathToUtf8(backupRoot()),
                                    verified, sha256Hex("new"), c.replaced);
        EXPECT_EQ(r.ok(), !c.moveFails) << r.error.text();
        EXPECT_EQ(test::readFile(client() / "Data" / "patch-T.mpq"), c.moveFails ? "damaged" : "new");
        // The download is moved, not copied: it is gone after a success and still there after a
        // failure.
        EXPECT_EQ(fs::exists(verified), c.moveFails);
        // A failure leaves no empty backup folder either, which the clean-up would count as the newest backup.
        if (c.backup.empty())
            EXPECT_FALSE(fs::exists(backupRoot()));
        else
            EXPECT_EQ(tree(backupRoot()), c.backup);
    }
}

TEST_F(InstallTest, WriteAtomicCreatesAndReplaces)
{
    const fs::path target = dir / "Orvane Launcher.exe";
    ASSERT_TRUE(writeAtomic(pathToUtf8(target), "first").ok());
    EXPECT_EQ(test::readFile(target), "first");
    ASSERT_TRUE(writeAtomic(pathToUtf8(target), "second").ok());
    EXPECT_EQ(test::readFile(target), "second");
    EXPECT_EQ(tree(dir.path()), std::vector<std::string>{"Orvane Launcher.exe"});
    // No folder is created for it.
    EXPECT_FALSE(writeAtomic(pathToUtf8(dir / "missing" / "x.exe"), "x").ok());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

} // namespace
} // namespace orvane
