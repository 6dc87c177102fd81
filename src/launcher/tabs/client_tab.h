#pragma once

#include "launcher/flows/pipeline_view.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace orvane::ui {

class StatusIcon;
class BorderedButton;
class ElidedLabel;

// The Client tab's content: the client folder's status icon, the folder box and SELECT CLIENT, and below them
// VERIFY FILES. It shows what the
// window tells it; the button's tap goes to `selectClient`. UI thread only.
class ClientTab final : public QWidget {
    Q_OBJECT

public:
    ClientTab(const std::string& clientPath, std::function<void()> selectClient, std::function<void()> verifyFiles,
              QWidget* parent = nullptr);

    void setClientPathText(const std::string& text);
    void setClientState(ClientState state);

    StatusIcon* statusIcon() const { return m_icon; }
    ElidedLabel* pathLabel() const { return m_path; }
    QLabel* pathCaption() const { return m_caption; }
    BorderedButton* selectButton() const { return m_select; }
    BorderedButton* verifyButton() const { return m_verify; }

private:
    StatusIcon* m_icon = nullptr;
    QLabel* m_caption = nullptr;
    ElidedLabel* m_path = nullptr;
    BorderedButton* m_select = nullptr;
    BorderedButton* m_verify = nullptr;
    QLabel* m_verifyNote = nullptr;
};

} // namespace orvane::ui
