#include "system_clipboard.h"

#include "support/clipboard_win.h"

namespace orvane::ui::testing {

SeenClipboard seenClipboard()
{
    const test::ClipboardReading reading = test::readClipboard();
    return {QString::fromStdString(reading.text.value_or(std::string())), reading.marked()};
}

void copyAsPlayer(const QString& text)
{
    test::copyPlainText(text.toStdString());
}

} // namespace orvane::ui::testing
