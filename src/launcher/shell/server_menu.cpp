/*
 * Builds the open menu over the whole window and moves the keyboard focus within it. A dismiss
 * layer lies beneath a box of buttons; a button hands its entry's ID to one callback, and Escape
 * calls the other. Neither closes the overlay here, which is left to the callbacks. Arrow keys and
 * Tab share one wrapping focus step.
 */
#include "launcher/shell/server_menu.h"

#include "launcher/layouts/geometry_layout.h"
#include "launcher/layouts/menu_dismiss_layer.h"
#include "launcher/widgets/bordered_button.h"

#include <QKeyEvent>

namespace orvane::ui {

ServerMenuOverlay::ServerMenuOverlay(QWidget& window, const std::vector<ServerMenuEntry>& entries,
                                     const LayoutRect& placement, std::function<void(const std::string&)> choose,
                                     std::function<void()> dismiss)
    : QWidget(&window), m_dismiss(std::move(dismiss))
{
    setAccessibleName(QStringLiteral("Server"));
    auto* layer = newMenuDismissLayer(m_dismiss, this);
    m_menu = new QWidget(this);
    auto* menuLayout = new GeometryLayout(TightMenuLayout{menuItemHeight, placement.width}, m_menu);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ServerMenuEntry& entry = entries[i];
        // The callback and the ID are captured by value, because the click comes long after the
        // constructor's references have gone.
        BorderedButton* button = newBorderedButton(
            QString::fromStdString(entry.Name), [choose, id = entry.ID] { choose(id); }, m_menu);
        menuLayout->addWidget(button);
        m_entries.push_back(button);
        // With several entries marked the last one wins; with none the index stays 0.
        if (entry.Selected)
            m_selected = i;
    }
    auto* layout =
        new GeometryLayout(MenuOverlayLayout{{placement.x, placement.y}, {placement.width, placement.height}}, this);
    layout->addWidget(layer);
    layout->addWidget(m_menu);
    setGeometry(window.rect());
    raise();
}

void ServerMenuOverlay::focusSelectedEntry(bool fromKeyboard)
{
    if (m_entries.empty()) {
        // Without entries the overlay takes the focus itself, so that Escape still reaches
        // keyPressEvent().
        setFocus(Qt::OtherFocusReason);
        return;
    }
    m_entries[m_selected]->setFocus(fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void ServerMenuOverlay::moveFocus(int step)
{
    if (m_entries.empty())
        return;
    std::size_t current = m_selected;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->hasFocus())
            current = i;
    const auto count = static_cast<long>(m_entries.size());
    // C++ keeps the sign of a negative remainder, hence the added count: of 3 entries, a step of
    // -1 from 0 gives (-1 + 3) % 3 = 2.
    const long next = ((static_cast<long>(current) + step) % count + count) % count;
    m_entries[static_cast<std::size_t>(next)]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ServerMenuOverlay::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_dismiss)
            m_dismiss();
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        moveFocus(-1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        moveFocus(1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool ServerMenuOverlay::focusNextPrevChild(bool next)
{
    // Tab stays inside the open menu, as in any menu.
    moveFocus(next ? 1 : -1);
    // True tells Qt that the focus was handled, so it looks for no widget outside the menu.
    return true;
}

} // namespace orvane::ui
