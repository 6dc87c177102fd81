#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <memory>

// A theme answers four questions by name: colour (with the system appearance variant), font, icon and size. Every
// answer the launcher does not decide itself comes from a base theme, in the end from the default theme.
namespace orvane::ui {

enum class ThemeVariant { Dark, Light };

// Style flags of a text; all off gives the plain body font.
struct TextStyle {
    bool Bold = false;
    bool Italic = false;
    bool Monospace = false;
};

class Theme {
public:
    virtual ~Theme() = default;

    // Names are exact and case-sensitive; an unknown colour name is transparent, an unknown size 0 and an unknown
    // icon null.
    virtual QColor color(const QString& name, ThemeVariant variant) const = 0;
    virtual QFont font(const TextStyle& style) const = 0;
    virtual QIcon icon(const QString& name) const = 0;
    virtual qreal size(const QString& name) const = 0;
};

// The default look every theme falls back to: a complete colour table for both variants, the platform's fonts,
// the standard icons and the default sizes. Lives for the whole process.
const Theme& defaultTheme();

// The launcher's application theme: near-black surfaces, gold text, parchment entry fields. Overrides a fixed set
// of colour names (variant ignored); everything else goes to the base.
class OrvaneTheme final : public Theme {
public:
    explicit OrvaneTheme(const Theme& base = defaultTheme()) : m_base(base) {}

    QColor color(const QString& name, ThemeVariant variant) const override;
    QFont font(const TextStyle& style) const override { return m_base.font(style); }
    QIcon icon(const QString& name) const override { return m_base.icon(name); }
    qreal size(const QString& name) const override { return m_base.size(name); }

private:
    const Theme& m_base;
};

// The theme of a single text entry: black text, a grey placeholder and a gold selection on the parchment field.
// Other colours are the application theme's over the default theme, so an entry keeps its parchment background and
// gold focus outline.
class InputTheme final : public Theme {
public:
    explicit InputTheme(const Theme& base = defaultTheme()) : m_base(base), m_window(defaultTheme()) {}

    QColor color(const QString& name, ThemeVariant variant) const override;
    QFont font(const TextStyle& style) const override { return m_base.font(style); }
    QIcon icon(const QString& name) const override { return m_base.icon(name); }
    qreal size(const QString& name) const override { return m_base.size(name); }

private:
    const Theme& m_base;
    OrvaneTheme m_window;
};

} // namespace orvane::ui
