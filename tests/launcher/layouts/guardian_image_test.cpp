/*
 * Checks how PNG bytes become the 206 by 650 statue bitmap: the picture is scaled to 346 by 690
 * and only its right columns and top rows are kept. Images built pixel by pixel are encoded to PNG
 * in memory and passed through the clipping, so positions and edges can be compared with the
 * source. Bytes that do not decode have to give a bitmap of the same size with nothing visible,
 * and the embedded picture has to show both solid and clear pixels.
 */
#include "launcher/layouts/guardian_image.h"

#include "launcher/assets/assets.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>

namespace orvane::ui {
namespace {

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

bool fullyTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

TEST(GuardianImage, UndecodableBytesGiveATransparentBitmap)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArrayLiteral("not a png at all"),
                                    QByteArrayLiteral("\x89PNG\r\n\x1a\n truncated header")}) {
        const QImage image = clippedGuardianImage(bytes);
        EXPECT_EQ(image.size(), QSize(206, 650));
        EXPECT_TRUE(fullyTransparent(image)) << bytes.size() << " bytes";
    }
}

TEST(GuardianImage, KeepsTheRightColumnsAndTopRowsOfTheScaledImage)
{
    // At the scaled size itself the filter changes nothing, so every kept pixel names its source position.
    QImage source(346, 690, QImage::Format_RGBA8888);
    // Red and green hold the low eight bits of x and y, blue the bits above them: (345, 649)
    // becomes red 89, green 137, blue 1 | 2 << 4 = 33. No two positions share a colour, so a shift
    // in either direction shows.
    for (int y = 0; y < 690; ++y)
        for (int x = 0; x < 346; ++x)
            source.setPixelColor(x, y, QColor(x & 0xFF, y & 0xFF, (x >> 8) | ((y >> 8) << 4), 255));
    const QImage image = clippedGuardianImage(pngOf(source));
    ASSERT_EQ(image.size(), QSize(206, 650));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    // 346 - 206 = 140 columns go on the left and 40 rows at the bottom, so only x is shifted.
    for (const QPoint p : {QPoint(0, 0), QPoint(205, 0), QPoint(0, 649), QPoint(205, 649), QPoint(117, 300)})
        EXPECT_EQ(image.pixelColor(p), source.pixelColor(p + QPoint(140, 0))) << p.x() << ", " << p.y();
}

TEST(GuardianImage, FitsTheWholeStatueTo346By690)
{
    // Source as large as the statue: transparent except an opaque red block on the right 40 % and the top 90 %.
    QImage source(748, 1490, QImage::Format_RGBA8888);
    source.fill(Qt::transparent);
    for (int y = 0; y < 1341; ++y)
        for (int x = 449; x < 748; ++x)
            source.setPixelColor(x, y, QColor(200, 30, 40, 255));
    const QImage image = clippedGuardianImage(pngOf(source));
    ASSERT_EQ(image.size(), QSize(206, 650));
    // Scaled, the block starts near column 208 - 140 = 68 and ends near row 621.
    EXPECT_EQ(image.pixelColor(60, 300).alpha(), 0);
    // Samples stay six or more pixels from the scaled edges, where the filter may blend red with
    // transparency.
    EXPECT_EQ(image.pixelColor(75, 300), QColor(200, 30, 40, 255));
    EXPECT_EQ(image.pixelColor(205, 0), QColor(200, 30, 40, 255));
    EXPECT_EQ(image.pixelColor(150, 615), QColor(200, 30, 40, 255));
    EXPECT_EQ(image.pixelColor(150, 628).alpha(), 0);
}

TEST(GuardianImage, EmbeddedStatueHasAFigureAndTransparentSurroundings)
{
    const QImage image = clippedGuardianImage(assets::guardianStatuePng());
    ASSERT_EQ(image.size(), QSize(206, 650));
    bool opaque = false;
    bool transparent = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = image.pixelColor(x, y).alpha();
            opaque = opaque || alpha == 255;
            transparent = transparent || alpha == 0;
        }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(transparent);
}

} // namespace
} // namespace orvane::ui
