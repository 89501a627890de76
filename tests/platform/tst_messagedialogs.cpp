/*
 * Tests the message boxes and the password prompt, mostly through the MessageDialogs singleton in
 * its scripted mode. In that mode, answers queued with scriptAnswers or scriptChoice are used up
 * in call order, and every box is recorded in shown(). A question with no usable queued answer
 * gets a fallback answer and is counted by unexpectedQuestions(). Other tests build the real
 * widgets with createBox or createDialog and inspect them without waiting, or leave scripted mode
 * and answer a real modal box from a zero-delay timer. Exceptions from event handlers and from
 * runGuarded must each end as exactly one recorded box.
 */
#include "testsupport.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

// Registers Kind with the meta-type system so it can serve as a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(MessageDialogs::Kind)

namespace {

// Throws from its event handler, as a handler of the program does when something fails.
class ThrowingObject : public QObject {
public:
    explicit ThrowingObject(std::function<void()> thrower) : m_thrower(std::move(thrower)) {}
    // Runs the thrower only for QEvent::User; when it throws, the base handler is skipped and the
    // exception leaves event() to whatever dispatches the event.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            m_thrower();
        return QObject::event(e);
    }

private:
    std::function<void()> m_thrower;
};

} // namespace

// Each private slot is a test, and each slot ending in _data supplies rows to the slot of the same
// name without that suffix.
class TestMessageDialogs : public QObject {
    Q_OBJECT

private slots:
    void scriptedAnswersAndRecords();
    void unansweredQuestionsAreCounted();
    void exceptionsBecomeTheMessageBox_data();
    void exceptionsBecomeTheMessageBox();
    void applicationIsGerman();
    void realBoxes_data();
    void realBoxes();
    void longValueKeepsTheBoxOnTheScreen();
    void scriptedChoice();
    void realChoice_data();
    void realChoice();
    void passwordDialog();
};

void TestMessageDialogs::scriptedAnswersAndRecords() {
    TestEnvironment env;
    MessageDialogs& d = MessageDialogs::instance();
    // Only the two questions below take from this queue; error and message consume nothing, so
    // both answers are used up by the end.
    d.scriptAnswers({Answer::No, Answer::Yes});

    QCOMPARE(d.lookupQuestion("Neuer Auftraggeber", "Hinzufügen?"), Answer::No);
    d.error("Falscher Datenbankpfad!", "Der Datenbankpfad stimmt nicht!");
    QCOMPARE(d.yesNoQuestion("Löschen", "Wirklich löschen?"), Answer::Yes);
    d.message("Kein Drucker");

    QCOMPARE(d.pendingAnswers(), 0);
    QCOMPARE(d.unexpectedQuestions(), 0);
    const QList<MessageDialogs::Shown>& shown = d.shown();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0].kind, Kind::LookupQuestion);
    QCOMPARE(shown[0].title, "Neuer Auftraggeber");
    QCOMPARE(shown[0].text, "Hinzufügen?");
    QCOMPARE(shown[1].kind, Kind::Error);
    QCOMPARE(shown[1].title, "Falscher Datenbankpfad!");
    QCOMPARE(shown[2].kind, Kind::YesNoQuestion);
    QCOMPARE(shown[3].kind, Kind::Message);
    // message was given no title, so the recorded title "Orbenta" is supplied by the dialog code
    // itself.
    QCOMPARE(shown[3].title, "Orbenta");
    QCOMPARE(shown[3].text, "Kein Drucker");
}

void TestMessageDialogs::unansweredQuestionsAreCounted() {
    TestEnvironment env;
    MessageDialogs& d = MessageDialogs::instance();
    // With nothing scripted, a lookup question falls back to Cancel and a yes/no question to No,
    // and each one counts as unexpected.
    QCOMPARE(d.lookupQuestion("A", "a"), Answer::Cancel);
    QCOMPARE(d.yesNoQuestion("B", "b"), Answer::No);
    QCOMPARE(d.unexpectedQuestions(), 2);
    QCOMPARE(d.shown().size(), 2);

    // clearShown empties the record and also resets the unexpected count, as the next two checks
    // require.
    d.clearShown();
    QCOMPARE(d.unexpectedQuestions(), 0);
    QVERIFY(d.shown().isEmpty());
}

