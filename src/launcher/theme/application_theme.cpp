/*
 * Dresses the whole application in one theme: a Fusion-based style, a palette, a style sheet and,
 * when the window is scaled, a font. applyTheme records the theme and variant in one process-wide
 * state, then turns the theme's named colours into the palette and the style sheet text. What
 * neither of those can express, the check box indicators and the horizontal progress bars,
 * PaletteStyle paints itself, looking its colours up through themeOf at each paint. So the palette
 * and sheet are fixed when the theme is applied, while the painted parts follow the recorded state
 * and any ThemeOverride above the widget.
 */
#include "launcher/theme/application_theme.h"

#include "launcher/theme/black_input.h"
#include "launcher/theme/window_scale.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvane::ui {

namespace {

// Themes only grows: applying another theme appends it and destroys none. References handed out by
// installedTheme and themeOf therefore stay valid after a change, and since each theme sits behind
// its own pointer, they also survive the vector moving its storage.
struct Installation {
    std::vector<std::unique_ptr<Theme>> Themes; // the last one is in use
    // What installedVariant reports until a theme has been applied.
    ThemeVariant Variant = ThemeVariant::Dark;
};

// Built on the first call, so it can be asked for before any theme is applied. Changes to the
// state take no lock: keep its use on the GUI thread.
Installation& installed()
{
    static Installation state;
    return state;
}

// A horizontal bar with a known range: the track, the chunk over the filled part, and the text drawn twice, clipped
// to the filled part in one colour and to the rest in the other, so that no value hides it.
void paintProgressBar(const QStyleOptionProgressBar& bar, QPainter& painter, const ProgressBarColours& colours)
{
    const QRect rect = bar.rect;
    // The caller must have ruled out an empty range, or this divides by zero. The clamp covers a
    // progress outside the range, such as the value just below the minimum that a reset
    // QProgressBar holds, which counts as nothing filled.
    const double fraction = std::clamp(
        static_cast<double>(bar.progress - bar.minimum) / static_cast<double>(bar.maximum - bar.minimum), 0.0, 1.0);
    QRect filled = rect;
    // Adding 0.5 before the cast rounds to the nearest pixel: a quarter of a 150 pixel bar is
    // 37.5, which becomes 38.
    filled.setWidth(static_cast<int>(rect.width() * fraction + 0.5));
    // Inverted appearance and a right-to-left layout each turn the bar round, and together they
    // cancel out. When exactly one applies, the filled part keeps its width and moves to the right
    // end.
    if (bar.invertedAppearance != (bar.direction == Qt::RightToLeft))
        filled.moveRight(rect.right());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.Track);
    painter.drawRoundedRect(QRectF(rect), 3, 3);
    if (!filled.isEmpty()) {
        // The chunk is the whole rounded bar seen through a clip, not a narrower one. Its outer
        // end thus keeps the track's corners even at a width of a few pixels, and its moving edge
        // stays straight.
        painter.setClipRect(filled);
        painter.setBrush(colours.Chunk);
        painter.drawRoundedRect(QRectF(rect), 3, 3);
    }
    if (bar.textVisible && !bar.text.isEmpty()) {
        // Replaces the chunk's clip with the unfilled rest. Both passes lay the text out in the
        // full rectangle, so the letters line up where the two colours meet; centring in each part
        // would draw two separate texts.
        painter.setClipRegion(QRegion(rect).subtracted(QRegion(filled)));
        painter.setPen(colours.TextOverTrack);
        painter.drawText(rect, Qt::AlignCenter, bar.text);
        if (!filled.isEmpty()) {
            painter.setClipRect(filled);
            painter.setPen(colours.TextOverChunk);
            painter.drawText(rect, Qt::AlignCenter, bar.text);
        }
    }
    // Also takes back the clip, which would otherwise cut off whatever is drawn next with this
    // painter.
    painter.restore();
}

