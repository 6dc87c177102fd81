/*
 * Resolves colour names for the launcher's two themes and hands every name they do not decide to
 * another theme. A lookup for a text entry can pass three layers: its own three names, the
 * application theme's table, then the default theme.
 */
#include "launcher/theme/theme.h"

#include "launcher/theme/palette.h"

namespace orvane::ui {

QColor OrvaneTheme::color(const QString& name, ThemeVariant variant) const
{
    struct ColourOverride {
        QLatin1StringView Name;
        QColor Color;
    };
    static constexpr ColourOverride overrides[] = {
        {QLatin1StringView("background"), inkColor},
        {QLatin1StringView("button"), inkColor},
        {QLatin1StringView("menuBackground"), inkColor},
        {QLatin1StringView("overlayBackground"), inkColor},
        {QLatin1StringView("hover"), slateColor},
        {QLatin1StringView("focus"), goldColor},
        {QLatin1StringView("primary"), goldColor},
        {QLatin1StringView("foreground"), goldColor},
        {QLatin1StringView("foregroundOnPrimary"), blackColor},
        {QLatin1StringView("inputBackground"), parchmentColor},
        {QLatin1StringView("disabled"), themeDisabledColor},
        {QLatin1StringView("disabledButton"), themeDisabledButtonColor},
        {QLatin1StringView("selection"), themeSelectionColor},
    };
    // The first match wins, so a second row with the same name would never be reached.
    for (const ColourOverride& entry : overrides) {
        if (name.compare(entry.Name, Qt::CaseSensitive) == 0)
            return entry.Color;
    }
    return m_base.color(name, variant);
}

QColor InputTheme::color(const QString& name, ThemeVariant variant) const
{
    // These tests have to come before the fallback: the application theme also answers
    // "foreground" and "selection", with goldColor and themeSelectionColor.
    if (name == QLatin1StringView("foreground"))
        return blackColor;
    if (name == QLatin1StringView("placeholder"))
        return inputPlaceholderColor;
    if (name == QLatin1StringView("selection"))
        return inputSelectionColor;
    // Asks m_window rather than m_base, which here serves only fonts, icons and sizes.
    return m_window.color(name, variant);
}

} // namespace orvane::ui