void TestMessageDialogs::exceptionsBecomeTheMessageBox_data() {
    QTest::addColumn<int>("thrown"); // 0: own notice, 1: own fault, 2: another exception
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("own error") << 0 << "Der Text ist zu lang für „Bezeichnung“." << Kind::Message;
    QTest::newRow("fault beneath the program")
        << 1 << "Auf dem Datenträger ist kein Platz mehr frei." << Kind::Error;
    QTest::newRow("other exception") << 2 << "Fehler bei der Prüfung" << Kind::Error;
}

// What the user can put right shows as a plain message; a fault (a full disk, a read-only
// database, anything unforeseen) with the error icon. Both under the title "Orbenta".
void TestMessageDialogs::exceptionsBecomeTheMessageBox() {
    QFETCH(int, thrown);
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    TestEnvironment env;
    // Captures the fetched row by reference, so one lambda can throw each of the three kinds
    // depending on the row.
    auto thrower = [&] {
        if (thrown == 0)
            throw OrbentaError(text);
        if (thrown == 1)
            throw OrbentaError(text, OrbentaError::Kind::Fault);
        throw std::runtime_error(text.toStdString());
    };

    // From an event handler: the event counts as handled and the program goes on.
    ThrowingObject object(thrower);
    QEvent event(QEvent::User);
    // sendEvent still reports the event as handled even though event() threw, and exactly one box
    // is recorded for it.
    QVERIFY(QCoreApplication::sendEvent(&object, &event));
    QCOMPARE(MessageDialogs::instance().shown().size(), 1);
    QCOMPARE(MessageDialogs::instance().shown()[0].kind, kind);
    QCOMPARE(MessageDialogs::instance().shown()[0].title, "Orbenta");
    QCOMPARE(MessageDialogs::instance().shown()[0].text, text);

    // From code run guarded outside an event handler.
    MessageDialogs::instance().clearShown();
    bool after = false;
    // runGuarded returns false when the callable throws; `after` stays false because the throw
    // leaves the lambda before the assignment.
    QVERIFY(!runGuarded([&] {
        thrower();
        after = true;
    }));
    QVERIFY(!after);
    QCOMPARE(MessageDialogs::instance().shown().size(), 1);
    QCOMPARE(MessageDialogs::instance().shown()[0].kind, kind);
    QCOMPARE(MessageDialogs::instance().shown()[0].text, text);
    // A callable that does not throw makes runGuarded return true.
    QVERIFY(runGuarded([] {}));
}

void TestMessageDialogs::applicationIsGerman() {
    QCOMPARE(QApplication::applicationName(), "Orbenta");
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
    // The default locale must produce German day and month names in this pattern.
    QCOMPARE(QLocale().toString(QDate(2009, 3, 1), "dddd, d. MMMM yyyy"), "Sonntag, 1. März 2009");

    // The toolkit's own texts, here a text field's context menu.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text().remove('&').section('\t', 0, 0);
    QVERIFY2(entries.contains("Rückgängig") && entries.contains("Einfügen"),
             qPrintable(entries.join(", ")));
}

