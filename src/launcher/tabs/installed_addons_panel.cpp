#include "launcher/tabs/installed_addons_panel.h"

#include "launcher/flows/readable_error.h"
#include "launcher/shell/composition.h"
#include "launcher/theme/application_theme.h"
#include "launcher/widgets/elided_label.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace orvane::ui {

namespace {

QPushButton* actionButton(const QString& text, const QString& accessibleName)
{
    auto* button = new QPushButton(text);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    button->setAccessibleName(accessibleName);
    button->setEnabled(false);
    return button;
}

} // namespace

void InstalledAddonTableModel::setAddons(const std::vector<InstalledAddon>& addons)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(addons.size());
    for (const InstalledAddon& addon : addons)
        m_rows.push_back({QString::fromStdString(installedTitleText(addon)), QString::fromStdString(addon.Version),
                          QString::fromStdString(installedInterfaceText(addon)),
                          QString::fromStdString(installedSourceText(addon))});
    endResetModel();
}

int InstalledAddonTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int InstalledAddonTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant InstalledAddonTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
}

QVariant InstalledAddonTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns)
        return {};
    if (role == Qt::DisplayRole) {
        const std::array<QString, columns> titles{QStringLiteral("Addon"), QStringLiteral("Version"),
                                                  QStringLiteral("Interface"), QStringLiteral("Source")};
        return titles[static_cast<std::size_t>(section)];
    }
    if (role == Qt::FontRole)
        return installedTheme().font(TextStyle{.Bold = true});
    return {};
}

InstalledAddonsPanel::InstalledAddonsPanel(AddonShell shell, FlowRunner& runner, InstalledAddonServices services,
                                           QWidget& dialogParent, QWidget* parent)
    : QWidget(parent), m_dialogParent(dialogParent)
{
    m_status = new ElidedLabel(QStringLiteral("Reading the addon folder\u2026"));
    m_model = new InstalledAddonTableModel(this);
    m_table = rowPickerTable(m_model, QStringLiteral("Installed addons"), {200, 95, 95, 135}, true);

    m_detail = new QLabel;
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    // Room for two lines, whatever the selection says.
    m_detail->setMinimumHeight(m_detail->fontMetrics().lineSpacing() * 2 + 2);
    m_rollBack = actionButton(QStringLiteral("Roll back"), QStringLiteral("Roll back the selected addon"));
    m_remove = actionButton(QStringLiteral("Remove"), QStringLiteral("Remove the selected addon"));
    m_restore = actionButton(QStringLiteral("Restore"), QStringLiteral("Restore the selected addon"));
    m_refresh = actionButton(QStringLiteral("Refresh"), QStringLiteral("Read the addon folder again"));

    QWidget* content = border({
        .top = verticalBox({m_status}),
        .bottom = verticalBox({m_detail, horizontalBox({m_rollBack, m_remove, m_restore, m_refresh})}),
        .centre = m_table,
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    InstalledAddonsView& shown = *this;
    m_flow = std::make_unique<InstalledAddonsFlow>(shown, std::move(shell), runner, std::move(services));

    connect(m_rollBack, &QPushButton::clicked, this, [this] { m_flow->rollBackSelected(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_flow->removeSelected(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { m_flow->restoreSelected(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_flow->refresh(); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_updatingTable)
            return;
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        m_flow->select(rows.isEmpty() ? -1 : rows.front().row());
    });
}

InstalledAddonsPanel::~InstalledAddonsPanel() = default;

void InstalledAddonsPanel::showInstalled(const std::vector<InstalledAddon>& addons)
{
    const QScopedValueRollback<bool> updating(m_updatingTable, true);
    m_model->setAddons(addons);
    m_table->clearSelection();
}

void InstalledAddonsPanel::setInstalledStatus(const std::string& text)
{
    m_status->setFullText(QString::fromStdString(withExplanation(text)));
}

void InstalledAddonsPanel::setInstalledDetail(const std::string& text)
{
    m_detail->setText(QString::fromStdString(text));
}

void InstalledAddonsPanel::setInstalledControls(const InstalledControlStates& controls)
{
    m_rollBack->setEnabled(controls.rollBack);
    m_remove->setEnabled(controls.remove);
    m_restore->setEnabled(controls.restore);
    m_refresh->setEnabled(controls.refresh);
}

void InstalledAddonsPanel::confirmRemoval(const std::string& title, const std::string& text,
                                          std::function<void()> confirmed)
{
    askToConfirm(&m_dialogParent,
                 {QStringLiteral("addonRemoveConfirmation"), QString::fromStdString(title),
                  QString::fromStdString(text), QStringLiteral("Remove"), QStringLiteral("Remove the addon"), true},
                 std::move(confirmed));
}

} // namespace orvane::ui