// Fusion follows the palette on every platform; the platform styles of Windows and macOS paint check boxes and
// buttons in system colours. Check boxes are drawn here because Fusion outlines them in a darker shade of the
// window colour, which vanishes on a near-black surface.
class PaletteStyle final : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style created here.
    PaletteStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Fusion's lengths (check box indicators, frames, margins) at the window scale, as the launcher's own are.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // At scale 1 Fusion's own value is returned as it is, without going through scaledPixels.
        const int length = QProxyStyle::pixelMetric(metric, option, widget);
        return windowScale() == 1.0 ? length : scaledPixels(length);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // Gives null for a missing option or one of another type, which the condition below tests
        // before it reads any field.
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        // A busy bar (no range) and a vertical one keep Fusion's drawing. Under the application's style sheet a bar
        // arrives in its three parts (groove, contents, label), each over the whole bar: the groove draws it all.
        const bool part = element == CE_ProgressBar || element == CE_ProgressBarGroove ||
                          element == CE_ProgressBarContents || element == CE_ProgressBarLabel;
        // The range test does double duty: it leaves the busy bar to Fusion and guarantees
        // paintProgressBar a divisor above zero.
        if (!part || !bar || bar->maximum <= bar->minimum || (bar->state & State_Horizontal) == 0) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // For the contents and label parts nothing is drawn, on purpose: handing them to Fusion
        // would paint its chunk and text over the finished bar.
        if (element == CE_ProgressBar || element == CE_ProgressBarGroove)
            paintProgressBar(*bar, *painter, progressColours(themeOf(widget), installedVariant()));
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const Theme& theme = themeOf(widget);
        const ThemeVariant variant = installedVariant();
        const bool enabled = (option->state & State_Enabled) != 0;
        // The partly checked state counts as checked here, so it gets the filled box; the mark
        // inside tells the two apart.
        const bool checked = (option->state & (State_On | State_NoChange)) != 0;
        const QColor edge = theme.color(enabled ? QStringLiteral("foreground") : QStringLiteral("disabled"), variant);
        const QColor fill = theme.color(enabled ? QStringLiteral("primary") : QStringLiteral("disabled"), variant);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the outline, which is 1.5 wide and centred on the box's edge.
        // A 16 pixel indicator gives a box from 1.5 to 14.5, and its outline reaches from 0.75 to
        // 15.25, still inside the indicator.
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        if (checked) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // A filled box has no outline, so it is grown by half a pixel on each side to look
            // about as large as an empty one: 14 pixels wide for a 16 pixel indicator.
            painter->drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 2, 2);
            painter->setPen(QPen(theme.color(QStringLiteral("foregroundOnPrimary"), variant), 2, Qt::SolidLine,
                                 Qt::RoundCap, Qt::RoundJoin));
            // The partly checked state is marked by a level dash instead of a tick.
            if ((option->state & State_NoChange) != 0) {
                painter->drawLine(QPointF(box.left() + 3, box.center().y()),
                                  QPointF(box.right() - 3, box.center().y()));
            } else {
                QPainterPath tick;
                // The points are fractions of the box, so the tick grows with a scaled indicator.
                // In a box 13 wide it starts at 2.86, 6.76 from the top left corner, dips to 5.46,
                // 9.36 and ends at 10.14, 3.9.
                tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
                tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
                // The fill brush is still set at this point; with it, drawPath would fill the
                // tick's open shape as a triangle.
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(tick);
            }
        } else {
            painter->setPen(QPen(edge, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box, 2, 2);
        }
        painter->restore();
    }
};

// Puts each rule on a line of its own. The body has to bring its own semicolons, as in "padding:
// 4px;".
QString rule(const QString& selector, const QString& body)
{
    return selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
}

// Lengths in units as a style sheet's pixels at the window scale, "4px 6px".
QString lengths(std::initializer_list<qreal> units)
{
    QStringList pixels;
    for (qreal length : units)
        pixels.append(QString::number(windowScale() == 1.0 ? length : qreal(scaledPixels(length))) +
                      QStringLiteral("px"));
    return pixels.join(QLatin1Char(' '));
}

// Lets callers pass plain integers: the casts avoid the narrowing that a braced list of qreal
// forbids. The braced argument selects the overload above, because a template pack cannot be
// deduced from it, so this does not call itself.
template <typename... Units> QString lengths(Units... units)
{
    return lengths({qreal(units)...});
}

// The text of the standard widgets and dialogs at the window scale.
QFont scaledFont(QFont font)
{
    // A font sized in pixels reports a point size of -1 and must be scaled through its pixel size.
    // One sized in points stays in points: 9 at a scale of 1.5 becomes 13.5.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * windowScale());
    else
        font.setPixelSize(scaledPixels(font.pixelSize()));
    return font;
}

} // namespace

