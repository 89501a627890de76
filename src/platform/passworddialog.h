#pragma once

#include <QList>
#include <QString>
#include <optional>

class QInputDialog;
class QWidget;

// Asks the user for a password (the text hidden as it is typed). Nothing is kept: the caller
// uses the answer and forgets it.
//
// In scripted mode (tests) nothing is shown: each question takes the next scripted answer, none
// meaning the user cancelled, and is recorded.
class PasswordDialog {
public:
    struct Request {
        QString title;
        QString label;
    };

    static PasswordDialog& instance();

    // The password typed; nothing when the user cancelled.
    std::optional<QString> ask(QWidget* parent, const QString& title, const QString& label);
    // The dialog ask() shows, not yet shown; the caller owns it.
    static QInputDialog* createDialog(QWidget* parent, const QString& title, const QString& label);

    void setScripted(bool scripted);
    bool scripted() const { return m_scripted; }
    // The answers of the next questions, in order; std::nullopt is a cancel.
    void scriptAnswers(const QList<std::optional<QString>>& answers);
    const QList<Request>& requests() const { return m_requests; }
    // Forgets the questions asked and drops the answers not used yet.
    void clear();

private:
    PasswordDialog() = default;

    bool m_scripted = false;
    QList<std::optional<QString>> m_answers;
    QList<Request> m_requests;
};
