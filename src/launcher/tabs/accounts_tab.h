#pragma once

#include "launcher/flows/saved_accounts.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;

namespace orvane::ui {

class AccountDialog;
class accountTile;

// The Accounts tab's content: the heading, the status and hint labels, and the scrolled grid of account tiles
// with the add-account tile last, over the account dialog. It shows what savedAccounts decides. UI thread only.
class AccountsTab final : public QWidget, private accountsView {
    Q_OBJECT

public:
    AccountsTab(settings& record, savedAccounts::saveFunction save, flowRunner& runner, credentialServices services,
                QWidget* parent = nullptr, savedAccounts::clockFunction now = std::chrono::system_clock::now);
    ~AccountsTab() override;

    // A tap on a tile's body; the play flow launches with that account.
    void setLaunchAccount(savedAccounts::launchFunction launch);
    // Rebuilds the tiles from the settings record.
    void rebuildTiles();

    // The play flow reports a tile launch here.
    void setStatus(const QString& text);
    QString status() const;

    QLabel* statusLabel() const { return m_status; }
    QScrollArea* tileScroll() const { return m_scroll; }
    // The profiles' tiles, in order, without the add-account tile.
    const std::vector<accountTile*>& tiles() const { return m_tiles; }
    accountTile* addTile() const { return m_addTile; }
    AccountDialog* dialog() const { return m_dialog; }
    savedAccounts& flow() { return *m_flow; }

private:
    // accountsView
    void setAccountsStatus(const std::string& text) override;
    void showAccountTiles(const std::vector<accountTileEntry>& tiles) override;
    void setDialogHeading(const std::string& text) override;
    void setInputs(const std::string& displayName, const std::string& accountName) override;
    void clearPassword() override;
    void openAccountDialog() override;
    void closeAccountDialog() override;

    QLabel* m_status = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    std::vector<accountTile*> m_tiles;
    accountTile* m_addTile = nullptr;
    AccountDialog* m_dialog = nullptr;
    std::unique_ptr<savedAccounts> m_flow;
};

} // namespace orvane::ui
