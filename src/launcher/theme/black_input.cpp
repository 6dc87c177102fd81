#include "launcher/theme/black_input.h"

#include "launcher/theme/application_theme.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvane::ui {

ThemeOverride::ThemeOverride(std::unique_ptr<Theme> theme, QWidget* content, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme))
{
    const ThemeVariant variant = installedVariant();
    setPalette(themePalette(*m_theme, variant));
    // Entries draw their field from the style sheet; the container's rules take precedence over the application's
    // for everything inside it.
    setStyleSheet(entryStyleSheet(*m_theme, variant));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    // Under an application style sheet a styled child takes the application palette rather than its parent's, so
    // the content gets the palette explicitly.
    content->setPalette(palette());
}

QWidget* blackInput(QLineEdit* entry)
{
    return new ThemeOverride(std::make_unique<InputTheme>(defaultTheme()), entry);
}

} // namespace orvane::ui
