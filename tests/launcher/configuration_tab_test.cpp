/*
 * Checks the tab that edits launcher preferences, on its own and without a main window. A test
 * fills a Settings record, builds the tab on it with a save callback that collects copies, then
 * works the controls by click, key or direct call. The tab writes into the caller's record, so the
 * tests compare three things: the control, the record and the list of saves. Changes made to the
 * record from outside reach the controls through syncWithRecord, which must not save. The last
 * test compares rendered images to see that keyboard focus is visible.
 */
#include "launcher/tabs/configuration_tab.h"

#include "launcher/theme/application_theme.h"
#include "launcher/widgets/expected_colours.h"

#include "event_wait.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <vector>

namespace orvane::ui {
namespace {

// The tab works on this record itself, so the record must outlive it; tabs are locals of the test
// bodies and are destroyed before the fixture's members.
struct ConfigurationTabTest : ::testing::Test {
    Settings record;
    std::vector<Settings> saved;
    ConfigurationTab::SaveFunction save()
    {
        // Stores a copy, so each entry keeps the record as it was at that save, whatever changes
        // later.
        return [this](const Settings& s) { saved.push_back(s); };
    }
};

TEST_F(ConfigurationTabTest, ShowsTheTextsAndTheStoredPreference)
{
    // Both values are tried, so a box that ignored the record and kept one fixed state would fail
    // in one of the two passes.
    for (bool stored : {true, false}) {
        record.AutoUpdate = stored;
        ConfigurationTab tab(record, save());
        EXPECT_EQ(tab.autoUpdateCheck()->isChecked(), stored);
        EXPECT_EQ(tab.autoUpdateCheck()->text(), QStringLiteral("Automatically install launcher updates at startup"));
        QStringList texts;
        const QLabel* heading = nullptr;
        for (const QLabel* label : tab.findChildren<QLabel*>()) {
            texts << label->text();
            if (label->text() == QStringLiteral("LAUNCHER SETTINGS"))
                heading = label;
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("Launcher behaviour")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Saved account passwords are copied to the clipboard at launch and "
                                                  "are never typed automatically.")));
        // Stops the test here when no label matched, since the next lines dereference the pointer.
        ASSERT_NE(heading, nullptr);
        EXPECT_TRUE(heading->font().bold());
        EXPECT_EQ(heading->palette().color(QPalette::WindowText), testing::expectedGold);
    }
    // The list is not cleared between the two passes, so this covers both tabs.
    EXPECT_TRUE(saved.empty()) << "building the tab saves nothing";
}

