/*
 * Keeps one process-wide instance that builds and runs Qt message boxes or, in scripted mode,
 * records each box and answers questions from queues instead. The named question and message
 * methods all go through show() with a fallback answer, while choice() has its own path with
 * captions of the caller's. Unless scripted, a box gets a parent that can take input, is centred
 * over the main window, runs modally and is deleted before its result is mapped. The free
 * functions at the end turn exceptions into text and route unhandled ones to an installed
 * responder or to these boxes.
 */
#include "platform/messagedialogs.h"

#include "platform/guarded.h"
#include "platform/orbentaerror.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
// Dynamic property under which each choice button keeps its index, because custom buttons give
// exec no standard result to read.
const char* const ChoiceIndex = "choiceIndex";
}

MessageDialogs& MessageDialogs::instance() {
    static MessageDialogs dialogs;
    return dialogs;
}

void MessageDialogs::setMainWindow(QWidget* window) {
    m_mainWindow = window;
}

MessageDialogs::Answer MessageDialogs::lookupQuestion(const QString& title, const QString& text) {
    // Cancel is the answer when the scripted queue is empty or the box ends with a code that
    // show() does not map.
    return show(Kind::LookupQuestion, title, text, Answer::Cancel);
}

MessageDialogs::Answer MessageDialogs::yesNoQuestion(const QString& title, const QString& text) {
    // No is the fallback, matching the box's Escape button.
    return show(Kind::YesNoQuestion, title, text, Answer::No);
}

void MessageDialogs::error(const QString& title, const QString& text) {
    show(Kind::Error, title, text, Answer::Ok);
}

void MessageDialogs::message(const QString& text) {
    show(Kind::Message, QStringLiteral("Orbenta"), text, Answer::Ok);
}

MessageDialogs::Answer MessageDialogs::confirmation(const QString& text) {
    return show(Kind::Confirmation, QStringLiteral("Orbenta"), text, Answer::Cancel);
}

QMessageBox* MessageDialogs::createBox(Kind kind, const QString& title, const QString& text,
                                       QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(title);
    // Callers separate lines with CR LF; Qt wants a plain line feed.
    QString plain = text;
    // For example "A\r\nB" becomes "A\nB".
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box->setText(plain);
    // Plain text keeps characters such as < and & from being read as markup.
    box->setTextFormat(Qt::PlainText);
    switch (kind) {
    case Kind::LookupQuestion:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case Kind::YesNoQuestion:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
        break;
    case Kind::Error:
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Message:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Confirmation:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case Kind::Choice:
        box->setIcon(QMessageBox::Warning);
        break;
    }
    return box;
}

QMessageBox* MessageDialogs::createChoiceBox(const QString& title, const QString& text,
                                             const QStringList& buttons, QWidget* parent) {
    QMessageBox* box = createBox(Kind::Choice, title, text, parent);
    for (int i = 0; i < buttons.size(); ++i) {
        // The first button accepts and the rest reject.
        QPushButton* button = box->addButton(buttons.at(i), i == 0 ? QMessageBox::AcceptRole
                                                                   : QMessageBox::RejectRole);
        button->setProperty(ChoiceIndex, i);
        if (i == 0)
            box->setDefaultButton(button);
        // With captions A, B and C, A is the default and C answers Escape; a single button is
        // both.
        if (i == buttons.size() - 1)
            box->setEscapeButton(button);
    }
    return box;
}

int MessageDialogs::choice(const QString& title, const QString& text, const QStringList& buttons) {
    // An empty button list makes last -1.
    const int last = int(buttons.size()) - 1;
    if (m_scripted) {
        m_shown.append({Kind::Choice, title, text, buttons});
        if (m_choices.isEmpty()) {
            ++m_unexpected;
            // A missing scripted answer picks the last button, the one Escape would press, and is
            // counted as unexpected.
            return last;
        }
        const ScriptedChoice answer = m_choices.takeFirst();
        if (answer.before)
            answer.before();
        // The answer is matched by caption; an unknown caption also counts as unexpected and falls
        // back to the last button.
        const int index = int(buttons.indexOf(answer.button));
        if (index < 0)
            ++m_unexpected;
        return index < 0 ? last : index;
    }

    QWidget* parent = m_mainWindow;
    // Same parent choice as in show(): a disabled main window gives way to the active modal
    // widget, and a disabled one of those gives way to no parent.
    if (parent && !parent->isEnabled())
        parent = QApplication::activeModalWidget();
    if (parent && !parent->isEnabled())
        parent = nullptr;
    QMessageBox* box = createChoiceBox(title, text, buttons, parent);
    if (m_mainWindow && parent != m_mainWindow && m_mainWindow->isVisible()) {
        box->adjustSize();
        box->move(m_mainWindow->frameGeometry().center() - box->rect().center());
    }
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    // When no button was clicked, the choice counts as the last button.
    const int chosen = clicked ? clicked->property(ChoiceIndex).toInt() : last;
    delete box;
    return chosen < 0 ? last : chosen;
}

