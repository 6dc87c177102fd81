/*
 * Checks the drawing helpers that the widgets build on: tinting SVG text into a named image
 * resource, fitting an image into a box, and painting records in order. Tinting is tested first as
 * text and then as pixels, using the real icons. The pixel tests draw on transparent off-screen
 * images and read the colours back once the painter is gone.
 */
#include "launcher/assets/assets.h"
#include "launcher/widgets/canvas.h"

#include "expected_colours.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

TEST(FontAwesomeResource, ReplacesEveryCurrentColorAndLeavesTheSourceAlone)
{
    // Two occurrences in different attributes, so that replacing just the first one would fail.
    const QByteArray source = "<svg><path fill=\"currentColor\"/><circle stroke=\"currentColor\"/></svg>";
    const QByteArray copy = source;
    const ImageResource tinted = fontAwesomeResource(QStringLiteral("fa-news-gold.svg"), source, expectedIconGoldTint);
    EXPECT_EQ(tinted.Name, QStringLiteral("fa-news-gold.svg"));
    EXPECT_EQ(tinted.Content, QByteArray("<svg><path fill=\"#e4b148\"/><circle stroke=\"#e4b148\"/></svg>"));
    EXPECT_EQ(source, copy);

    // Without the placeholder the content must come back unchanged, even though it has a colour of
    // its own.
    const QByteArray plain = "<svg><path fill=\"#123456\"/></svg>";
    EXPECT_EQ(fontAwesomeResource(QStringLiteral("x.svg"), plain, expectedIconBlackTint).Content, plain);
}

// The most opaque pixel of a drawing, which carries the fill colour undiluted by edge smoothing.
QColor mostOpaquePixel(const QImage& image)
{
    // Starts fully transparent and is replaced only by a strictly higher alpha. An empty drawing
    // therefore returns alpha 0, which fails the 255 check of the caller.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha())
                best = pixel;
        }
    }
    return best;
}

TEST(FontAwesomeResource, TintedRealIconsDrawInTheTint)
{
    struct IconCase {
        const char* Name;
        QByteArray Source;
    };
    const IconCase icons[] = {
        {"rotate", assets::rotateIconSvg()},     {"news", assets::newsIconSvg()},
        {"accounts", assets::accountsIconSvg()}, {"client", assets::clientIconSvg()},
        {"addons", assets::addonsIconSvg()},     {"configuration", assets::configurationIconSvg()}};
    for (const IconCase& icon : icons) {
        for (const char* tint : {expectedIconGoldTint, expectedIconDisabledTint}) {
            ImageRecord record(fontAwesomeResource(QStringLiteral("icon.svg"), icon.Source, tint));
            // An empty size would leave nothing to draw, so the test stops here instead of
            // reporting misleading colours.
            ASSERT_FALSE(record.intrinsicSize().isEmpty()) << icon.Name;
            record.Geometry = QRectF(0, 0, 48, 48);
            QImage image(48, 48, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the image is read.
                QPainter painter(&image);
                record.paint(painter);
            }
            const QColor pixel = mostOpaquePixel(image);
            EXPECT_EQ(pixel.alpha(), 255) << icon.Name;
            EXPECT_EQ(pixel.rgb(), QColor(QString::fromLatin1(tint)).rgb()) << icon.Name << " " << tint;
        }
    }
}

TEST(FitInside, KeepsTheAspectRatioAndCentres)
{
    struct FitCase {
        QRectF Box;
        QSizeF Image;
        QRectF Expected;
    };
    // The scale is the smaller of the two side ratios. A 10 by 10 image in a 40 by 20 box scales
    // by 2 to 20 by 20 and is centred at x = 10; 24 by 12 in 18 by 18 scales by 0.75 to 18 by 9 at
    // y = 4.5. An empty image size yields the box itself.
    const FitCase cases[] = {
        {{0, 0, 40, 20}, {10, 10}, {10, 0, 20, 20}}, {{8, 8, 24, 20}, {512, 512}, {10, 8, 20, 20}},
        {{0, 0, 18, 18}, {24, 12}, {0, 4.5, 18, 9}}, {{5, 5, 21, 21}, {64, 64}, {5, 5, 21, 21}},
        {{0, 0, 10, 10}, {}, {0, 0, 10, 10}},
    };
    for (const FitCase& entry : cases)
        EXPECT_EQ(fitInside(entry.Box, entry.Image), entry.Expected);
}

TEST(PaintObjects, DrawsInOrderAndSkipsHiddenObjects)
{
    RectRecord below{.Geometry = {0, 0, 10, 10}, .Fill = expectedGold};
    RectRecord above{.Geometry = {0, 0, 5, 10}, .Fill = expectedViolet};
    RectRecord hidden{.Geometry = {0, 0, 10, 10}, .Fill = expectedError, .Visible = false};
    const CanvasObject objects[] = {&below, &above, &hidden};

    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintObjects(painter, objects);
    }
    // Column 2 is covered by all three records and column 7 by the first and the hidden one.
    // Violet then gold proves both the order and the skipping.
    EXPECT_EQ(image.pixelColor(2, 5), expectedViolet);
    EXPECT_EQ(image.pixelColor(7, 5), expectedGold);
}

} // namespace
} // namespace orvane::ui
