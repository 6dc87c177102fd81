#include "platform/window_frame.h"

namespace orvane::platform {

WindowFrame normalWindowFrame()
{
    // X11 window managers tell no frame before they have decorated the window, and every desktop draws its own:
    // title bars of 24 to 38 pixels (GNOME's the tallest) and borders of up to 4, so this allows for the largest.
    return WindowFrame{4, 40, 4, 4};
}

} // namespace orvane::platform
