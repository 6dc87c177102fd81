#include "launcher/assets/assets.h"
#include "launcher/widgets/hover_icon_button.h"

#include "expected_colours.h"
#include "pointer_events.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

TEST(IconButtonLook, StateTable)
{
    struct lookCase {
        bool Hovered;
        bool Disabled;
        QColor Background;
        iconButtonImage Visible;
    };
    const lookCase cases[] = {
        {false, false, expectedTransparent, iconButtonImage::Gold},
        {true, false, expectedGold, iconButtonImage::Black},
        {false, true, expectedTransparent, iconButtonImage::Disabled},
        {true, true, expectedTransparent, iconButtonImage::Disabled},
    };
    for (const lookCase& entry : cases) {
        const iconButtonLook look = iconButtonLookFor(entry.Hovered, entry.Disabled);
        EXPECT_EQ(look.Background, entry.Background) << entry.Hovered << entry.Disabled;
        EXPECT_EQ(look.Visible, entry.Visible) << entry.Hovered << entry.Disabled;
    }
}

class HoverIconButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = std::make_unique<hoverIconButton>([this] { ++taps; });
        button->resize(40, 36);
        button->show();
    }

    // Exactly one image is visible, and it is the expected one.
    void expectLook(const QColor& background, const imageRecord& visible, const char* when)
    {
        const hoverIconButtonRenderer& r = button->renderer();
        EXPECT_EQ(r.background.Fill, background) << when;
        for (const imageRecord* image : {&r.goldIcon, &r.blackIcon, &r.disabledIcon})
            EXPECT_EQ(image->Visible, image == &visible) << when << " " << image->resource().Name.toStdString();
    }

    std::unique_ptr<hoverIconButton> button;
    int taps = 0;
};

TEST_F(HoverIconButton, ThreeTintsOfTheRotateIcon)
{
    const hoverIconButtonRenderer& r = button->renderer();
    const QByteArray source = assets::rotateIconSvg();
    struct imageCase {
        const imageRecord* Image;
        const char* Name;
        const char* Tint;
    };
    const imageCase cases[] = {{&r.goldIcon, "fa-rotate-gold.svg", expectedIconGoldTint},
                               {&r.blackIcon, "fa-rotate-black.svg", expectedIconBlackTint},
                               {&r.disabledIcon, "fa-rotate-disabled.svg", expectedIconDisabledTint}};
    for (const imageCase& entry : cases) {
        EXPECT_EQ(entry.Image->resource().Name, QString::fromLatin1(entry.Name));
        EXPECT_EQ(entry.Image->resource().Content,
                  QByteArray(source).replace(QByteArrayLiteral("currentColor"), QByteArray(entry.Tint)));
        EXPECT_FALSE(entry.Image->intrinsicSize().isEmpty()) << entry.Name;
        EXPECT_EQ(entry.Image->Geometry, QRectF(8, 8, 24, 20));
    }
    EXPECT_EQ(r.background.Geometry, QRectF(0, 0, 40, 36));
    EXPECT_EQ(button->minimumSizeHint(), QSize(32, 32));
}

TEST_F(HoverIconButton, BuiltIdleThenFollowsHoverAndDisable)
{
    const hoverIconButtonRenderer& r = button->renderer();
    expectLook(expectedTransparent, r.goldIcon, "built");

    enter(*button, {5, 5});
    expectLook(expectedGold, r.blackIcon, "hovered");
    button->disable();
    EXPECT_FALSE(button->hovered());
    expectLook(expectedTransparent, r.disabledIcon, "disabled");
    enter(*button, {5, 5});
    EXPECT_FALSE(button->hovered());
    expectLook(expectedTransparent, r.disabledIcon, "disabled, entered");
    leave(*button);
    EXPECT_FALSE(button->hovered());
    button->enable();
    expectLook(expectedTransparent, r.goldIcon, "enabled");
}

TEST_F(HoverIconButton, TapsOnlyWhileEnabledAndWithACallback)
{
    pressAndRelease(*button, {10, 10});
    EXPECT_EQ(taps, 1);
    button->disable();
    pressAndRelease(*button, {10, 10});
    EXPECT_EQ(taps, 1);
    button->enable();
    button->OnTapped = nullptr;
    pressAndRelease(*button, {10, 10});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace orvane::ui
