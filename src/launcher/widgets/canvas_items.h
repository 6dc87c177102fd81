#pragma once

#include "launcher/widgets/canvas.h"

#include <QImage>
#include <QWidget>

// The window's plain drawn pieces: panels and frames, stretched pictures and status icons. None of them takes
// the pointer: a tap passes through to whatever lies beneath.
namespace orvane::ui {

// A rectangle filled with one colour and outlined inside its edge.
class CanvasRectangle final : public QWidget {
    Q_OBJECT

public:
    CanvasRectangle(QColor fill, QColor stroke = Qt::transparent, qreal strokeWidth = 0, QWidget* parent = nullptr);

    const RectRecord& record() const { return m_rect; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    QSize sizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RectRecord m_rect;
};

// A bitmap stretched to the widget's whole size.
class CanvasImage final : public QWidget {
    Q_OBJECT

public:
    explicit CanvasImage(QImage image = {}, QWidget* parent = nullptr);

    // An image of the widget's size in device pixels is drawn as it is, without scaling.
    void setImage(QImage image);
    const QImage& image() const { return m_image; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    QSize sizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

// One of the embedded status icons ("status-pending.svg", ...), fitted into the widget.
class StatusIcon final : public QWidget {
    Q_OBJECT

public:
    explicit StatusIcon(const QString& resourceName, QWidget* parent = nullptr);

    // Shows another embedded icon; screen readers read `description` for it.
    void setResource(const QString& resourceName, const QString& description);
    const QString& resourceName() const { return m_resourceName; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_resourceName;
    ImageRecord m_image;
};

} // namespace orvane::ui
