#pragma once

#include "core/settings/settings.h"

#include <QWidget>

class QLabel;

namespace orvane::ui {

// The launcher's one top-level window: fixed at 1180 x 760, titled with the launcher's name and version.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(settings loaded, QWidget* parent = nullptr);

    const settings& currentSettings() const { return m_settings; }
    void setStatus(const QString& text);
    QString status() const;

private:
    settings m_settings;
    QLabel* m_status = nullptr;
};

} // namespace orvane::ui