// A toggle by the user changes the record and saves it whole; the box following the record saves nothing.
TEST_F(ConfigurationTabTest, AToggleSavesTheWholeRecordAndSyncingDoesNot)
{
    // Neither field is touched by the toggle; filled in, they let the comparison with saved[0]
    // show that the save carries the whole record.
    record.ClientPath = "/games/wow";
    record.Environment = "orvane";
    ConfigurationTab tab(record, save());
    tab.show();

    tab.autoUpdateCheck()->click();
    EXPECT_FALSE(record.AutoUpdate);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], record);

    // From the keyboard too.
    tab.autoUpdateCheck()->setFocus();
    // A check box toggles when Space is released, so both events are needed. sendEvent delivers at
    // once and takes no ownership, which allows events on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(tab.autoUpdateCheck(), &press);
    QApplication::sendEvent(tab.autoUpdateCheck(), &release);
    EXPECT_TRUE(record.AutoUpdate);
    EXPECT_EQ(saved.size(), 2u);

    // Written behind the tab's back: the box is still checked from the key press until
    // syncWithRecord reads the record again, and the count of saves must stay at 2.
    record.AutoUpdate = false;
    tab.syncWithRecord();
    EXPECT_FALSE(tab.autoUpdateCheck()->isChecked());
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(ConfigurationTabTest, ShowsTheLaunchPreferencesAndTheLogFile)
{
    record.CloseAfterLaunch = true;
    // Lies inside the box's range of 3 to 30, so it is shown unclamped.
    record.AutoLoginDelay = 12;
    ConfigurationTab tab(record, save(), {"/state/orvane/launcher.log", [] {}, [] {}});
    EXPECT_EQ(tab.closeAfterLaunchCheck()->text(), QStringLiteral("Close the launcher after the game starts"));
    EXPECT_TRUE(tab.closeAfterLaunchCheck()->isChecked());
    QSpinBox* delay = tab.autoLoginDelayBox();
    EXPECT_EQ(delay->value(), 12);
    EXPECT_EQ(delay->minimum(), 3);
    EXPECT_EQ(delay->maximum(), 30);
    EXPECT_EQ(delay->suffix(), QStringLiteral(" s"));
    // No launch waits for the delay, and the control says so where the player and a screen reader find it.
    EXPECT_TRUE(delay->toolTip().contains(QStringLiteral("which this launcher does not do")))
        << delay->toolTip().toStdString();
    EXPECT_EQ(delay->accessibleDescription(), delay->toolTip());

    QLineEdit* file = tab.logFileField();
    EXPECT_EQ(file->text(), QStringLiteral("/state/orvane/launcher.log"));
    EXPECT_TRUE(file->isReadOnly());
    EXPECT_TRUE(tab.openLogButton()->isEnabled());
    EXPECT_TRUE(tab.copyDiagnosticsButton()->isEnabled());
    EXPECT_TRUE(tab.status().isEmpty());
    EXPECT_TRUE(saved.empty());

    // Each control is named for a screen reader, by itself or by the label that names it.
    const std::vector<std::pair<QWidget*, QString>> named = {
        {tab.autoUpdateCheck(), QStringLiteral("Automatically install launcher updates at startup")},
        {tab.closeAfterLaunchCheck(), QStringLiteral("Close the launcher after the game starts")},
        {delay, QStringLiteral("Automatic login delay in seconds")},
        {file, QStringLiteral("Log file")},
        {tab.openLogButton(), QStringLiteral("Open the folder of the launcher's log")},
        {tab.copyDiagnosticsButton(), QStringLiteral("Copy diagnostics for the server's staff to the clipboard")},
    };
    // StrongFocus means that the control takes focus from Tab as well as from a click.
    for (const auto& [widget, name] : named) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
        EXPECT_EQ(widget->focusPolicy(), Qt::StrongFocus) << name.toStdString();
    }

    // Without a log, nothing to open or copy from it.
    ConfigurationTab bare(record, save());
    // Built without the third argument, the tab has no log path: the field stays empty with a
    // placeholder, and both buttons are disabled.
    EXPECT_TRUE(bare.logFileField()->text().isEmpty());
    EXPECT_FALSE(bare.logFileField()->placeholderText().isEmpty());
    EXPECT_FALSE(bare.openLogButton()->isEnabled());
    EXPECT_FALSE(bare.copyDiagnosticsButton()->isEnabled());
}

