/*
 * Checks the launcher's colours, fonts, icons and sizes first on theme objects alone and then on
 * real widgets. A recording base theme shows which lookups OrvaneTheme and InputTheme answer
 * themselves and which they pass on. Expected colours come from a separate header, so a changed
 * palette constant fails here instead of altering both sides of a comparison. The AppliedTheme
 * tests change the style and palette of the whole application, so they need a QApplication to
 * exist and undo both settings once the suite ends.
 */
#include "launcher/theme/application_theme.h"
#include "launcher/theme/black_input.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/theme/theme.h"

#include "expected_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

using namespace orvane::ui::testing;

// A base theme that answers every colour name with a colour telling the variant apart and records what it was
// asked, so that a fall-through can be seen to reach the base with the same name and variant.
class RecordingTheme final : public Theme {
public:
    // The two answers differ in red, green and blue, so a lookup that reaches the base with the
    // wrong variant is noticed.
    static constexpr QColor darkAnswer{1, 2, 3, 255};
    static constexpr QColor lightAnswer{4, 5, 6, 255};

    QColor color(const QString& name, ThemeVariant variant) const override
    {
        // Only the latest name is kept, so a test has to read it before the next lookup that
        // reaches the base.
        LastColour = name;
        return variant == ThemeVariant::Dark ? darkAnswer : lightAnswer;
    }
    QFont font(const TextStyle& style) const override
    {
        // QFont reports the family it was asked for even when no such font is installed, so the
        // name works as a marker on any machine.
        QFont font(QStringLiteral("Recorded"));
        font.setItalic(style.Italic);
        return font;
    }
    QIcon icon(const QString& name) const override
    {
        // The icon handed back is null, so tests look at the recorded name and not at the result.
        LastIcon = name;
        return {};
    }
    qreal size(const QString& name) const override { return name == QStringLiteral("padding") ? 123 : 0; }

    // Mutable because the Theme methods that record into these are const.
    mutable QString LastColour;
    mutable QString LastIcon;
};

struct ColourCase {
    const char* Name;
    QColor Expected;
};

// Names match in their exact letter case: "focus" is overridden here, while "Focus" is among those
// a later test expects to reach the base.
const ColourCase windowOverrides[] = {
    {"background", expectedInk},
    {"button", expectedInk},
    {"menuBackground", expectedInk},
    {"overlayBackground", expectedInk},
    {"hover", expectedSlate},
    {"focus", expectedGold},
    {"primary", expectedGold},
    {"foreground", expectedGold},
    {"foregroundOnPrimary", expectedBlack},
    {"inputBackground", expectedParchment},
    {"disabled", expectedThemeDisabled},
    {"disabledButton", expectedThemeDisabledButton},
    {"selection", expectedThemeSelection},
};

constexpr ThemeVariant bothVariants[] = {ThemeVariant::Dark, ThemeVariant::Light};

TEST(OrvaneTheme, OverridesIgnoreTheVariantAndNeverAskTheBase)
{
    // Declared before the theme so that it outlives it: the theme works on this very object, which
    // is how the test can read what was asked.
    RecordingTheme base;
    const OrvaneTheme theme(base);
    for (const ColourCase& entry : windowOverrides) {
        for (ThemeVariant variant : bothVariants) {
            EXPECT_EQ(theme.color(QString::fromLatin1(entry.Name), variant), entry.Expected) << entry.Name;
        }
    }
    // One check after all the lookups is enough. Nothing clears LastColour, so a single lookup
    // that reached the base would have left its name there.
    EXPECT_TRUE(base.LastColour.isEmpty());
}

