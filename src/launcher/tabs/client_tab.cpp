#include "launcher/tabs/client_tab.h"

#include "launcher/layouts/containers.h"
#include "launcher/layouts/launcher_layouts.h"
#include "launcher/shell/composition.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/widgets/bordered_button.h"
#include "launcher/widgets/canvas_items.h"
#include "launcher/widgets/step_row.h"

#include <QLabel>

#include <string_view>

namespace orvane::ui {

ClientTab::ClientTab(const std::string& clientPath, std::function<void()> selectClient, QWidget* parent)
    : QWidget(parent)
{
    m_icon = new StatusIcon(toQString(iconOf(ClientState::Failed)));
    m_icon->setAccessibleName(describe(ClientState::Failed));
    m_path = textLabel(QString::fromStdString(clientPath), blackColor, false, 13);
    m_select = newBorderedButton(QStringLiteral("SELECT CLIENT"), std::move(selectClient));
    QWidget* folderBox = stack({new CanvasRectangle(parchmentColor), padded(m_path)});
    QWidget* content = stack({container(ClientSelectorLayout{clientSelectorHeight}, {m_icon, folderBox, m_select})});
    content->setParent(this);
    (new GeometryLayout(StackLayout{}, this))->addWidget(content);
}

void ClientTab::setClientPathText(const std::string& text)
{
    m_path->setText(QString::fromStdString(text));
}

void ClientTab::setClientState(ClientState state)
{
    m_icon->setResource(toQString(iconOf(state)), describe(state));
}

} // namespace orvane::ui
