/*
 * Asks for a password through one shared instance, either with a modal input dialog whose text is
 * masked or, in scripted mode, with the next queued answer. ask() records every question before it
 * picks a path, so requests() lists them in order whichever path ran.
 */
#include "platform/passworddialog.h"

#include <QInputDialog>
#include <QLineEdit>

PasswordDialog& PasswordDialog::instance() {
    static PasswordDialog dialog;
    return dialog;
}

QInputDialog* PasswordDialog::createDialog(QWidget* parent, const QString& title,
                                           const QString& label) {
    auto* dialog = new QInputDialog(parent);
    dialog->setObjectName(QStringLiteral("PasswordDialog"));
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Password);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    return dialog;
}

std::optional<QString> PasswordDialog::ask(QWidget* parent, const QString& title,
                                           const QString& label) {
    m_requests.append({title, label});
    // When the scripted answers run out, each further question reads as a cancel instead of
    // showing a dialog.
    if (m_scripted)
        return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    QInputDialog* dialog = createDialog(parent, title, label);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The text is read before the dialog is deleted; after a cancel it is read too but thrown
    // away.
    const QString password = dialog->textValue();
    delete dialog;
    if (!accepted)
        return std::nullopt;
    return password;
}

void PasswordDialog::setScripted(bool scripted) {
    m_scripted = scripted;
}

void PasswordDialog::scriptAnswers(const QList<std::optional<QString>>& answers) {
    m_answers.append(answers);
}

void PasswordDialog::clear() {
    m_answers.clear();
    m_requests.clear();
}
