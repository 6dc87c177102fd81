#pragma once

#include "core/settings/settings.h"

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvane::ui {

// What the tab offers about the launcher's log. An empty action leaves its button disabled.
struct LogActions {
    // The log file's path, shown to select and copy; empty when the launcher keeps no log.
    std::string File;
    // Shows the log's folder; the window reports the outcome through setStatus.
    std::function<void()> openFolder;
    // Puts the diagnostics on the clipboard; the window reports the outcome through setStatus.
    std::function<void()> copyDiagnostics;
};

// The Configuration tab's content: the launcher's preferences, a note on saved passwords and the log. The controls
// edit `AutoUpdate`, `CloseAfterLaunch` and `AutoLoginDelay` of the shell's one settings record and save the whole
// record; its check box is the shell's only auto-update check box. UI thread only.
class ConfigurationTab : public QWidget {
    Q_OBJECT

public:
    using SaveFunction = std::function<void(const Settings& record)>;

    ConfigurationTab(Settings& record, SaveFunction save, LogActions log = {}, QWidget* parent = nullptr);

    // Sets the controls from the record; the changes this causes are not taken for the user's and save nothing.
    void syncWithRecord();
    // The tab's status line, under the log's buttons: what became of the last of them pressed.
    void setStatus(const QString& text);
    QString status() const;

    QCheckBox* autoUpdateCheck() const { return m_autoUpdate; }
    QCheckBox* closeAfterLaunchCheck() const { return m_closeAfterLaunch; }
    QSpinBox* autoLoginDelayBox() const { return m_autoLoginDelay; }
    QLineEdit* logFileField() const { return m_logFile; }
    QPushButton* openLogButton() const { return m_openLog; }
    QPushButton* copyDiagnosticsButton() const { return m_copyDiagnostics; }
    QLabel* statusLabel() const { return m_status; }

private:
    // A change the user made: sets the record's field and saves the whole record; nothing while the controls follow
    // the record.
    template <typename Value> void change(Value& field, Value value);

    Settings& m_record;
    SaveFunction m_save;
    QCheckBox* m_autoUpdate = nullptr;
    QCheckBox* m_closeAfterLaunch = nullptr;
    QSpinBox* m_autoLoginDelay = nullptr;
    QLineEdit* m_logFile = nullptr;
    QPushButton* m_openLog = nullptr;
    QPushButton* m_copyDiagnostics = nullptr;
    QLabel* m_status = nullptr;
    bool m_syncing = false;
};

} // namespace orvane::ui