MessageDialogs::Answer MessageDialogs::show(Kind kind, const QString& title, const QString& text,
                                            Answer fallback) {
    const bool question =
        kind == Kind::LookupQuestion || kind == Kind::YesNoQuestion || kind == Kind::Confirmation;
    if (m_scripted) {
        m_shown.append({kind, title, text, {}});
        // Only questions consume scripted answers; other kinds return Ok right away.
        return question ? nextAnswer(fallback) : Answer::Ok;
    }

    // A box whose parent is disabled is disabled too and could never be answered; such a
    // box gets another parent and is still placed over the main window.
    QWidget* parent = m_mainWindow;
    if (parent && !parent->isEnabled())
        parent = QApplication::activeModalWidget();
    if (parent && !parent->isEnabled())
        parent = nullptr;

    QMessageBox* box = createBox(kind, title, text, parent);
    if (m_mainWindow && parent != m_mainWindow && m_mainWindow->isVisible()) {
        box->adjustSize();
        box->move(m_mainWindow->frameGeometry().center() - box->rect().center());
    }
    // The window that had the keyboard gets it back: some window managers leave none active
    // once a box closes.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const int result = box->exec();
    delete box;
    // Skipped when the earlier window was destroyed or hidden in the meantime.
    if (previous && previous->isVisible())
        previous->activateWindow();

    switch (result) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        // Any other result code gives the caller's fallback.
        return fallback;
    }
}

void MessageDialogs::setScripted(bool scripted) {
    m_scripted = scripted;
}

void MessageDialogs::scriptAnswers(const QList<Answer>& answers) {
    // Each answer is queued with no before action.
    for (const Answer answer : answers)
        m_answers.append({answer, {}});
}

void MessageDialogs::scriptChoice(const QString& button, std::function<void()> before) {
    m_choices.append({button, std::move(before)});
}

void MessageDialogs::clearShown() {
    m_shown.clear();
    m_unexpected = 0;
}

MessageDialogs::Answer MessageDialogs::nextAnswer(Answer fallback) {
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        return fallback;
    }
    const ScriptedAnswer next = m_answers.takeFirst();
    // before runs first, so its effects are in place when the caller gets the answer.
    if (next.before)
        next.before();
    return next.answer;
}

void MessageDialogs::scriptAnswer(Answer answer, std::function<void()> before) {
    m_answers.append({answer, std::move(before)});
}

QString exceptionText(const std::exception& e) {
    // The program's own errors show their message(); any other exception shows what(), read as
    // UTF-8.
    if (const auto* own = dynamic_cast<const OrbentaError*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

void reportUnhandledError(const QString& text) {
    MessageDialogs::instance().message(text);
}

namespace {

std::function<bool(const std::exception&)>& errorResponder() {
    // Empty until setErrorResponder installs one; passing nullptr empties it again.
    static std::function<bool(const std::exception&)> responder;
    return responder;
}

} // namespace

void setErrorResponder(std::function<bool(const std::exception&)> responder) {
    errorResponder() = std::move(responder);
}

void reportUnhandledError(const std::exception& e) {
    // A responder that returns true has handled the error, and no box appears.
    if (const auto& responder = errorResponder(); responder && responder(e))
        return;
    const auto* own = dynamic_cast<const OrbentaError*>(&e);
    // Notices show as the plain message box; any other kind, and any foreign exception, shows as
    // the error box titled with the application name.
    if (own && own->kind() == OrbentaError::Kind::Notice)
        MessageDialogs::instance().message(own->message());
    else
        MessageDialogs::instance().error(QStringLiteral("Orbenta"), exceptionText(e));
}
