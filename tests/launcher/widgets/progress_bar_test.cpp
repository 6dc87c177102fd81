#include "launcher/theme/application_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace orvane::ui {
namespace {

// The relative luminance of an sRGB colour and the contrast ratio of two colours, as the web's accessibility
// guidelines define them (1 for equal colours, 21 for black on white).
double luminance(const QColor& c)
{
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour with alpha laid over an opaque one.
QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return static_cast<int>(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

class ProgressBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyOrvaneTheme(*qApp); }
};

TEST_F(ProgressBarTest, TextColoursAreReadableOnTrackAndChunk)
{
    const ProgressBarColours colours = progressColours(installedTheme(), installedVariant());
    // The launcher's surface, ink #080A0F, behind the translucent track.
    const QColor track = over(colours.Track, QColor(0x08, 0x0A, 0x0F));
    EXPECT_GE(contrast(colours.TextOverTrack, track), 4.5);
    EXPECT_GE(contrast(colours.TextOverChunk, colours.Chunk), 4.5);
}

// The track shows the bar's whole length at any value, as the window's dark bottom bar holds it: a bar at 5 % is
// not a stub of a few pixels. The application's style sheet hands the style the bar in parts; each is drawn.
TEST_F(ProgressBarTest, TheTrackShowsTheWholeLengthOnTheLaunchersSurface)
{
    const QColor ink(0x08, 0x0A, 0x0F);
    QProgressBar bar;
    bar.resize(220, 18);
    bar.setRange(0, 1000);
    bar.setValue(50);
    bar.setTextVisible(false);
    QImage drawn(bar.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(ink);
    bar.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const ProgressBarColours colours = progressColours(installedTheme(), installedVariant());
    EXPECT_EQ(drawn.pixelColor(5, 9), colours.Chunk);
    for (int x : {20, 110, 214}) {
        SCOPED_TRACE(x);
        EXPECT_GE(contrast(drawn.pixelColor(x, 9), ink), 1.25) << drawn.pixelColor(x, 9).name().toStdString();
        EXPECT_NE(drawn.pixelColor(x, 9), colours.Chunk);
    }
}

// Drawn through the real widget: wherever the percentage changes a pixel, that pixel stands out from what the bar
// shows there without the text, on the filled part and on the empty part alike.
TEST_F(ProgressBarTest, ThePercentageIsReadableAtEveryValue)
{
    QProgressBar bar;
    bar.resize(220, 18);
    bar.setRange(0, 100);
    for (int value : {0, 10, 35, 50, 65, 90, 100}) {
        SCOPED_TRACE(value);
        bar.setValue(value);
        bar.setTextVisible(true);
        const QImage withText = bar.grab().toImage();
        bar.setTextVisible(false);
        const QImage without = bar.grab().toImage();
        ASSERT_EQ(withText.size(), without.size());

        const int filledWidth = withText.width() * value / 100;
        double best[2] = {0, 0}; // over the chunk, over the track
        int pixels[2] = {0, 0};
        for (int y = 0; y < withText.height(); ++y) {
            for (int x = 0; x < withText.width(); ++x) {
                const QColor drawn = withText.pixelColor(x, y);
                const QColor behind = without.pixelColor(x, y);
                if (drawn == behind)
                    continue;
                const int side = x < filledWidth ? 0 : 1;
                ++pixels[side];
                best[side] = std::max(best[side], contrast(drawn, behind));
            }
        }
        ASSERT_GT(pixels[0] + pixels[1], 0) << "no text drawn";
        for (int side : {0, 1}) {
            if (pixels[side] > 0) {
                EXPECT_GE(best[side], 4.5) << (side == 0 ? "over the chunk" : "over the track");
            }
        }
    }
}

} // namespace
} // namespace orvane::ui
