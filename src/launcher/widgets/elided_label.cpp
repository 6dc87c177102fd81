#include "launcher/widgets/elided_label.h"

#include "launcher/theme/text.h"

#include <QEvent>
#include <QFontMetrics>

namespace orvane::ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_full = line;
    setAccessibleName(m_full);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a few characters: the rest of a long text goes to its tooltip, never past its neighbours.
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(QStringLiteral("MMMM\u2026")), metrics.height()};
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(m_full), metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // Until a layout or a resize has given the label its width, there is nothing to fit the text to: measuring it
    // against the default size would shape it, and load its font, for nothing.
    const int room = testAttribute(Qt::WA_Resized) ? contentsRect().width() : 0;
    const QString shown = room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full;
    if (text() != shown)
        setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

ElidedLabel* elidedTextLabel(const QString& text, const QColor& colour, bool bold, qreal pointSize)
{
    auto* label = new ElidedLabel(text);
    styleLabel(label, colour, bold, pointSize);
    return label;
}

} // namespace orvane::ui
