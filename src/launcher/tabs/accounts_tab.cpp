/*
 * Shows the saved accounts as a grid of tiles and links the user's actions to SavedAccounts, which
 * makes the decisions. Tile taps and the dialog's signals call the flow; it answers through the
 * AccountsView methods, which write to the labels, the tiles or the dialog. Account tiles are
 * thrown away and made anew at each rebuild, while the add-account tile and the dialog last as
 * long as the tab. The callbacks therefore name an account by its ID and not by a tile or a
 * position.
 */
#include "launcher/tabs/accounts_tab.h"

#include "launcher/layouts/grid_wrap.h"
#include "launcher/shell/composition.h"
#include "launcher/tabs/account_dialog.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/theme/window_scale.h"
#include "launcher/widgets/account_tile.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane::ui {

namespace {

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

AccountsTab::AccountsTab(Settings& record, SavedAccounts::SaveFunction save, FlowRunner& runner,
                         CredentialServices services, QWidget* parent, SavedAccounts::ClockFunction now)
    : QWidget(parent)
{
    const int padding = scaledPixels(themePadding());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(padding);
    m_status = new QLabel(toQString(credentialStoreStatusText()), this);
    m_status->setWordWrap(true);
    auto* hint = new QLabel(QString::fromLatin1(accountsHintText), this);
    hint->setWordWrap(true);

    m_grid = new QWidget;
    new GridWrapQtLayout({.cellWidth = 300, .cellHeight = 96, .spacing = themePadding()}, m_grid);
    // The flow does not exist yet at this point. The callback captures the tab and looks up m_flow
    // only when the tile is tapped, by which time the constructor has finished.
    m_addTile = newAccountTile(
        QString::fromLatin1(addAccountLabel), {}, false, [this] { m_flow->openAdd(); }, {}, {}, m_grid);
    m_addTile->Add = true;
    m_addTile->refresh();
    m_grid->layout()->addWidget(m_addTile);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_grid);
    m_scroll->setWidgetResizable(true);
    // One tile wide at least: the grid fits as many columns as the tab's width holds, so no tile reaches past it.
    m_scroll->setMinimumSize(scaledPixels(QSize(300, 215)));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tiles are the stops; the area itself only scrolls the focused one into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAccessibleName(QStringLiteral("Saved accounts"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid->setAutoFillBackground(false);

    for (QWidget* child : {static_cast<QWidget*>(textLabel(QStringLiteral("YOUR ACCOUNTS"), goldColor, true, 12)),
                           static_cast<QWidget*>(m_status), static_cast<QWidget*>(hint)})
        layout->addWidget(child);
    // The stretch of 1 gives the grid all the height that the labels leave over.
    layout->addWidget(m_scroll, 1);

    m_dialog = new AccountDialog(this);
    // AccountsView is a private base, so the conversion has to be written here, inside the class;
    // make_unique could not do it.
    m_flow = std::make_unique<SavedAccounts>(record, std::move(save), static_cast<AccountsView&>(*this), runner,
                                             std::move(services), std::move(now));
    connect(m_dialog, &AccountDialog::saveRequested, this, [this] {
        // The inputs are read at the click and handed over as display name, account name and
        // password, in that order; the tab keeps no copy of them.
        m_flow->saveAccount({m_dialog->displayNameInput()->text().toStdString(),
                             m_dialog->accountNameInput()->text().toStdString(),
                             m_dialog->passwordInput()->text().toStdString()});
    });
    connect(m_dialog, &AccountDialog::deleteRequested, this, [this] { m_flow->deleteAccount(); });
    connect(m_dialog, &AccountDialog::cancelRequested, this, [this] { m_flow->cancel(); });
}

AccountsTab::~AccountsTab() = default;

void AccountsTab::setLaunchAccount(SavedAccounts::LaunchFunction launch)
{
    m_flow->setLaunchAccount(std::move(launch));
}

void AccountsTab::rebuildTiles()
{
    m_flow->rebuildTiles();
}

void AccountsTab::setStatus(const QString& text)
{
    m_status->setText(text);
}

QString AccountsTab::status() const
{
    return m_status->text();
}

void AccountsTab::setAccountsStatus(const std::string& text)
{
    setStatus(toQString(text));
}

// Replaces the account tiles with one for each entry, in the given order, and keeps the
// add-account tile last. The focus position is noted before anything else, because hiding a
// focused tile moves the focus away.
void AccountsTab::showAccountTiles(const std::vector<AccountTileEntry>& entries)
{
    // The keyboard stays on the same place of the grid across a rebuild, also while the dialog has it.
    const QWidget* focused = window()->focusWidget();
    const auto focusedAt = std::find(m_tiles.begin(), m_tiles.end(), focused);
    const bool hadFocus = focusedAt != m_tiles.end();
    // When no account tile has the focus this equals m_tiles.size(); it is used only if hadFocus
    // is true.
    const auto focusIndex = static_cast<std::size_t>(focusedAt - m_tiles.begin());

    QLayout* grid = m_grid->layout();
    // takeAt() hands the layout item to the caller, who must delete it. That leaves the widget
    // alone, so the add-account tile survives and can be added again below.
    while (QLayoutItem* item = grid->takeAt(0))
        delete item;
    // A tile may be the one whose tap is running now.
    for (AccountTile* tile : m_tiles) {
        // deleteLater() waits for the event loop, so the old tile is hidden now; otherwise it
        // would still be seen among the new ones.
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();

    QWidget* previous = m_addTile;
    for (const AccountTileEntry& entry : entries) {
        // A copy, since the callbacks run long after the entries passed in may have gone.
        const std::string id = entry.Profile.ID;
        AccountTile* tile = newAccountTile(
            toQString(entry.Profile.Label), toQString(entry.Profile.Username), entry.Default,
            [this, id] { m_flow->launch(id); }, [this, id] { m_flow->makeDefault(id); },
            [this, id] { m_flow->openEdit(id); }, m_grid);
        grid->addWidget(tile);
        tile->show();
        // New tiles join the focus chain just before the add-account tile, wherever the window put that one.
        QWidget::setTabOrder(previous, tile);
        previous = tile;
        m_tiles.push_back(tile);
    }
    grid->addWidget(m_addTile);
    // With tiles A and B the loop has made the chain add, A, B; moving the add-account tile behind
    // B gives A, B, add, the order on screen.
    if (!m_tiles.empty())
        QWidget::setTabOrder(m_tiles.back(), m_addTile);
    grid->invalidate();
    m_grid->updateGeometry();

    if (hadFocus) {
        // If the third of three tiles (index 2) had the focus and two remain, 2 < 2 fails and the
        // add-account tile takes it; with three again, the new third tile does.
        QWidget* next = focusIndex < m_tiles.size() ? static_cast<QWidget*>(m_tiles[focusIndex]) : m_addTile;
        next->setFocus(Qt::OtherFocusReason);
    }
}

void AccountsTab::setDialogHeading(const std::string& text)
{
    m_dialog->heading()->setText(toQString(text));
}

void AccountsTab::setInputs(const std::string& displayName, const std::string& accountName)
{
    m_dialog->displayNameInput()->setText(toQString(displayName));
    m_dialog->accountNameInput()->setText(toQString(accountName));
    // No password is passed in, and the input is emptied so that one typed for another account is
    // not carried over.
    m_dialog->passwordInput()->clear();
}

void AccountsTab::clearPassword()
{
    m_dialog->passwordInput()->clear();
}

void AccountsTab::openAccountDialog()
{
    m_dialog->showDialog();
}

void AccountsTab::closeAccountDialog()
{
    // hide() and not reject(): rejecting would emit cancelRequested and call the flow's cancel().
    // The password is still emptied, by the dialog's hideEvent().
    m_dialog->hide();
}

void AccountsTab::setDialogEditing(bool editing)
{
    m_dialog->setEditing(editing);
}

void AccountsTab::setDialogMessage(const std::string& text)
{
    m_dialog->setMessage(toQString(text));
}

void AccountsTab::confirmDelete(const std::string& label, std::function<void()> confirmed)
{
    m_dialog->confirmDelete(toQString(label), std::move(confirmed));
}

} // namespace orvane::ui
