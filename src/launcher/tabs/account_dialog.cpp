/*
 * Builds the form in which a saved account is added or edited, and turns its buttons into signals.
 * Nothing is checked or stored here: the owner fills the inputs, calls showDialog(), and reads the
 * inputs back when saveRequested arrives. The signals do not close the dialog, so the owner can
 * refuse a save with setMessage() and leave the form open. The widgets live on between showings
 * and keep their text, except the password, which goes at every hide.
 */
#include "launcher/tabs/account_dialog.h"

#include "launcher/flows/saved_accounts.h"
#include "launcher/layouts/containers.h"
#include "launcher/layouts/geometry_layout.h"
#include "launcher/shell/composition.h"
#include "launcher/theme/application_theme.h"
#include "launcher/theme/black_input.h"
#include "launcher/theme/palette.h"
#include "launcher/theme/window_scale.h"
#include "launcher/widgets/canvas_items.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::ui {

namespace {

QLineEdit* entry(const QString& placeholder, const QString& name)
{
    auto* input = new QLineEdit;
    input->setPlaceholderText(placeholder);
    // The placeholder disappears as soon as something is typed, so assistive tools get a name that
    // stays.
    input->setAccessibleName(name);
    return input;
}

} // namespace

AccountDialog::AccountDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ACCOUNT"));
    // No window buttons of the system's beyond the title; the dialog's own buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_heading = new QLabel;
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    m_displayName = entry(QStringLiteral("Display name, e.g. Main account"), QStringLiteral("Display name"));
    m_accountName = entry(QStringLiteral("Account name"), QStringLiteral("Account name"));
    m_password = entry(QString::fromStdString(passwordPlaceholderText()), QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto* note = new QLabel(QString::fromStdString(credentialStoreNoteText()));
    note->setWordWrap(true);
    m_message = new QLabel;
    m_message->setWordWrap(true);
    // Plain text keeps characters such as < in a message from being read as markup.
    m_message->setTextFormat(Qt::PlainText);
    QPalette warning = m_message->palette();
    warning.setColor(QPalette::WindowText, errorColor);
    m_message->setPalette(warning);
    m_message->hide();

    const Theme& theme = installedTheme();
    m_save = new QPushButton(theme.icon(QStringLiteral("documentSave")), QStringLiteral("Save account"));
    m_delete = new QPushButton(theme.icon(QStringLiteral("delete")), QStringLiteral("Delete"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    // Enter in an input saves.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &AccountDialog::saveRequested);
    connect(m_delete, &QPushButton::clicked, this, &AccountDialog::deleteRequested);
    connect(m_cancel, &QPushButton::clicked, this, &AccountDialog::cancelRequested);

    const int padding = scaledPixels(themePadding());
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // Two nested padded containers.
    column->setContentsMargins(2 * padding, 2 * padding, 2 * padding, 2 * padding);
    column->setSpacing(padding);
    column->addWidget(m_heading);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(padding);
    form->addRow(QStringLiteral("Display name"), blackInput(m_displayName));
    form->addRow(QStringLiteral("Account name"), blackInput(m_accountName));
    form->addRow(QStringLiteral("Password"), blackInput(m_password));
    column->addLayout(form);
    column->addWidget(note);
    column->addWidget(m_message);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(padding);
    for (QPushButton* button : {m_save, m_delete, m_cancel})
        buttons->addWidget(button);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();

    auto* layout = new GeometryLayout(StackLayout{}, this);
    // The framed rectangle goes in first and so lies beneath the body; both fill the same stack.
    for (QWidget* child : {static_cast<QWidget*>(new CanvasRectangle(slateColor, goldColor, 2)), body}) {
        child->setParent(this);
        layout->addWidget(child);
    }
}

void AccountDialog::showDialog()
{
    // Hiding runs hideEvent(), which empties the password, so a password put into the input before
    // this call is lost if the dialog was open. The other inputs keep their text.
    if (isVisible())
        hide();
    resize(scaledPixels(QSize(560, 340)));
    // open() returns at once, while the dialog is still up; the user's answer arrives later
    // through the signals. The focus is set each time because the dialog would otherwise keep it
    // where the last use left it.
    open();
    m_displayName->setFocus(Qt::OtherFocusReason);
}

// Changes only what is shown: the heading and the inputs are set separately by the owner, and the
// rule that an empty password keeps the old one is not enforced here.
void AccountDialog::setEditing(bool editing)
{
    m_delete->setVisible(editing);
    m_password->setPlaceholderText(
        QString::fromStdString(editing ? std::string(keepPasswordPlaceholderText) : passwordPlaceholderText()));
}

void AccountDialog::setMessage(const QString& text)
{
    m_message->setText(text);
    // A hidden label takes no room in the column, so the buttons move up when there is no message.
    m_message->setVisible(!text.isEmpty());
    m_message->setAccessibleName(text);
}

void AccountDialog::confirmDelete(const QString& label, std::function<void()> confirmed)
{
    // Returns before the user has answered; the deletion itself is left to the callback, which is
    // handed on to askToConfirm().
    askToConfirm(this,
                 {QStringLiteral("deleteAccountConfirmation"), QStringLiteral("Delete account?"),
                  QStringLiteral("Delete the saved account \u201c%1\u201d? Its password is removed from the credential "
                                 "store; this cannot be undone.")
                      .arg(label),
                  QStringLiteral("Delete account"), QStringLiteral("Delete the account and its saved password"), true},
                 std::move(confirmed));
}

void AccountDialog::hideEvent(QHideEvent* event)
{
    // A typed password never outlives the dialog on screen, however it closed.
    m_password->clear();
    QDialog::hideEvent(event);
}

// QDialog sends both Escape and a close request here. The base method is not called, so the dialog
// stays open until whoever receives the signal hides it, and every way of cancelling takes the
// same path.
void AccountDialog::reject()
{
    Q_EMIT cancelRequested();
}

} // namespace orvane::ui
