/*
 * Checks GeometryLayout with real Qt widgets: it turns a layout record into pixel rectangles for
 * its children and reports a minimum size back to Qt. Children take their places in the order they
 * were added. Each placing test sets a size, shows the window and calls settle before it reads any
 * geometry, because Qt otherwise delays layout until events run.
 */
#include "launcher/layouts/geometry_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <memory>

namespace orvane::ui {
namespace {

// Delivers the waiting layout requests of all widgets, then forces this container's own layout.
// The container must already have a layout.
void settle(QWidget& container)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    container.layout()->activate();
}

TEST(GeometryLayout, PlacesWidgetsAndReportsTheMinimumSize)
{
    // Inside a window, so that Qt does not hold the container itself to its minimum size.
    QWidget window;
    auto* container = new QWidget(&window);
    auto* layout = new GeometryLayout(LauncherBodyLayout{270, 320, 8}, container);
    // Created without a parent; adding them to the layout makes the container their parent, and it
    // deletes them.
    std::array<QWidget*, 3> columns{new QWidget, new QWidget, new QWidget};
    columns[1]->setMinimumHeight(300);
    for (QWidget* column : columns)
        layout->addWidget(column);
    window.resize(1180, 640);
    container->resize(1180, 640);
    window.show();
    settle(*container);

    // The middle column gets what is left: 1180 - 270 - 320 - 2 * 8 = 574, starting at 270 + 8.
    EXPECT_EQ(columns[0]->geometry(), QRect(0, 0, 270, 640));
    EXPECT_EQ(columns[1]->geometry(), QRect(278, 0, 574, 640));
    EXPECT_EQ(columns[2]->geometry(), QRect(860, 0, 320, 640));
    EXPECT_EQ(container->minimumSizeHint(), QSize(1086, 300));
    EXPECT_EQ(container->sizeHint(), QSize(1086, 300));

    // Now the rest is 600 - 270 - 320 - 16 = -6. The middle is held at 1 pixel, and the right
    // column starts at 278 + 1 + 8 = 287 and runs past the edge instead of shrinking.
    container->resize(600, 500);
    settle(*container);
    EXPECT_EQ(columns[1]->geometry(), QRect(278, 0, 1, 500));
    EXPECT_EQ(columns[2]->geometry(), QRect(287, 0, 320, 500));
}

// The tab strip inside the tab area: the inner container's minimum reaches the outer layout through Qt.
TEST(GeometryLayout, NestedContainersPassTheirMinimumSizesOn)
{
    QWidget area;
    auto* outer = new GeometryLayout(FlushTopLayout{74}, &area);
    auto* bar = new QWidget;
    auto* strip = new GeometryLayout(FlushColumnsLayout{}, bar);
    std::array<QPushButton*, 5> tabs{};
    for (QPushButton*& tab : tabs) {
        tab = new QPushButton;
        tab->setMinimumSize(60, 30);
        strip->addWidget(tab);
    }
    auto* content = new QWidget;
    content->setMinimumSize(100, 200);
    outer->addWidget(bar);
    outer->addWidget(content);
    area.resize(1000, 600);
    area.show();
    // The outer layout goes first, since it gives the bar the width that the tabs then share.
    settle(area);
    settle(*bar);

    // Five tabs of 60 need 300, more than the content's 100; the height is 74 + 200.
    EXPECT_EQ(area.minimumSizeHint(), QSize(300, 274));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1000, 74));
    EXPECT_EQ(content->geometry(), QRect(0, 74, 1000, 526));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs[i]->geometry(), QRect(200 * i, 0, 200, 74)) << "tab " << i;
}

TEST(GeometryLayout, ButtonWidthComesFromItsMinimumSize)
{
    QWidget row;
    auto* layout = new GeometryLayout(ClientSelectorLayout{42}, &row);
    auto* icon = new QWidget;
    auto* box = new QWidget;
    auto* button = new QPushButton(QStringLiteral("SELECT CLIENT"));
    button->setMinimumWidth(130);
    layout->addWidget(icon);
    layout->addWidget(box);
    layout->addWidget(button);
    row.resize(1180, 42);
    row.show();
    settle(row);

    // The button is its minimum of 130 plus 20. With gaps of 10 the row takes 28 + 10 + 590 + 10 +
    // 150 = 788, and half of the remaining 392 puts the icon at 196.
    EXPECT_EQ(icon->geometry(), QRect(196, 7, 28, 28));
    EXPECT_EQ(box->geometry(), QRect(234, 0, 590, 42));
    EXPECT_EQ(button->geometry(), QRect(834, 0, 150, 42));
    EXPECT_EQ(row.minimumSizeHint(), QSize(720, 42));
}

TEST(GeometryLayout, WrongChildCountMovesNothing)
{
    QWidget container;
    auto* layout = new GeometryLayout(FlushTopLayout{74}, &container);
    std::array<QWidget*, 3> children{new QWidget, new QWidget, new QWidget};
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(children[i]);
        // Set after adding, so these are the places the layout would have to disturb. The record
        // has room for two children, and with three it leaves all of them alone.
        children[i]->setGeometry(10 * i, 5, 20, 20);
    }
    container.resize(400, 300);
    container.show();
    settle(container);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(children[i]->geometry(), QRect(10 * i, 5, 20, 20)) << "child " << i;
    EXPECT_EQ(container.minimumSizeHint(), QSize(1, 74));
}

TEST(GeometryLayout, NewRecordLaysOutAgain)
{
    QWidget window;
    auto* layout = new GeometryLayout(MenuOverlayLayout{{900.5, 592}, {150, 126}}, &window);
    auto* layer = new QWidget;
    auto* menu = new QWidget;
    layout->addWidget(layer);
    layout->addWidget(menu);
    window.resize(1180, 760);
    window.show();
    settle(window);
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 1180, 760));
    EXPECT_EQ(menu->geometry(), QRect(901, 592, 150, 126));

    // The window keeps its size, so no resize causes a new layout; setRecord has to ask for one
    // itself.
    layout->setRecord(MenuOverlayLayout{{40, 20}, {120, 84}});
    settle(window);
    EXPECT_EQ(menu->geometry(), QRect(40, 20, 120, 84));
}

TEST(GeometryLayout, AddsNoMarginsOrSpacing)
{
    QWidget container;
    auto* layout = new GeometryLayout(FixedHeightLayout{62}, &container);
    // Qt layouts otherwise take margins and spacing from the style, which would shift every
    // computed rectangle.
    EXPECT_EQ(layout->contentsMargins(), QMargins());
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(container.minimumSizeHint(), QSize(1, 62));
}

TEST(GeometryLayout, RoundsHalvesAwayFromZeroOnlyWhenPlacing)
{
    struct Case {
        LayoutRect rect;
        QRect expected;
    };
    // Position and size are rounded separately, not the edges: x 0.5 with width 2.5 gives 1 and 3,
    // although the right edge at 3.0 would leave a width of 2.
    const Case cases[] = {
        {{0.5, 1.5, 2.5, 3.49}, QRect(1, 2, 3, 3)},
        {{-0.5, -1.5, 28, 28}, QRect(-1, -2, 28, 28)},
        {{-24.4, 7.6, 0, 0.5}, QRect(-24, 8, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toPixels(c.rect), c.expected) << c.rect.x << ", " << c.rect.y;
}

} // namespace
} // namespace orvane::ui
