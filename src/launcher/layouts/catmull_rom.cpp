/*
 * Resizes an RGBA image with the Catmull-Rom kernel, one axis at a time. axisTaps works out once
 * per axis which source samples feed each output sample and with what weight. scaleCatmullRom
 * applies the column taps to each source row, storing floats, and then the row taps to that
 * buffer. Colours are multiplied by alpha before the passes and divided by it at the end, so that
 * the colour of transparent pixels does not bleed into their neighbours.
 */
#include "launcher/layouts/catmull_rom.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

namespace {

// The index lies within the source axis. The weight can be negative, as the kernel dips below zero
// between 1 and 2 (-0.0625 at 1.5).
struct Tap {
    int index;
    double weight;
};

// For each output sample along one axis, the source samples it reads and their normalised weights.
struct AxisTaps {
    std::vector<std::size_t> first; // output i uses taps[first[i] .. first[i + 1])
    std::vector<Tap> taps;
};

AxisTaps axisTaps(int sourceLength, int outLength)
{
    // Shrinking widens the kernel so that it covers all the samples an output stands for: 100 to
    // 50 gives scale 2, support 4 and step 0.5. Enlarging keeps its natural width: 50 to 100 gives
    // scale 0.5, support 2 and step 1.
    const double scale = static_cast<double>(sourceLength) / outLength;
    const double support = 2.0 * std::max(scale, 1.0);
    const double kernelStep = 1.0 / std::max(scale, 1.0);
    AxisTaps axis;
    axis.first.reserve(static_cast<std::size_t>(outLength) + 1);
    for (int i = 0; i < outLength; ++i) {
        axis.first.push_back(axis.taps.size());
        // Lines up pixel centres, not edges: at scale 2, output 0 is centred on 0.5, midway
        // between source samples 0 and 1.
        const double centre = (i + 0.5) * scale - 0.5;
        const int from = static_cast<int>(std::floor(centre - support));
        const int to = static_cast<int>(std::ceil(centre + support));
        double total = 0;
        const std::size_t start = axis.taps.size();
        for (int k = from; k <= to; ++k) {
            const double weight = catmullRomWeight((centre - k) * kernelStep);
            if (weight == 0)
                continue;
            // Positions beyond the image read the edge sample, so one index can occur in several
            // taps of the same output.
            axis.taps.push_back({std::clamp(k, 0, sourceLength - 1), weight});
            total += weight;
        }
        // Makes the weights add up to 1, so an area of one colour keeps its value.
        for (std::size_t t = start; t < axis.taps.size(); ++t)
            axis.taps[t].weight /= total;
    }
    // The closing entry lets the last output find its end through first[i + 1] like the others.
    axis.first.push_back(axis.taps.size());
    return axis;
}

std::uint8_t toByte(double value)
{
    // Clamping comes before the cast, because converting an out-of-range double to a byte is
    // undefined.
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

} // namespace

double catmullRomWeight(double t)
{
    // The kernel is symmetric. It is 1 at 0 and 0 at 1 and 2, so the pieces meet without a jump.
    t = std::abs(t);
    if (t < 1)
        return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2)
        return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

RgbaImage scaleCatmullRom(const std::uint8_t* source, int width, int height, std::ptrdiff_t stride, int outWidth,
                          int outHeight)
{
    RgbaImage out;
    if (outWidth <= 0 || outHeight <= 0)
        return out;
    out.width = outWidth;
    out.height = outHeight;
    out.pixels.assign(static_cast<std::size_t>(outWidth) * outHeight * 4, 0);
    // Without a usable source the result is still an image of the requested size, fully
    // transparent.
    if (source == nullptr || width <= 0 || height <= 0)
        return out;

    const AxisTaps columns = axisTaps(width, outWidth);
    const AxisTaps rows = axisTaps(height, outHeight);

    // Horizontal pass over every source row, in alpha-weighted colour (each colour times alpha / 255) and alpha,
    // kept unrounded and unclamped for the vertical pass.
    const std::size_t rowValues = static_cast<std::size_t>(outWidth) * 4;
    std::vector<float> across(rowValues * static_cast<std::size_t>(height));
    std::vector<double> weighted(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        // The stride counts bytes, so rows may carry padding after their pixels.
        const std::uint8_t* row = source + y * stride;
        for (int x = 0; x < width; ++x) {
            const double alpha = row[x * 4 + 3];
            for (int c = 0; c < 3; ++c)
                weighted[x * 4 + c] = row[x * 4 + c] * alpha / 255.0;
            weighted[x * 4 + 3] = alpha;
        }
        float* target = across.data() + rowValues * y;
        for (int i = 0; i < outWidth; ++i) {
            double sum[4] = {0, 0, 0, 0};
            for (std::size_t t = columns.first[i]; t < columns.first[i + 1]; ++t) {
                const double* pixel = weighted.data() + columns.taps[t].index * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += columns.taps[t].weight * pixel[c];
            }
            for (int c = 0; c < 4; ++c)
                target[i * 4 + c] = static_cast<float>(sum[c]);
        }
    }

    for (int j = 0; j < outHeight; ++j) {
        std::uint8_t* target = out.pixels.data() + rowValues * j;
        for (int i = 0; i < outWidth; ++i) {
            double sum[4] = {0, 0, 0, 0};
            for (std::size_t t = rows.first[j]; t < rows.first[j + 1]; ++t) {
                const float* pixel = across.data() + rowValues * rows.taps[t].index + i * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += rows.taps[t].weight * pixel[c];
            }
            // Negative weights can push alpha outside 0 to 255, so it is clamped before it serves
            // as cap and divisor.
            const double alpha = std::clamp(sum[3], 0.0, 255.0);
            const std::uint8_t alphaByte = toByte(alpha);
            target[i * 4 + 3] = alphaByte;
            // The pixel keeps the zeros it was created with, and the division below never meets an
            // alpha of 0.
            if (alphaByte == 0)
                continue;
            // A weighted colour can overshoot its alpha at a hard edge; cap it there before dividing it back out.
            for (int c = 0; c < 3; ++c)
                target[i * 4 + c] = toByte(std::clamp(sum[c], 0.0, alpha) * 255.0 / alpha);
        }
    }
    return out;
}

} // namespace orvane::ui
