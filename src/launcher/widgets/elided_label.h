#pragma once

#include <QLabel>
#include <QString>

namespace orvane::ui {

// One line of text that never asks for more room than it is given: a text too long for its width ends in "…",
// and the whole text stays in its tooltip and in its accessible name. Line breaks in the text read as spaces.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
};

// An elided label in the launcher's text style (see textLabel).
ElidedLabel* elidedTextLabel(const QString& text, const QColor& colour, bool bold, qreal pointSize);

} // namespace orvane::ui
