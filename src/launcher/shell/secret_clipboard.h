#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QMimeData;
class QTime;

namespace orvane::ui {

// The clipboard entry that marks its text as a secret, so that clipboard managers keep it out of their history:
// "x-kde-passwordManagerHint" = "secret" (KDE Klipper and the managers that follow it), and on Windows the
// formats that keep it from clipboard monitors, the clipboard history and the cloud clipboard.
inline constexpr const char* passwordManagerHintFormat = "x-kde-passwordManagerHint";

QMimeData* secretClipboardData(const QString& text);

// Replaces the clipboard with the text, marked as a secret. UI thread only.
void copySecretToClipboard(const QString& text);

// A password the launcher put on the clipboard, for a limited time, as password managers do: after `keep` it is
// cleared if the clipboard still holds it (whatever the player copied since stays). Only a digest of the text is
// kept to recognise it. UI thread only.
class SecretClipboard final : public QObject {
    Q_OBJECT

public:
    explicit SecretClipboard(std::chrono::milliseconds keep = std::chrono::minutes(1), QObject* parent = nullptr);

    // Copies the secret and returns the time of day it will be cleared.
    QTime copy(const QString& secret);
    // Clears the clipboard now if it still holds the launcher's secret.
    void clearIfOurs();
    bool holdsOurs() const;

private:
    QTimer m_timer;
    QByteArray m_digest;
};

} // namespace orvane::ui
