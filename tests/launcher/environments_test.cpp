/*
 * Exercises the server selector: which environment is chosen, how its label and menu follow, and
 * when the choice is saved. Pure helpers are checked directly with tables. The stateful selector
 * runs inside a fixture whose view logs calls in order and whose save callback logs environment
 * IDs. Because the selector works on the fixture's own record and list, a test sets those up,
 * calls the selector, then compares the log, the record and the saves.
 */
#include "launcher/flows/environments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::ui {
namespace {

// Records what the selector was told, one line per call, in order.
class RecordingView : public ServerEnvironmentsView {
public:
    std::vector<std::string> events;
    std::vector<ServerMenuEntry> shownEntries;
    // Kept as state as well as logged, because the selector reads the current text before deciding
    // whether to replace it.
    std::string status = "Ready";

    void setServerName(const std::string& name) override { events.push_back("name " + name); }
    void showServerMenu(const std::vector<ServerMenuEntry>& entries) override
    {
        shownEntries = entries;
        events.push_back("show menu");
    }
    void hideServerMenu() override { events.push_back("hide menu"); }
    std::string statusText() const override { return status; }
    void setStatusText(const std::string& text) override
    {
        status = text;
        events.push_back("status " + text);
    }
};

// The shell state the selector works on, with a save that records the environment of every saved record.
struct SelectorFixture {
    // The selector is wired to stored, environments and view, so they are declared before it. Its
    // callbacks capture this fixture, so a fixture must stay where it was built: a copy would
    // still call back into the old object.
    Settings stored;
    std::vector<RealmEnvironment> environments = builtInEnvironments("logon.test");
    RecordingView view;
    std::vector<std::string> saved;
    bool contentUpToDate = false;
    ServerEnvironments selector{stored, environments, view,
                                [this](const Settings& s) { saved.push_back(s.Environment); },
                                [this] { return contentUpToDate; }};

