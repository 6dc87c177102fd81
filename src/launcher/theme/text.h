#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>

class QLabel;

namespace orvane::ui {

// The launcher's styled text: a plain-text label in the theme's body font at the given point size (at the window
// scale, theme/window_scale.h), bold or not, with no other style flag, aligned to the leading edge (and centred
// vertically in its box). Callers change the
// alignment afterwards where they need another one. The colour is the label's own and survives theme changes.
QLabel* textLabel(const QString& text, const QColor& colour, bool bold, qreal pointSize);
// The same look for a label made elsewhere.
void styleLabel(QLabel* label, const QColor& colour, bool bold, qreal pointSize);

// UTF-8 text from the services, as Qt's string.
inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The launcher's text sizes are in the same device-independent units as its geometry: a 16-point title is 16 units
// high, so that it fits the 24-unit box laid out for it. Every drawn or labelled text sizes its font here.
void setTextSize(QFont& font, qreal pointSize);

} // namespace orvane::ui
