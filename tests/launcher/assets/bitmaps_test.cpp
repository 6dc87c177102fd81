/*
 * Checks the embedded PNG pictures on two levels: their raw header bytes and their decoded pixels.
 * A table of expected sizes and colour types drives one suite, which reads the header by hand,
 * then lets Qt decode the same bytes and compares both with the table. The other tests decode one
 * picture apiece and measure it: where the statue is opaque, whether the icon's corners are clear,
 * how bright the backdrop is. The tests share no state, as they fetch the bytes anew from the
 * asset functions.
 */
#include "launcher/assets/assets.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <ostream>

namespace orvane::ui::assets {
namespace {

struct PngHeader {
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
};

// Reads the header chunk straight from the bytes, so the test does not depend on how a decoder reports formats.
bool readPngHeader(const QByteArray& png, PngHeader& header)
{
    static const QByteArray signature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    // 33 bytes are the signature (8), the chunk length (4), its type (4), the header data (13) and
    // its checksum (4). The size is tested first, so that the fixed offsets read afterwards lie
    // within the array.
    if (png.size() < 33 || !png.startsWith(signature) || png.mid(12, 4) != QByteArrayLiteral("IHDR") ||
        qFromBigEndian<quint32>(png.constData() + 8) != 13)
        return false;
    header.width = qFromBigEndian<quint32>(png.constData() + 16);
    header.height = qFromBigEndian<quint32>(png.constData() + 20);
    // The casts to uchar keep a byte of 128 or more from turning negative where char is signed.
    header.bitDepth = static_cast<uchar>(png[24]);
    header.colourType = static_cast<uchar>(png[25]);
    header.interlace = static_cast<uchar>(png[28]);
    return true;
}

constexpr int rgbColourType = 2;
constexpr int rgbaColourType = 6;

struct BitmapCase {
    const char* name;
    std::function<QByteArray()> bytes;
    quint32 width;
    quint32 height;
    int colourType;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case instead of
// the raw bytes of the struct.
void PrintTo(const BitmapCase& bitmap, std::ostream* out)
{
    *out << bitmap.name;
}

class EmbeddedBitmap : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(EmbeddedBitmap, HasItsFormatAndSizeAndDecodes)
{
    const BitmapCase& bitmap = GetParam();
    const QByteArray png = bitmap.bytes();
    PngHeader header;
    ASSERT_TRUE(readPngHeader(png, header));
    EXPECT_EQ(header.width, bitmap.width);
    EXPECT_EQ(header.height, bitmap.height);
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.colourType, bitmap.colourType);
    EXPECT_EQ(header.interlace, 0);

    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(static_cast<int>(bitmap.width), static_cast<int>(bitmap.height)));
    // Ties the decoder's view to the header: colour type 6 must decode with an alpha channel and
    // type 2 without one.
    EXPECT_EQ(image.hasAlphaChannel(), bitmap.colourType == rgbaColourType);
}

TEST_P(EmbeddedBitmap, IsTheSameDataOnEveryCall)
{
    const QByteArray first = GetParam().bytes();
    const QByteArray second = GetParam().bytes();
    // Compares addresses, not text: both calls must hand out the same buffer. The content
    // comparison after it would also pass for a fresh copy per call.
    EXPECT_EQ(first.constData(), second.constData());
    EXPECT_EQ(first, second);
}

INSTANTIATE_TEST_SUITE_P(Assets, EmbeddedBitmap,
                         ::testing::Values(BitmapCase{"launcherIcon", launcherIconPng, 1254, 1254, rgbaColourType},
                                           BitmapCase{"eraBackdrop", eraBackdropPng, 1672, 941, rgbColourType},
                                           BitmapCase{"guardianStatue", guardianStatuePng, 748, 1490, rgbaColourType}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(GuardianStatue, StandsWithinThePartTheWindowShows)
{
    // The window scales the source to 346 x 690 and shows the right-most 206 columns of the top 650 rows: in
    // source pixels, everything left of column 302 and below row 1404 is never seen.
    const QImage statue = QImage::fromData(guardianStatuePng(), "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(statue.isNull());
    // Both bounds round towards the hidden side, so a source pixel that is partly shown counts as
    // shown: 748 - 206 * 748 / 346 is 302.66 and gives 302, and 650 * 1490 / 690 is 1403.62 and
    // gives 1404.
    const int firstShownColumn = static_cast<int>(std::floor(statue.width() - 206.0 * statue.width() / 346));
    const int firstHiddenRow = static_cast<int>(std::ceil(650.0 * statue.height() / 690));
    int opaque = 0;
    int transparent = 0;
    int outside = 0;
    for (int y = 0; y < statue.height(); ++y) {
        for (int x = 0; x < statue.width(); ++x) {
            const int alpha = qAlpha(statue.pixel(x, y));
            opaque += alpha == 255 ? 1 : 0;
            transparent += alpha == 0 ? 1 : 0;
            // A half-transparent pixel counts here although it adds to neither opaque nor
            // transparent, so a soft edge must stay inside the shown part too.
            if (alpha != 0 && (x < firstShownColumn || y >= firstHiddenRow))
                ++outside;
        }
    }
    EXPECT_GT(opaque, statue.width() * statue.height() / 10) << "the figure is too small or not opaque";
    EXPECT_GT(transparent, statue.width() * statue.height() / 10) << "the backdrop must show around the figure";
    EXPECT_EQ(outside, 0) << "pixels of the figure fall where the window never shows them";
}

TEST(LauncherIcon, IsAnEmblemOnATransparentGround)
{
    const QImage icon = QImage::fromData(launcherIconPng(), "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    // Taken from the width but used for both axes, which holds while the icon is square, as the
    // size table above demands.
    const int last = icon.width() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 255);
}

TEST(EraBackdrop, StaysDarkEnoughForGoldTextOnDarkPanels)
{
    const QImage backdrop = QImage::fromData(eraBackdropPng(), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(backdrop.isNull());
    double sum = 0;
    int brightest = 0;
    for (int y = 0; y < backdrop.height(); ++y) {
        for (int x = 0; x < backdrop.width(); ++x) {
            const int grey = qGray(backdrop.pixel(x, y));
            sum += grey;
            brightest = std::max(brightest, grey);
        }
    }
    // The sum is a double and the pixel count, 1672 * 941 = 1573352, fits an int. The mean grey of
    // 0..255 must stay below 48, while the next check wants at least one pixel above 120.
    EXPECT_LT(sum / (backdrop.width() * backdrop.height()), 48.0);
    EXPECT_GT(brightest, 120) << "a scene, not a flat fill";
}

} // namespace
} // namespace orvane::ui::assets
