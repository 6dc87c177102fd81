#pragma once

#include <QWidget>

#include <functional>

namespace orvane::ui {

// A transparent layer placed under an open menu and over everything else: a tap anywhere on it asks for the menu
// to close and goes no further, so the tap that closes a menu never also presses what lies beneath.
class MenuDismissLayer : public QWidget {
    Q_OBJECT

public:
    explicit MenuDismissLayer(std::function<void()> onDismiss, QWidget* parent = nullptr);

    // Called on a tap; may be empty. It may remove the layer, but only with deleteLater(): the layer is still
    // handling the tap when it is called.
    std::function<void()> dismiss;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

MenuDismissLayer* newMenuDismissLayer(std::function<void()> dismiss, QWidget* parent = nullptr);

} // namespace orvane::ui
