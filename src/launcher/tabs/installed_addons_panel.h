#pragma once

#include "launcher/flows/installed_addons_flow.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace orvane::ui {

class ElidedLabel;

// The rows of the Installed view: title, version, interface, source and update mark of each addon, under a bold
// header.
class InstalledAddonTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    static constexpr int columns = 5;
    static constexpr int updateColumn = 4;

    void setAddons(const std::vector<InstalledAddon>& addons, const std::vector<std::string>& updates);
    // Replaces the update column of the rows there are.
    void setUpdates(const std::vector<std::string>& updates);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::array<QString, columns>> m_rows;
};

// The Installed view of the Addons tab: the status line, the table of installed addons, the selected one's
// details, a bar for updates, and Update, Update all, Roll back, Remove, Restore and Refresh. It shows what its flow
// decides. UI thread only.
class InstalledAddonsPanel final : public QWidget, private InstalledAddonsView {
    Q_OBJECT

public:
    InstalledAddonsPanel(AddonShell shell, FlowRunner& runner, InstalledAddonServices services, QWidget& dialogParent,
                         QWidget* parent = nullptr);
    ~InstalledAddonsPanel() override;

    InstalledAddonsFlow& flow() { return *m_flow; }

    ElidedLabel* statusLabel() const { return m_status; }
    QTableView* table() const { return m_table; }
    QLabel* detailLabel() const { return m_detail; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* updateAllButton() const { return m_updateAll; }
    QPushButton* rollBackButton() const { return m_rollBack; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* refreshButton() const { return m_refresh; }

private:
    // InstalledAddonsView
    void showInstalled(const std::vector<InstalledAddon>& addons, const std::vector<std::string>& updates) override;
    void markUpdates(const std::vector<std::string>& updates) override;
    void setInstalledStatus(const std::string& text) override;
    void setInstalledDetail(const std::string& text) override;
    void setInstalledControls(const InstalledControlStates& controls) override;
    void confirmRemoval(const std::string& title, const std::string& text, std::function<void()> confirmed) override;
    void confirmUpdate(const std::string& title, const std::string& text, std::function<void()> confirmed) override;
    void showInstalledProgress(double fraction) override;
    void hideInstalledProgress() override;

    QWidget& m_dialogParent;
    ElidedLabel* m_status = nullptr;
    QTableView* m_table = nullptr;
    InstalledAddonTableModel* m_model = nullptr;
    QLabel* m_detail = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_updateAll = nullptr;
    QPushButton* m_rollBack = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_refresh = nullptr;
    bool m_updatingTable = false;
    std::unique_ptr<InstalledAddonsFlow> m_flow;
};

} // namespace orvane::ui