    // Runs after the selector is constructed, so the tests rely on the selector reading
    // stored.Environment when it is called, not at construction.
    explicit SelectorFixture(std::string environment) { stored.Environment = std::move(environment); }
};

const RealmEnvironment realmA{"a", "Realm A", "a.test:3724", "Alpha"};
const RealmEnvironment realmB{"b", "Realm B", "b.test:3724", "Beta"};

TEST(Environments, BuiltInEnvironmentsAreThePtrAndDuskhollowOnTheLogonHost)
{
    std::vector<RealmEnvironment> expected{
        {"ptr", "PTR", "logon.test:3724", "PTR"},
        {"orvane", "Duskhollow", "logon.test:3724", "Duskhollow"},
    };
    EXPECT_EQ(builtInEnvironments("logon.test"), expected);
}

TEST(Environments, OnlyAnEmptyStoredEnvironmentBecomesPtr)
{
    struct TestCase {
        std::string stored;
        std::string expected;
    };
    // "x" matches no built-in ID but stays as it is: this step fills a gap, and repairing unknown
    // IDs is left to refreshServerButtons().
    for (const TestCase& c : std::vector<TestCase>{{"", "ptr"}, {"orvane", "orvane"}, {"PTR", "PTR"}, {"x", "x"}}) {
        Settings s;
        s.Environment = c.stored;
        applyDefaultEnvironment(s);
        EXPECT_EQ(s.Environment, c.expected) << "stored " << c.stored;
    }
}

TEST(Environments, StartUpLabelRepairsAnUnknownStoredEnvironment)
{
    struct TestCase {
        std::string stored;
        std::string shown;
        std::string selected;
        std::vector<std::string> saved;
    };
    std::vector<TestCase> cases{
        {"ptr", "PTR", "ptr", {}},
        {"orvane", "Duskhollow", "orvane", {}},
        // IDs compare exactly: another letter case is another, unknown ID.
        {"PTR", "PTR", "ptr", {"ptr"}},
        {"Orvane", "PTR", "ptr", {"ptr"}},
        {"retired-realm", "PTR", "ptr", {"ptr"}},
        {"", "PTR", "ptr", {"ptr"}},
    };
    for (const TestCase& c : cases) {
        SelectorFixture f(c.stored);
        // For "retired-realm" the lookup fails, so the first environment is taken: the record
        // turns to "ptr", one save follows and the label reads "PTR". A known ID gives the label
        // event without a save.
        f.selector.refreshServerButtons();
        EXPECT_EQ(f.view.events, std::vector<std::string>{"name " + c.shown}) << "stored " << c.stored;
        EXPECT_EQ(f.stored.Environment, c.selected) << "stored " << c.stored;
        EXPECT_EQ(f.saved, c.saved) << "stored " << c.stored;
    }
}

TEST(Environments, AnEmptyListShowsNoNameAndSavesNothing)
{
    SelectorFixture f("ptr");
    // With no first entry to fall back on, the label becomes empty but the stored ID is kept, so
    // it can still match a list that arrives later.
    f.environments.clear();
    f.selector.refreshServerButtons();
    EXPECT_EQ(f.view.events, std::vector<std::string>{"name "});
    EXPECT_EQ(f.stored.Environment, "ptr");
    EXPECT_TRUE(f.saved.empty());
    EXPECT_FALSE(f.selector.selectedEnvironment());
}

TEST(Environments, ManifestRealmsMergeWithTheStoredChoice)
{
    // Shares the built-in ID but has its own name, so the label "Test Realm" proves that the entry
    // came from the manifest list.
    const RealmEnvironment realmPtr{"ptr", "Test Realm", "ptr.test:3724", "Tester"};
    struct TestCase {
        std::string name;
        std::vector<RealmEnvironment> realms;
        std::string defaultId;
        std::string stored;
        std::vector<RealmEnvironment> environments;
        std::vector<std::string> events;
        std::string selected;
        std::vector<std::string> saved;
        // Separates a "ptr" that was picked from one filled in by default. Both look the same in
        // Environment, so this flag decides whether the manifest default may replace it.
        bool choiceStored = true; // false: the settings file named no environment
    };
    std::vector<RealmEnvironment> builtIn = builtInEnvironments("logon.test");
    // The rows fix an order of precedence: a stored choice found in the new list, then a manifest
    // default found there, then the first realm. With choiceStored false, a listed default comes
    // before the stored ID. Falling back to the first realm saves, while taking the default does
    // not. An empty realm list changes nothing, so even the unknown "gone" stays and no label is
    // set.
    std::vector<TestCase> cases{
        // The default is taken in memory only; the file keeps "ptr" until the next save.
        {"default among the realms", {realmA, realmB}, "b", "ptr", {realmA, realmB}, {"name Realm B"}, "b", {}},
        {"default not among the realms", {realmA, realmB}, "c", "ptr", {realmA, realmB}, {"name Realm A"}, "a", {"a"}},
        {"no default", {realmA, realmB}, "", "ptr", {realmA, realmB}, {"name Realm A"}, "a", {"a"}},
        {"stored choice among the realms", {realmA, realmB}, "b", "a", {realmA, realmB}, {"name Realm A"}, "a", {}},
        {"realm with the built-in ID",
         {realmA, realmPtr},
         "a",
         "ptr",
         {realmA, realmPtr},
         {"name Test Realm"},
         "ptr",
         {}},
        // A player who never chose gets the operator's default, not the built-in one.
        {"built-in default never chosen",
         {realmA, realmPtr},
         "a",
         "ptr",
         {realmA, realmPtr},
         {"name Realm A"},
         "a",
         {},
         false},
        {"never chosen, default not among the realms",
         {realmA, realmPtr},
         "c",
         "ptr",
         {realmA, realmPtr},
         {"name Test Realm"},
         "ptr",
         {},
         false},
        {"no realms", {}, "b", "orvane", builtIn, {}, "orvane", {}},
        {"no realms and an unknown choice", {}, "b", "gone", builtIn, {}, "gone", {}},
    };
    for (const TestCase& c : cases) {
        SelectorFixture f(c.stored);
        f.selector.setEnvironmentStored(c.choiceStored);
        f.selector.applyManifestEnvironments(c.realms, c.defaultId);
        EXPECT_EQ(f.environments, c.environments) << c.name;
        EXPECT_EQ(f.view.events, c.events) << c.name;
        EXPECT_EQ(f.stored.Environment, c.selected) << c.name;
        EXPECT_EQ(f.saved, c.saved) << c.name;
    }
}

TEST(Environments, APickedEnvironmentIsAChoiceTheManifestDefaultNoLongerOverrides)
{
    const RealmEnvironment realmPtr{"ptr", "Test Realm", "ptr.test:3724", "Tester"};
    SelectorFixture f("ptr");
    f.selector.setEnvironmentStored(false);
    // Picking the ID already in place still sets the flag. With the same realms and default, an
    // unchosen "ptr" moves to "a" in the table above; here it stays.
    f.selector.selectEnvironment("ptr");
    EXPECT_TRUE(f.selector.environmentStored());
    f.selector.applyManifestEnvironments({realmA, realmPtr}, "a");
    EXPECT_EQ(f.stored.Environment, "ptr");
}

TEST(Environments, TheFirstOfTwoRealmsWithOneIdIsTheSelectedOne)
{
    const RealmEnvironment twin{"a", "Twin of A", "twin.test:3724", "Twin"};
    SelectorFixture f("a");
    // IDs in a manifest may repeat. Lookup and menu both settle on the first match, so one entry
    // is marked although two carry "a".
    f.selector.applyManifestEnvironments({realmB, realmA, twin}, "b");
    EXPECT_EQ(f.view.events, std::vector<std::string>{"name Realm A"});
    ASSERT_TRUE(f.selector.selectedEnvironment());
    EXPECT_EQ(*f.selector.selectedEnvironment(), realmA);
    std::vector<ServerMenuEntry> expected{{"b", "Realm B", false}, {"a", "Realm A", true}, {"a", "Twin of A", false}};
    EXPECT_EQ(serverMenuEntries(f.environments, "a"), expected);
}

TEST(Environments, MenuListsEveryEnvironmentInOrderAndMarksTheSelectedOne)
{
    std::vector<RealmEnvironment> builtIn = builtInEnvironments("logon.test");
    EXPECT_EQ(serverMenuEntries(builtIn, "ptr"),
              (std::vector<ServerMenuEntry>{{"ptr", "PTR", true}, {"orvane", "Duskhollow", false}}));
    EXPECT_EQ(serverMenuEntries(builtIn, "orvane"),
              (std::vector<ServerMenuEntry>{{"ptr", "PTR", false}, {"orvane", "Duskhollow", true}}));
    EXPECT_EQ(serverMenuEntries(builtIn, "Orvane"),
              (std::vector<ServerMenuEntry>{{"ptr", "PTR", false}, {"orvane", "Duskhollow", false}}));
    EXPECT_TRUE(serverMenuEntries({}, "ptr").empty());
}

TEST(Environments, MenuSitsDirectlyAboveTheServerButton)
{
    struct TestCase {
        LayoutPoint button;
        double width;
        std::size_t entries;
        LayoutRect menu;
    };
    // Each entry adds 42 to the height, and the menu's bottom edge meets the button's top: two
    // entries give 84, so y is 680 - 84 = 596. The x and width pass through unchanged.
    std::vector<TestCase> cases{
        {{900, 680}, 150, 2, {900, 596, 150, 84}},
        {{20.5, 700}, 180, 3, {20.5, 574, 180, 126}},
        {{900, 680}, 150, 1, {900, 638, 150, 42}},
    };
    for (const TestCase& c : cases)
        EXPECT_EQ(serverMenuPlacement(c.button, c.width, c.entries), c.menu) << c.entries << " entries";
}

TEST(Environments, TappingServerTwiceOpensAndClosesTheMenu)
{
    SelectorFixture f("orvane");
    EXPECT_FALSE(f.selector.menuOpen());
    f.selector.openServerMenu();
    EXPECT_TRUE(f.selector.menuOpen());
    EXPECT_EQ(f.view.shownEntries,
              (std::vector<ServerMenuEntry>{{"ptr", "PTR", false}, {"orvane", "Duskhollow", true}}));
    // The same call acts as a toggle, so it hides a menu that is already open. Opening and closing
    // leave the choice alone, hence no label event and no save.
    f.selector.openServerMenu();
    EXPECT_FALSE(f.selector.menuOpen());
    f.selector.openServerMenu();
    f.selector.closeServerMenu();
    EXPECT_FALSE(f.selector.menuOpen());
    EXPECT_EQ(f.view.events, (std::vector<std::string>{"show menu", "hide menu", "show menu", "hide menu"}));
    EXPECT_TRUE(f.saved.empty());
}

TEST(Environments, RealmsArrivingWhileTheMenuIsOpenLeaveItsEntries)
{
    SelectorFixture f("ptr");
    f.selector.openServerMenu();
    f.selector.applyManifestEnvironments({realmA, realmB}, "b");
    EXPECT_TRUE(f.selector.menuOpen());
    // The menu is not shown again, so it still offers the built-in entries while the label already
    // names a new realm. That is how "orvane" can be picked below.
    EXPECT_EQ(f.view.events, (std::vector<std::string>{"show menu", "name Realm B"}));

    // An entry of the old list that the new one lacks: the choice is saved, then repaired to the first realm.
    f.selector.selectEnvironment("orvane");
    EXPECT_EQ(f.saved, (std::vector<std::string>{"orvane", "a"}));
    EXPECT_EQ(f.stored.Environment, "a");
    EXPECT_FALSE(f.selector.menuOpen());
}

TEST(Environments, ChoosingAnEntrySavesRelabelsAndClosesTheMenu)
{
    struct TestCase {
        std::string stored;
        std::string chosen;
        std::string shown;
    };
    // Choosing the current environment still saves.
    for (const TestCase& c : std::vector<TestCase>{{"ptr", "orvane", "Duskhollow"}, {"ptr", "ptr", "PTR"}}) {
        SelectorFixture f(c.stored);
        f.selector.openServerMenu();
        f.selector.selectEnvironment(c.chosen);
        EXPECT_EQ(f.stored.Environment, c.chosen);
        EXPECT_EQ(f.saved, std::vector<std::string>{c.chosen});
        EXPECT_EQ(f.view.events, (std::vector<std::string>{"show menu", "name " + c.shown, "hide menu"}));
        EXPECT_FALSE(f.selector.menuOpen());
    }
}

TEST(Environments, ChoosingAnEntryCorrectsOnlyALaunchError)
{
    struct TestCase {
        std::string status;
        bool contentUpToDate;
        std::string after;
    };
    const std::string changed = "Server changed. Complete verification before playing.";
    // The match is on the prefix "launch error:", ignoring letter case but needing the colon and
    // no leading space. "Launcher update error: x" therefore keeps its text. On a match,
    // contentUpToDate picks between the two replacement texts.
    std::vector<TestCase> cases{
        {"Launch error: wow.exe not found", true, "Client ready"},
        {"Launch error: wow.exe not found", false, changed},
        {"LAUNCH ERROR: x", false, changed},
        {"launch error:", true, "Client ready"},
        {"Launch stopped: client not validated", true, "Launch stopped: client not validated"},
        {"Launcher update error: x", false, "Launcher update error: x"},
        {" Launch error: x", false, " Launch error: x"},
        {"Launch error x", false, "Launch error x"},
        {"Ready", true, "Ready"},
        {"", false, ""},
    };
    for (const TestCase& c : cases) {
        // No value means the status line is left alone, which differs from setting it to an empty
        // string: the "" row expects no value.
        std::optional<std::string> expected;
        if (c.after != c.status)
            expected = c.after;
        EXPECT_EQ(statusAfterServerChange(c.status, c.contentUpToDate), expected) << c.status;

        // Runs the same row through the selector. Status and contentUpToDate are set after
        // construction, so selectEnvironment() has to ask for both at the time of the pick.
        SelectorFixture f("ptr");
        f.view.status = c.status;
        f.contentUpToDate = c.contentUpToDate;
        f.selector.selectEnvironment("orvane");
        EXPECT_EQ(f.view.status, c.after) << c.status;
        // The status line changes last, after the menu is closed.
        if (expected) {
            EXPECT_EQ(f.view.events.back(), "status " + c.after) << c.status;
        } else {
            EXPECT_EQ(f.view.events.back(), "hide menu") << c.status;
        }
    }
}

} // namespace
} // namespace orvane::ui
