#include "launcher/assets/assets.h"
#include "launcher/flows/pipeline_view.h"
#include "launcher/widgets/svg_drawing.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <set>
#include <string>

namespace orvane::ui::assets {
namespace {

QImage render(const QByteArray& svg, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised memory, so without this fill the pixels outside the drawing
    // would hold chance values and count as painted.
    image.fill(Qt::transparent);
    SvgDrawing renderer(svg);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

struct Coverage {
    int painted = 0;
    int offColour = 0; // painted pixels whose colour is not the expected one
};

// Compares premultiplied pixels, so that antialiased edges and translucent shapes count by their colour alone.
Coverage coverage(const QImage& image, const QColor& colour)
{
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        // Reads the stored 32-bit values directly, because QImage::pixel would undo the
        // premultiplication that the comparison relies on. The image must therefore come in a
        // 32-bit premultiplied format, as render makes it.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            ++result.painted;
            // A component of 150 at alpha 128 is expected as 150 * 128 / 255 = 75, and 73 to 77
            // pass, which absorbs rounding. The test weakens as alpha falls: at alpha 2 or less
            // the premultiplied values are at most 2 themselves, so no colour is refused.
            const auto near = [alpha](int premultiplied, int component) {
                return std::abs(premultiplied - component * alpha / 255) <= 2;
            };
            if (!near(qRed(line[x]), colour.red()) || !near(qGreen(line[x]), colour.green()) ||
                !near(qBlue(line[x]), colour.blue()))
                ++result.offColour;
        }
    }
    return result;
}

struct TintableCase {
    const char* name;
    std::function<QByteArray()> source;
    int box;
    std::set<QString> opacities; // the fill-opacity values its shapes use
};

void PrintTo(const TintableCase& icon, std::ostream* out)
{
    *out << icon.name;
}

class TintableIcon : public ::testing::TestWithParam<TintableCase> {};

TEST_P(TintableIcon, TintingRecoloursEveryShapeAndNothingElse)
{
    const TintableCase& icon = GetParam();
    QByteArray svg = icon.source();
    // Without the placeholder the replacement would change nothing, and the colour check below
    // would no longer say anything about tinting.
    ASSERT_TRUE(svg.contains("currentColor"));
    svg.replace("currentColor", "#969ea5");

    SvgDrawing renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, icon.box, icon.box));

    const Coverage result = coverage(render(svg, 128), QColor(0x96, 0x9e, 0xa5));
    // At least a tenth of the picture, more than 1638 of 16384 pixels, must be painted; an empty
    // drawing would otherwise pass with no pixel off colour.
    EXPECT_GT(result.painted, 128 * 128 / 10);
    EXPECT_EQ(result.offColour, 0);
}

TEST_P(TintableIcon, UsesOnlyItsOwnOpacities)
{
    const QString svg = QString::fromUtf8(GetParam().source());
    std::set<QString> found;
    // The optional prefix accepts both opacity and fill-opacity. Values are compared as text, so
    // 0.7 and 0.70 would differ, and the set folds repeated values into one. An empty expected
    // set, as for rotate, means that no such attribute occurs.
    static const QRegularExpression opacity(QStringLiteral("(?:fill-)?opacity=\"([0-9.]+)\""));
    for (const QRegularExpressionMatch& match : opacity.globalMatch(svg))
        found.insert(match.captured(1));
    EXPECT_EQ(found, GetParam().opacities);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, TintableIcon,
    ::testing::Values(
        TintableCase{"rotate", rotateIconSvg, 512, {}}, TintableCase{"news", newsIconSvg, 64, {QStringLiteral("0.72")}},
        TintableCase{"accounts", accountsIconSvg, 64, {QStringLiteral("0.7")}},
        TintableCase{
            "client", clientIconSvg, 64, {QStringLiteral("0.68"), QStringLiteral("0.9"), QStringLiteral("0.45")}},
        TintableCase{"addons", addonsIconSvg, 64, {QStringLiteral("0.72")}},
        TintableCase{"configuration", configurationIconSvg, 64, {QStringLiteral("0.7")}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RotateIcon, IsOnePath)
{
    EXPECT_EQ(rotateIconSvg().count("<path"), 1);
}

struct StaticCase {
    const char* name;
    int box;
    // True when the SVG text itself states a width and a height of 28; the default size must equal
    // the box in either case.
    bool declaresSize;
    QColor colour;
    std::vector<QPointF> painted; // points of the drawing box that the drawing covers
    std::vector<QPointF> clear;   // and points it leaves empty
};

void PrintTo(const StaticCase& icon, std::ostream* out)
{
    *out << icon.name;
}

class StaticIcon : public ::testing::TestWithParam<StaticCase> {};

TEST_P(StaticIcon, HasItsColourSizeAndShape)
{
    const StaticCase& icon = GetParam();
    // The case name serves twice: as the key for the resource lookup here and, with its
    // punctuation replaced, as the test name.
    const QByteArray svg = namedResource(QString::fromLatin1(icon.name));
    SvgDrawing renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, icon.box, icon.box));
    EXPECT_EQ(renderer.defaultSize(), QSize(icon.box, icon.box));
    EXPECT_EQ(svg.contains("width=\"28\"") && svg.contains("height=\"28\""), icon.declaresSize);
    EXPECT_FALSE(svg.contains("currentColor"));

    // Eight pixels per drawing unit put the sample points clear of antialiased edges. The point
    // 12, 3.6 of a 24 box becomes 96, 28.8 and rounds to pixel 96, 29, which has to be fully
    // opaque, not just touched.
    constexpr int scale = 8;
    const QImage image = render(svg, icon.box * scale);
    const Coverage result = coverage(image, icon.colour);
    EXPECT_GT(result.painted, 0);
    EXPECT_EQ(result.offColour, 0);
    for (const QPointF& point : icon.painted)
        EXPECT_EQ(qAlpha(image.pixel((point * scale).toPoint())), 255) << point.x() << "," << point.y();
    for (const QPointF& point : icon.clear)
        EXPECT_EQ(qAlpha(image.pixel((point * scale).toPoint())), 0) << point.x() << "," << point.y();
}

