#pragma once

#include <QColor>
#include <QString>

class QLabel;

namespace orvane::ui {

// The launcher's styled text: a plain-text label in the theme's body font at the given point size, bold or not,
// with no other style flag, aligned to the leading edge (and centred vertically in its box). Callers change the
// alignment afterwards where they need another one. The colour is the label's own and survives theme changes.
QLabel* textLabel(const QString& text, const QColor& colour, bool bold, qreal pointSize);

} // namespace orvane::ui
