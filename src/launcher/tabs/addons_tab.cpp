/*
 * Builds the two views of the addon tab, a searchable catalogue and the list of installed addons,
 * and ties the first to AddonsFlow. The user's input calls the flow; it answers through methods
 * that set the table, the texts, the progress bar and which controls are enabled. While the tab
 * changes the table itself, m_updatingTable is true and the handlers ignore the signals this
 * causes, so a refresh is not mistaken for a choice by the user. The installed list has a flow of
 * its own inside its panel.
 */
#include "launcher/tabs/addons_tab.h"

#include "launcher/flows/readable_error.h"
#include "launcher/shell/composition.h"
#include "launcher/tabs/addon_table_model.h"
#include "launcher/tabs/installed_addons_panel.h"
#include "launcher/theme/application_theme.h"
#include "launcher/theme/black_input.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/theme/window_scale.h"
#include "launcher/widgets/elided_label.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvane::ui {

namespace {

constexpr int progressSteps = 1000;
// The array takes its size from the model, so a width too many does not compile; one too few would
// silently become 0.
constexpr std::array<int, AddonTableModel::columns> columnWidths{255, 125, 145};
constexpr int tableHeaderHeight = 34;

QLabel* wrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Descriptions are shown as they are written; anything that looks like markup stays text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* iconButton(const QString& text, const QString& icon, const QString& accessibleName)
{
    auto* button = new QPushButton(installedTheme().icon(icon), text);
    button->setFocusPolicy(Qt::StrongFocus);
    // Enter presses a focused button, as Space does, also outside a dialog.
    button->setAutoDefault(true);
    button->setAccessibleName(accessibleName);
    return button;
}

} // namespace

AddonsTab::AddonsTab(AddonShell shell, FlowRunner& runner, AddonServices services, InstalledAddonServices installed,
                     QWidget& dialogParent, QWidget* parent)
    : QWidget(parent), m_dialogParent(dialogParent)
{
    m_filter = new QLineEdit;
    m_filter->setPlaceholderText(QStringLiteral("Filter 3.3.5a addons by name, description, or source"));
    m_filter->setAccessibleName(QStringLiteral("Filter addons"));
    m_search = iconButton(QStringLiteral("Search repositories"), QStringLiteral("search"),
                          QStringLiteral("Search repositories"));
    m_status = new ElidedLabel(QStringLiteral("Loading the 3.3.5a addon catalogue\u2026"));

    m_model = new AddonTableModel(this);
    m_table = rowPickerTable(m_model, QStringLiteral("Addons"), {columnWidths.begin(), columnWidths.end()}, false);
    m_table->horizontalHeader()->setFixedHeight(scaledPixels(tableHeaderHeight));

    m_description = wrappedLabel(
        QString::fromUtf8(addonDescriptionPrompt.data(), static_cast<qsizetype>(addonDescriptionPrompt.size())));
    // A hidden bar takes no room, so the description and the button close up until an installation
    // shows it.
    m_progress = new QProgressBar;
    m_progress->setRange(0, progressSteps);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Addon installation progress"));
    m_progress->hide();
    m_install = iconButton(QStringLiteral("Install selected"), QStringLiteral("download"),
                           QStringLiteral("Install selected addon"));
    // Nothing is selected at the start; the button stays off until the flow enables it through
    // setAddonControls().
    m_install->setEnabled(false);

    QWidget* filterRow = border({.right = m_search, .centre = blackInput(m_filter)});
    QWidget* find = border({
        .top = verticalBox({filterRow, m_status}),
        .bottom = verticalBox({m_description, m_progress, horizontalBox({m_install})}),
        .centre = m_table,
    });
    // The panel must be made before the flow below, which takes shell by move and would leave the
    // panel an emptied one.
    m_installed = new InstalledAddonsPanel(shell, runner, std::move(installed), dialogParent);

    // Two views of one tab, switched like the tabs themselves: the one shown is checked. Each is a stop of the Tab
    // key (an exclusive button group would leave only the checked one there).
    m_findSwitch = new QPushButton(QStringLiteral("Find"));
    m_installedSwitch = new QPushButton(QStringLiteral("Installed"));
    m_findSwitch->setAccessibleName(QStringLiteral("Find addons"));
    m_installedSwitch->setAccessibleName(QStringLiteral("Installed addons"));
    for (QPushButton* button : {m_findSwitch, m_installedSwitch}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
    }
    m_findSwitch->setChecked(true);
    m_views = new QStackedWidget;
    // The order sets the page numbers that showInstalledView() relies on: 0 for the catalogue, 1
    // for the installed addons.
    m_views->addWidget(find);
    m_views->addWidget(m_installed);
    QWidget* content = border({
        .top = verticalBox({border({.right = horizontalBox({m_findSwitch, m_installedSwitch}),
                                    .centre = heading(QStringLiteral("ADDONS FOR WOW 3.3.5A"))})}),
        .centre = m_views,
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    AddonsView& shown = *this;
    m_flow = std::make_unique<AddonsFlow>(shown, std::move(shell), runner, std::move(services));
    connect(m_findSwitch, &QPushButton::clicked, this, [this] { showInstalledView(false); });
    connect(m_installedSwitch, &QPushButton::clicked, this, [this] { showInstalledView(true); });

    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        if (!m_updatingTable)
            m_flow->filterChanged();
    });
    // Enter in the filter and the search button start the same repository search, while mere
    // typing only calls filterChanged().
    connect(m_filter, &QLineEdit::returnPressed, this, [this] { m_flow->startAddonSearch(); });
    connect(m_search, &QPushButton::clicked, this, [this] { m_flow->startAddonSearch(); });
    connect(m_install, &QPushButton::clicked, this, [this] { m_flow->installSelectedAddon(); });
    // A table gets a new selection model whenever it is given a model, so this must follow the
    // table's setup, and would have to be repeated if the model were ever swapped.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AddonsTab::selectionChanged);
}

