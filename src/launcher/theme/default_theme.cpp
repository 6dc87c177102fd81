/*
 * Supplies the fallback theme: constant tables of colours, sizes and icons, searched by name, with
 * fonts taken from the system. A name missing from its table is no error but yields a neutral
 * value, namely a transparent colour, a size of 0 or an empty icon. defaultTheme hands out the one
 * shared instance, which serves as the application's theme until another is applied and is passed
 * to the launcher's own themes when they are built.
 */
#include "launcher/theme/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>

namespace orvane::ui {

namespace {

// One row holds both variants of a colour, so a new name cannot be added for Dark alone. Rows are
// searched from the top and the first match wins, so a name repeated further down would have no
// effect.
struct NamedColour {
    QLatin1StringView Name;
    QColor Dark;
    QColor Light;
};

// Every colour name a window asks for. The blue accent is the default look's; the launcher's own theme replaces
// most of these.
constexpr NamedColour defaultColours[] = {
    {QLatin1StringView("background"), QColor(0x17, 0x17, 0x18), QColor(0xFF, 0xFF, 0xFF)},
    {QLatin1StringView("button"), QColor(0x28, 0x28, 0x29), QColor(0xF5, 0xF5, 0xF5)},
    {QLatin1StringView("disabled"), QColor(0x39, 0x39, 0x3A), QColor(0xE3, 0xE3, 0xE3)},
    {QLatin1StringView("disabledButton"), QColor(0x28, 0x28, 0x29), QColor(0xE5, 0xE5, 0xE5)},
    {QLatin1StringView("error"), QColor(0xF4, 0x43, 0x36), QColor(0xF4, 0x43, 0x36)},
    {QLatin1StringView("focus"), QColor(0x21, 0x96, 0xF3, 0x7F), QColor(0x21, 0x96, 0xF3, 0x7F)},
    {QLatin1StringView("foreground"), QColor(0xF3, 0xF3, 0xF3), QColor(0x56, 0x56, 0x5C)},
    {QLatin1StringView("foregroundOnError"), QColor(0x17, 0x17, 0x18), QColor(0xFF, 0xFF, 0xFF)},
    {QLatin1StringView("foregroundOnPrimary"), QColor(0x17, 0x17, 0x18), QColor(0xFF, 0xFF, 0xFF)},
    {QLatin1StringView("foregroundOnSuccess"), QColor(0x17, 0x17, 0x18), QColor(0xFF, 0xFF, 0xFF)},
    {QLatin1StringView("foregroundOnWarning"), QColor(0x17, 0x17, 0x18), QColor(0xFF, 0xFF, 0xFF)},
    {QLatin1StringView("headerBackground"), QColor(0x1B, 0x1B, 0x1B), QColor(0xF9, 0xF9, 0xF9)},
    {QLatin1StringView("hover"), QColor(0xFF, 0xFF, 0xFF, 0x0F), QColor(0x00, 0x00, 0x00, 0x0F)},
    {QLatin1StringView("hyperlink"), QColor(0x21, 0x96, 0xF3), QColor(0x21, 0x96, 0xF3)},
    {QLatin1StringView("inputBackground"), QColor(0x20, 0x20, 0x23), QColor(0xF3, 0xF3, 0xF3)},
    {QLatin1StringView("inputBorder"), QColor(0x39, 0x39, 0x3A), QColor(0xE3, 0xE3, 0xE3)},
    {QLatin1StringView("menuBackground"), QColor(0x28, 0x29, 0x2E), QColor(0xF5, 0xF5, 0xF5)},
    {QLatin1StringView("overlayBackground"), QColor(0x18, 0x19, 0x1D), QColor(0xFF, 0xFF, 0xFF)},
    {QLatin1StringView("placeholder"), QColor(0xB2, 0xB2, 0xB2), QColor(0x88, 0x88, 0x88)},
    {QLatin1StringView("pressed"), QColor(0xFF, 0xFF, 0xFF, 0x66), QColor(0x00, 0x00, 0x00, 0x19)},
    {QLatin1StringView("primary"), QColor(0x21, 0x96, 0xF3), QColor(0x21, 0x96, 0xF3)},
    {QLatin1StringView("scrollBar"), QColor(0xFF, 0xFF, 0xFF, 0x99), QColor(0x00, 0x00, 0x00, 0x99)},
    {QLatin1StringView("selection"), QColor(0x21, 0x96, 0xF3, 0x3F), QColor(0x21, 0x96, 0xF3, 0x3F)},
    {QLatin1StringView("separator"), QColor(0x00, 0x00, 0x00), QColor(0xE3, 0xE3, 0xE3)},
    {QLatin1StringView("shadow"), QColor(0x00, 0x00, 0x00, 0x66), QColor(0x00, 0x00, 0x00, 0x33)},
    {QLatin1StringView("success"), QColor(0x43, 0xF4, 0x36), QColor(0x43, 0xF4, 0x36)},
    {QLatin1StringView("warning"), QColor(0xFF, 0x98, 0x00), QColor(0xFF, 0x98, 0x00)},
};

// Sizes are a separate set of names from the colours, and some occur in both: "inputBorder" is a
// colour there and a width of 1 here.
struct NamedSize {
    QLatin1StringView Name;
    qreal Size;
};

// Plain numbers without a unit; the user of a size adds it. entryStyleSheet turns the
// "inputRadius" of 5 into "border-radius: 5px".
constexpr NamedSize defaultSizes[] = {
    {QLatin1StringView("captionText"), 11},   {QLatin1StringView("headingText"), 24},
    {QLatin1StringView("iconInline"), 20},    {QLatin1StringView("innerPadding"), 8},
    {QLatin1StringView("inputBorder"), 1},    {QLatin1StringView("inputRadius"), 5},
    {QLatin1StringView("lineSpacing"), 4},    {QLatin1StringView("padding"), 4},
    {QLatin1StringView("scrollBar"), 16},     {QLatin1StringView("scrollBarRadius"), 3},
    {QLatin1StringView("scrollBarSmall"), 3}, {QLatin1StringView("selectionRadius"), 3},
    {QLatin1StringView("separator"), 1},      {QLatin1StringView("subHeadingText"), 18},
    {QLatin1StringView("text"), 14},
};

// Name is what callers ask for and stays the same on every platform, while SystemName and Fallback
// say where the picture comes from.
struct NamedIcon {
    QLatin1StringView Name;
    QLatin1StringView SystemName; // the desktop icon theme's name
    QStyle::StandardPixmap Fallback;
};

// Desktop icon themes are used where the system has one; the style's own pixmaps stand in elsewhere (Windows).
constexpr NamedIcon defaultIcons[] = {
    {QLatin1StringView("cancel"), QLatin1StringView("dialog-cancel"), QStyle::SP_DialogCancelButton},
    {QLatin1StringView("confirm"), QLatin1StringView("dialog-ok"), QStyle::SP_DialogOkButton},
    {QLatin1StringView("contentCopy"), QLatin1StringView("edit-copy"), QStyle::SP_FileDialogDetailedView},
    {QLatin1StringView("delete"), QLatin1StringView("edit-delete"), QStyle::SP_TrashIcon},
    {QLatin1StringView("documentSave"), QLatin1StringView("document-save"), QStyle::SP_DialogSaveButton},
    {QLatin1StringView("download"), QLatin1StringView("download"), QStyle::SP_ArrowDown},
    {QLatin1StringView("error"), QLatin1StringView("dialog-error"), QStyle::SP_MessageBoxCritical},
    {QLatin1StringView("folderOpen"), QLatin1StringView("folder-open"), QStyle::SP_DirOpenIcon},
    {QLatin1StringView("help"), QLatin1StringView("help-contents"), QStyle::SP_DialogHelpButton},
    {QLatin1StringView("info"), QLatin1StringView("dialog-information"), QStyle::SP_MessageBoxInformation},
    {QLatin1StringView("search"), QLatin1StringView("edit-find"), QStyle::SP_FileDialogContentsView},
    {QLatin1StringView("viewRefresh"), QLatin1StringView("view-refresh"), QStyle::SP_BrowserReload},
    {QLatin1StringView("warning"), QLatin1StringView("dialog-warning"), QStyle::SP_MessageBoxWarning},
};

// Has no fields: the answers come from the tables above and from the running application, so a
// single instance can serve all callers.
class StandardTheme final : public Theme {
public:
    // Names must match exactly, including case. "hover" in Dark gives white at alpha 15, and in
    // Light black at alpha 15.
    QColor color(const QString& name, ThemeVariant variant) const override
    {
        for (const NamedColour& entry : defaultColours) {
            if (name == entry.Name)
                return variant == ThemeVariant::Dark ? entry.Dark : entry.Light;
        }
        // Transparent but valid, unlike a default-constructed QColor. A misspelt name therefore
        // shows up as something not painted, not as a failure.
        return QColor(0, 0, 0, 0);
    }

