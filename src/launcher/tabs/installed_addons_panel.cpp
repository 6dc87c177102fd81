/*
 * Shows the installed addons in a table and passes button presses and row selection to an
 * InstalledAddonsFlow. The flow answers through the private InstalledAddonsView overrides, which
 * fill the table, the texts, the button states and the progress bar, or ask for a confirmation.
 * The table model stores finished strings, so drawing a cell formats nothing. Addons and their
 * update marks are matched by position alone, so marks must come in the order of the addons last
 * shown. The widgets are made before the flow, and the flow before the connections that use it.
 */
#include "launcher/tabs/installed_addons_panel.h"

#include "launcher/flows/readable_error.h"
#include "launcher/shell/composition.h"
#include "launcher/theme/application_theme.h"
#include "launcher/widgets/elided_label.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane::ui {

namespace {

// Buttons start disabled, so none can be pressed before the flow has reported its state through
// setInstalledControls.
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

// `updates` may be shorter than `addons`: with three addons and one mark, the second and third
// rows get an empty mark. Surplus marks are ignored.
void InstalledAddonTableModel::setAddons(const std::vector<InstalledAddon>& addons,
                                         const std::vector<std::string>& updates)
{
    // The rows change only between the begin and end calls, which tell attached views to drop what
    // they knew of the old rows.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(addons.size());
    // The values stand in column order, which has to agree with the titles in headerData and with
    // updateColumn.
    for (std::size_t i = 0; i < addons.size(); ++i)
        m_rows.push_back({QString::fromStdString(installedTitleText(addons[i])),
                          QString::fromStdString(addons[i].Version),
                          QString::fromStdString(installedInterfaceText(addons[i])),
                          QString::fromStdString(installedSourceText(addons[i])),
                          i < updates.size() ? QString::fromStdString(updates[i]) : QString()});
    endResetModel();
}

// Changes the marks without a model reset, so the user's selection survives. With five rows and
// three marks, the last two rows keep the marks they had.
void InstalledAddonTableModel::setUpdates(const std::vector<std::string>& updates)
{
    for (std::size_t i = 0; i < m_rows.size() && i < updates.size(); ++i)
        m_rows[i][updateColumn] = QString::fromStdString(updates[i]);
    // An empty table has no first or last row to name in the signal. Otherwise the whole column is
    // reported, even if fewer marks came.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, updateColumn), index(rowCount() - 1, updateColumn));
}

int InstalledAddonTableModel::rowCount(const QModelIndex& parent) const
{
    // Rows of a table have no children, so any valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int InstalledAddonTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

// The tooltip repeats the cell's text, so a value cut off by a narrow column can still be read in
// full.
QVariant InstalledAddonTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
}

QVariant InstalledAddonTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range test protects the array lookup below; row headers get nothing from this model.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns)
        return {};
    if (role == Qt::DisplayRole) {
        const std::array<QString, columns> titles{QStringLiteral("Addon"), QStringLiteral("Version"),
                                                  QStringLiteral("Interface"), QStringLiteral("Source"),
                                                  QStringLiteral("Update")};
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
    // Stands until the flow sets a status of its own.
    m_status = new ElidedLabel(QStringLiteral("Reading the addon folder\u2026"));
    m_model = new InstalledAddonTableModel(this);
    // The widths follow the model's column order, from the title to the update mark.
    m_table = rowPickerTable(m_model, QStringLiteral("Installed addons"), {160, 75, 70, 120, 110}, true);

    m_detail = new QLabel;
    m_detail->setWordWrap(true);
    // Text taken from an addon is shown as written, even if it looks like markup.
    m_detail->setTextFormat(Qt::PlainText);
    // Room for two lines, whatever the selection says.
    m_detail->setMinimumHeight(m_detail->fontMetrics().lineSpacing() * 2 + 2);
    m_progress = new QProgressBar;
    // showInstalledProgress scales to this maximum, so the number of steps is set here alone.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Addon update progress"));
    m_progress->hide();
    m_update = actionButton(QStringLiteral("Update"), QStringLiteral("Update the selected addon"));
    m_updateAll = actionButton(QStringLiteral("Update all"), QStringLiteral("Update every addon with an update"));
    m_rollBack = actionButton(QStringLiteral("Roll back"), QStringLiteral("Roll back the selected addon"));
    m_remove = actionButton(QStringLiteral("Remove"), QStringLiteral("Remove the selected addon"));
    m_restore = actionButton(QStringLiteral("Restore"), QStringLiteral("Restore the selected addon"));
    m_refresh = actionButton(QStringLiteral("Refresh"), QStringLiteral("Read the addon folder again"));

    QWidget* content = border({
        .top = verticalBox({m_status}),
        .bottom = verticalBox(
            {m_progress, m_detail, horizontalBox({m_update, m_updateAll, m_rollBack, m_remove, m_restore, m_refresh})}),
        .centre = m_table,
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    // The base is private, so the reference is formed here, where the conversion is allowed.
    InstalledAddonsView& shown = *this;
    m_flow = std::make_unique<InstalledAddonsFlow>(shown, std::move(shell), runner, std::move(services));

    connect(m_update, &QPushButton::clicked, this, [this] { m_flow->updateSelected(); });
    connect(m_updateAll, &QPushButton::clicked, this, [this] { m_flow->updateAll(); });
    connect(m_rollBack, &QPushButton::clicked, this, [this] { m_flow->rollBackSelected(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_flow->removeSelected(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { m_flow->restoreSelected(); });
    // Passes true, whereas the tab calls refresh() without an argument when it switches to this
    // view.
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_flow->refresh(true); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Changes made by showInstalled are not the user's, and the flow that asked for them needs
        // no report.
        if (m_updatingTable)
            return;
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        // -1 tells the flow that nothing is selected. The Find table differs here: it does not
        // report an emptied selection.
        m_flow->select(rows.isEmpty() ? -1 : rows.front().row());
    });
}

// m_flow is declared last and goes first, before QWidget deletes the child widgets that the flow's
// calls write to.
InstalledAddonsPanel::~InstalledAddonsPanel() = default;

void InstalledAddonsPanel::showInstalled(const std::vector<InstalledAddon>& addons,
                                         const std::vector<std::string>& updates)
{
    // Lowered again however the function is left, so an exception cannot leave the table deaf to
    // the user.
    const QScopedValueRollback<bool> updating(m_updatingTable, true);
    m_model->setAddons(addons, updates);
    m_table->clearSelection();
}

// Needs no m_updatingTable, because new cell values leave the selection alone.
void InstalledAddonsPanel::markUpdates(const std::vector<std::string>& updates)
{
    m_model->setUpdates(updates);
}

void InstalledAddonsPanel::setInstalledStatus(const std::string& text)
{
    m_status->setFullText(QString::fromStdString(withExplanation(text)));
}

void InstalledAddonsPanel::setInstalledDetail(const std::string& text)
{
    m_detail->setText(QString::fromStdString(text));
}

// The flow decides each button separately; nothing is worked out here from the selection or from
// the other buttons.
void InstalledAddonsPanel::setInstalledControls(const InstalledControlStates& controls)
{
    m_update->setEnabled(controls.update);
    m_updateAll->setEnabled(controls.updateAll);
    m_rollBack->setEnabled(controls.rollBack);
    m_remove->setEnabled(controls.remove);
    m_restore->setEnabled(controls.restore);
    m_refresh->setEnabled(controls.refresh);
}

// Only asks. The removal itself is in `confirmed`, which is handed over to the dialog because it
// may be needed after this function has returned.
void InstalledAddonsPanel::confirmRemoval(const std::string& title, const std::string& text,
                                          std::function<void()> confirmed)
{
    askToConfirm(&m_dialogParent,
                 {QStringLiteral("addonRemoveConfirmation"), QString::fromStdString(title),
                  QString::fromStdString(text), QStringLiteral("Remove"), QStringLiteral("Remove the addon"), true},
                 std::move(confirmed));
}

// Asked in the same way as a removal, but under another object name, so the two dialogs can be
// told apart.
void InstalledAddonsPanel::confirmUpdate(const std::string& title, const std::string& text,
                                         std::function<void()> confirmed)
{
    askToConfirm(&m_dialogParent,
                 {QStringLiteral("addonUpdateConfirmation"), QString::fromStdString(title),
                  QString::fromStdString(text), QStringLiteral("Update"),
                  QStringLiteral("Update and replace my changes"), true},
                 std::move(confirmed));
}

void InstalledAddonsPanel::showInstalledProgress(double fraction)
{
    // Clamped first, then rounded to a step: 0.3336 gives 334 of 1000, and 1.5 gives 1000.
    m_progress->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * m_progress->maximum())));
    m_progress->show();
}

void InstalledAddonsPanel::hideInstalledProgress()
{
    m_progress->hide();
    // The next update then starts from an empty bar.
    m_progress->setValue(0);
}

} // namespace orvane::ui
