// The launcher's own copy of a password, as Windows' clipboard monitors and other programs find it: read by a
// program of its own (read_clipboard).

#include "launcher/shell/secret_clipboard.h"

#include "platform/clipboard.h"

#include "event_wait.h"
#include "system_clipboard.h"

#include "support/clipboard_win.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orvane::ui {
namespace {

using testing::seenClipboard;
using testing::waitUntil;

const QString password = QStringLiteral("pa55 w\u00f6rd");

TEST(SecretClipboardOnWindows, AMonitorFindsThePasswordWithTheMarkersByTheirBareNames)
{
    testing::copyAsPlayer(QStringLiteral("before"));
    SecretClipboard clipboard(std::chrono::minutes(1));
    test::ClipboardMonitor monitor(ORVANE_READ_CLIPBOARD);
    const Result<QTime> copied = clipboard.copy(password);
    ASSERT_TRUE(copied.ok()) << copied.error.text();

    const test::ClipboardReading seen = monitor.firstChange();
    ASSERT_TRUE(seen.opened) << "the monitor saw no change";
    // Only the three formats are registered ones: none under Qt's MIME names, nothing of what was there before.
    EXPECT_EQ(seen.registeredFormats(), test::clipboardMarkerFormats);
    EXPECT_TRUE(seen.marked());
    EXPECT_EQ(seen.text, password.toStdString());
    EXPECT_EQ(seen.laterChanges, 0) << "the markers came in a transaction of their own";

    clipboard.clearIfOurs();
    const test::ClipboardReading cleared = test::readClipboardElsewhere(ORVANE_READ_CLIPBOARD);
    ASSERT_TRUE(cleared.opened);
    EXPECT_TRUE(cleared.formats.empty()) << cleared.formats.size() << " formats left";
}

// Another program that keeps the clipboard open delays the clearing, never cancels it; a copy meanwhile fails and
// leaves the earlier password, and its clearing, as they were.
TEST(SecretClipboardOnWindows, AClipboardHeldOpenElsewhereIsClearedOnceLetGo)
{
    SecretClipboard clipboard(std::chrono::minutes(1));
    ASSERT_TRUE(clipboard.copy(password).ok());
    {
        test::ClipboardHold hold;
        const Result<QTime> second = clipboard.copy(QStringLiteral("another"));
        EXPECT_TRUE(second.error.is(platform::clipboardBusy)) << second.error.text();
        clipboard.clearIfOurs();
    }
    // The next try comes from the event loop, which has not run since.
    EXPECT_EQ(seenClipboard().text, password);
    EXPECT_TRUE(waitUntil([] { return seenClipboard().text.isEmpty(); }, std::chrono::seconds(20)));
}

} // namespace
} // namespace orvane::ui
