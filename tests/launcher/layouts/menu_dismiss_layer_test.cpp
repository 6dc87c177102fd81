/*
 * Checks the layer that lies behind an open menu and catches taps beside it. The fixture stacks a
 * plain button, then an overlay holding the layer and a menu entry, and counts clicks on both
 * buttons. Mouse events go to the window itself, so Qt's own hit testing decides whether the menu,
 * the layer or the button beneath receives them.
 */
#include "launcher/layouts/menu_dismiss_layer.h"

#include "launcher/layouts/geometry_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <memory>

namespace orvane::ui {
namespace {

// A window with a button beneath the overlay, and the overlay's dismiss layer and menu over it.
class MenuDismissLayerTest : public testing::Test {
protected:
    // Must run once before any tap, as it builds the widgets and shows the window.
    void open(std::function<void()> dismiss)
    {
        window.resize(400, 300);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::red);
        window.setPalette(palette);
        beneath = new QPushButton(QStringLiteral("beneath"), &window);
        beneath->setGeometry(20, 20, 120, 40);
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++beneathClicks; });

        overlay = new QWidget(&window);
        auto* layout = new GeometryLayout(MenuOverlayLayout{{250, 200}, {150, 84}}, overlay);
        layer = newMenuDismissLayer(std::move(dismiss));
        menu = new QPushButton(QStringLiteral("entry"));
        QObject::connect(menu, &QPushButton::clicked, [this] { ++menuClicks; });
        // The overlay layout places children by order: the first fills the container, the second
        // gets the menu rectangle.
        layout->addWidget(layer);
        layout->addWidget(menu);
        overlay->setGeometry(window.rect());
        window.show();
        QCoreApplication::sendPostedEvents();
        // Forces the placement now, so that both children have their geometry before a test taps.
        layout->activate();
    }

    // Press and release delivered to the window as the platform would, so Qt picks the receiver by position.
    void tap(QPoint at, QPoint releaseAt)
    {
        // The native window exists only once the widget has been shown.
        QWindow* handle = window.windowHandle();
        ASSERT_NE(handle, nullptr);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, releaseAt, window.mapToGlobal(releaseAt),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &release);
    }
    void tap(QPoint at) { tap(at, at); }

    QWidget window;
    QPushButton* beneath = nullptr;
    QWidget* overlay = nullptr;
    MenuDismissLayer* layer = nullptr;
    QPushButton* menu = nullptr;
    int beneathClicks = 0;
    int menuClicks = 0;
};

TEST_F(MenuDismissLayerTest, TapOutsideTheMenuDismissesAndIsSwallowed)
{
    int dismissed = 0;
    open([&dismissed] { ++dismissed; });
    EXPECT_EQ(layer->geometry(), window.rect());

    tap(QPoint(60, 40));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(beneathClicks, 0);

    // Inside the menu, which covers x 250 to 400 and y 200 to 284.
    tap(QPoint(300, 240));
    EXPECT_EQ(menuClicks, 1);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(MenuDismissLayerTest, TapWithoutCallbackIsStillSwallowed)
{
    open(nullptr);
    tap(QPoint(60, 40));
    EXPECT_EQ(beneathClicks, 0);
    EXPECT_EQ(menuClicks, 0);
}

TEST_F(MenuDismissLayerTest, ReleaseOffTheLayerIsNoTap)
{
    int dismissed = 0;
    open([&dismissed] { ++dismissed; });
    // The press lands on the layer, but the release lies outside the 400 by 300 window.
    tap(QPoint(60, 40), QPoint(-30, 500));
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(beneathClicks, 0);
}

TEST_F(MenuDismissLayerTest, CallbackMayRemoveTheOverlay)
{
    open(nullptr);
    // The overlay owns the layer whose callback is running, so deletion is deferred.
    layer->dismiss = [this] { overlay->deleteLater(); };
    QPointer<QWidget> watched = overlay;
    tap(QPoint(60, 40));
    // No event loop runs here, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    // With the overlay gone, the same point reaches the button.
    tap(QPoint(60, 40));
    EXPECT_EQ(beneathClicks, 1);
}

TEST_F(MenuDismissLayerTest, LeavesWhatIsBeneathVisible)
{
    open(nullptr);
    const QImage shot = window.grab().toImage();
    // The point lies outside the button and the menu, so the window's red must show through the
    // layer.
    EXPECT_EQ(shot.pixelColor(200, 150), QColor(Qt::red));
}

} // namespace
} // namespace orvane::ui