    // Family and size come from the system's fixed font or the application font, read anew on each
    // call. Bold and italic are set in both directions, so a style without them also clears them
    // from a base font that has them.
    QFont font(const TextStyle& style) const override
    {
        QFont font = style.Monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
        font.setBold(style.Bold);
        font.setItalic(style.Italic);
        return font;
    }

    QIcon icon(const QString& name) const override
    {
        for (const NamedIcon& entry : defaultIcons) {
            if (name != entry.Name)
                continue;
            // The standard pixmaps come from the application's style, so without a QApplication
            // the fallback stays empty. With one, it is fetched on each call, even when the
            // desktop's icon theme has the icon and fromTheme ignores it.
            const QIcon fallback = qApp != nullptr ? QApplication::style()->standardIcon(entry.Fallback) : QIcon();
            return QIcon::fromTheme(QString(entry.SystemName), fallback);
        }
        return {};
    }

    // An unknown name gives 0, which a caller cannot tell from a real size of 0; as a radius it
    // means square corners.
    qreal size(const QString& name) const override
    {
        for (const NamedSize& entry : defaultSizes) {
            if (name == entry.Name)
                return entry.Size;
        }
        return 0;
    }
};

} // namespace

// Created on the first call and kept until the process ends, so callers may hold on to the
// reference.
const Theme& defaultTheme()
{
    static const StandardTheme theme;
    return theme;
}

} // namespace orvane::ui