TEST(OrvaneTheme, OtherNamesAndOtherLetterCasesFallThroughWithTheirVariant)
{
    // Mixes overridden names in another letter case with names that have no override, since both
    // have to take the same way to the base.
    const char* passedOn[] = {"Focus", "FOREGROUND", "Background", "inputbackground", "placeholder",
                              "error", "separator",  "scrollBar",  "hyperlink",       "headerBackground",
                              ""};
    RecordingTheme base;
    const OrvaneTheme theme(base);
    for (const char* name : passedOn) {
        const QString asked = QString::fromLatin1(name);
        EXPECT_EQ(theme.color(asked, ThemeVariant::Dark), RecordingTheme::darkAnswer) << name;
        // Shows that the name arrives unchanged, for example "Focus" and not a lower-cased
        // "focus".
        EXPECT_EQ(base.LastColour, asked);
        EXPECT_EQ(theme.color(asked, ThemeVariant::Light), RecordingTheme::lightAnswer) << name;
    }
}

TEST(OrvaneTheme, OverTheDefaultThemeUnoverriddenNamesAreTheDefaultAnswers)
{
    // Built without a base, the theme has to fall back on defaultTheme().
    const OrvaneTheme theme;
    for (const char* name : {"Focus", "FOREGROUND", "placeholder", "separator", "inputBorder"}) {
        for (ThemeVariant variant : bothVariants) {
            const QString asked = QString::fromLatin1(name);
            EXPECT_EQ(theme.color(asked, variant), defaultTheme().color(asked, variant)) << name;
        }
    }
    // Gold is the override for "focus", so gold here would mean that the match ignored case. It
    // also shows that the default answer differs from the override, without which the loop above
    // could not tell them apart.
    EXPECT_NE(theme.color(QStringLiteral("Focus"), ThemeVariant::Dark), expectedGold);
}

TEST(OrvaneTheme, FontsIconsAndSizesComeFromTheBase)
{
    RecordingTheme base;
    const OrvaneTheme theme(base);
    // The family shows that the base made the font, and the italic flag that the requested style
    // reached it.
    EXPECT_EQ(theme.font(TextStyle{.Italic = true}).family(), QStringLiteral("Recorded"));
    EXPECT_TRUE(theme.font(TextStyle{.Italic = true}).italic());
    theme.icon(QStringLiteral("documentSave"));
    EXPECT_EQ(base.LastIcon, QStringLiteral("documentSave"));
    EXPECT_EQ(theme.size(QStringLiteral("padding")), 123);
}

TEST(InputTheme, EntryColoursAndTheWindowThemeForTheRest)
{
    // Covers two layers: "foreground" is answered by the input theme, black in place of the
    // window's gold, while "background" and "disabled" must come through from the window theme
    // below it.
    const ColourCase expected[] = {
        {"foreground", expectedBlack},
        {"placeholder", expectedInputPlaceholder},
        {"selection", expectedInputSelection},
        {"inputBackground", expectedParchment},
        {"focus", expectedGold},
        {"background", expectedInk},
        {"disabled", expectedThemeDisabled},
    };
    // With no base given it rests on the window theme and not directly on the default one, which
    // is why "background" is expected to be ink.
    const InputTheme theme;
    for (const ColourCase& entry : expected) {
        for (ThemeVariant variant : bothVariants) {
            EXPECT_EQ(theme.color(QString::fromLatin1(entry.Name), variant), entry.Expected) << entry.Name;
        }
    }
    // These names have no override in either layer, so they pass through both and end at the
    // default theme. "Foreground" is one of them because of its capital letter.
    for (ThemeVariant variant : bothVariants) {
        EXPECT_EQ(theme.color(QStringLiteral("separator"), variant),
                  defaultTheme().color(QStringLiteral("separator"), variant));
        EXPECT_EQ(theme.color(QStringLiteral("Foreground"), variant),
                  defaultTheme().color(QStringLiteral("Foreground"), variant));
    }
}

TEST(InputTheme, FontsIconsAndSizesComeFromItsBase)
{
    RecordingTheme base;
    // An explicit base takes the place of the window theme, so the recorded answers come back
    // directly.
    const InputTheme theme(base);
    EXPECT_EQ(theme.font({}).family(), QStringLiteral("Recorded"));
    EXPECT_EQ(theme.size(QStringLiteral("padding")), 123);
    theme.icon(QStringLiteral("search"));
    EXPECT_EQ(base.LastIcon, QStringLiteral("search"));
}

