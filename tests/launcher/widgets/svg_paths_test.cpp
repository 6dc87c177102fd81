/*
 * Draws the same SVG bytes with QSvgRenderer and with SvgPathDrawing into equal square images and
 * counts the pixels that differ, so Qt Svg serves as the reference. Each drawing case supplies its
 * bytes through a function, and one parameterised test compares validity, view box and default
 * size before it compares pixels. Two plain tests then cover what the pictures cannot: sources
 * that must be refused, and the point at which the path data parser stops.
 */
#include "launcher/assets/assets.h"
#include "launcher/widgets/svg_paths.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

// The launcher's own SVG renderer draws what Qt Svg draws, for the icons the launcher embeds and for sources
// that use each path command, arc flags written without separators, groups and stroke styles.
namespace orvane::ui {
namespace {

constexpr int pixels = 96;

// Both renderers go through this one function, so a difference between two images comes from the
// renderer. A type used here needs a constructor from QByteArray, setAspectRatioMode and render
// with a target rectangle.
template <typename Renderer> QImage draw(const QByteArray& svg)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised memory, so without the fill the untouched pixels would be
    // random and would count as painted or differing.
    image.fill(Qt::transparent);
    Renderer renderer(svg);
    // As the canvas draws its images.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

// Pixels whose colour or coverage differs by more than antialiasing can explain.
int differingPixels(const QImage& expected, const QImage& actual)
{
    int differing = 0;
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = actual.pixel(x, y);
            // The largest difference of the four channels decides, so a pixel counts once however
            // many channels differ. Alpha 255 against 200 gives 55 and counts; a difference of
            // exactly 48 does not.
            const int worst = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                        std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (worst > 48)
                ++differing;
        }
    }
    return differing;
}

// Counts even the faintest coverage. The comparison needs it because two blank images would
// otherwise agree perfectly.
int paintedPixels(const QImage& image)
{
    int painted = 0;
    for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted;
}

// The source is a function so that the bytes are fetched when the test body calls it, not when the
// list of cases is built.
struct DrawingCase {
    const char* name;
    std::function<QByteArray()> source;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DrawingCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const DrawingCase& drawing, std::ostream* out)
{
    *out << drawing.name;
}

// Puts a fixed colour in place of the keyword before either renderer sees the source, so the
// comparison does not depend on how each resolves currentColor. The parameter is a copy because
// replace edits in place.
QByteArray tinted(QByteArray source)
{
    return source.replace("currentColor", "#e4b148");
}

// With the default view box one user unit covers two pixels of the 96 pixel image.
QByteArray svg(const char* body, const char* viewBox = "0 0 48 48")
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox + "\">" + body + "</svg>";
}

class SvgPathDrawingCases : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(SvgPathDrawingCases, DrawsWhatQtSvgDraws)
{
    const QByteArray source = GetParam().source();
    QSvgRenderer reference(source);
    SvgPathDrawing own(source);
    // Checked first and fatally: if Qt Svg cannot read the source, there is no reference to
    // compare with.
    ASSERT_TRUE(reference.isValid());
    ASSERT_TRUE(own.isValid());
    EXPECT_EQ(own.viewBoxF(), reference.viewBoxF());
    EXPECT_EQ(own.defaultSize(), reference.defaultSize());

    const QImage expected = draw<QSvgRenderer>(source);
    const QImage actual = draw<SvgPathDrawing>(source);
    // The image has 9216 pixels, so the reference must paint more than 184 of them, and at most 46
    // may differ.
    ASSERT_GT(paintedPixels(expected), pixels * pixels / 50);
    EXPECT_LE(differingPixels(expected, actual), pixels * pixels / 200)
        << "painted: Qt Svg " << paintedPixels(expected) << ", own " << paintedPixels(actual);
}

// The last argument turns each name into the test's suffix, so names must be unique within the
// list and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Icons, SvgPathDrawingCases,
    ::testing::Values(
        DrawingCase{"rotate", [] { return tinted(assets::rotateIconSvg()); }},
        DrawingCase{"news", [] { return tinted(assets::newsIconSvg()); }},
        DrawingCase{"accounts", [] { return tinted(assets::accountsIconSvg()); }},
        DrawingCase{"client", [] { return tinted(assets::clientIconSvg()); }},
        DrawingCase{"addons", [] { return tinted(assets::addonsIconSvg()); }},
        DrawingCase{"configuration", [] { return tinted(assets::configurationIconSvg()); }},
        DrawingCase{"star_outline", [] { return assets::namedResource(QStringLiteral("star-outline.svg")); }},
        DrawingCase{"star_filled", [] { return assets::namedResource(QStringLiteral("star-filled.svg")); }},
        DrawingCase{"status_pending", [] { return assets::namedResource(QStringLiteral("status-pending.svg")); }},
        DrawingCase{"status_working", [] { return assets::namedResource(QStringLiteral("status-working.svg")); }},
        DrawingCase{"status_success", [] { return assets::namedResource(QStringLiteral("status-success.svg")); }},
        DrawingCase{"status_failed", [] { return assets::namedResource(QStringLiteral("status-failed.svg")); }}),
    [](const auto& param) { return std::string(param.param.name); });

