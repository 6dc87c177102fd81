/*
 * Checks the icon button, which shows hover and disabling by switching between three tinted copies
 * of one icon and by filling its background. A table covers the pure look function, and the
 * fixture then drives a real 40 by 36 widget through pointer, disable and tap operations.
 * Visibility is checked on all three image records each time, so two icons showing at once would
 * fail.
 */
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
    struct LookCase {
        bool Hovered;
        bool Disabled;
        QColor Background;
        IconButtonImage Visible;
    };
    // Disabled wins over hovered: the last row has the same look as the third, without the gold
    // background.
    const LookCase cases[] = {
        {false, false, expectedTransparent, IconButtonImage::Gold},
        {true, false, expectedGold, IconButtonImage::Black},
        {false, true, expectedTransparent, IconButtonImage::Disabled},
        {true, true, expectedTransparent, IconButtonImage::Disabled},
    };
    for (const LookCase& entry : cases) {
        const IconButtonLook look = iconButtonLookFor(entry.Hovered, entry.Disabled);
        EXPECT_EQ(look.Background, entry.Background) << entry.Hovered << entry.Disabled;
        EXPECT_EQ(look.Visible, entry.Visible) << entry.Hovered << entry.Disabled;
    }
}

class HoverIconButtonWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = std::make_unique<HoverIconButton>([this] { ++taps; });
        button->resize(40, 36);
        button->show();
    }

    // Exactly one image is visible, and it is the expected one.
    void expectLook(const QColor& background, const ImageRecord& visible, const char* when)
    {
        const HoverIconButtonRenderer& r = button->renderer();
        EXPECT_EQ(r.background.Fill, background) << when;
        // Images are told apart by address, so the record passed as visible must come from this
        // button's own renderer. This also relies on the renderer staying the same object from one
        // state to the next.
        for (const ImageRecord* image : {&r.goldIcon, &r.blackIcon, &r.disabledIcon})
            EXPECT_EQ(image->Visible, image == &visible) << when << " " << image->resource().Name.toStdString();
    }

    std::unique_ptr<HoverIconButton> button;
    int taps = 0;
};

TEST_F(HoverIconButtonWidget, ThreeTintsOfTheRotateIcon)
{
    const HoverIconButtonRenderer& r = button->renderer();
    const QByteArray source = assets::rotateIconSvg();
    struct ImageCase {
        const ImageRecord* Image;
        const char* Name;
        const char* Tint;
    };
    const ImageCase cases[] = {{&r.goldIcon, "fa-rotate-gold.svg", expectedIconGoldTint},
                               {&r.blackIcon, "fa-rotate-black.svg", expectedIconBlackTint},
                               {&r.disabledIcon, "fa-rotate-disabled.svg", expectedIconDisabledTint}};
    for (const ImageCase& entry : cases) {
        EXPECT_EQ(entry.Image->resource().Name, QString::fromLatin1(entry.Name));
        // The expected text is rebuilt here from the untouched source, so a change to the icon
        // file does not break the test but a missed replacement does.
        EXPECT_EQ(entry.Image->resource().Content,
                  QByteArray(source).replace(QByteArrayLiteral("currentColor"), QByteArray(entry.Tint)));
        EXPECT_FALSE(entry.Image->intrinsicSize().isEmpty()) << entry.Name;
        // The icon box is the button inset by 8 on each side: 40 - 16 = 24 and 36 - 16 = 20. All
        // three images share it, so switching between them does not move the icon.
        EXPECT_EQ(entry.Image->Geometry, QRectF(8, 8, 24, 20));
    }
    EXPECT_EQ(r.background.Geometry, QRectF(0, 0, 40, 36));
    // With the same inset of 8, the minimum of 32 by 32 still leaves 16 by 16 for the icon.
    EXPECT_EQ(button->minimumSizeHint(), QSize(32, 32));
}

TEST_F(HoverIconButtonWidget, BuiltIdleThenFollowsHoverAndDisable)
{
    const HoverIconButtonRenderer& r = button->renderer();
    expectLook(expectedTransparent, r.goldIcon, "built");

    enter(*button, {5, 5});
    expectLook(expectedGold, r.blackIcon, "hovered");
    // Disabled while the pointer is inside: the hover flag and the gold background have to go
    // together with the black icon.
    button->disable();
    EXPECT_FALSE(button->hovered());
    expectLook(expectedTransparent, r.disabledIcon, "disabled");
    enter(*button, {5, 5});
    EXPECT_FALSE(button->hovered());
    expectLook(expectedTransparent, r.disabledIcon, "disabled, entered");
    leave(*button);
    EXPECT_FALSE(button->hovered());
    // The pointer has left by now, so enabling has to lead back to the idle look.
    button->enable();
    expectLook(expectedTransparent, r.goldIcon, "enabled");
}

TEST_F(HoverIconButtonWidget, TapsOnlyWhileEnabledAndWithACallback)
{
    pressAndRelease(*button, {10, 10});
    EXPECT_EQ(taps, 1);
    button->disable();
    pressAndRelease(*button, {10, 10});
    EXPECT_EQ(taps, 1);
    // Enabled again before the callback is removed, so that the unchanged count is due to the
    // missing callback and not to the disabled state.
    button->enable();
    button->OnTapped = nullptr;
    pressAndRelease(*button, {10, 10});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace orvane::ui