TEST(DefaultTheme, AnswersEveryWindowColourInBothVariants)
{
    const char* names[] = {"background",
                           "foreground",
                           "button",
                           "disabled",
                           "disabledButton",
                           "error",
                           "focus",
                           "hover",
                           "inputBackground",
                           "inputBorder",
                           "menuBackground",
                           "overlayBackground",
                           "placeholder",
                           "pressed",
                           "primary",
                           "scrollBar",
                           "selection",
                           "separator",
                           "shadow",
                           "success",
                           "warning",
                           "foregroundOnPrimary",
                           "hyperlink",
                           "headerBackground",
                           "foregroundOnError",
                           "foregroundOnSuccess",
                           "foregroundOnWarning"};
    for (const char* name : names) {
        for (ThemeVariant variant : bothVariants) {
            const QColor answer = defaultTheme().color(QString::fromLatin1(name), variant);
            EXPECT_TRUE(answer.isValid()) << name;
            // An unknown name is answered with alpha 0, as the last check of this test shows, so
            // this is the line that finds a name missing from the default theme.
            EXPECT_GT(answer.alpha(), 0) << name;
        }
    }
    // Dark needs the darker background and, below, the lighter foreground. Validity alone would
    // not reveal two swapped variants.
    EXPECT_LT(defaultTheme().color(QStringLiteral("background"), ThemeVariant::Dark).lightness(),
              defaultTheme().color(QStringLiteral("background"), ThemeVariant::Light).lightness());
    EXPECT_GT(defaultTheme().color(QStringLiteral("foreground"), ThemeVariant::Dark).lightness(),
              defaultTheme().color(QStringLiteral("foreground"), ThemeVariant::Light).lightness());
    EXPECT_EQ(defaultTheme().color(QStringLiteral("noSuchColour"), ThemeVariant::Dark).alpha(), 0);
}

TEST(DefaultTheme, StandardIconsSizesAndFonts)
{
    for (const char* name : {"documentSave", "delete", "search", "download"})
        EXPECT_FALSE(defaultTheme().icon(QString::fromLatin1(name)).isNull()) << name;
    EXPECT_TRUE(defaultTheme().icon(QStringLiteral("noSuchIcon")).isNull());
    // Unknown sizes are answered with 0, so a value above 0 shows that the name is known.
    EXPECT_GT(defaultTheme().size(QStringLiteral("padding")), 0);
    EXPECT_GT(defaultTheme().size(QStringLiteral("text")), 0);
    EXPECT_EQ(defaultTheme().size(QStringLiteral("noSuchSize")), 0);
    EXPECT_TRUE(defaultTheme().font(TextStyle{.Bold = true}).bold());
    EXPECT_FALSE(defaultTheme().font({}).bold());
}

