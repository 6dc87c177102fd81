#include "core/launch/launch.h"
#include "core/realm/realm.h"

#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms readOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

// An item cache that cannot be deleted stops the start, and nothing else changes.
TEST(LaunchUnprivileged, AnUndeletableItemCacheStopsTheStart)
{
    test::TempDir dir;
    const fs::path client = dir / "client";
    test::writeGameFolder(pathToUtf8(client));
    test::writeFile(client / "Cache" / "WDB" / "enUS" / "itemcache.wdb", "cache");
    for (const fs::path& p : {dir.path(), client, client / "Cache", client / "Cache" / "WDB"})
        fs::permissions(p, readOnlyFolder | fs::perms::owner_write);
    fs::permissions(client / "Cache" / "WDB" / "enUS", readOnlyFolder);

    const std::string error = test::runUnprivileged([&] { return launchProcess(pathToUtf8(client)).error.text(); });
    EXPECT_EQ(error.rfind("clear stale item cache: remove ", 0), 0u) << error;
    EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(client / "Cache" / "WDB" / "enUS" / "itemcache.wdb"), "cache");
}

// A Config.wtf the user may not write: the error comes through and the file keeps its content.
TEST(LaunchUnprivileged, AnUnwritableConfigKeepsItsContent)
{
    test::TempDir dir;
    const fs::path client = dir / "client";
    fs::create_directories(client / "Data" / "enUS");
    test::writeFile(client / "WTF" / "Config.wtf", "SET realmName \"Old\"");
    for (const fs::path& p : {dir.path(), client, client / "Data", client / "Data" / "enUS"})
        fs::permissions(p, readOnlyFolder | fs::perms::others_write | fs::perms::owner_write);
    fs::permissions(client / "WTF" / "Config.wtf", fs::perms::owner_read | fs::perms::others_read);

    const std::string error =
        test::runUnprivileged([&] { return configureRealmFiles(pathToUtf8(client), "logon", "PTR").text(); });
    EXPECT_EQ(error, "open " + pathToUtf8(client / "WTF" / "Config.wtf") + ": permission denied");
    EXPECT_EQ(test::readFile(client / "WTF" / "Config.wtf"), "SET realmName \"Old\"");
}

// A Config.wtf the user may write but not read is not taken for an empty file: rewriting it would keep one line of
// the player's settings.
TEST(LaunchUnprivileged, AnUnreadableConfigIsNotRewritten)
{
    test::TempDir dir;
    const fs::path client = dir / "client";
    const fs::path config = client / "WTF" / "Config.wtf";
    test::writeFile(config, "SET gxWindow \"1\"\r\nSET accountName \"old\"");
    for (const fs::path& p : {dir.path(), client})
        fs::permissions(p, readOnlyFolder);
    fs::permissions(client / "WTF", fs::perms::all);
    fs::permissions(config, fs::perms::others_write);

    const std::string error =
        test::runUnprivileged([&] { return rememberAccountName(pathToUtf8(client), "hero").text(); });
    EXPECT_EQ(error, "open " + pathToUtf8(config) + ": permission denied");
    EXPECT_EQ(test::readFile(config), "SET gxWindow \"1\"\r\nSET accountName \"old\"");
}

} // namespace
} // namespace orvane
