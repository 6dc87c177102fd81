#pragma once

namespace orvane::ui {

// Sizes and positions in the toolkit's units (device-independent pixels), kept in floating point so that the
// layouts' halves survive until a widget is finally placed on whole pixels.
struct LayoutSize {
    double width = 0;
    double height = 0;

    friend bool operator==(const LayoutSize&, const LayoutSize&) = default;
};

struct LayoutPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const LayoutPoint&, const LayoutPoint&) = default;
};

// A child's place relative to its container's top-left corner.
struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

} // namespace orvane::ui
