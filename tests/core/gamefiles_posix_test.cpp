/*
 * Runs the settings-file writers against real files in a temporary folder. One test lowers the
 * process's file size limit just for the write, then compares the content and counts the folder's
 * entries once the limit is lifted. The other writes through a symbolic link and then looks at the
 * link, the text and the mode of the file behind it. The limit and the signal handler belong to
 * the whole process, so a write from another thread in that time would be cut off too.
 */
#include "core/addons/enable.h"
#include "core/gamefiles/line_edit.h"

#include "support/temp_dir.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/resource.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Files may grow to `bytes` at most while the object lives; a larger write fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Crossing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write return an error that the code under test can handle.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit goes down. The hard limit stays, because an unprivileged process
        // could not raise it again in the destructor.
        const rlimit limited{bytes, m_previous.rlim_max};
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

// The game's own settings files are replaced whole: a write that fails half-way (a full disk) leaves the player's
// file as it was, and no temporary file behind.
TEST(GameFileWrites, AFailedWriteLeavesTheOldContent)
{
    test::TempDir dir;
    std::string old;
    // 400 lines of 22 to 24 bytes make 9490 bytes, more than twice the 4096 allowed below, so a
    // rewrite of the whole text cannot fit.
    for (int i = 0; i < 400; ++i)
        old += "SET setting" + std::to_string(i) + " \"value\"\r\n";
    const std::pair<const char*, std::function<Error(const fs::path&)>> writers[] = {
        {"Config.wtf",
         [](const fs::path& f) { return rewriteSettingsLine(f, "set realmname ", "SET realmName \"Orvane\""); }},
        {"AddOns.txt", [](const fs::path& f) { return enableAddonInFile(pathToUtf8(f), "Orvane"); }},
    };
    for (const auto& [name, write] : writers) {
        const fs::path file = dir / name;
        test::writeFile(file, old);
        // Declared outside the block so that the result outlives the limit: the checks below may
        // write output of their own.
        Error e;
        {
            const FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.set());
            e = write(file);
        }
        EXPECT_FALSE(e.ok()) << name;
        EXPECT_EQ(test::readFile(file), old) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << name;
        // The next writer's file must again be the single entry that the count expects.
        fs::remove(file);
    }
}

TEST(GameFileWrites, ReplacingKeepsPermissionsAndFollowsLinks)
{
    test::TempDir dir;
    const fs::path real = dir / "real" / "Config.wtf";
    test::writeFile(real, "SET realmName \"Old\"\r\nSET gxWindow \"1\"");
    // Mode 0640 gives others nothing, so a replacement created with the common 0644 would show up
    // in the last check.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directories(dir / "WTF");
    fs::create_symlink(real, dir / "WTF" / "Config.wtf");

    // Moving a new file onto this path itself would replace the link and leave the real file old.
    ASSERT_TRUE(rewriteSettingsLine(dir / "WTF" / "Config.wtf", "set realmname ", "SET realmName \"New\"").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "WTF" / "Config.wtf"));
    EXPECT_EQ(test::readFile(real), "SET realmName \"New\"\r\nSET gxWindow \"1\"");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

} // namespace
} // namespace orvane
