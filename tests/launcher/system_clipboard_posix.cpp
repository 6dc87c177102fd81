#include "system_clipboard.h"

#include "launcher/shell/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orvane::ui::testing {

SeenClipboard seenClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    return {data->text(), data->data(QString::fromLatin1(passwordManagerHintFormat)) == QByteArrayLiteral("secret")};
}

void copyAsPlayer(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace orvane::ui::testing
