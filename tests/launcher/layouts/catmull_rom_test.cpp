/*
 * Tests the image scaler by properties that must hold for any correct result, not by stored
 * pictures: flat colours stay flat, equal size changes nothing, overshoot is clamped, transparency
 * leaves no fringe and thin lines survive shrinking. Source builds input with padded rows, scaled
 * runs the scaler on it, and at reads the tightly packed output. Colours are compared as stored
 * beside their alpha, not multiplied by it.
 */
#include "launcher/layouts/catmull_rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace orvane::ui {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// A source image with its own stride, padded so that a scaler which assumes packed rows reads the wrong pixels.
struct Source {
    int width;
    int height;
    // In bytes, not pixels. It must stay declared before bytes, whose initialiser uses it: members
    // are initialised in the order of declaration.
    std::ptrdiff_t stride;
    std::vector<std::uint8_t> bytes;

    // A width of 7 gives rows of 28 + 12 = 40 bytes. The filler 0xAB stays in the padding, so a
    // read past the row's end brings in a visible wrong value.
    Source(int w, int h) : width(w), height(h), stride(w * 4 + 12), bytes(static_cast<std::size_t>(stride) * h, 0xAB) {}
    // There is no range check: x and y must lie inside the image.
    void set(int x, int y, Pixel p) { std::copy(p.begin(), p.end(), bytes.begin() + y * stride + x * 4); }
    RgbaImage scaled(int w, int h) const { return scaleCatmullRom(bytes.data(), width, height, stride, w, h); }
};

Pixel at(const RgbaImage& image, int x, int y)
{
    // Output rows have no padding. In an image 4 wide, pixel (2, 1) starts at byte (1 * 4 + 2) * 4
    // = 24.
    const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// One opaque grey row: dark on the left, light on the right.
Source hardEdge(int width, std::uint8_t dark, std::uint8_t light)
{
    Source source(width, 1);
    for (int x = 0; x < width; ++x) {
        const std::uint8_t v = x < width / 2 ? dark : light;
        source.set(x, 0, {v, v, v, 255});
    }
    return source;
}

TEST(CatmullRom, KernelIsThePublishedCubic)
{
    // Halfway between two samples the four weights are 0.5625 twice and -0.0625 twice, which add
    // up to 1 and so keep the brightness. The negative ones cause the overshoot tested below; from
    // distance 2 on, nothing counts.
    const std::pair<double, double> points[] = {{0, 1},         {0.5, 0.5625},   {-0.5, 0.5625}, {1, 0},
                                                {1.5, -0.0625}, {-1.5, -0.0625}, {2, 0},         {3, 0}};
    for (const auto& [t, weight] : points)
        EXPECT_DOUBLE_EQ(catmullRomWeight(t), weight) << "t = " << t;
}

TEST(CatmullRom, ConstantImageStaysConstant)
{
    // Low alpha shows up early rounding: 200 at alpha 77 is 60.4 when multiplied, and 60 turned
    // back gives 199.
    for (const Pixel colour : {Pixel{10, 200, 30, 255}, Pixel{10, 200, 30, 77}, Pixel{255, 255, 255, 1}}) {
        Source source(7, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                source.set(x, y, colour);
        // The first two sizes shrink one direction and enlarge the other, so both passes meet both
        // cases.
        for (const auto& [w, h] : {std::pair{3, 11}, std::pair{20, 2}, std::pair{1, 1}, std::pair{7, 5}}) {
            const RgbaImage out = source.scaled(w, h);
            // Stops the test here, since at would read outside a buffer of the wrong size.
            ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(w * h * 4));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(at(out, x, y), colour) << w << " x " << h << " at " << x << ", " << y;
        }
    }
}

TEST(CatmullRom, SameSizeReproducesTheInput)
{
    Source source(9, 6);
    // Alpha runs from 1 to 206 and is never 0, so every pixel has a colour that can be compared.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            source.set(x, y,
                       {static_cast<std::uint8_t>(x * 29 + y * 7), static_cast<std::uint8_t>(255 - x * y * 5),
                        static_cast<std::uint8_t>((x * 83) ^ (y * 41)), static_cast<std::uint8_t>(1 + x * 20 + y * 9)});
    const RgbaImage out = source.scaled(9, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            const std::uint8_t* expected = source.bytes.data() + y * source.stride + x * 4;
            EXPECT_EQ(at(out, x, y), (Pixel{expected[0], expected[1], expected[2], expected[3]})) << x << ", " << y;
        }
}

