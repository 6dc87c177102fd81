#pragma once

#include "launcher/flows/environments.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace orvane::ui {

class BorderedButton;
class MenuDismissLayer;

// The open SERVER menu: a layer over the whole window that closes the menu when tapped, and one entry per
// environment above the SERVER button. From the keyboard the arrow keys (and Tab) move between the entries, Enter
// or Space chooses one and Escape closes the menu.
class ServerMenuOverlay final : public QWidget {
    Q_OBJECT

public:
    // `placement` is the menu's rectangle on the window. `choose` receives the chosen entry's ID; `dismiss` asks
    // for the menu to close. Either may remove the overlay, with deleteLater() only.
    ServerMenuOverlay(QWidget& window, const std::vector<ServerMenuEntry>& entries, const LayoutRect& placement,
                      std::function<void(const std::string&)> choose, std::function<void()> dismiss);

    const std::vector<BorderedButton*>& entries() const { return m_entries; }
    QWidget* menu() const { return m_menu; }
    // Gives the focus to the selected entry (the first when none is selected); `fromKeyboard` shows its ring.
    void focusSelectedEntry(bool fromKeyboard);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void moveFocus(int step);

    std::vector<BorderedButton*> m_entries;
    std::size_t m_selected = 0;
    QWidget* m_menu = nullptr;
    std::function<void()> m_dismiss;
};

} // namespace orvane::ui
