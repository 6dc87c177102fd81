/*
 * Builds a column of preference controls and log actions, and carries each edit from a control
 * into a settings record the caller owns. The constructor creates the widgets, fills them from the
 * record and connects their change signals last. After that an edit runs through change, which
 * writes one field, hands the whole record to the save function and reads the record back into the
 * controls. The m_syncing flag keeps the two directions apart: while syncWithRecord moves the
 * controls, the signals they emit end in change without effect.
 */
#include "launcher/tabs/configuration_tab.h"

#include "launcher/theme/application_theme.h"
#include "launcher/theme/black_input.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/text.h"
#include "launcher/theme/window_scale.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <initializer_list>

namespace orvane::ui {

namespace {

// No launch uses the delay: the launcher never types a password (core/launch/launch.h: the account's name goes into the
// login screen, the password onto the clipboard). The file keeps it, so the control stays and says so.
const QString autoLoginDelayUse = QStringLiteral(
    "Kept in the settings for an automatic login, which this launcher does not do: it fills in the saved account's "
    "name on the login screen and puts the password on the clipboard, so no launch waits for this delay.");

// `parent` owns the button and is also the context of the connection, so the action cannot run
// once the parent is gone.
QPushButton* actionButton(const QString& text, const QString& accessibleName, QWidget* parent,
                          std::function<void()> action)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    // Must come before the connection below, which moves the action away: a moved-from
    // std::function no longer tells whether there was one.
    button->setEnabled(static_cast<bool>(action));
    QObject::connect(button, &QPushButton::clicked, parent, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

// The layout has no parent yet; the caller must add it to another layout, which then owns it. Zero
// margins keep its contents in line with widgets added straight to the column.
QHBoxLayout* row()
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaledPixels(installedTheme().size(QStringLiteral("padding"))));
    return layout;
}

} // namespace

