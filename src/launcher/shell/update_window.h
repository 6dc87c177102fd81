#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QProgressBar;

namespace orvane::ui {

// The window of updater mode: title, caption, the helper's latest report, an activity indicator and a note, in
// a centred column over the ink colour. It runs the update helper on a background task, shows each report, and closes
// itself one second after the helper has returned, which ends the process.
class UpdateWindow : public QWidget {
    Q_OBJECT

public:
    explicit UpdateWindow(std::vector<std::string> arguments, QWidget* parent = nullptr);

    const std::vector<std::string>& arguments() const { return m_arguments; }
    QString status() const;
    QProgressBar* activityIndicator() const { return m_activity; }

    // Starts the helper; the window closes when it is done.
    void start();

private:
    std::vector<std::string> m_arguments;
    QLabel* m_status = nullptr;
    QProgressBar* m_activity = nullptr;
};

} // namespace orvane::ui