// Alpha is written from 0 to 255 like the other channels, a form Qt's style sheets accept. The
// plain "#rrggbb" name of a colour would lose it, and with it the see-through colours of a theme.
QString styleSheetColour(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QPalette themePalette(const Theme& theme, ThemeVariant variant)
{
    auto colour = [&](const char* name) { return theme.color(QString::fromLatin1(name), variant); };
    QPalette palette;
    // Inactive receives the same colours as Active, so a window keeps its look when it loses the
    // focus. Disabled differs in its text roles and its button colour only.
    const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    for (QPalette::ColorGroup group : groups) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? colour("disabled") : colour("foreground");
        palette.setColor(group, QPalette::Window, colour("background"));
        palette.setColor(group, QPalette::WindowText, text);
        // Views, check boxes and text areas sit on the window surface; single-line entries get the input
        // background from the style sheet.
        palette.setColor(group, QPalette::Base, colour("background"));
        palette.setColor(group, QPalette::AlternateBase, colour("hover"));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, colour("placeholder"));
        palette.setColor(group, QPalette::Button, disabled ? colour("disabledButton") : colour("button"));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, colour("foregroundOnPrimary"));
        palette.setColor(group, QPalette::Highlight, colour("selection"));
        // Selected text keeps the normal text colour, so the selection colour has to stay readable
        // beneath it; the item view rule in themeStyleSheet makes the same choice.
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::Link, colour("hyperlink"));
        palette.setColor(group, QPalette::LinkVisited, colour("hyperlink"));
        palette.setColor(group, QPalette::ToolTipBase, colour("overlayBackground"));
        palette.setColor(group, QPalette::ToolTipText, colour("foreground"));
        // Light to Shadow are the roles styles use for bevels, frames and separating lines; they
        // are set so that no shade outside the theme shows there.
        palette.setColor(group, QPalette::Light, colour("hover"));
        palette.setColor(group, QPalette::Midlight, colour("hover"));
        palette.setColor(group, QPalette::Mid, colour("inputBorder"));
        palette.setColor(group, QPalette::Dark, colour("separator"));
        palette.setColor(group, QPalette::Shadow, colour("shadow"));
    }
    return palette;
}

// Text, placeholder and selection colours stay with the palette: a style sheet colour would also replace the
// placeholder colour by a faded text colour.
QString entryStyleSheet(const Theme& theme, ThemeVariant variant)
{
    auto colour = [&](const char* name) { return styleSheetColour(theme.color(QString::fromLatin1(name), variant)); };
    const QString radius = lengths(theme.size(QStringLiteral("inputRadius")));
    // Border and padding change together: 1 + 4 and 1 + 6 without the focus, 2 + 3 and 2 + 5 with
    // it. Both add up to 5 and 7 units, so at scale 1 the text does not jump when the thicker
    // focus border appears. Whoever changes one of these lengths must adjust its partner.
    return rule(QStringLiteral("QLineEdit"), QStringLiteral("background-color: ") + colour("inputBackground") +
                                                 QStringLiteral("; border: ") + lengths(1) + QStringLiteral(" solid ") +
                                                 colour("inputBorder") + QStringLiteral("; border-radius: ") + radius +
                                                 QStringLiteral("; padding: ") + lengths(4, 6) + QStringLiteral(";")) +
           rule(QStringLiteral("QLineEdit:focus"), QStringLiteral("border: ") + lengths(2) + QStringLiteral(" solid ") +
                                                       colour("focus") + QStringLiteral("; padding: ") + lengths(3, 5) +
                                                       QStringLiteral(";"));
}

ProgressBarColours progressColours(const Theme& theme, ThemeVariant variant)
{
    const QColor primary = theme.color(QStringLiteral("primary"), variant);
    QColor track = primary;
    // Multiplies before dividing, since 3 / 16 alone is zero in whole numbers. An opaque primary
    // colour, alpha 255, gives a track alpha of 47, so the track is a faint tint of the chunk over
    // whatever lies behind.
    track.setAlpha(primary.alpha() * 3 / 16);
    // The values are matched to the fields of ProgressBarColours by position, so their order must
    // follow its declaration.
    return {track, primary, theme.color(QStringLiteral("foreground"), variant),
            theme.color(QStringLiteral("foregroundOnPrimary"), variant)};
}

