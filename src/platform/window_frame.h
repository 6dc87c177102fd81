#pragma once

// The decorations a desktop draws around a top-level window.

namespace orvane::platform {

// Room in device-independent units (pixels at 100 % scaling) on each side of a window's content.
struct WindowFrame {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The frame of a normal window with a title bar, as the system draws it. The launcher fits its window to the screen
// before the window exists, and window systems tell a window's own frame only once they have decorated it; the
// result is meant to be no smaller than that frame.
WindowFrame normalWindowFrame();

} // namespace orvane::platform
