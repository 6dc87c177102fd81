#pragma once

// The clipboard as the player's other programs find it: on Windows the system's own, which the launcher writes
// through the platform layer; elsewhere the one the window toolkit holds for the display server (offscreen Qt's, in
// these tests).

#include <QString>

namespace orvane::ui::testing {

struct SeenClipboard {
    QString text; // empty when the clipboard holds none
    // Marked as a secret the way that system's clipboard managers read it.
    bool markedSecret = false;
};

SeenClipboard seenClipboard();

// Puts the text on the clipboard as the player copies it in another program: unmarked.
void copyAsPlayer(const QString& text);

} // namespace orvane::ui::testing
