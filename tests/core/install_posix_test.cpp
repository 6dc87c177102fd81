#include "core/install/install.h"

#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Runs the work in a child process without the rights of root (tests often run as root, to whom permission bits
// mean nothing) and returns the text it wrote.
std::string runUnprivileged(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const std::string text = work();
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

TEST(InstallPosix, AReadOnlyTargetFolderFailsAtTheTemporaryFile)
{
    test::TempDir dir;
    const fs::path client = dir / "client";
    test::writeFile(client / "Data" / "patch-T.mpq", "old");
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(client, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(client / "Data",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);

    const std::string error = runUnprivileged([&] {
        const Result<bool> r =
            installManagedFile(pathToUtf8(client), "Data/patch-T.mpq", pathToUtf8(client / ".orvane-backup/x"), "new");
        return r.ok() ? std::string("installed") : r.error.text();
    });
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
    EXPECT_FALSE(fs::exists(dir / "client" / "Interface"));
    EXPECT_EQ(test::readFile(dir / "backup" / "Interface" / "AddOns" / "Orvane" / "Orvane.toc"), "old");
}

} // namespace
} // namespace orvane
