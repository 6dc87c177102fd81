#include "platform/window_frame.h"

#include <windows.h>

namespace orvane::platform {

WindowFrame normalWindowFrame()
{
    // Qt gives a normal top-level window a caption and a sizing border, as here. At 96 dots per inch the pixels are
    // device-independent units; the metrics follow the user's caption and border settings, and the sizing border
    // counts in full, the part drawn invisibly too, as it does in the window's frame geometry.
    RECT frame{0, 0, 0, 0};
    if (!::AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, USER_DEFAULT_SCREEN_DPI))
        return WindowFrame{8, 31, 8, 8};
    return WindowFrame{-frame.left, -frame.top, frame.right, frame.bottom};
}

} // namespace orvane::platform