void TestMessageDialogs::realBoxes_data() {
    QTest::addColumn<Kind>("kind");
    // Captions are listed in sorted order because realBoxes sorts what it reads back, so the order
    // of buttons on screen is not checked here.
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("icon");
    QTest::newRow("lookup question")
        << Kind::LookupQuestion << QStringList{"Abbrechen", "Ja", "Nein"}
        << int(QMessageBox::Question);
    QTest::newRow("yes/no question")
        << Kind::YesNoQuestion << QStringList{"Ja", "Nein"} << int(QMessageBox::Question);
    QTest::newRow("error") << Kind::Error << QStringList{"OK"} << int(QMessageBox::Critical);
    QTest::newRow("message") << Kind::Message << QStringList{"OK"} << int(QMessageBox::Information);
    QTest::newRow("confirmation") << Kind::Confirmation << QStringList{"Abbrechen", "OK"}
                                  << int(QMessageBox::Question);
}

// The boxes the real mode shows, looked at without waiting for an answer.
void TestMessageDialogs::realBoxes() {
    QFETCH(Kind, kind);
    QFETCH(QStringList, buttons);
    QFETCH(int, icon);

    QWidget mainWindow;
    mainWindow.setGeometry(60, 50, 600, 450);
    mainWindow.show();
    // The parent must be mapped before the box is created, or its geometry would not give a real
    // centre to compare against.
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    std::unique_ptr<QMessageBox> box(MessageDialogs::createBox(
        kind, "Neustart erforderlich!", "Erste Zeile\r\nZweite Zeile", &mainWindow));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text().remove('&');
    texts.sort();
    QCOMPARE(texts, buttons);
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(box->windowTitle(), "Neustart erforderlich!");
    QCOMPARE(box->text(), "Erste Zeile\nZweite Zeile");
    const QPoint offset = box->geometry().center() - mainWindow.geometry().center();
    // Allows a little rounding: an offset of (3,1) passes with length 4, while (3,2) fails with
    // length 5.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    box->close();
}

// A message repeating a value of 10,000 characters shows its first 60 and "…", and the box
// stays far narrower than a screen.
void TestMessageDialogs::longValueKeepsTheBoxOnTheScreen() {
    // 59 sevens, an emoji stored as two UTF-16 units at positions 59 and 60, then 9940 eights.
    // Cutting at 60 units would split the emoji, so the result stops after the 59 sevens.
    const QString value = QString(59, u'7') + QString::fromUtf8("😀") + QString(9940, u'8');
    const QString shown = shownValue(value);
    QCOMPARE(shown, QString(59, u'7') + QString::fromUtf8("…")); // no half of the emoji
    // Exactly 60 characters pass unchanged; 61 become 60 plus "…".
    QCOMPARE(shownValue(QString(60, u'7')), QString(60, u'7'));
    QCOMPARE(shownValue(QString(61, u'7')), QString(60, u'7') + QString::fromUtf8("…"));

    std::unique_ptr<QMessageBox> box(MessageDialogs::createBox(
        Kind::Message, "Orbenta",
        QString("»%1« ist keine gültige Zahl.").arg(shownValue(QString(10000, u'7'))), nullptr));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The box stays well under 800 pixels wide because shownValue has shortened the value to 60
    // characters plus "…".
    QVERIFY2(box->width() < 800, qPrintable(QString::number(box->width())));
}

// A choice is answered by its caption; what the person does before answering runs first.
void TestMessageDialogs::scriptedChoice() {
    TestEnvironment env;
    MessageDialogs& d = MessageDialogs::instance();
    const QStringList buttons{"Erneut versuchen", "Beenden"};
    bool before = false;
    // The callback is run before the box is answered, which is why `before` is already true when
    // the first choice returns.
    d.scriptChoice("Beenden", [&] { before = true; });
    d.scriptChoice("Erneut versuchen");
    // "Beenden" is at index 1 of the offered buttons.
    QCOMPARE(d.choice("Server", "Nicht erreichbar", buttons), 1);
    QVERIFY(before);
    QCOMPARE(d.choice("Server", "Nicht erreichbar", buttons), 0);
    QCOMPARE(d.unexpectedQuestions(), 0);
    // Unanswered, or with a caption the box does not offer: the last button, and counted.
    d.scriptChoice("Ignorieren");
    // "Ignorieren" is not offered, so the last index 1 is returned; the next call finds the queue
    // empty and also returns 1, making two unexpected questions.
    QCOMPARE(d.choice("Server", "Nicht erreichbar", buttons), 1);
    QCOMPARE(d.choice("Server", "Nicht erreichbar", buttons), 1);
    QCOMPARE(d.unexpectedQuestions(), 2);
    // All four choices are recorded, including the two that fell back.
    QCOMPARE(d.shown().size(), 4);
    QCOMPARE(d.shown()[0].kind, Kind::Choice);
    QCOMPARE(d.shown()[0].title, "Server");
    QCOMPARE(d.shown()[0].text, "Nicht erreichbar");
    QCOMPARE(d.shown()[0].buttons, buttons);
}

