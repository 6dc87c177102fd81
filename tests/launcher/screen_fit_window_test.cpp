// The real window, started as the launcher starts it, on offscreen screens of chosen sizes. The screens are given
// as the application is made, so each test makes its own and this program has none of its own.

#include "launcher/shell/application.h"
#include "launcher/shell/main_window.h"
#include "launcher/shell/screen_fit.h"
#include "launcher/shell/update_window.h"
#include "launcher/tabs/news_tab.h"
#include "launcher/tasks/background_task.h"
#include "launcher/theme/window_scale.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/hover_tab_button.h"

#include "platform/window_frame.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>
#include <optional>

namespace orvane::ui {
namespace {

const QSize windowSize(1180, 760);
// Away from the origin, where the offscreen platform leaves a window that nobody placed, as a second display lies
// beside the first.
const QPoint screenOrigin(1920, 120);

// The application on one offscreen screen of the given size, or on the platform's own screen; the launcher's look
// applied as the launcher applies it, with the window scale fitted to the screen unless `fitted` is false, as for
// the updater.
class ScreenRun {
public:
    explicit ScreenRun(std::optional<QSize> screen, bool fitted = true, const char* userScale = nullptr)
    {
        if (screen) {
            QFile config(m_folder.filePath(QStringLiteral("screens.json")));
            EXPECT_TRUE(config.open(QIODevice::WriteOnly));
            config.write(QStringLiteral(R"({"screens": [{"name": "virtual", "x": %1, "y": %2, "width": %3, )"
                                        R"("height": %4}]})")
                             .arg(screenOrigin.x())
                             .arg(screenOrigin.y())
                             .arg(screen->width())
                             .arg(screen->height())
                             .toUtf8());
            config.close();
            // The platform's arguments are separated by colons, as a Windows path is after its drive letter: the
            // file is named from the working folder, which holds it while the platform reads it.
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (userScale)
            qputenv("QT_SCALE_FACTOR", userScale);
        const QString working = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QDir::setCurrent(working);
        if (fitted)
            fitWindowScaleToScreen();
        applyLauncherLook(*m_app);
    }

    ~ScreenRun()
    {
        // The window's pictures are prepared on the pool with Qt's image threads, which go with the application.
        backgroundPool().waitForDone();
        m_app.reset();
        setWindowScale(1.0);
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("QT_QPA_PLATFORM");
    }

    QRect freeArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private:
    QTemporaryDir m_folder;
    int m_argc = 1;
    char m_program[24] = "launcher_screen_tests";
    char* m_argv[2] = {m_program, nullptr};
    std::unique_ptr<QApplication> m_app;
};

QRect onScreen(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// The window as the launcher shows it.
void show(QWidget& window)
{
    placeWithinScreen(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

class SmallScreen : public ::testing::TestWithParam<QSize> {};

TEST_P(SmallScreen, TheWholeWindowIsDrawnSmallerInsideTheFreeArea)
{
    const QSize screen = GetParam();
    ScreenRun run(screen);
    MainWindow window(Settings{}, WindowServices{});
    show(window);
    const QRect free = run.freeArea();
    const qreal scale = windowScale();
    ASSERT_LT(scale, 1.0);
    // The launcher's style is Fusion's, drawn in the theme's colours.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const int designedIndicator = fusion->pixelMetric(QStyle::PM_IndicatorWidth);

    // Drawn at a pixel a unit, so that text is rasterised at the size it is shown at.
    EXPECT_EQ(window.devicePixelRatioF(), 1.0);
    EXPECT_EQ(window.size(), (QSizeF(windowSize) * scale).toSize());
    EXPECT_TRUE(free.contains(window.frameGeometry()));
    // The bottom bar holds the status line, SERVER and PLAY.
    const QWidget* parts[] = {window.header(), window.bottomBar(), window.statusLabel(), window.serverButton(),
                              window.playButton()};
    for (const QWidget* part : parts)
        EXPECT_TRUE(free.contains(onScreen(part))) << part->metaObject()->className();

    // With the system's frame the window fits, and a hundredth larger it would not.
    const platform::WindowFrame frame = platform::normalWindowFrame();
    const auto fitsAt = [&](qreal s) {
        return windowSize.width() * s + frame.Left + frame.Right <= screen.width() &&
               windowSize.height() * s + frame.Top + frame.Bottom <= screen.height();
    };
    EXPECT_TRUE(fitsAt(scale)) << scale;
    EXPECT_FALSE(fitsAt(scale + 0.01)) << scale;

    // Every part in proportion: the fixed sizes of the arrangement and the texts.
    struct Length {
        const char* name;
        int drawn;
        int designed;
    };
    const Length lengths[] = {
        {"bottom bar height", window.bottomBar()->height(), 62},
        {"header height", window.header()->height(), 96},
        {"tab bar height", window.tabBar()->height(), 74},
        {"status column width", window.statusColumn()->width(), 320},
        {"PLAY width", window.playButton()->width(), 120},
        {"PLAY height", window.playButton()->height(), 42},
        {"SERVER width", window.serverButton()->width(), 150},
        {"status line text", window.statusLabel()->font().pixelSize(), 13},
        // The standard widgets, from the style sheet and the style.
        {"scroll bar width", window.newsTab()->scrollArea()->verticalScrollBar()->sizeHint().width(), 12},
        {"check box indicator", QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth), designedIndicator},
    };
    for (const Length& length : lengths)
        EXPECT_LE(std::abs(length.drawn - length.designed * scale), 1.0) << length.name;

    // The pointer lands where the controls are drawn: a tap through the window system on a drawn tab selects it.
    HoverTabButton* tab = window.tabButton(static_cast<int>(TabIndex::Client));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, tab->mapTo(&window, tab->rect().center()));
    EXPECT_EQ(window.selectedTab(), static_cast<int>(TabIndex::Client));
    // Screen readers find PLAY where it is drawn.
    QAccessibleInterface* play = QAccessible::queryAccessibleInterface(window.playButton());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->rect(), onScreen(window.playButton()));
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen, ::testing::Values(QSize(1366, 768), QSize(1280, 680), QSize(1024, 600)),
                         [](const ::testing::TestParamInfo<QSize>& screen) {
                             return std::to_string(screen.param.width()) + "x" + std::to_string(screen.param.height());
                         });

// On a screen with room for it, and on the offscreen platform's own screen, the window is the one the window tests
// and pictures show, and the window system places it as any window.
TEST(LargeScreen, TheWindowKeepsItsSizeAndItsPlace)
{
    for (const std::optional<QSize> screen : {std::optional<QSize>(QSize(1920, 1080)), std::optional<QSize>()}) {
        ScreenRun run(screen);
        EXPECT_EQ(windowScale(), 1.0);
        MainWindow window(Settings{}, WindowServices{});
        show(window);
        EXPECT_EQ(window.size(), windowSize);
        EXPECT_EQ(window.bottomBar()->height(), 62);
        EXPECT_EQ(window.playButton()->size(), QSize(120, 42));
        EXPECT_EQ(window.statusLabel()->font().pixelSize(), 13);
        QWidget plain;
        plain.setFixedSize(windowSize);
        plain.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
        EXPECT_EQ(window.geometry(), plain.geometry());
    }
}

// A factor the user set for every Qt program stays theirs: the screen is measured in its units, and so is the frame.
TEST(UserScale, TheWindowFitsInTheUnitsTheUserChose)
{
    ScreenRun run(QSize(1920, 1080), true, "2");
    MainWindow window(Settings{}, WindowServices{});
    show(window);
    EXPECT_EQ(window.devicePixelRatioF(), 2.0);
    EXPECT_LT(windowScale(), 1.0);
    EXPECT_TRUE(run.freeArea().contains(window.frameGeometry()));
    EXPECT_TRUE(run.freeArea().contains(onScreen(window.playButton())));
}

// The updater's window is not drawn smaller; being resizable, it opens no larger than the free area leaves it.
TEST(UpdateWindowOnScreen, OpensNoLargerThanTheFreeArea)
{
    const platform::WindowFrame frame = platform::normalWindowFrame();
    for (const QSize screen : {QSize(1024, 600), QSize(1920, 1080)}) {
        ScreenRun run(screen, false);
        UpdateWindow window({});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QSize expected = windowSize.boundedTo(
            run.freeArea().size().shrunkBy(QMargins(frame.Left, frame.Top, frame.Right, frame.Bottom)));
        EXPECT_EQ(window.size(), expected) << screen.width() << "x" << screen.height();
        EXPECT_LE(window.frameGeometry().width(), run.freeArea().width());
        EXPECT_LE(window.frameGeometry().height(), run.freeArea().height());
    }
}

} // namespace
} // namespace orvane::ui
