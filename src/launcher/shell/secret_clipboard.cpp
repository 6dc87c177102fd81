/*
 * Puts a secret on the clipboard marked as sensitive and removes it after a set time unless
 * something else has replaced it. A copy stores only the text's digest and starts a single-shot
 * timer; the timeout compares the clipboard with that digest before clearing. All of it must run
 * on the GUI thread.
 */
#include "launcher/shell/secret_clipboard.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace orvane::ui {

QMimeData* secretClipboardData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(passwordManagerHintFormat), QByteArrayLiteral("secret"));
#ifdef _WIN32
    // Registered clipboard formats, reached through Qt's Windows MIME names. The first counts by its presence;
    // the other two hold a DWORD that must be 0.
    const QByteArray zeroDword(4, '\0');
    data->setData(
        QStringLiteral("application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\""),
        zeroDword);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""), zeroDword);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\""), zeroDword);
#endif
    return data;
}

void copySecretToClipboard(const QString& text)
{
    Q_ASSERT(QThread::currentThread() == QGuiApplication::instance()->thread());
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(secretClipboardData(text));
}

namespace {

QByteArray digestOf(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

SecretClipboard::SecretClipboard(std::chrono::milliseconds keep, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(keep);
    connect(&m_timer, &QTimer::timeout, this, &SecretClipboard::clearIfOurs);
}

QTime SecretClipboard::copy(const QString& secret)
{
    copySecretToClipboard(secret);
    m_digest = digestOf(secret);
    // Starting a running timer restarts it, so a second copy gets the full interval.
    m_timer.start();
    // QTime wraps at midnight: 23:59:30 plus 60000 ms gives 00:00:30.
    return QTime::currentTime().addMSecs(m_timer.interval());
}

bool SecretClipboard::holdsOurs() const
{
    if (m_digest.isEmpty())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Both the hint and the digest must match, so the same text copied from a program that sets no
    // hint is left alone.
    return data && data->data(QString::fromLatin1(passwordManagerHintFormat)) == QByteArrayLiteral("secret") &&
           digestOf(data->text()) == m_digest;
}

void SecretClipboard::clearIfOurs()
{
    m_timer.stop();
    if (holdsOurs())
        QGuiApplication::clipboard()->clear();
    // Forgotten even when the clipboard was left alone, so holdsOurs() stays false until the next
    // copy.
    m_digest.clear();
}

} // namespace orvane::ui
