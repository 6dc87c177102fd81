#include "launcher/shell/secret_clipboard.h"

#include <QClipboard>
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

} // namespace orvane::ui