// Builds the sheet as one text with colours and scaled lengths already written in; a later change
// of theme or scale does not reach it until it is built again. Among rules of equal weight the
// later one wins, so the order of the state rules for one widget matters.
QString themeStyleSheet(const Theme& theme, ThemeVariant variant)
{
    auto colour = [&](const char* name) { return styleSheetColour(theme.color(QString::fromLatin1(name), variant)); };

    QString sheet;
    sheet += rule(QStringLiteral("QPushButton"),
                  QStringLiteral("background-color: ") + colour("button") + QStringLiteral("; color: ") +
                      colour("foreground") + QStringLiteral("; border: ") + lengths(1) + QStringLiteral(" solid ") +
                      colour("inputBorder") + QStringLiteral("; border-radius: ") + lengths(4) +
                      QStringLiteral("; padding: ") + lengths(6, 14) + QStringLiteral(";"));
    sheet += rule(QStringLiteral("QPushButton:hover"),
                  QStringLiteral("background-color: ") + colour("hover") + QStringLiteral(";"));
    sheet += rule(QStringLiteral("QPushButton:pressed"),
                  QStringLiteral("background-color: ") + colour("pressed") + QStringLiteral(";"));
    // Placed after hover and pressed, so a default button keeps the primary colour under the
    // mouse.
    sheet += rule(QStringLiteral("QPushButton:default"),
                  QStringLiteral("background-color: ") + colour("primary") + QStringLiteral("; color: ") +
                      colour("foregroundOnPrimary") + QStringLiteral("; border-color: ") + colour("primary") +
                      QStringLiteral(";"));
    // A switch shows which of its choices is on.
    sheet += rule(QStringLiteral("QPushButton:checked"),
                  QStringLiteral("background-color: ") + colour("primary") + QStringLiteral("; color: ") +
                      colour("foregroundOnPrimary") + QStringLiteral("; border-color: ") + colour("primary") +
                      QStringLiteral(";"));
    // Last of the button rules, so that a disabled button looks disabled even when it is also the
    // default or checked.
    sheet += rule(QStringLiteral("QPushButton:disabled"), QStringLiteral("background-color: ") +
                                                              colour("disabledButton") + QStringLiteral("; color: ") +
                                                              colour("disabled") + QStringLiteral("; border-color: ") +
                                                              colour("disabledButton") + QStringLiteral(";"));
    sheet += entryStyleSheet(theme, variant);
    // Progress bars are drawn by the style (paintProgressBar): a style sheet gives their text one colour only.
    sheet += rule(QStringLiteral("QAbstractItemView"),
                  QStringLiteral("background-color: ") + colour("background") +
                      QStringLiteral("; alternate-background-color: ") + colour("hover") + QStringLiteral("; color: ") +
                      colour("foreground") + QStringLiteral("; gridline-color: ") + colour("separator") +
                      QStringLiteral("; selection-background-color: ") + colour("selection") +
                      QStringLiteral("; selection-color: ") + colour("foreground") + QStringLiteral("; border: ") +
                      lengths(1) + QStringLiteral(" solid ") + colour("inputBorder") + QStringLiteral(";"));
    // Inside the body too the later entry wins: all borders are removed first, then the bottom one
    // is put back as the separating line.
    sheet += rule(QStringLiteral("QHeaderView::section"),
                  QStringLiteral("background-color: ") + colour("headerBackground") + QStringLiteral("; color: ") +
                      colour("foreground") + QStringLiteral("; border: none; border-bottom: ") + lengths(1) +
                      QStringLiteral(" solid ") + colour("separator") + QStringLiteral("; padding: ") + lengths(4, 6) +
                      QStringLiteral("; font-weight: bold;"));
    sheet +=
        rule(QStringLiteral("QTableCornerButton::section"),
             QStringLiteral("background-color: ") + colour("headerBackground") + QStringLiteral("; border: none;"));
    sheet += rule(QStringLiteral("QScrollBar:vertical"),
                  QStringLiteral("background: transparent; width: ") + lengths(12) + QStringLiteral(";"));
    sheet += rule(QStringLiteral("QScrollBar:horizontal"),
                  QStringLiteral("background: transparent; height: ") + lengths(12) + QStringLiteral(";"));
    // The bar is 12 wide and the side margins take 3 each, which leaves a handle 6 wide; a radius
    // of 3 is half of that and rounds its ends fully. The minimum height keeps the handle easy to
    // grab in a very long list.
    sheet += rule(QStringLiteral("QScrollBar::handle:vertical"),
                  QStringLiteral("background-color: ") + colour("scrollBar") + QStringLiteral("; border-radius: ") +
                      lengths(3) + QStringLiteral("; min-height: ") + lengths(24) + QStringLiteral("; margin: ") +
                      lengths(2, 3) + QStringLiteral(";"));
    // The vertical handle turned on its side: the two margins swap places, so the 3 unit margin
    // again lies across the bar.
    sheet += rule(QStringLiteral("QScrollBar::handle:horizontal"),
                  QStringLiteral("background-color: ") + colour("scrollBar") + QStringLiteral("; border-radius: ") +
                      lengths(3) + QStringLiteral("; min-width: ") + lengths(24) + QStringLiteral("; margin: ") +
                      lengths(3, 2) + QStringLiteral(";"));
    // Shrinks the arrow buttons at both ends to nothing, which gives their room to the groove.
    sheet += rule(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
                  QStringLiteral("width: ") + lengths(0) + QStringLiteral("; height: ") + lengths(0) +
                      QStringLiteral("; border: none; background: none;"));
    sheet += rule(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"), QStringLiteral("background: none;"));
    sheet += rule(QStringLiteral("QMenu"),
                  QStringLiteral("background-color: ") + colour("menuBackground") + QStringLiteral("; color: ") +
                      colour("foreground") + QStringLiteral("; border: ") + lengths(1) + QStringLiteral(" solid ") +
                      colour("inputBorder") + QStringLiteral("; padding: ") + lengths(4) + QStringLiteral(";"));
    sheet += rule(QStringLiteral("QMenu::item"),
                  QStringLiteral("padding: ") + lengths(6, 16) + QStringLiteral("; background: transparent;"));
    sheet += rule(QStringLiteral("QMenu::item:selected"),
                  QStringLiteral("background-color: ") + colour("hover") + QStringLiteral(";"));
    // Sets the text colour alone, so it combines with the rule for a selected item instead of
    // replacing its background.
    sheet += rule(QStringLiteral("QMenu::item:disabled"),
                  QStringLiteral("color: ") + colour("disabled") + QStringLiteral(";"));
    sheet += rule(QStringLiteral("QMenu::separator"),
                  QStringLiteral("height: ") + lengths(1) + QStringLiteral("; margin: ") + lengths(4, 0) +
                      QStringLiteral("; background: ") + colour("separator") + QStringLiteral(";"));
    sheet += rule(QStringLiteral("QToolTip"),
                  QStringLiteral("background-color: ") + colour("overlayBackground") + QStringLiteral("; color: ") +
                      colour("foreground") + QStringLiteral("; border: ") + lengths(1) + QStringLiteral(" solid ") +
                      colour("inputBorder") + QStringLiteral("; padding: ") + lengths(4) + QStringLiteral(";"));
    return sheet;
}

// Takes ownership of the theme, which must not be null as it is dereferenced below. May be called
// again to change the theme or variant.
void applyTheme(QApplication& app, std::unique_ptr<Theme> theme, ThemeVariant variant)
{
    Installation& state = installed();
    // Recorded before anything is installed, because setting the style or the sheet can make
    // widgets repaint, and PaletteStyle then reads the theme and variant from here.
    state.Themes.push_back(std::move(theme));
    state.Variant = variant;
    const Theme& current = *state.Themes.back();
    // The application takes ownership of the style. The palette follows it, so that the theme's
    // colours have the last word over the style's standard ones.
    QApplication::setStyle(new PaletteStyle);
    QApplication::setPalette(themePalette(current, variant));
    // Starts from the system's general font, not the application's current one, so repeated calls
    // do not multiply the scale.
    if (windowScale() != 1.0)
        QApplication::setFont(scaledFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont)));
    app.setStyleSheet(themeStyleSheet(current, variant));
}

void applyOrvaneTheme(QApplication& app)
{
    // Makes an OrvaneTheme of its own from the default, because the installation owns and keeps
    // what it is given.
    applyTheme(app, std::make_unique<OrvaneTheme>(defaultTheme()), ThemeVariant::Dark);
}

// Falls back to the default theme while none has been applied, so callers always get a usable
// reference.
const Theme& installedTheme()
{
    const Installation& state = installed();
    return state.Themes.empty() ? defaultTheme() : *state.Themes.back();
}

ThemeVariant installedVariant()
{
    return installed().Variant;
}

// The search starts at the widget itself and the nearest ThemeOverride wins. It follows parents
// across window borders, so a dialog whose parent lies inside an override gets that theme too. A
// null widget gets the installed theme. Only the theme can be overridden this way; PaletteStyle
// takes the variant from the installation.
const Theme& themeOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (const auto* container = qobject_cast<const ThemeOverride*>(at))
            return container->theme();
    }
    return installedTheme();
}

} // namespace orvane::ui
