#pragma once

#include "launcher/theme/theme.h"

#include <QWidget>

#include <memory>

class QLineEdit;

namespace orvane::ui {

// A container that draws everything inside it with its own theme, the rest of the window keeping the
// application's. Owns the theme.
class ThemeOverride : public QWidget {
    Q_OBJECT
public:
    ThemeOverride(std::unique_ptr<Theme> theme, QWidget* content, QWidget* parent = nullptr);

    const Theme& theme() const { return *m_theme; }

private:
    std::unique_ptr<Theme> m_theme;
};

// Black text on the parchment field: wraps the entry alone in a container drawn with an InputTheme. The entry
// stays the caller's object to read and write; the container becomes its parent and is what goes in the layout.
QWidget* blackInput(QLineEdit* entry);

} // namespace orvane::ui