// `record` is held by reference and must outlive the tab. `log` is the constructor's own copy, so
// its functions can be moved into the buttons.
ConfigurationTab::ConfigurationTab(Settings& record, SaveFunction save, LogActions log, QWidget* parent)
    : QWidget(parent), m_record(record), m_save(std::move(save))
{
    // A vertical box of the launcher's own: no margins, the theme's padding between the rows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaledPixels(installedTheme().size(QStringLiteral("padding"))));
    QLabel* heading = textLabel(QStringLiteral("LAUNCHER SETTINGS"), goldColor, true, 12);
    auto* behaviour = new QLabel(QStringLiteral("Launcher behaviour"), this);
    m_autoUpdate = new QCheckBox(QStringLiteral("Automatically install launcher updates at startup"), this);
    m_closeAfterLaunch = new QCheckBox(QStringLiteral("Close the launcher after the game starts"), this);
    m_autoUpdate->setAccessibleName(m_autoUpdate->text());
    m_closeAfterLaunch->setAccessibleName(m_closeAfterLaunch->text());
    const QString closeNote = QStringLiteral("While a saved account's password is on the clipboard, the launcher "
                                             "runs on without its window until it clears the password.");
    m_closeAfterLaunch->setToolTip(closeNote);
    m_closeAfterLaunch->setAccessibleDescription(closeNote);
    for (QCheckBox* box : {m_autoUpdate, m_closeAfterLaunch})
        box->setFocusPolicy(Qt::StrongFocus);

    auto* delayLabel = new QLabel(QStringLiteral("Automatic login delay"), this);
    m_autoLoginDelay = new QSpinBox(this);
    m_autoLoginDelay->setRange(static_cast<int>(minAutoLoginDelay), static_cast<int>(maxAutoLoginDelay));
    m_autoLoginDelay->setSuffix(QStringLiteral(" s"));
    // One save when the player is done, not one for each digit typed.
    m_autoLoginDelay->setKeyboardTracking(false);
    m_autoLoginDelay->setFocusPolicy(Qt::StrongFocus);
    m_autoLoginDelay->setAccessibleName(QStringLiteral("Automatic login delay in seconds"));
    m_autoLoginDelay->setAccessibleDescription(autoLoginDelayUse);
    delayLabel->setBuddy(m_autoLoginDelay);
    auto* delayNote = new QLabel(QStringLiteral("(not used: passwords are never typed)"), this);
    // The list type is spelled out because the three pointers differ in type and a plain braced
    // list could not deduce one.
    for (QWidget* part : std::initializer_list<QWidget*>{delayLabel, m_autoLoginDelay, delayNote})
        part->setToolTip(autoLoginDelayUse);
    QHBoxLayout* delayRow = row();
    delayRow->addWidget(delayLabel);
    delayRow->addWidget(m_autoLoginDelay);
    delayRow->addWidget(delayNote);
    delayRow->addStretch();

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    auto* note = new QLabel(
        QStringLiteral(
            "Saved account passwords are copied to the clipboard at launch and are never typed automatically."),
        this);
    // Without wrapping, the whole sentence on one line would set the tab's minimum width.
    note->setWordWrap(true);
    auto* logNote = new QLabel(QStringLiteral("The launcher keeps a log of what it did, to send to the server's staff "
                                              "when something goes wrong. It never holds a password."),
                               this);
    logNote->setWordWrap(true);

    auto* fileLabel = new QLabel(QStringLiteral("Log file"), this);
    m_logFile = new QLineEdit(QString::fromStdString(log.File), this);
    m_logFile->setReadOnly(true);
    m_logFile->setFocusPolicy(Qt::StrongFocus);
    m_logFile->setAccessibleName(QStringLiteral("Log file"));
    m_logFile->setPlaceholderText(QStringLiteral("No log is kept: the per-user state folder is unknown"));
    // Setting the text leaves the cursor at its end; moving it back shows a long path from its
    // beginning.
    m_logFile->setCursorPosition(0);
    fileLabel->setBuddy(m_logFile);
    QHBoxLayout* fileRow = row();
    fileRow->addWidget(fileLabel);
    // The stretch of 1 gives the field all the width the label leaves.
    fileRow->addWidget(blackInput(m_logFile), 1);

    m_openLog = actionButton(QStringLiteral("Open log folder"), QStringLiteral("Open the folder of the launcher's log"),
                             this, std::move(log.openFolder));
    m_copyDiagnostics = actionButton(QStringLiteral("Copy diagnostics"),
                                     QStringLiteral("Copy diagnostics for the server's staff to the clipboard"), this,
                                     std::move(log.copyDiagnostics));
    m_copyDiagnostics->setToolTip(QStringLiteral("The launcher's version, the system, the game folder, the server "
                                                 "environment and the log's last lines, as plain text"));
    QHBoxLayout* logRow = row();
    logRow->addWidget(m_openLog);
    logRow->addWidget(m_copyDiagnostics);
    logRow->addStretch();
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The order of these calls, not the order of creation above, is the order on screen from top
    // to bottom.
    for (QWidget* child : std::initializer_list<QWidget*>{heading, behaviour, m_autoUpdate, m_closeAfterLaunch})
        layout->addWidget(child);
    layout->addLayout(delayRow);
    for (QWidget* child : std::initializer_list<QWidget*>{separator, note, logNote})
        layout->addWidget(child);
    layout->addLayout(fileRow);
    layout->addLayout(logRow);
    layout->addWidget(m_status);
    // Takes the spare height, so the rows stay together at the top.
    layout->addStretch();

    // Runs before the connections below, so the first fill reaches no handler.
    syncWithRecord();
    // Each control changes its own field only: a value the player never touched stays as the file had it.
    connect(m_autoUpdate, &QCheckBox::toggled, this, [this](bool checked) { change(m_record.AutoUpdate, checked); });
    connect(m_closeAfterLaunch, &QCheckBox::toggled, this,
            [this](bool checked) { change(m_record.CloseAfterLaunch, checked); });
    // The spin box reports an int; it is widened because change deduces one type from both the
    // field and the value, and they must match exactly.
    connect(m_autoLoginDelay, &QSpinBox::valueChanged, this,
            [this](int seconds) { change(m_record.AutoLoginDelay, std::int64_t{seconds}); });
}

void ConfigurationTab::syncWithRecord()
{
    if (m_syncing)
        return;
    // Set while the controls follow the record, and cleared however the block is left.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    // With the record true and the box unchecked, this emits toggled(true); change sees m_syncing
    // and returns, so nothing is saved. A box that already agrees emits nothing.
    m_autoUpdate->setChecked(m_record.AutoUpdate);
    m_closeAfterLaunch->setChecked(m_record.CloseAfterLaunch);
    // The spin box clamps to its range: a record one second above the maximum shows the maximum,
    // while the record keeps its own number.
    m_autoLoginDelay->setValue(static_cast<int>(m_record.AutoLoginDelay));
}

void ConfigurationTab::setStatus(const QString& text)
{
    m_status->setText(text);
}

QString ConfigurationTab::status() const
{
    return m_status->text();
}

// `field` must be a member of m_record, since m_record is what gets saved.
template <typename Value> void ConfigurationTab::change(Value& field, Value value)
{
    if (m_syncing)
        return;
    field = value;
    // With no save function the edit still stands in the shared record, in memory only.
    if (m_save)
        m_save(m_record);
    // The record is shared and the save function may have led to changes in it, so the controls
    // are read back. If nothing else changed, the setters find equal values and stay silent.
    syncWithRecord();
}

} // namespace orvane::ui
