// The secret on the system clipboard, as other programs find it: read by a program of its own (read_clipboard),
// once or as a clipboard monitor.

#include "platform/clipboard.h"

#include "support/clipboard_win.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {
namespace {

test::ClipboardReading readElsewhere()
{
    test::ClipboardReading reading = test::readClipboardElsewhere(ORVANE_READ_CLIPBOARD);
    EXPECT_TRUE(reading.opened) << "the reader could not open the clipboard";
    return reading;
}

void expectMarkedSecret(const test::ClipboardReading& reading, const std::string& text)
{
    // By their bare names, and nothing else registered: what the clipboard held before is gone.
    EXPECT_EQ(reading.registeredFormats(), test::clipboardMarkerFormats);
    for (const std::string& marker : test::clipboardMarkerFormats)
        EXPECT_EQ(reading.markers.at(marker), "dword 0") << marker;
    EXPECT_EQ(reading.text, text);
}

TEST(SecretTextOnTheClipboard, AnotherProgramFindsTheTextWithTheMarkers)
{
    for (const char* text : {"hunter2", " p\u00e4ss w\u00f6rd ", "\u5bc6\u7801", "\U0001F511 key"}) {
        SCOPED_TRACE(text);
        test::copyPlainText("before", "Orvane Test Leftover");
        const Error copied = copySecretText(text);
        ASSERT_TRUE(copied.ok()) << copied.text();
        expectMarkedSecret(readElsewhere(), text);
    }
}

// A monitor reads the clipboard when its change is announced: the markers must be there by the first
// announcement, and the copy must make no second one.
TEST(SecretTextOnTheClipboard, AMonitorFindsTheMarkersAtTheFirstChange)
{
    test::copyPlainText("before");
    test::ClipboardMonitor monitor(ORVANE_READ_CLIPBOARD);
    ASSERT_TRUE(copySecretText("hunter2").ok());
    const test::ClipboardReading seen = monitor.firstChange();
    ASSERT_TRUE(seen.opened) << "the monitor saw no change";
    expectMarkedSecret(seen, "hunter2");
    EXPECT_EQ(seen.laterChanges, 0);
}

TEST(SecretTextOnTheClipboard, ATextWithANulIsRefusedAndTheClipboardKept)
{
    test::copyPlainText("before");
    EXPECT_TRUE(copySecretText(std::string_view("pass\0word", 9)).failed());
    EXPECT_EQ(readElsewhere().text, "before");
}

TEST(SecretTextOnTheClipboard, AClipboardHeldOpenElsewhereIsBusy)
{
    test::copyPlainText("before");
    {
        test::ClipboardHold hold;
        const Error copied = copySecretText("hunter2");
        EXPECT_TRUE(copied.is(clipboardBusy)) << copied.text();
        const Result<bool> cleared = clearSecretTextIf([](std::string_view) { return true; });
        EXPECT_TRUE(cleared.error.is(clipboardBusy)) << cleared.error.text();
    }
    EXPECT_EQ(readElsewhere().text, "before");
    // Once the clipboard is let go, the same call goes through.
    ASSERT_TRUE(copySecretText("hunter2").ok());
    expectMarkedSecret(readElsewhere(), "hunter2");
}

// The clipboard is emptied only when it still holds the secret: marked, and with a text the caller accepts.
TEST(SecretTextOnTheClipboard, ClearsOnlyTheSecretItRecognises)
{
    const std::string secret = "p\u00e4ss \u5bc6";
    struct Case {
        const char* name;
        bool copiedAsSecret; // else the player copied the same text from another program, unmarked
        bool accepted;
        bool cleared;
    };
    const Case cases[] = {
        {"our secret", true, true, true},
        {"a secret with another text", true, false, false},
        {"the same text, unmarked", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.copiedAsSecret)
            ASSERT_TRUE(copySecretText(secret).ok());
        else
            test::copyPlainText(secret);
        std::vector<std::string> handed;
        const Result<bool> cleared = clearSecretTextIf([&](std::string_view text) {
            handed.emplace_back(text);
            return c.accepted;
        });
        ASSERT_TRUE(cleared.ok()) << cleared.error.text();
        EXPECT_EQ(cleared.value, c.cleared);
        EXPECT_EQ(handed, c.copiedAsSecret ? std::vector<std::string>{secret} : std::vector<std::string>{});
        const test::ClipboardReading after = readElsewhere();
        if (c.cleared)
            EXPECT_TRUE(after.formats.empty() && !after.text) << after.formats.size() << " formats";
        else
            EXPECT_EQ(after.text, secret);
    }
}

} // namespace
} // namespace orvane::platform
