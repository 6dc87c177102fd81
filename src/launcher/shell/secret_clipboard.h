#pragma once

#include "base/error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <chrono>

class QMimeData;

namespace orvane::ui {

// The clipboard entry that marks its text as a secret for the desktop's clipboard managers, where the window
// toolkit writes the clipboard (X11, Wayland): "x-kde-passwordManagerHint" = "secret", read by KDE Klipper and the
// managers that follow it. Windows has formats of its own for that, which the platform layer writes
// (platform/clipboard.h).
inline constexpr const char* passwordManagerHintFormat = "x-kde-passwordManagerHint";

// What the toolkit's clipboard is given: the text and the hint.
QMimeData* secretClipboardData(const QString& text);

// Replaces the clipboard with the text, marked as a secret: through the platform layer where it reaches the
// system's clipboard, else through Qt with secretClipboardData. UI thread only.
Error copySecretToClipboard(const QString& text);

// A password the launcher put on the clipboard, for a limited time, as password managers do: after `keep` it is
// cleared if the clipboard still holds it (whatever the player copied since stays). Only a digest of the text is
// kept to recognise it. UI thread only.
class SecretClipboard final : public QObject {
    Q_OBJECT

public:
    explicit SecretClipboard(std::chrono::milliseconds keep = std::chrono::minutes(1), QObject* parent = nullptr);

    // Copies the secret and returns the time of day it will be cleared. On failure the clipboard and a secret copied
    // before are left as they were.
    Result<QTime> copy(const QString& secret);
    // Clears the clipboard now if it still holds the launcher's secret. While another program keeps the clipboard
    // open, it tries again every second.
    void clearIfOurs();
    // A secret was copied and not yet cleared (nor found replaced when it was to be).
    bool holdsSecret() const { return !m_digest.isEmpty(); }

Q_SIGNALS:
    // The secret is gone from the clipboard: cleared, or replaced by something else before it was to be cleared.
    void secretCleared();

private:
    bool toolkitHoldsOurs() const;

    std::chrono::milliseconds m_keep;
    QTimer m_timer;
    QByteArray m_digest;
};

} // namespace orvane::ui
