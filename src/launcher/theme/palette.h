#pragma once

#include <QColor>

// The launcher's colours. Custom widgets, panels and status texts use these constants; nothing else in the window
// spells a colour.
namespace orvane::ui {

inline constexpr QColor inkColor{0x08, 0x0A, 0x0F, 255};
inline constexpr QColor panelFillColor{0x08, 0x0A, 0x0F, 182};
inline constexpr QColor tabIdleColor{0x08, 0x0A, 0x0F, 155};
inline constexpr QColor slateColor{0x10, 0x12, 0x19, 255};
inline constexpr QColor goldColor{0xD4, 0xAA, 0x5B, 255};
inline constexpr QColor violetColor{0xB5, 0x69, 0xD6, 255};
inline constexpr QColor violetDeepColor{0x37, 0x19, 0x44, 255};
inline constexpr QColor parchmentColor{0xE8, 0xE4, 0xDA, 255};
inline constexpr QColor successColor{0x47, 0xD2, 0x79, 255};
inline constexpr QColor errorColor{0xE7, 0x45, 0x41, 255};
inline constexpr QColor blackColor{0, 0, 0, 255};
inline constexpr QColor transparentColor{0, 0, 0, 0};
inline constexpr QColor tileHoverColor{0x20, 0x3D, 0x54, 255};
inline constexpr QColor disabledEdgeColor{0x68, 0x6C, 0x70, 255};
inline constexpr QColor disabledTextColor{0x96, 0x9E, 0xA5, 255};
// The selected tab is drawn with alpha 250 when the tab is built and 245 from its first refresh on.
inline constexpr QColor tabSelectedColor{0x18, 0x12, 0x1F, 250};
inline constexpr int tabSelectedRefreshedAlpha = 245;
inline constexpr QColor tabHoverColor{0x1F, 0x18, 0x23, 230};
inline constexpr QColor inputPlaceholderColor{0x69, 0x6E, 0x74, 255};
inline constexpr QColor inputSelectionColor{0xE4, 0xB1, 0x48, 150};
inline constexpr QColor themeDisabledColor{0xBE, 0xC7, 0xCD, 255};
inline constexpr QColor themeSelectionColor{0x1E, 0x3E, 0x59, 255};
inline constexpr QColor themeDisabledButtonColor{0x49, 0x57, 0x62, 255};
inline constexpr QColor bronzeStrokeColor{0x5B, 0x4C, 0x3C, 210};
inline constexpr QColor frameStrokeColor{0x5B, 0x4C, 0x3C, 235};
inline constexpr QColor bottomBarColor{0x08, 0x09, 0x0E, 218};
inline constexpr QColor tabBarStrokeColor{0x56, 0x49, 0x3A, 160};
inline constexpr QColor statusRuleColor{0x53, 0x45, 0x3B, 255};
inline constexpr QColor statusPanelColor{0x0A, 0x0C, 0x11, 150};

// Icon tints are written into SVG sources in place of "currentColor". The icon gold is lighter than goldColor.
inline constexpr const char* iconGoldTint = "#e4b148";
inline constexpr const char* iconBlackTint = "#000000";
inline constexpr const char* iconDisabledTint = "#969ea5";

} // namespace orvane::ui
