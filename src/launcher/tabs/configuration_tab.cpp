#include "launcher/tabs/configuration_tab.h"

#include "launcher/theme/application_theme.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/theme/window_scale.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace orvane::ui {

ConfigurationTab::ConfigurationTab(Settings& record, SaveFunction save, std::function<void()> openLogFolder,
                                   QWidget* parent)
    : QWidget(parent), m_record(record), m_save(std::move(save))
{
    // A vertical box of the launcher's own: no margins, the theme's padding between the rows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaledPixels(installedTheme().size(QStringLiteral("padding"))));
    QLabel* heading = textLabel(QStringLiteral("LAUNCHER SETTINGS"), goldColor, true, 12);
    auto* behaviour = new QLabel(QStringLiteral("Launcher behaviour"), this);
    m_autoUpdate = new QCheckBox(QStringLiteral("Automatically install launcher updates at startup"), this);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    auto* note = new QLabel(
        QStringLiteral(
            "Saved account passwords are copied to the clipboard at launch and are never typed automatically."),
        this);
    note->setWordWrap(true);
    auto* logNote = new QLabel(QStringLiteral("The launcher keeps a log of what it did, to send to the server's staff "
                                              "when something goes wrong. It never holds a password."),
                               this);
    logNote->setWordWrap(true);
    m_openLog = new QPushButton(QStringLiteral("Open log folder"), this);
    m_openLog->setAccessibleName(QStringLiteral("Open the folder of the launcher's log"));
    m_openLog->setFocusPolicy(Qt::StrongFocus);
    m_openLog->setEnabled(static_cast<bool>(openLogFolder));
    connect(m_openLog, &QPushButton::clicked, this, [open = std::move(openLogFolder)] {
        if (open)
            open();
    });
    auto* logRow = new QHBoxLayout;
    logRow->setContentsMargins(0, 0, 0, 0);
    logRow->addWidget(m_openLog);
    logRow->addStretch();
    QWidget* const children[] = {heading, behaviour, m_autoUpdate, separator, note, logNote};
    for (QWidget* child : children)
        layout->addWidget(child);
    layout->addLayout(logRow);
    layout->addStretch();

    syncAutoUpdateChecks();
    connect(m_autoUpdate, &QCheckBox::toggled, this, &ConfigurationTab::autoUpdateChanged);
}

void ConfigurationTab::syncAutoUpdateChecks()
{
    if (m_syncing)
        return;
    // Set while the box follows the record, and cleared however the block is left.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    m_autoUpdate->setChecked(m_record.AutoUpdate);
}

void ConfigurationTab::autoUpdateChanged(bool checked)
{
    if (m_syncing)
        return;
    m_record.AutoUpdate = checked;
    if (m_save)
        m_save(m_record);
    syncAutoUpdateChecks();
}

} // namespace orvane::ui