AddonsTab::~AddonsTab() = default;

void AddonsTab::showInstalledView(bool installed)
{
    // A click toggles a checkable button, so clicking Find while its view is shown unchecks it;
    // setting both states restores it. setChecked() does not emit clicked, so this does not call
    // itself. The installed list is refreshed at every such click, also when it is already shown.
    m_findSwitch->setChecked(!installed);
    m_installedSwitch->setChecked(installed);
    m_views->setCurrentIndex(installed ? 1 : 0);
    if (installed)
        m_installed->flow().refresh();
}

void AddonsTab::selectionChanged()
{
    if (m_updatingTable)
        return;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // An emptied selection is not passed on to the flow. Otherwise the row goes over as a position
    // in the list last given to showAddons(), so the table has to keep that order.
    if (rows.isEmpty())
        return;
    m_flow->selectAddon(rows.front().row());
}

std::string AddonsTab::filterText() const
{
    return m_filter->text().toStdString();
}

void AddonsTab::showAddons(const std::vector<Addon>& shown)
{
    // The rollback restores the earlier value on leaving the method, also by an exception; a flag
    // left true would make the table deaf to the user's clicks.
    const QScopedValueRollback<bool> updating(m_updatingTable, true);
    m_model->setAddons(shown);
    m_table->clearSelection();
}

void AddonsTab::clearAddonSelection()
{
    const QScopedValueRollback<bool> updating(m_updatingTable, true);
    m_table->clearSelection();
}

void AddonsTab::setAddonStatus(const std::string& text)
{
    m_status->setFullText(QString::fromStdString(withExplanation(text)));
}

void AddonsTab::setAddonDescription(const std::string& text)
{
    m_description->setText(QString::fromStdString(text));
}

void AddonsTab::showAddonProgress(double fraction)
{
    // Clamped before it is scaled, so 1.2 gives 1000 and -0.5 gives 0; QProgressBar ignores a
    // value outside its range and would stay where it was.
    m_progress->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * progressSteps)));
    m_progress->show();
}

void AddonsTab::hideAddonProgress()
{
    m_progress->hide();
    m_progress->setValue(0);
}

void AddonsTab::setAddonControls(const AddonControlStates& controls)
{
    m_filter->setEnabled(controls.filter);
    m_search->setEnabled(controls.search);
    m_install->setEnabled(controls.install);
}

// Asks without blocking: open() returns at once, and confirmed runs later, only if OK is pressed.
// Cancel is the default button, so a stray Enter does not install anything.
void AddonsTab::confirmInstall(const std::string& title, const std::string& text, std::function<void()> confirmed)
{
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                                QMessageBox::Ok | QMessageBox::Cancel, &m_dialogParent);
    box->setObjectName(QStringLiteral("addonInstallConfirmation"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box belongs to the dialog parent and may outlive the tab; with the tab as context, the
    // connection ends when the tab goes and confirmed is no longer called.
    connect(box, &QMessageBox::buttonClicked, this, [box, confirmed = std::move(confirmed)](QAbstractButton* button) {
        if (box->standardButton(button) == QMessageBox::Ok)
            confirmed();
    });
    box->open();
}

} // namespace orvane::ui
