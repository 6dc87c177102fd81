#pragma once

#include "core/settings/settings.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

namespace orvane::ui {

// The Configuration tab's content: the launcher-update preference and a note on saved passwords. The check box
// edits `AutoUpdate` of the shell's one settings record and saves the whole record; it is the shell's only
// auto-update check box. UI thread only.
class ConfigurationTab : public QWidget {
    Q_OBJECT

public:
    using SaveFunction = std::function<void(const Settings& record)>;

    // `openLogFolder` shows the folder of the launcher's log; without it the button is disabled.
    ConfigurationTab(Settings& record, SaveFunction save, std::function<void()> openLogFolder = {},
                     QWidget* parent = nullptr);

    // Sets the check box from `AutoUpdate`; the change this causes is not taken for the user's and saves nothing.
    void syncAutoUpdateChecks();

    QCheckBox* autoUpdateCheck() const { return m_autoUpdate; }
    QPushButton* openLogButton() const { return m_openLog; }

private:
    void autoUpdateChanged(bool checked);

    Settings& m_record;
    SaveFunction m_save;
    QCheckBox* m_autoUpdate = nullptr;
    QPushButton* m_openLog = nullptr;
    bool m_syncing = false;
};

} // namespace orvane::ui
