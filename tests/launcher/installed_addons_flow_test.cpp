#include "launcher/flows/installed_addons_flow.h"

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

InstalledAddon recorded(bool withPrevious, bool removed)
{
    AddonRecord record;
    record.ID = "github:a/dbm";
    record.Name = "Deadly Boss Mods";
    record.Source = "GitHub";
    record.Installed.Version = "2.0";
    record.Installed.InstalledAt = "2026-12-14T19:02:11Z";
    record.Installed.Folders = {"DBM-Core"};
    if (withPrevious) {
        record.Previous = AddonVersionRecord();
        record.Previous->Version = "1.0";
        record.Previous->Folders = {"DBM-Core"};
        record.Previous->Backup = ".orvane-backup/addons/x";
    }
    return {"Deadly Boss Mods", "2.0", "30300", {"DBM-Core", "DBM-Party"}, record, removed};
}

TEST(InstalledControls, FollowWhatTheSelectedAddonAllows)
{
    const InstalledAddon byHand{"Bagnon", "1.7", "30300", {"Bagnon"}, std::nullopt, false};
    const InstalledAddon once = recorded(false, false);
    const InstalledAddon twice = recorded(true, false);
    const InstalledAddon removed = recorded(true, true);
    const struct {
        const char* name;
        bool busy;
        bool launcherBusy;
        const InstalledAddon* selected;
        InstalledControlStates expected;
        bool selectedHasUpdate = false;
        bool anyUpdate = false;
    } cases[] = {
        {"nothing selected", false, false, nullptr, {.refresh = true}},
        {"by hand", false, false, &byHand, {.refresh = true, .remove = true}},
        {"one version", false, false, &once, {.refresh = true, .remove = true}},
        {"two versions", false, false, &twice, {.refresh = true, .rollBack = true, .remove = true}},
        {"removed", false, false, &removed, {.refresh = true, .restore = true}},
        {"working", true, false, &twice, {.refresh = false}},
        {"another task", false, true, &twice, {.refresh = false}},
        {"an update elsewhere", false, false, &once, {.refresh = true, .remove = true, .updateAll = true}, false,
         true},
        {"its own update", false, false, &once, {.refresh = true, .remove = true, .update = true, .updateAll = true},
         true, true},
        {"an update while working", true, false, &once, {.refresh = false}, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(installedControlStatesFor(c.busy, c.launcherBusy, c.selected, c.selectedHasUpdate, c.anyUpdate),
                  c.expected)
            << c.name;
}

TEST(InstalledTexts, SayWhereAnAddonCameFromAndWhatARollBackReturnsTo)
{
    EXPECT_EQ(installedDetailText(recorded(true, false)),
              "Deadly Boss Mods \u00b7 folders: DBM-Core, DBM-Party \u00b7 GitHub version 2.0, installed 2026-12-14 "
              "19:02 UTC \u00b7 Roll back returns to version 1.0");
    EXPECT_EQ(installedDetailText({"Details", "9.2", "90200", {"Details"}, std::nullopt, false}),
              "Details \u00b7 folders: Details \u00b7 made for interface 90200, not 3.3.5a's 30300 \u00b7 installed by "
              "hand");
    EXPECT_EQ(installedTitleText(recorded(true, true)), "Deadly Boss Mods (removed)");
    EXPECT_EQ(installedSourceText({"Bagnon", "1.7", "30300", {"Bagnon"}, std::nullopt, false}), "manually installed");
}

TEST(InstalledTexts, SayWhatUpdatesFoundAndWhatTheyReplace)
{
    AddonUpdateState release;
    release.LatestVersion = "v2.1";
    EXPECT_EQ(installedDetailText(recorded(false, false), &release),
              "Deadly Boss Mods \u00b7 folders: DBM-Core, DBM-Party \u00b7 GitHub version 2.0, installed 2026-12-14 "
              "19:02 UTC \u00b7 Update available: v2.1");
    EXPECT_EQ(installedSummaryText(4, 0, {}), "4 addon(s) installed");
    EXPECT_EQ(installedSummaryText(4, 2, {"Atlas: repository returned 503", "DBM: timed out"}),
              "4 addon(s) installed \u00b7 2 update(s) available \u00b7 could not check for updates: Atlas: "
              "repository returned 503 (and 1 more)");
    EXPECT_EQ(updateConfirmationText({{"Atlas", {"Atlas/a.lua", "Atlas/b.lua", "Atlas/c.lua", "Atlas/d.lua"}}}),
              "You changed files since the launcher installed this addon:\n\u2022 Atlas: Atlas/a.lua, Atlas/b.lua, "
              "Atlas/c.lua and 1 more\n\nThe update replaces them. The changed copy goes to the launcher's backup, so "
              "Roll back returns to it.");
}

} // namespace
} // namespace orvane::ui