// In the last case a 100 by 60 view box is scaled by 0.96 to 96 by 57.6 pixels, which tests both
// the offset origin and the kept aspect ratio.
INSTANTIATE_TEST_SUITE_P(
    Sources, SvgPathDrawingCases,
    ::testing::Values(
        // Relative commands, implicit lines after a move, numbers run together.
        DrawingCase{"relative_and_compact",
                    [] { return svg("<path d=\"m4 4h20v8H10l-4.5.5-1.5 30.5zM30 30l10 0 0 10-10.5.5z\"/>"); }},
        // Smooth curves reflect the previous handle; quadratics and their smooth form.
        DrawingCase{"curves",
                    [] {
                        // S mirrors the handle (24,4) about (24,24) and so starts with (24,44); T
                        // mirrors (16,0) about (24,8) and gets (32,16).
                        return svg("<path fill=\"#3060c0\" d=\"M4 24C4 4 24 4 24 24S44 44 44 24L44 44H4ZM8 8Q16 0 24 "
                                   "8T40 8L40 12 8 12z\"/>");
                    }},
        // Arc flags without separators, a large arc, a rotated ellipse and radii too small to reach.
        DrawingCase{"arcs",
                    [] {
                        // "1124" reads as the flags 1 and 1 followed by x = 24. The last arc spans
                        // 14 units with radius 1, so the radius has to grow to 7.
                        return svg("<path fill=\"#c03030\" d=\"M6 24a18 18 0 1124 0zM30 6A8 4 30 0 1 44 16L44 20A1 1 0 "
                                   "0 0 30 20Z\"/>");
                    }},
        DrawingCase{"even_odd_and_opacity",
                    [] {
                        return svg(
                            "<path fill-rule=\"evenodd\" fill=\"#208040\" fill-opacity=\"0.6\" d=\"M2 2H46V46H2ZM12 "
                            "12V36H36V12Z\"/><rect x=\"20\" y=\"20\" width=\"8\" height=\"8\" opacity=\"0.5\"/>");
                    }},
        DrawingCase{"group_styles",
                    [] {
                        // An odd dash list is repeated to make it even: 4 3 2 becomes 4 3 2 4 3 2,
                        // so dashes and gaps swap roles on the second pass.
                        return svg("<g fill=\"none\" stroke=\"#804020\" stroke-width=\"3\"><circle cx=\"16\" cy=\"16\" "
                                   "r=\"10\"/><ellipse cx=\"32\" cy=\"34\" rx=\"12\" ry=\"6\" stroke-linecap=\"round\" "
                                   "stroke-dasharray=\"4 3 2\"/><polyline points=\"4,44 14,36 24,44\" "
                                   "stroke-linejoin=\"bevel\"/></g><polygon points=\"40,4 46,14 34,14\" "
                                   "fill=\"#101010\"/><line x1=\"4\" y1=\"30\" x2=\"20\" y2=\"40\" stroke=\"#4040ff\" "
                                   "stroke-width=\"2\" stroke-linecap=\"square\"/>");
                    }},
        DrawingCase{"transforms",
                    [] {
                        // Transforms apply from the innermost outwards: the rectangle is stretched
                        // to 30 units wide, then rotated, then moved to the centre. The
                        // three-argument rotate turns the last rectangle about its own centre,
                        // (34,6).
                        return svg("<g transform=\"translate(24 24) rotate(30)\"><rect x=\"-10\" y=\"-4\" width=\"20\" "
                                   "height=\"8\" transform=\"scale(1.5 1)\"/></g><path fill=\"#2080ff\" "
                                   "transform=\"matrix(1 0 0.3 1 0 0) skewY(10)\" d=\"M2 30h10v10h-10z\"/><rect "
                                   "x=\"30\" y=\"2\" width=\"8\" height=\"8\" transform=\"rotate(20, 34, 6)\"/>");
                    }},
        DrawingCase{"rounded_rects",
                    [] {
                        // A single given radius serves for both axes and is limited to half the
                        // side: 30 becomes 20 across and 12 down in the second rectangle.
                        return svg("<rect x=\"4\" y=\"4\" width=\"40\" height=\"12\" rx=\"6\"/><rect x=\"4\" y=\"20\" "
                                   "width=\"40\" height=\"24\" ry=\"30\" fill=\"#a0a0a0\"/>");
                    }},
        DrawingCase{"view_box_offset_and_aspect",
                    [] { return svg("<path d=\"M100 50H180V90H100Z\" fill=\"#ff8000\"/>", "90 40 100 60"); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SvgPathDrawingSource, RefusesWhatIsNotADrawing)
{
    // The fourth source breaks off inside its path tag, so it must be refused although its path
    // data is readable.
    for (const char* source : {"", "<html/>", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
                               "<svg viewBox=\"0 0 10 10\"><path d=\"M0 0L10 10\"", "not xml"})
        EXPECT_FALSE(SvgPathDrawing(QByteArray(source)).isValid()) << source;
}

TEST(SvgPathData, StopsAtTheFirstErrorKeepingWhatCameBefore)
{
    // The move and two lines give three elements; the unknown X ends parsing, so the line after it
    // is not added.
    const QPainterPath path = svgPathFromData(u"M0 0 L10 0 L10 10 X L0 10");
    EXPECT_EQ(path.elementCount(), 3);
    EXPECT_EQ(svgPathFromData(u"10 10 L 20 20").elementCount(), 0);
    // Numbers may touch: the minus sign ends 1e1, giving (10,-2), and a second decimal point
    // starts a new number, giving (0.5,0.5).
    EXPECT_EQ(svgPathFromData(u"M1e1-2e0L.5.5").elementAt(0), QPointF(10, -2));
    EXPECT_EQ(svgPathFromData(u"M1e1-2e0L.5.5").elementAt(1), QPointF(0.5, 0.5));
}

} // namespace
} // namespace orvane::ui
