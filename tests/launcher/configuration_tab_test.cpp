/*
 * Checks that a settings tab mirrors the auto-update preference in one checkbox and writes user
 * changes back. Each test builds the tab over the fixture's record and a callback that appends
 * saved records to a list, so both the changed record and the number of saves can be seen. A click
 * or key press changes the record before the save runs. Syncing goes the other way, from record to
 * box.
 */
#include "launcher/tabs/configuration_tab.h"

#include "launcher/widgets/expected_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>

#include <vector>

namespace orvane::ui {
namespace {

struct ConfigurationTabTest : ::testing::Test {
    Settings record;
    std::vector<Settings> saved;
    // The callback captures the fixture, which outlives the tabs built as locals in the tests. It
    // stores a copy, so later edits to the record leave earlier saves unchanged.
    ConfigurationTab::SaveFunction save()
    {
        return [this](const Settings& s) { saved.push_back(s); };
    }
};

TEST_F(ConfigurationTabTest, ShowsTheTextsAndTheStoredPreference)
{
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
        // ASSERT ends the test here on failure, because the next lines dereference the heading.
        ASSERT_NE(heading, nullptr);
        EXPECT_TRUE(heading->font().bold());
        EXPECT_EQ(heading->palette().color(QPalette::WindowText), testing::expectedGold);
    }
    EXPECT_TRUE(saved.empty()) << "building the tab saves nothing";
}

// A toggle by the user changes the record and saves it whole; the box following the record saves nothing.
TEST_F(ConfigurationTabTest, AToggleSavesTheWholeRecordAndSyncingDoesNot)
{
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
    // A Qt button toggles on the release of Space, so a press alone would not change the record.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(tab.autoUpdateCheck(), &press);
    QApplication::sendEvent(tab.autoUpdateCheck(), &release);
    EXPECT_TRUE(record.AutoUpdate);
    EXPECT_EQ(saved.size(), 2u);

    record.AutoUpdate = false;
    // The box is still checked from the key press. Clearing it here must not count as a toggle, so
    // the save count stays at 2.
    tab.syncAutoUpdateChecks();
    EXPECT_FALSE(tab.autoUpdateCheck()->isChecked());
    EXPECT_EQ(saved.size(), 2u);
}

} // namespace
} // namespace orvane::ui