void TestMessageDialogs::realChoice_data() {
    QTest::addColumn<QString>("press"); // a caption, or empty for Escape
    QTest::addColumn<int>("chosen");
    QTest::newRow("first") << "Erneut versuchen" << 0;
    QTest::newRow("second") << "Beenden" << 1;
    // Escape gives index 1, the last button, even though the first caption is the default button.
    QTest::newRow("Escape") << QString() << 1;
}

// The box the real mode shows, answered by a click as a person answers it.
void TestMessageDialogs::realChoice() {
    QFETCH(QString, press);
    QFETCH(int, chosen);
    MessageDialogs& d = MessageDialogs::instance();
    // Real mode makes choice open a modal box and block until it is answered.
    d.setScripted(false);
    QStringList captions;
    QString title;
    // The zero-delay timer fires only once the modal box's event loop is running, so it finds the
    // box as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        QCOMPARE(box->defaultButton()->text(), "Erneut versuchen");
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == press)
                b->click();
        }
    });
    const int answer = d.choice("Datenbankserver nicht erreichbar", "Der Server läuft nicht.",
                                {"Erneut versuchen", "Beenden"});
    // Scripted mode is restored before the comparisons, because a failing QCOMPARE returns at once
    // and would otherwise leave later tests in real mode.
    d.setScripted(true);
    QCOMPARE(answer, chosen);
    QCOMPARE(title, "Datenbankserver nicht erreichbar");
    // Sorted because only the set of captions is checked, not their order.
    captions.sort();
    QCOMPARE(captions, (QStringList{"Beenden", "Erneut versuchen"}));
}

// The password is typed hidden; the scripted mode answers in order, then as cancelled.
void TestMessageDialogs::passwordDialog() {
    TestEnvironment env;
    // createDialog only builds the dialog, so its settings can be read without it waiting for
    // input.
    std::unique_ptr<QInputDialog> dialog(PasswordDialog::createDialog(
        nullptr, "Anmeldung am Datenbankserver", "Kennwort für dbserver/orbenta:"));
    QCOMPARE(dialog->windowTitle(), "Anmeldung am Datenbankserver");
    QCOMPARE(dialog->labelText(), "Kennwort für dbserver/orbenta:");
    QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
    QCOMPARE(dialog->cancelButtonText(), "Abbrechen");

    PasswordDialog& d = env.passwordDialog();
    // std::nullopt is queued as a cancelled prompt.
    d.scriptAnswers({QString("Geheim"), std::nullopt});
    QCOMPARE(d.ask(nullptr, "A", "a"), std::optional<QString>("Geheim"));
    QCOMPARE(d.ask(nullptr, "A", "a"), std::optional<QString>());
    // Once the queue is empty, ask answers as cancelled.
    QCOMPARE(d.ask(nullptr, "B", "b"), std::optional<QString>());
    // Every call to ask is recorded, including the one past the end of the script.
    QCOMPARE(d.requests().size(), 3);
    QCOMPARE(d.requests().last().title, "B");
    QCOMPARE(d.requests().last().label, "b");
}

ORBENTA_TEST_MAIN(TestMessageDialogs)
#include "tst_messagedialogs.moc"
