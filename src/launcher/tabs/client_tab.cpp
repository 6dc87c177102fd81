#include "launcher/tabs/client_tab.h"

#include "launcher/layouts/containers.h"
#include "launcher/layouts/launcher_layouts.h"
#include "launcher/shell/composition.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/elided_label.h"
#include "launcher/widgets/step_row.h"

#include <QLabel>

#include <string_view>

namespace orvane::ui {

ClientTab::ClientTab(const std::string& clientPath, std::function<void()> selectClient,
                     std::function<void()> verifyFiles, QWidget* parent)
    : QWidget(parent)
{
    // The icon shows Failed until setClientState reports something else.
    m_icon = new StatusIcon(toQString(iconOf(ClientState::Failed)));
    m_icon->setAccessibleName(describe(ClientState::Failed));
    m_caption = textLabel(QString(), inputPlaceholderColor, true, 13);
    m_path = elidedTextLabel(QString(), blackColor, false, 13);
    m_path->setAccessibleName(QStringLiteral("Game folder"));
    m_select = newBorderedButton(QStringLiteral("SELECT CLIENT"), std::move(selectClient));
    // Has to follow the creation of m_caption and m_path, as it writes to both.
    setClientPathText(clientPath);
    QWidget* labelled = container(BorderLayout{.left = 0, .spacing = themePadding()}, {m_caption, m_path});
    QWidget* folderBox = stack({new CanvasRectangle(parchmentColor), padded(labelled)});
    QWidget* selector = container(ClientSelectorLayout{clientSelectorHeight}, {m_icon, folderBox, m_select});

    // A repair for a player whose game misbehaves: every server file checked, whatever differs downloaded again.
    m_verify = newBorderedButton(QStringLiteral("VERIFY FILES"), std::move(verifyFiles));
    m_verifyNote = textLabel(QStringLiteral("Checks every server file and repairs what differs."),
                             inputPlaceholderColor, false, 11);
    // The note is a label of its own, so its text is also attached to the button for screen
    // readers.
    m_verify->setAccessibleDescription(m_verifyNote->text());
    QWidget* verifyRow =
        container(CentringLayout{}, {container(HorizontalBoxLayout{themePadding()}, {m_verifyNote, m_verify})});
    QWidget* content =
        stack({container(BorderLayout{.bottom = 1, .spacing = themePadding()}, {selector, padded(verifyRow)})});
    content->setParent(this);
    (new GeometryLayout(StackLayout{}, this))->addWidget(content);
}

void ClientTab::setClientPathText(const std::string& text)
{
    // The box says what it holds, and what to do while it holds nothing.
    const QString path = QString::fromStdString(text);
    // Short enough for the box in every font the launcher meets (Windows' fonts run wider): SELECT CLIENT beside it
    // says what to do, and a screen reader hears it in full.
    const bool none = path.trimmed().isEmpty();
    m_caption->setText(none ? QStringLiteral("No game folder chosen yet") : QStringLiteral("Game folder:"));
    m_path->setFullText(path);
    m_path->setAccessibleName(QStringLiteral("Game folder"));
    m_path->setAccessibleDescription(
        none ? QStringLiteral("No game folder chosen yet: press SELECT CLIENT to choose it") : path);
}

void ClientTab::setClientState(ClientState state)
{
    // Picture and spoken description change in one call, so they cannot name different states.
    m_icon->setResource(toQString(iconOf(state)), describe(state));
}

} // namespace orvane::ui
