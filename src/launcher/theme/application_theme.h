#pragma once

#include "launcher/theme/theme.h"

#include <QPalette>
#include <QString>

#include <memory>

class QApplication;
class QWidget;

namespace orvane::ui {

// The standard widgets take the theme's colours from two places derived here: the palette (surfaces and text
// colours, which widgets inherit from their parents) and a small style sheet for the parts the platform style
// would otherwise draw in its own colours (push buttons, entries, tables, scroll bars, menus). Check boxes and
// progress bars are drawn by the installed style in the theme's colours.
QPalette themePalette(const Theme& theme, ThemeVariant variant);
QString themeStyleSheet(const Theme& theme, ThemeVariant variant);
// The rules for single-line entries alone: what a theme-override container around one entry needs.
QString entryStyleSheet(const Theme& theme, ThemeVariant variant);
// "rgba(r, g, b, a)" with alpha 0..255, as style sheets read it.
QString styleSheetColour(const QColor& colour);

// A progress bar's colours: the empty track (the primary colour faded to 3/16 of its opacity), the filled chunk,
// and the percentage in two colours, each readable on what lies behind it.
struct ProgressBarColours {
    QColor Track;
    QColor Chunk;
    QColor TextOverTrack;
    QColor TextOverChunk;
};
ProgressBarColours progressColours(const Theme& theme, ThemeVariant variant);

// Installs the theme for the whole application: a palette-respecting style, the palette and the style sheet, and
// below a window scale of 1 (theme/window_scale.h) the style's lengths, the style sheet's and the application's
// font at that scale. Call before the first window is shown. The theme stays alive for the rest of the process, also
// after another one has been installed, so references from installedTheme() never dangle.
void applyTheme(QApplication& app, std::unique_ptr<Theme> theme, ThemeVariant variant = ThemeVariant::Dark);
// The launcher's theme over the default theme, dark variant.
void applyOrvaneTheme(QApplication& app);

// The application's theme (the default theme before any was installed) and the variant it was installed with.
const Theme& installedTheme();
ThemeVariant installedVariant();

// The theme a widget is drawn with: that of the nearest theme-override container around it, else the
// application's.
const Theme& themeOf(const QWidget* widget);

} // namespace orvane::ui