// Each control changes its own field only and saves the whole record, from the mouse and from the keyboard.
TEST_F(ConfigurationTabTest, EachControlSavesItsOwnField)
{
    // One row pairs an action on the tab with the same change made by hand to a separate copy of
    // the record.
    struct Case {
        const char* name;
        std::function<void(ConfigurationTab&)> act;
        std::function<void(Settings&)> expected;
    };
    const auto key = [](QWidget* widget, Qt::Key k) {
        widget->setFocus();
        QTest::keyClick(widget, k);
    };
    // The delay cases start from the default of 8: arrow up gives 9, while page down steps by 10,
    // and 8 - 10 = -2 is held at the minimum of 3.
    const Case cases[] = {
        {"close after launch, clicked", [](ConfigurationTab& t) { t.closeAfterLaunchCheck()->click(); },
         [](Settings& s) { s.CloseAfterLaunch = true; }},
        {"close after launch, Space", [&](ConfigurationTab& t) { key(t.closeAfterLaunchCheck(), Qt::Key_Space); },
         [](Settings& s) { s.CloseAfterLaunch = true; }},
        {"delay, arrow up", [&](ConfigurationTab& t) { key(t.autoLoginDelayBox(), Qt::Key_Up); },
         [](Settings& s) { s.AutoLoginDelay = 9; }},
        {"delay, page down", [&](ConfigurationTab& t) { key(t.autoLoginDelayBox(), Qt::Key_PageDown); },
         [](Settings& s) { s.AutoLoginDelay = 3; }},
        {"delay, typed and Enter",
         [&](ConfigurationTab& t) {
             QSpinBox* box = t.autoLoginDelayBox();
             box->setFocus();
             // Selects the number so that typing replaces it; otherwise 25 would be inserted next
             // to the old digits.
             box->selectAll();
             QTest::keyClicks(box, QStringLiteral("25"));
             // Enter finishes the edit. The half-typed 2 is below the minimum of 3 and must not
             // reach the record, and the whole entry must count as one save.
             QTest::keyClick(box, Qt::Key_Return);
         },
         [](Settings& s) { s.AutoLoginDelay = 25; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh defaults for every case, so no case depends on what the one before it left in the
        // record.
        Settings stored;
        stored.ClientPath = "/games/wow";
        stored.Environment = "orvane";
        record = stored;
        saved.clear();
        ConfigurationTab tab(record, save());
        tab.show();
        tab.activateWindow();
        // Activation is asynchronous, and the key cases need the window active for setFocus to
        // give the control real focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
        c.act(tab);
        // Applies the expected change to the untouched copy; comparing whole records then also
        // catches a control that alters a field other than its own.
        c.expected(stored);
        EXPECT_EQ(record, stored);
        ASSERT_EQ(saved.size(), 1u) << "one save, when the player is done";
        EXPECT_EQ(saved[0], stored);
    }

    // The delay stays within its range, and following the record saves nothing.
    record.AutoLoginDelay = maxAutoLoginDelay;
    // The last case left its own save in the list, which would spoil the check for no saves below.
    saved.clear();
    ConfigurationTab tab(record, save());
    // The box already stands at its maximum, so the step changes no value and must cause no save.
    tab.autoLoginDelayBox()->stepUp();
    EXPECT_EQ(record.AutoLoginDelay, maxAutoLoginDelay);
    record.CloseAfterLaunch = true;
    record.AutoLoginDelay = 5;
    tab.syncWithRecord();
    EXPECT_TRUE(tab.closeAfterLaunchCheck()->isChecked());
    EXPECT_EQ(tab.autoLoginDelayBox()->value(), 5);
    EXPECT_TRUE(saved.empty());
}

// With the launcher's look: each control, reached with Tab, draws a frame that it does not draw without the focus.
TEST_F(ConfigurationTabTest, EveryControlShowsWhenTabBringsItTheFocus)
{
    applyOrvaneTheme(*qApp);
    ConfigurationTab tab(record, save(), {"/state/orvane/launcher.log", [] {}, [] {}});
    tab.resize(700, 500);
    tab.show();
    tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    // Listed in the order in which Tab is expected to visit them; the loops below rely on it.
    QWidget* const controls[] = {tab.autoUpdateCheck(), tab.closeAfterLaunchCheck(), tab.autoLoginDelayBox(),
                                 tab.logFileField(),    tab.openLogButton(),         tab.copyDiagnosticsButton()};
    // Reference images, taken before the walk starts, at the same size as the later ones.
    std::vector<QImage> unfocused;
    for (QWidget* control : controls)
        unfocused.push_back(control->grab().toImage());
    // Links each control to the one before it, which chains all six: 0 to 1, 1 to 2, up to 4 to 5.
    for (std::size_t i = 1; i < std::size(controls); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    // Starting on the last control makes the first Tab wrap round to controls[0], so the walk
    // covers the first one too.
    tab.copyDiagnosticsButton()->setFocus();
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i]->accessibleName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Ends the test on a wrong stop, because the next Tab is sent to whichever widget has the
        // focus and later comparisons would be off as well.
        ASSERT_EQ(QApplication::focusWidget(), controls[i]);
        EXPECT_NE(controls[i]->grab().toImage(), unfocused[i]);
    }
}

} // namespace
} // namespace orvane::ui