const QColor gold(0xe4, 0xb1, 0x48);

INSTANTIATE_TEST_SUITE_P(
    Assets, StaticIcon,
    ::testing::Values(
        // The outline star is hollow; the filled one is solid in the middle.
        StaticCase{"star-outline.svg", 24, false, gold, {{12, 3.6}, {12, 17.2}}, {{12, 12.5}, {2, 22}}},
        StaticCase{"star-filled.svg", 24, false, gold, {{12, 12.5}, {12, 5}}, {{2, 22}, {22, 22}}},
        // A ring of radius 7 round the centre, hollow where the failure's cross lies.
        StaticCase{"status-pending.svg", 28, true, gold, {{14, 7}, {21, 14}, {7, 14}}, {{14, 14}, {7.3, 7.3}, {3, 3}}},
        // A cross corner to corner of the square 7..21.
        StaticCase{"status-failed.svg",
                   28,
                   true,
                   QColor(0xe7, 0x45, 0x41),
                   {{7.3, 7.3}, {14, 14}, {7.3, 20.7}},
                   {{14, 8}, {20, 14}, {25, 25}}},
        // Dashes 3 long with gaps of 5 from x 5: 5..8, 13..16, 21..23, each with round ends.
        StaticCase{"status-working.svg",
                   28,
                   true,
                   gold,
                   {{6.5, 14}, {14.5, 14}, {22, 14}},
                   {{10.5, 14}, {18.5, 14}, {14.5, 10}, {26, 14}}},
        StaticCase{"status-success.svg",
                   28,
                   true,
                   QColor(0x22, 0xae, 0x60),
                   {{5.5, 14.5}, {11, 20}, {22.5, 7.5}},
                   {{11, 14}, {5, 7}, {23, 20}}}),
    [](const auto& param) {
        std::string name = param.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == '-' || c == '.'; }, '_');
        return name;
    });

// The share of the failure mark's painted pixels that another mark paints too, whatever their colours.
double overlapWithFailure(const QImage& mark, const QImage& failure)
{
    int failed = 0;
    int shared = 0;
    for (int y = 0; y < failure.height(); ++y)
        for (int x = 0; x < failure.width(); ++x) {
            if (qAlpha(failure.pixel(x, y)) < 128)
                continue;
            ++failed;
            if (qAlpha(mark.pixel(x, y)) >= 128)
                ++shared;
        }
    return failed > 0 ? static_cast<double>(shared) / failed : 1.0;
}

// A row shows the failure's cross only for a failure: a step not yet tried, one that works and one that is done
// each have a shape of their own, which reads without its colour.
TEST(StatusMarks, OnlyAFailureShowsTheFailureShape)
{
    const QImage failure = render(
        namedResource(QString::fromLatin1(iconOf(StepState::Failed).data(), iconOf(StepState::Failed).size())), 224);
    for (StepState state : {StepState::Pending, StepState::Working, StepState::Complete}) {
        const std::string_view name = iconOf(state);
        EXPECT_NE(name, iconOf(StepState::Failed));
        const QImage mark = render(namedResource(QString::fromLatin1(name.data(), name.size())), 224);
        EXPECT_LT(overlapWithFailure(mark, failure), 0.5) << name;
    }
}

TEST(NamedResource, AnswersEveryRegisteredNameAndNothingElse)
{
    for (const char* name : {"star-outline.svg", "star-filled.svg", "status-pending.svg", "status-working.svg",
                             "status-success.svg", "status-failed.svg"}) {
        SvgDrawing renderer(namedResource(QString::fromLatin1(name)));
        EXPECT_TRUE(renderer.isValid()) << name;
    }
    EXPECT_EQ(namedResource(QStringLiteral("orvane-launcher-icon.png")), launcherIconPng());
    EXPECT_EQ(namedResource(QStringLiteral("orvane-era.png")), eraBackdropPng());
    // Guards the two comparisons before it, which two empty arrays would also satisfy.
    EXPECT_FALSE(launcherIconPng().isEmpty());

    // The lookup is by exact name: other letter case, a missing suffix, a leading space and path
    // forms of a registered name all fail, and so do assets that exist but are not registered,
    // such as the statue.
    for (const char* name :
         {"", "guardian-statue.png", "rotate.svg", "news.svg", "STAR-FILLED.svg", "star-filled", " star-filled.svg",
          "/star-filled.svg", "../raw/guardian-statue.png", "./orvane-era.png", ":/orvane/named/orvane-era.png"})
        EXPECT_TRUE(namedResource(QString::fromLatin1(name)).isEmpty()) << name;
}

} // namespace
} // namespace orvane::ui::assets