// Every palette constant against its value written out, including those that only the window's panels use.
TEST(Palette, EveryConstantHasItsValue)
{
    // Keeps the constant's name beside both colours, so that a failure in the loop tells which
    // constant is wrong.
    struct PaletteCase {
        const char* Name;
        QColor Actual;
        QColor Expected;
    };
    const PaletteCase cases[] = {
        {"inkColor", inkColor, expectedInk},
        {"panelFillColor", panelFillColor, expectedPanelFill},
        {"tabIdleColor", tabIdleColor, expectedTabIdle},
        {"slateColor", slateColor, expectedSlate},
        {"goldColor", goldColor, expectedGold},
        {"violetColor", violetColor, expectedViolet},
        {"violetDeepColor", violetDeepColor, expectedVioletDeep},
        {"parchmentColor", parchmentColor, expectedParchment},
        {"successColor", successColor, expectedSuccess},
        {"errorColor", errorColor, expectedError},
        {"blackColor", blackColor, expectedBlack},
        {"transparentColor", transparentColor, expectedTransparent},
        {"tileHoverColor", tileHoverColor, expectedTileHover},
        {"disabledEdgeColor", disabledEdgeColor, expectedDisabledEdge},
        {"disabledTextColor", disabledTextColor, expectedDisabledText},
        {"tabSelectedColor", tabSelectedColor, expectedTabSelected},
        {"tabHoverColor", tabHoverColor, expectedTabHover},
        {"inputPlaceholderColor", inputPlaceholderColor, expectedInputPlaceholder},
        {"inputSelectionColor", inputSelectionColor, expectedInputSelection},
        {"themeDisabledColor", themeDisabledColor, expectedThemeDisabled},
        {"themeSelectionColor", themeSelectionColor, expectedThemeSelection},
        {"themeDisabledButtonColor", themeDisabledButtonColor, expectedThemeDisabledButton},
        {"bronzeStrokeColor", bronzeStrokeColor, expectedBronzeStroke},
        {"frameStrokeColor", frameStrokeColor, expectedFrameStroke},
        {"bottomBarColor", bottomBarColor, expectedBottomBar},
        {"tabBarStrokeColor", tabBarStrokeColor, expectedTabBarStroke},
        {"statusRuleColor", statusRuleColor, expectedStatusRule},
        {"statusPanelColor", statusPanelColor, expectedStatusPanel},
    };
    for (const PaletteCase& entry : cases)
        EXPECT_EQ(entry.Actual, entry.Expected) << entry.Name;
    // This colour is derived from tabSelectedColor with another alpha, so it has no constant of
    // its own to list in the table.
    EXPECT_EQ(atAlpha(tabSelectedColor, tabSelectedRefreshedAlpha), expectedTabSelectedRefreshed);
    // The tints are C strings; EXPECT_EQ would compare their addresses instead of their text.
    EXPECT_STREQ(iconGoldTint, expectedIconGoldTint);
    EXPECT_STREQ(iconBlackTint, expectedIconBlackTint);
    EXPECT_STREQ(iconDisabledTint, expectedIconDisabledTint);
}

TEST(StyleSheetColour, WritesAlphaAsAByte)
{
    // The alpha of 150 is written as it is, on the scale of 0 to 255, and not as the fraction
    // 0.59.
    EXPECT_EQ(styleSheetColour(expectedInputSelection), QStringLiteral("rgba(228, 177, 72, 150)"));
}

// The application theme is installed for these tests and the plain look restored after them.
class AppliedTheme : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share one installed theme and
    // must not change it.
    static void SetUpTestSuite() { applyOrvaneTheme(*qApp); }
    static void TearDownTestSuite()
    {
        // The style sheet and the palette are separate settings of the application, so resetting
        // one would leave the other in force for suites that run later.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

QColor pixelAt(QWidget& widget, QPoint point)
{
    // Grabbing renders the widget even if it was never shown. The point counts image pixels, which
    // equal widget coordinates at a device pixel ratio of 1.
    return widget.grab().toImage().pixelColor(point);
}

TEST_F(AppliedTheme, WindowsAndLabelsTakeTheLauncherColours)
{
    // Compares addresses: asking for the theme of no widget must give the installed object itself,
    // not an equal one.
    EXPECT_EQ(&installedTheme(), &themeOf(nullptr));
    EXPECT_EQ(installedTheme().color(QStringLiteral("foreground"), installedVariant()), expectedGold);

    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(200, 100);
    auto* label = new QLabel(QStringLiteral("gold"), &window);
    // Style sheet colours reach a widget's palette when it is polished, normally on first show.
    // This window is never shown, so the label is polished by hand.
    label->ensurePolished();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), expectedGold);
    EXPECT_EQ(window.palette().color(QPalette::Window), expectedInk);
    // The point lies near the bottom right corner of the 200 by 100 window, clear of the label at
    // the origin.
    EXPECT_EQ(pixelAt(window, QPoint(190, 90)), expectedInk);
}

