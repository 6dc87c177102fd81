#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace orvane::ui {

// The window of updater mode. It receives the updater arguments (the option first) and closes itself when the
// update work is over.
class UpdateWindow : public QWidget {
    Q_OBJECT

public:
    explicit UpdateWindow(std::vector<std::string> arguments, QWidget* parent = nullptr);

    const std::vector<std::string>& arguments() const { return m_arguments; }

    // Starts the update work; the window closes when it ends.
    void start();

private:
    std::vector<std::string> m_arguments;
};

} // namespace orvane::ui
