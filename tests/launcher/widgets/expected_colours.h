#pragma once

#include <QColor>

// The launcher's colours written out by value. Tests compare what is drawn or looked up with these, never with the
// palette's own constants, so that a wrong value in the palette fails instead of agreeing with itself.
namespace orvane::ui::testing {

inline constexpr QColor expectedInk{0x08, 0x0A, 0x0F, 255};                 // #080A0F
inline constexpr QColor expectedPanelFill{0x08, 0x0A, 0x0F, 182};           // #080A0F at 182
inline constexpr QColor expectedTabIdle{0x08, 0x0A, 0x0F, 155};             // #080A0F at 155
inline constexpr QColor expectedSlate{0x10, 0x12, 0x19, 255};               // #101219
inline constexpr QColor expectedGold{0xD4, 0xAA, 0x5B, 255};                // #D4AA5B
inline constexpr QColor expectedViolet{0xB5, 0x69, 0xD6, 255};              // #B569D6
inline constexpr QColor expectedVioletDeep{0x37, 0x19, 0x44, 255};          // #371944
inline constexpr QColor expectedParchment{0xE8, 0xE4, 0xDA, 255};           // #E8E4DA
inline constexpr QColor expectedSuccess{0x47, 0xD2, 0x79, 255};             // #47D279
inline constexpr QColor expectedError{0xE7, 0x45, 0x41, 255};               // #E74541
inline constexpr QColor expectedBlack{0x00, 0x00, 0x00, 255};               // opaque black
inline constexpr QColor expectedTransparent{0x00, 0x00, 0x00, 0};           // alpha 0
inline constexpr QColor expectedTileHover{0x20, 0x3D, 0x54, 255};           // #203D54
inline constexpr QColor expectedDisabledEdge{0x68, 0x6C, 0x70, 255};        // #686C70
inline constexpr QColor expectedDisabledText{0x96, 0x9E, 0xA5, 255};        // #969EA5
inline constexpr QColor expectedTabSelected{0x18, 0x12, 0x1F, 250};         // #18121F at 250, as the tab is built
inline constexpr QColor expectedTabHover{0x1F, 0x18, 0x23, 230};            // #1F1823 at 230
inline constexpr QColor expectedInputPlaceholder{0x69, 0x6E, 0x74, 255};    // #696E74
inline constexpr QColor expectedInputSelection{0xE4, 0xB1, 0x48, 150};      // #E4B148 at 150
inline constexpr QColor expectedThemeDisabled{0xBE, 0xC7, 0xCD, 255};       // #BEC7CD
inline constexpr QColor expectedThemeSelection{0x1E, 0x3E, 0x59, 255};      // #1E3E59
inline constexpr QColor expectedThemeDisabledButton{0x49, 0x57, 0x62, 255}; // #495762
inline constexpr QColor expectedBronzeStroke{0x5B, 0x4C, 0x3C, 210};        // #5B4C3C at 210
inline constexpr QColor expectedFrameStroke{0x5B, 0x4C, 0x3C, 235};         // #5B4C3C at 235
inline constexpr QColor expectedBottomBar{0x08, 0x09, 0x0E, 218};           // #08090E at 218
inline constexpr QColor expectedTabBarStroke{0x56, 0x49, 0x3A, 160};        // #56493A at 160
inline constexpr QColor expectedStatusRule{0x53, 0x45, 0x3B, 255};          // #53453B
inline constexpr QColor expectedStatusPanel{0x0A, 0x0C, 0x11, 150};         // #0A0C11 at 150

inline QColor atAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// From its first refresh on, the selected tab is drawn with alpha 245 instead of 250.
inline const QColor expectedTabSelectedRefreshed = atAlpha(expectedTabSelected, 245);

// Icon tints are written into SVG sources as text. The icon gold is lighter than the gold of the widgets.
inline constexpr const char* expectedIconGoldTint = "#e4b148";
inline constexpr const char* expectedIconBlackTint = "#000000";
inline constexpr const char* expectedIconDisabledTint = "#969ea5";

} // namespace orvane::ui::testing
