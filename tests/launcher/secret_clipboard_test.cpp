/*
 * Copies passwords to the system clipboard and checks that the text arrives unchanged and with the
 * marks that tell clipboard managers to treat it as a secret. The clipboard belongs to
 * QGuiApplication, so an application object has to exist before these tests run.
 */
#include "launcher/shell/secret_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace orvane::ui {
namespace {

TEST(SecretClipboard, HoldsTheTextMarkedAsASecret)
{
    // Outer spaces and letters beyond ASCII have to survive the copy.
    for (const QString& password :
         {QStringLiteral("hunter2"), QStringLiteral(" p\u00e4ss w\u00f6rd "), QStringLiteral("\u5bc6\u7801")}) {
        // Put there first so that a copy that did nothing would be noticed.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        copySecretToClipboard(password);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), password);
        EXPECT_EQ(data->data(QString::fromLatin1(passwordManagerHintFormat)), QByteArrayLiteral("secret"));
    }
}

TEST(SecretClipboard, TheDataCarriesOnlyTheTextAndTheMarkers)
{
    // The caller owns the data as long as no clipboard has taken it over.
    const std::unique_ptr<QMimeData> data(secretClipboardData(QStringLiteral("pw")));
    QStringList expected{QStringLiteral("text/plain"), QStringLiteral("x-kde-passwordManagerHint")};
#ifdef _WIN32
    // Qt wraps the names of native Windows formats in this MIME form.
    for (const char* format :
         {"ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"})
        expected << QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1StringView(format));
    EXPECT_EQ(data->data(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\"")),
              QByteArray(4, '\0'));
    EXPECT_EQ(data->data(QStringLiteral("application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\"")),
              QByteArray(4, '\0'));
#endif
    QStringList formats = data->formats();
    // Both lists are sorted because only the set of formats matters, not their order.
    formats.sort();
    expected.sort();
    EXPECT_EQ(formats, expected);
    EXPECT_EQ(data->text(), QStringLiteral("pw"));
}

} // namespace
} // namespace orvane::ui
