/*
 * Starts the game through a fake wine and reads back what that program recorded about its own
 * start. The fixture changes PATH and the ORVANE_RECORD variables of the test process, which the
 * launched program inherits, and puts PATH back afterwards. Because the program holds until a
 * release file appears, a test can show that Launch returned while it was still running. The other
 * tests follow the order of the steps before the start: the addon is enabled, the account name is
 * written, and only then is a process created.
 */
#include "core/launch/launch.h"

#include "support/recorder.h"

#include "support/pe_builder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A client folder and a stand-in `wine` first on PATH that records how it was started and then holds until
// released.
class LaunchTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Read when the fixture is constructed, before SetUp changes PATH. getenv returns null for an
    // unset variable, and a std::string must not be built from that.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    fs::path client() const { return dir / "World of Warcraft"; }
    std::string clientText() const { return pathToUtf8(client()); }
    fs::path record() const { return dir / "record.txt"; }
    fs::path config() const { return client() / "WTF" / "Config.wtf"; }
    fs::path itemCache() const { return client() / "Cache" / "WDB" / "enUS" / "itemcache.wdb"; }

    void SetUp() override
    {
        test::writeGameFolder(pathToUtf8(client()));
        fs::create_directories(dir / "bin");
        fs::create_symlink(ORVANE_RECORD_ARGS, dir / "bin" / "wine");
        test::setEnv("PATH", pathToUtf8(dir / "bin") + ":" + oldPath);
        test::setEnv("ORVANE_RECORD", pathToUtf8(record()));
        // The program reports on this path when it starts, which shows whether the cache was
        // removed before the start and not merely by the end of the test.
        test::setEnv("ORVANE_RECORD_ABSENT", pathToUtf8(itemCache()));
        test::setEnv("ORVANE_RECORD_HOLD", "1");
    }

    void TearDown() override
    {
        // Written even when a test failed half-way, so that a started program does not hold on
        // after it.
        test::writeFile(dir / "record.txt.release", "");
        test::setEnv("PATH", oldPath);
        ::unsetenv("ORVANE_RECORD_HOLD");
    }
};

TEST_F(LaunchTest, StartsTheGameThroughWineWithoutWaiting)
{
    test::writeFile(itemCache(), "stale");
    test::writeFile(client() / "WTF" / "Account" / "HERO" / "AddOns.txt", "Orvane: disabled");
    ASSERT_TRUE(Launch(clientText()).ok());

    // The stand-in is still holding, so the launch did not wait for it.
    const std::vector<std::string> lines = test::awaitRecord(record());
    // The lines are the working folder, the state of the item cache and the one argument, the path
    // of Wow.exe.
    ASSERT_EQ(lines.size(), 3u);
    // equivalent compares the files themselves, so a temporary folder reached through a link does
    // not fail the test.
    EXPECT_TRUE(fs::equivalent(lines[0], client())) << lines[0];
    EXPECT_EQ(lines[1], "absent") << "the item cache must be gone before the game starts";
    EXPECT_TRUE(fs::equivalent(lines[2], client() / "Wow.exe")) << lines[2];
    EXPECT_EQ(test::readFile(client() / "WTF" / "Account" / "HERO" / "AddOns.txt"), "Orvane: enabled");
    EXPECT_FALSE(fs::exists(config()));

    // Released, the stand-in ends without ever having been a child of this process.
    test::writeFile(dir / "record.txt.release", "");
    // waitpid returns -1 for several reasons; ECHILD is the one that says this process has no
    // child, not even an ended one waiting to be collected. Clearing errno first keeps an older
    // value from passing.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(LaunchTest, WithAnAccountTheNameIsWrittenFirst)
{
    test::writeFile(config(), "SET accountName \"old\"\nSET realmName \"PTR\"\n");
    // Quotes and the backslash are dropped, as they would break the quoted value, but blanks are
    // kept: the name becomes "  Hero The Brave " with both outer spaces. The line feeds of the old
    // file turn into CR LF in the same rewrite.
    ASSERT_TRUE(LaunchWithAccount(clientText(), "  Hero \"The\\ Brave\" ").ok());
    EXPECT_EQ(test::awaitRecord(record()).size(), 3u);
    EXPECT_EQ(test::readFile(config()), "SET accountName \"  Hero The Brave \"\r\nSET realmName \"PTR\"\r\n");
}

TEST_F(LaunchTest, ABlankAccountNameStopsAfterTheAddon)
{
    // Without an account folder there would be no place for AddOns.txt, whose creation shows that
    // the addon step ran before the name was checked.
    fs::create_directories(client() / "WTF" / "Account" / "HERO");
    EXPECT_EQ(LaunchWithAccount(clientText(), "   ").text(), "account name is missing");
    EXPECT_TRUE(fs::exists(client() / "WTF" / "Account" / "HERO" / "AddOns.txt"));
    EXPECT_FALSE(fs::exists(config()));
    // The start is synchronous up to the new process's exec: none happened.
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(LaunchTest, AccountNameLinesAreReplacedOrAppended)
{
    ASSERT_TRUE(rememberAccountName(clientText(), "hero").ok());
    // A missing file counts as an empty one, whose single empty line stays in front of the new
    // line.
    EXPECT_EQ(test::readFile(config()), "\r\nSET accountName \"hero\"");
    test::writeFile(config(), "SET accountName \"a\"\r\nset ACCOUNTNAME \"b\"");
    ASSERT_TRUE(rememberAccountName(clientText(), "c").ok());
    // Both matches are replaced and neither is removed, so duplicates stay, now with the same
    // value.
    EXPECT_EQ(test::readFile(config()), "SET accountName \"c\"\r\nSET accountName \"c\"");
}

TEST_F(LaunchTest, FailuresBeforeTheStart)
{
    test::setEnv("PATH", pathToUtf8(dir / "empty"));
    EXPECT_EQ(Launch(clientText()).text(), "cannot start the game: wine was not found on PATH");

    test::setEnv("PATH", pathToUtf8(dir / "bin"));
    fs::remove(client() / "Wow.exe");
    EXPECT_EQ(Launch(clientText()).text(), "Wow.exe was not found in the selected folder");
    EXPECT_FALSE(fs::exists(record()));
}

} // namespace
} // namespace orvane
