#include "launcher/shell/screen_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace orvane::ui {
namespace {

const QSize window(1180, 760);
// A Windows 10 caption with its sizing border, and the allowance for the Linux desktops' title bars.
const QMargins windowsFrame(8, 31, 8, 8);
const QMargins linuxFrame(4, 40, 4, 4);

struct Screen {
    const char* name;
    QRect freeArea;
    QMargins frame;
    qreal scale;
};

std::ostream& operator<<(std::ostream& out, const Screen& screen)
{
    return out << screen.name;
}

class WindowScale : public ::testing::TestWithParam<Screen> {};

TEST_P(WindowScale, ShrinksOnlyAsFarAsTheScreenNeedsAndPlacesTheWindowWhole)
{
    const Screen& screen = GetParam();
    const qreal scale = windowScaleFor(screen.freeArea.size(), window, screen.frame);
    EXPECT_DOUBLE_EQ(scale, screen.scale);
    if (scale == 1.0)
        return;

    // The window, drawn smaller, and its frame fit the free area; a hundredth larger they would not, so nothing is
    // given away.
    const auto fitsAt = [&screen](qreal s) {
        return window.width() * s + screen.frame.left() + screen.frame.right() <= screen.freeArea.width() &&
               window.height() * s + screen.frame.top() + screen.frame.bottom() <= screen.freeArea.height();
    };
    if (scale > smallestWindowScale) {
        EXPECT_TRUE(fitsAt(scale));
        EXPECT_FALSE(fitsAt(scale + 0.01));
    } else {
        EXPECT_FALSE(fitsAt(scale));
    }

    const QSize drawn = (QSizeF(window) * scale).toSize();
    const QPoint at = windowPositionIn(screen.freeArea, drawn, screen.frame);
    const QRect framed = QRect(at, drawn).marginsAdded(screen.frame);
    if (scale > smallestWindowScale) {
        EXPECT_TRUE(screen.freeArea.contains(framed))
            << "window " << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height();
        const QRect& free = screen.freeArea;
        EXPECT_LE(std::abs((framed.left() - free.left()) - (free.right() - framed.right())), 1) << "centred across";
        EXPECT_LE(std::abs((framed.top() - free.top()) - (free.bottom() - framed.bottom())), 1) << "centred down";
    } else {
        // Too small even at the smallest scale: the title bar starts at the free area's corner.
        EXPECT_EQ(framed.topLeft(), screen.freeArea.topLeft());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowScale,
    ::testing::Values(Screen{"1920x1080 at 100 %, taskbar below", QRect(0, 0, 1920, 1040), windowsFrame, 1.0},
                      Screen{"2560x1440 at 100 %", QRect(0, 0, 2560, 1400), windowsFrame, 1.0},
                      Screen{"window and frame exactly", QRect(0, 0, 1196, 799), windowsFrame, 1.0},
                      Screen{"one unit short", QRect(0, 0, 1196, 798), windowsFrame, 0.99},
                      Screen{"1366x768, GNOME's top bar", QRect(0, 27, 1366, 741), linuxFrame, 0.91},
                      Screen{"1366x768, no panel", QRect(0, 0, 1366, 768), linuxFrame, 0.95},
                      Screen{"1366x768 at 100 %, taskbar below", QRect(0, 0, 1366, 728), windowsFrame, 0.9},
                      Screen{"1366x768 at 125 %, taskbar below", QRect(0, 0, 1092, 582), windowsFrame, 0.71},
                      Screen{"1920x1080 at 150 %, taskbar below", QRect(0, 0, 1280, 688), windowsFrame, 0.85},
                      Screen{"1280x680 free", QRect(0, 0, 1280, 680), windowsFrame, 0.84},
                      Screen{"1024x600, taskbar below", QRect(0, 0, 1024, 560), windowsFrame, 0.68},
                      Screen{"800x600, narrower than tall", QRect(0, 0, 800, 600), linuxFrame, 0.67},
                      Screen{"second screen to the right", QRect(1920, 0, 1366, 728), windowsFrame, 0.9},
                      Screen{"640x480, below the smallest scale", QRect(0, 0, 640, 480), windowsFrame,
                             smallestWindowScale},
                      Screen{"320x240", QRect(0, 0, 320, 240), linuxFrame, smallestWindowScale},
                      Screen{"an area smaller than the frame", QRect(0, 0, 10, 10), windowsFrame, smallestWindowScale},
                      Screen{"an empty area tells nothing", QRect(), windowsFrame, 1.0}));

TEST(WindowSize, AResizableWindowOpensNoLargerThanTheFreeArea)
{
    struct Case {
        QSize freeArea;
        QSize expected;
    };
    const Case cases[] = {
        {QSize(1920, 1040), QSize(1180, 760)}, {QSize(1196, 799), QSize(1180, 760)},
        {QSize(1024, 560), QSize(1008, 521)},  {QSize(1366, 600), QSize(1180, 561)},
        {QSize(), QSize(1180, 760)},           {QSize(12, 30), QSize(1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowSizeWithin(window, c.freeArea, windowsFrame), c.expected)
            << c.freeArea.width() << "x" << c.freeArea.height();
}

} // namespace
} // namespace orvane::ui
