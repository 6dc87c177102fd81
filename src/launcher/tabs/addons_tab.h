#pragma once

#include "launcher/flows/addons_flow.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace orvane::ui {

class ElidedLabel;

class AddonTableModel;

// The Addons tab's content: the heading, the filter row, the status line, the addon table, the description, the
// progress bar and Install. It shows what its flow decides. Confirmations open over `dialogParent` (the main
// window) without waiting. UI thread only.
class AddonsTab final : public QWidget, private AddonsView {
    Q_OBJECT

public:
    AddonsTab(AddonShell shell, FlowRunner& runner, AddonServices services, QWidget& dialogParent,
              QWidget* parent = nullptr);
    ~AddonsTab() override;

    AddonsFlow& flow() { return *m_flow; }

    QLineEdit* filterEntry() const { return m_filter; }
    QPushButton* searchButton() const { return m_search; }
    ElidedLabel* statusLabel() const { return m_status; }
    QTableView* table() const { return m_table; }
    QLabel* descriptionLabel() const { return m_description; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* installButton() const { return m_install; }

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
    // Set while the tab itself changes the table's rows or selection, which is not the user's selection.
    bool m_updatingTable = false;
    std::unique_ptr<AddonsFlow> m_flow;
};

} // namespace orvane::ui
