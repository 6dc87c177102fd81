#include "launcher/shell/secret_clipboard.h"

#include "system_clipboard.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include <memory>

namespace orvane::ui {
namespace {

using testing::copyAsPlayer;
using testing::seenClipboard;

TEST(SecretClipboard, HoldsTheTextMarkedAsASecret)
{
    for (const QString& password :
         {QStringLiteral("hunter2"), QStringLiteral(" p\u00e4ss w\u00f6rd "), QStringLiteral("\u5bc6\u7801")}) {
        copyAsPlayer(QStringLiteral("something else"));
        const Error copied = copySecretToClipboard(password);
        ASSERT_TRUE(copied.ok()) << copied.text();
        const testing::SeenClipboard seen = seenClipboard();
        EXPECT_EQ(seen.text, password);
        EXPECT_TRUE(seen.markedSecret);
    }
}

// What the window toolkit's clipboard is given where the toolkit writes it.
TEST(SecretClipboard, TheDataCarriesOnlyTheTextAndTheMarkers)
{
    const std::unique_ptr<QMimeData> data(secretClipboardData(QStringLiteral("pw")));
    QStringList formats = data->formats();
    formats.sort();
    EXPECT_EQ(formats, (QStringList{QStringLiteral("text/plain"), QStringLiteral("x-kde-passwordManagerHint")}));
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    EXPECT_EQ(data->text(), QStringLiteral("pw"));
}

} // namespace
} // namespace orvane::ui
