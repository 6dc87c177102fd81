#pragma once

#include "launcher/flows/saved_accounts.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;

namespace orvane::ui {

class AccountDialog;
class AccountTile;

// The Accounts tab's content: the heading, the status and hint labels, and the scrolled grid of account tiles
// with the add-account tile last, over the account dialog. It shows what SavedAccounts decides. UI thread only.
class AccountsTab final : public QWidget, private AccountsView {
    Q_OBJECT

public:
    AccountsTab(Settings& record, SavedAccounts::SaveFunction save, FlowRunner& runner, CredentialServices services,
                QWidget* parent = nullptr, SavedAccounts::ClockFunction now = std::chrono::system_clock::now);
    ~AccountsTab() override;

    // A tap on a tile's body; the play flow launches with that account.
    void setLaunchAccount(SavedAccounts::LaunchFunction launch);
    // Rebuilds the tiles from the settings record.
    void rebuildTiles();

    // The play flow reports a tile launch here.
    void setStatus(const QString& text);
    QString status() const;

    QLabel* statusLabel() const { return m_status; }
    QScrollArea* tileScroll() const { return m_scroll; }
    // The profiles' tiles, in order, without the add-account tile.
    const std::vector<AccountTile*>& tiles() const { return m_tiles; }
    AccountTile* addTile() const { return m_addTile; }
    AccountDialog* dialog() const { return m_dialog; }
    SavedAccounts& flow() { return *m_flow; }

private:
    // AccountsView
    void setAccountsStatus(const std::string& text) override;
    void showAccountTiles(const std::vector<AccountTileEntry>& tiles) override;
    void setDialogHeading(const std::string& text) override;
    void setInputs(const std::string& displayName, const std::string& accountName) override;
    void clearPassword() override;
    void openAccountDialog() override;
    void closeAccountDialog() override;
    void setDialogEditing(bool editing) override;
    void setDialogMessage(const std::string& text) override;
    void confirmDelete(const std::string& label, std::function<void()> confirmed) override;

    QLabel* m_status = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    std::vector<AccountTile*> m_tiles;
    AccountTile* m_addTile = nullptr;
    AccountDialog* m_dialog = nullptr;
    std::unique_ptr<SavedAccounts> m_flow;
};

} // namespace orvane::ui
