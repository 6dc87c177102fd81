#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::ui {

// The account dialog: a heading, the display name, account name and password inputs, a note on where the
// password goes, and Save account, Delete and Cancel. It is built once and shown again for every add and edit;
// it only shows and reports, the Accounts tab decides. Opened window-modal without a nested event loop. The
// password input hides what is typed and is emptied whenever the dialog closes.
class AccountDialog final : public QDialog {
    Q_OBJECT

public:
    explicit AccountDialog(QWidget* parent = nullptr);

    // Resized to 560 x 340 and opened over the parent's window; an open dialog is hidden first.
    void showDialog();

    QLabel* heading() const { return m_heading; }
    QLineEdit* displayNameInput() const { return m_displayName; }
    QLineEdit* accountNameInput() const { return m_accountName; }
    QLineEdit* passwordInput() const { return m_password; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* messageLabel() const { return m_message; }

    // Editing shows Delete and lets the password be left empty; adding does neither.
    void setEditing(bool editing);
    // A line above the buttons (a refusal, say); empty hides it.
    void setMessage(const QString& text);
    // Asks before the account is deleted, over the dialog.
    void confirmDelete(const QString& label, std::function<void()> confirmed);

Q_SIGNALS:
    void saveRequested();
    void deleteRequested();
    // Cancel, Escape or the window's close button.
    void cancelRequested();

protected:
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    QLabel* m_heading = nullptr;
    QLabel* m_message = nullptr;
    QLineEdit* m_displayName = nullptr;
    QLineEdit* m_accountName = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvane::ui
