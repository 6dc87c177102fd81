#pragma once

#include <QString>

class QMimeData;

namespace orvane::ui {

// The clipboard entry that marks its text as a secret, so that clipboard managers keep it out of their history:
// "x-kde-passwordManagerHint" = "secret" (KDE Klipper and the managers that follow it), and on Windows the
// formats that keep it from clipboard monitors, the clipboard history and the cloud clipboard.
inline constexpr const char* passwordManagerHintFormat = "x-kde-passwordManagerHint";

QMimeData* secretClipboardData(const QString& text);

// Replaces the clipboard with the text, marked as a secret. UI thread only.
void copySecretToClipboard(const QString& text);

} // namespace orvane::ui