TEST_F(AppliedTheme, BlackInputDrawsItsEntryBlackOnParchment)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* outside = new QLabel(QStringLiteral("outside"));
    auto* entry = new QLineEdit(QStringLiteral("inside"));
    // The entry moves into the container, and the container into the window's layout, so the
    // window on the stack ends up owning them all.
    QWidget* container = blackInput(entry);
    layout->addWidget(outside);
    layout->addWidget(container);
    window.resize(300, 120);
    window.show();
    // Lets the pending show and layout events run, so that the entry has its final size before its
    // width is used to pick a pixel.
    QApplication::processEvents();

    // The entry stays the caller's object, alone in its container.
    EXPECT_EQ(entry->parentWidget(), container);
    EXPECT_EQ(container->layout()->count(), 1);
    // The search is recursive, so a count of 1 also rules out helper widgets nested deeper in the
    // container.
    EXPECT_EQ(container->findChildren<QWidget*>().size(), 1);

    // The palette is what Qt draws the entry with, while themeOf further down is a lookup by name.
    // The two are separate routes to the same colours and have to agree.
    EXPECT_EQ(entry->palette().color(QPalette::Text), expectedBlack);
    EXPECT_EQ(entry->palette().color(QPalette::PlaceholderText), expectedInputPlaceholder);
    EXPECT_EQ(entry->palette().color(QPalette::Highlight), expectedInputSelection);
    EXPECT_EQ(outside->palette().color(QPalette::WindowText), expectedGold);

    EXPECT_EQ(themeOf(entry).color(QStringLiteral("foreground"), installedVariant()), expectedBlack);
    EXPECT_EQ(themeOf(entry).color(QStringLiteral("inputBackground"), installedVariant()), expectedParchment);
    EXPECT_EQ(themeOf(entry).color(QStringLiteral("selection"), installedVariant()), expectedInputSelection);
    // The label in the same window still gets the window's colours, so the input theme applies
    // inside the container only.
    EXPECT_EQ(themeOf(outside).color(QStringLiteral("foreground"), installedVariant()), expectedGold);
    EXPECT_EQ(themeOf(outside).color(QStringLiteral("selection"), installedVariant()), expectedThemeSelection);

    // The field really is drawn in parchment: a point inside the border, away from the text.
    EXPECT_EQ(pixelAt(*entry, QPoint(entry->width() - 8, entry->height() / 2)), expectedParchment);
}

TEST_F(AppliedTheme, AnEntryOutsideBlackInputKeepsTheWindowText)
{
    QWidget window;
    auto* entry = new QLineEdit(&window);
    entry->ensurePolished();
    // The counterpart to the test above: gold here shows that black text comes from the container
    // and not from a rule for every line edit.
    EXPECT_EQ(entry->palette().color(QPalette::Text), expectedGold);
}

TEST(TextLabel, SetsTextColourSizeAndBoldOnly)
{
    for (bool bold : {false, true}) {
        // The label has no parent to own it, so each round deletes its own at the end.
        QLabel* label = textLabel(QStringLiteral("<b>SERVER</b>"), expectedParchment, bold, 12);
        EXPECT_EQ(label->text(), QStringLiteral("<b>SERVER</b>"));
        // Plain text keeps the tags as visible characters; Qt's automatic detection would read
        // them as markup and draw bold even when bold is false.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), expectedParchment);
        // pixelSize returns -1 for a font sized in points, so this also shows that the size was
        // set in pixels.
        EXPECT_EQ(label->font().pixelSize(), 12);
        EXPECT_EQ(label->font().bold(), bold);
        EXPECT_FALSE(label->font().italic());
        EXPECT_FALSE(label->font().underline());
        EXPECT_FALSE(label->font().strikeOut());
        EXPECT_FALSE(label->font().fixedPitch());
        // The mask drops the vertical bits, so the check holds for any vertical alignment.
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
        delete label;
    }
}

} // namespace
} // namespace orvane::ui
