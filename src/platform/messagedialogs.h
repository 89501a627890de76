#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMessageBox;

// The message dialogs of the main window, shared by every window of the program: the lookup
// question (Yes, No, Cancel), the yes/no question box, the error box (one OK button) and the
// plain message box titled "Orbenta". The caller gives title and text for each use; all are
// centred over the main window and speak German. The confirmation (OK, Cancel) is titled
// "Orbenta" as well. A choice offers buttons with captions of the caller's own.
//
// Tests switch the component to scripted mode: nothing is shown, every dialog is recorded,
// and the questions take their answers from a queue filled beforehand.
class MessageDialogs {
public:
    enum class Answer { Yes, No, Cancel, Ok };
    enum class Kind { LookupQuestion, YesNoQuestion, Error, Message, Confirmation, Choice };

    struct Shown {
        Kind kind;
        QString title;
        QString text;
        QStringList buttons; // a choice's captions
    };

    static MessageDialogs& instance();

    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const { return m_mainWindow; }

    Answer lookupQuestion(const QString& title, const QString& text);
    Answer yesNoQuestion(const QString& title, const QString& text);
    void error(const QString& title, const QString& text);
    // The plain message box with the application title "Orbenta" and an OK button; also the
    // box in which errors the program does not handle itself reach the user.
    void message(const QString& text);
    // A confirmation with OK and Cancel under the application title; Ok or Cancel.
    Answer confirmation(const QString& text);

    // A warning with the given buttons, the first the default, the last the one Escape
    // presses; the index of the button pressed.
    int choice(const QString& title, const QString& text, const QStringList& buttons);
    static QMessageBox* createChoiceBox(const QString& title, const QString& text,
                                        const QStringList& buttons, QWidget* parent);

    // The box a dialog of the given kind shows (icon, German standard buttons, title), not yet
    // shown; the caller owns it. Lets tests look at the real box without blocking on it.
    static QMessageBox* createBox(Kind kind, const QString& title, const QString& text,
                                  QWidget* parent);

    // Scripted mode for tests. A question asked with an empty queue is recorded and answered
    // Cancel (lookup question, confirmation) or No (yes/no question), and counted in
    // unexpectedQuestions().
    void setScripted(bool scripted);
    bool scripted() const { return m_scripted; }
    void scriptAnswers(const QList<Answer>& answers);
    // One answer to the next question; `before` runs first, as what happens elsewhere while
    // the question stands.
    void scriptAnswer(Answer answer, std::function<void()> before);
    // The button the next choice is answered with, by caption; `before` runs first, as what
    // the person does while the box stands. A choice without a scripted answer is counted in
    // unexpectedQuestions() and answered with its last button.
    void scriptChoice(const QString& button, std::function<void()> before = {});
    int pendingAnswers() const { return m_answers.size(); }
    const QList<Shown>& shown() const { return m_shown; }
    int unexpectedQuestions() const { return m_unexpected; }
    // Forgets the shown dialogs and the count of unexpected questions.
    void clearShown();
    // Drops answers not used yet.
    void clearAnswers() {
        m_answers.clear();
        m_choices.clear();
    }

private:
    MessageDialogs() = default;
    Answer nextAnswer(Answer fallback);
    Answer show(Kind kind, const QString& title, const QString& text, Answer fallback);

    QPointer<QWidget> m_mainWindow;
    bool m_scripted = false;
    struct ScriptedAnswer {
        Answer answer;
        std::function<void()> before;
    };
    QList<ScriptedAnswer> m_answers;
    struct ScriptedChoice {
        QString button;
        std::function<void()> before;
    };
    QList<ScriptedChoice> m_choices;
    QList<Shown> m_shown;
    int m_unexpected = 0;
};
