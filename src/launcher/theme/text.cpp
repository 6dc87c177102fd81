#include "launcher/theme/text.h"

#include "launcher/theme/application_theme.h"
#include "launcher/theme/window_scale.h"

#include <QLabel>

namespace orvane::ui {

QLabel* textLabel(const QString& text, const QColor& colour, bool bold, qreal pointSize)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    styleLabel(label, colour, bold, pointSize);
    return label;
}

void styleLabel(QLabel* label, const QColor& colour, bool bold, qreal pointSize)
{
    QFont font = installedTheme().font(TextStyle{.Bold = bold});
    // Drawn texts are sized in units under the renderer's scale; a label's font is in pixels.
    setTextSize(font, pointSize * windowScale());
    label->setFont(font);
    // Only the text role is set, so the label keeps inheriting every other colour from its parents.
    QPalette palette;
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

void setTextSize(QFont& font, qreal pointSize)
{
    font.setPixelSize(qRound(pointSize));
}

} // namespace orvane::ui
