#pragma once

#include "launcher/flows/addons_flow.h"
#include "launcher/flows/installed_addons_flow.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace orvane::ui {

class ElidedLabel;

class AddonTableModel;
class InstalledAddonsPanel;

// The Addons tab's content: the heading and the Find / Installed switch; in Find the filter row, the status line,
// the addon table, the description, the progress bar and Install; in Installed the installed addons. It shows what
// its flows decide. Confirmations open over `dialogParent` (the main window) without waiting. UI thread only.
class AddonsTab final : public QWidget, private AddonsView {
    Q_OBJECT

public:
    AddonsTab(AddonShell shell, FlowRunner& runner, AddonServices services, InstalledAddonServices installed,
              QWidget& dialogParent, QWidget* parent = nullptr);
    ~AddonsTab() override;

    AddonsFlow& flow() { return *m_flow; }

    QLineEdit* filterEntry() const { return m_filter; }
    QPushButton* searchButton() const { return m_search; }
    ElidedLabel* statusLabel() const { return m_status; }
    QTableView* table() const { return m_table; }
    QLabel* descriptionLabel() const { return m_description; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* installButton() const { return m_install; }
    QPushButton* findSwitch() const { return m_findSwitch; }
    QPushButton* installedSwitch() const { return m_installedSwitch; }
    InstalledAddonsPanel* installedPanel() const { return m_installed; }
    // Shows Find or Installed; Installed reads the addon folder again.
    void showInstalledView(bool installed);

private:
    // AddonsView
    std::string filterText() const override;
    void showAddons(const std::vector<Addon>& shown) override;
    void clearAddonSelection() override;
    void setAddonStatus(const std::string& text) override;
    void setAddonDescription(const std::string& text) override;
    void showAddonProgress(double fraction) override;
    void hideAddonProgress() override;
    void setAddonControls(const AddonControlStates& controls) override;
    void confirmInstall(const std::string& title, const std::string& text, std::function<void()> confirmed) override;

    void selectionChanged();

    QWidget& m_dialogParent;
    QLineEdit* m_filter = nullptr;
    QPushButton* m_search = nullptr;
    ElidedLabel* m_status = nullptr;
    QTableView* m_table = nullptr;
    AddonTableModel* m_model = nullptr;
    QLabel* m_description = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_findSwitch = nullptr;
    QPushButton* m_installedSwitch = nullptr;
    QStackedWidget* m_views = nullptr;
    InstalledAddonsPanel* m_installed = nullptr;
    // Set while the tab itself changes the table's rows or selection, which is not the user's selection.
    bool m_updatingTable = false;
    std::unique_ptr<AddonsFlow> m_flow;
};

} // namespace orvane::ui
