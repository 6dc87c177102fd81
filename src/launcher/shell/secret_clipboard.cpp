/*
 * Puts a secret on the clipboard and removes it once its time is up, unless something else has
 * replaced it. Copying and clearing both go through the platform layer first, and turn to Qt's
 * clipboard only when it answers clipboardThroughToolkit. A successful copy stores a digest and
 * starts a one-shot timer; the clearing step compares the clipboard with that digest, and an empty
 * digest means nothing is pending.
 */
#include "launcher/shell/secret_clipboard.h"

#include "platform/clipboard.h"

#include <QByteArrayView>
#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <string_view>

namespace orvane::ui {

namespace {

constexpr std::chrono::seconds busyRetry(1);

QByteArray digestOf(QByteArrayView utf8)
{
    return QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
}

} // namespace

QMimeData* secretClipboardData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(passwordManagerHintFormat), QByteArrayLiteral("secret"));
    return data;
}

Error copySecretToClipboard(const QString& text)
{
    Q_ASSERT(QThread::currentThread() == QGuiApplication::instance()->thread());
    const QByteArray utf8 = text.toUtf8();
    const Error copied = platform::copySecretText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!copied.is(platform::clipboardThroughToolkit))
        return copied;
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(secretClipboardData(text));
    return {};
}

SecretClipboard::SecretClipboard(std::chrono::milliseconds keep, QObject* parent) : QObject(parent), m_keep(keep)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SecretClipboard::clearIfOurs);
}

Result<QTime> SecretClipboard::copy(const QString& secret)
{
    if (Error e = copySecretToClipboard(secret); e.failed())
        return Result<QTime>::failure(e);
    // Reached only after a successful copy, so a failed one leaves the earlier secret's digest and
    // timer running.
    m_digest = digestOf(secret.toUtf8());
    m_timer.start(m_keep);
    // Wraps at midnight: 23:59:30 plus 60000 ms gives 00:00:30.
    return {QTime::currentTime().addMSecs(static_cast<int>(m_keep.count())), {}};
}

bool SecretClipboard::toolkitHoldsOurs() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->data(QString::fromLatin1(passwordManagerHintFormat)) == QByteArrayLiteral("secret") &&
           digestOf(data->text().toUtf8()) == m_digest;
}

void SecretClipboard::clearIfOurs()
{
    m_timer.stop();
    if (m_digest.isEmpty())
        return;
    const Result<bool> cleared = platform::clearSecretTextIf([this](std::string_view utf8) {
        return digestOf(QByteArrayView(utf8.data(), qsizetype(utf8.size()))) == m_digest;
    });
    // The digest stays, so holdsSecret() remains true and the retry can still recognise the text.
    if (cleared.error.is(platform::clipboardBusy)) {
        m_timer.start(busyRetry);
        return;
    }
    if (cleared.error.is(platform::clipboardThroughToolkit) && toolkitHoldsOurs())
        QGuiApplication::clipboard()->clear();
    // Emptied before the signal, so that a directly connected slot already sees holdsSecret() as
    // false.
    m_digest.clear();
    Q_EMIT secretCleared();
}

} // namespace orvane::ui