TEST(CatmullRom, HardEdgeOvershootsAndIsClamped)
{
    // The edge lies between source pixels 3 and 4. Halfway between 4 and 5 the kernel gives 200 +
    // 0.0625 * 150, about 209, which is the overshoot looked for.
    const RgbaImage mid = hardEdge(8, 50, 200).scaled(32, 1);
    int lowest = 255;
    int highest = 0;
    for (int x = 0; x < 32; ++x) {
        lowest = std::min<int>(lowest, at(mid, x, 0)[0]);
        highest = std::max<int>(highest, at(mid, x, 0)[0]);
    }
    EXPECT_LT(lowest, 50);
    EXPECT_GT(highest, 200);

    // The same overshoot from 0 and 255 leaves the byte range: it must stop at the ends, not wrap round.
    const RgbaImage full = hardEdge(8, 0, 255).scaled(32, 1);
    // With pixel centres aligned, output 11 falls at 11.5 / 4 - 0.5 = 2.375, where light pixel 4
    // has a negative weight and pulls the sum below 0. Columns 12 to 19 around the edge are left
    // unchecked.
    for (int x = 0; x < 32; ++x) {
        const Pixel p = at(full, x, 0);
        EXPECT_EQ(p[3], 255);
        if (x < 12) {
            EXPECT_EQ(p[0], 0) << x;
        }
        if (x >= 20) {
            EXPECT_EQ(p[0], 255) << x;
        }
    }
}

TEST(CatmullRom, TransparentAreasStayTransparentWithoutFringes)
{
    // Transparent black beside opaque red: black must not darken the red where the two meet.
    Source source(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            source.set(x, y, x < 4 ? Pixel{0, 0, 0, 0} : Pixel{255, 0, 0, 255});
    for (const auto& [w, h] : {std::pair{32, 8}, std::pair{3, 3}}) {
        const RgbaImage out = source.scaled(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Pixel p = at(out, x, y);
                // At alpha 0 no colour is visible; elsewhere the red must be full however faint
                // the pixel is.
                if (p[3] != 0) {
                    EXPECT_EQ(p, (Pixel{255, 0, 0, p[3]})) << w << " x " << h << " at " << x << ", " << y;
                }
            }
        EXPECT_EQ(at(out, 0, 0), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(at(out, w - 1, h - 1), (Pixel{255, 0, 0, 255}));
    }
    // Alpha undershoots beside the edge just as a colour does, and must stop at 0 there too.
    const RgbaImage up = source.scaled(32, 8);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(at(up, x, 3)[3], 0) << x;
}

TEST(CatmullRom, ShrinkingKeepsThinLines)
{
    // A one-pixel line in a 4:1 reduction lands between output samples at most positions; a kernel that is not
    // widened would miss it there and exaggerate it elsewhere.
    for (int line = 4; line < 12; ++line) {
        Source source(16, 1);
        for (int x = 0; x < 16; ++x)
            source.set(x, 0, x == line ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255});
        const RgbaImage out = source.scaled(4, 1);
        int sum = 0;
        for (int x = 0; x < 4; ++x)
            sum += at(out, x, 0)[0];
        // Each source pixel adds a quarter of its value to the output as a whole, so the sum is
        // near 63 wherever the line lies. The tolerance leaves room for rounding and for negative
        // parts cut off at 0.
        EXPECT_NEAR(sum, 255 / 4, 12) << "line at " << line;
    }
}

TEST(CatmullRom, EmptySourceOrTarget)
{
    // A null source is allowed when its size is zero: the result still has the requested size, 3 *
    // 2 * 4 = 24 bytes, all transparent.
    const RgbaImage fromNothing = scaleCatmullRom(nullptr, 0, 0, 0, 3, 2);
    EXPECT_EQ(fromNothing.width, 3);
    EXPECT_EQ(fromNothing.height, 2);
    EXPECT_EQ(fromNothing.pixels, std::vector<std::uint8_t>(24, 0));

    const RgbaImage toNothing = Source(4, 4).scaled(0, 5);
    EXPECT_TRUE(toNothing.pixels.empty());
}

} // namespace
} // namespace orvane::ui
