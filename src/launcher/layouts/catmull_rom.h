#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::ui {

// An 8-bit RGBA image, not premultiplied, rows packed (stride = width * 4).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The Catmull-Rom cubic (a = -0.5, support 2) at distance t from a sample.
double catmullRomWeight(double t);

// Scales the whole source to outWidth x outHeight with the Catmull-Rom kernel, one axis after the other
// (horizontal, then vertical). Output samples map to source positions through the pixel centres; when shrinking,
// the kernel is widened by the scale factor so that every source pixel contributes; samples past an edge repeat
// the edge pixel; each output sample's weights are normalised to sum 1. Colours are weighted by their alpha while
// filtering, so the undefined colour of transparent pixels never bleeds into visible ones and fully transparent
// areas stay fully transparent. Results are rounded and clamped to 0..255 (the kernel's overshoot at hard edges
// would leave that range).
//
// `source` holds `height` rows of `width` RGBA pixels, `stride` bytes apart. An empty source gives a transparent
// image; a non-positive output size gives an empty one.
RgbaImage scaleCatmullRom(const std::uint8_t* source, int width, int height, std::ptrdiff_t stride, int outWidth,
                          int outHeight);

} // namespace orvane::ui
