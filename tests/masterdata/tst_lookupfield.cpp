/*
 * Tests a combo-box field that is bound to a column of a project row, takes its choices from a
 * client table and asks when the text left behind is not among them. Window::start must run first:
 * it opens the client table with two names, appends an unposted project row, binds the field to
 * that row's Auftraggeber column, then sets the master rule and the choices. The tests then leave
 * the field by key and check the question, the focus, the choices, the clients stored and the
 * row's text, with extra cases for adding once, the popup list, a refused insert, a closed master
 * table and the arrow keys.
 */
#include "data/tdm.h"
#include "masterdata/lookupfield.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>

using Answer = MessageDialogs::Answer;

namespace {

// The title and text the lookup question must carry.
const QString Title = QStringLiteral("Eingabe existiert nicht!");
const QString Question = QStringLiteral(
    "Ihre Eingabe existiert noch nicht in der Auswahl. Soll Ihre Eingabe hinzugefügt werden?");
// The refresh rule passed to setMasterRule; addedOnceAndKeptAfterCancel also checks that the
// client table's query still equals Clients.query afterwards.
const MasterRefresh Clients{MasterRefresh::ReplaceQuery,
                            QStringLiteral("Select * From auftraggeber where not del"),
                            {},
                            {}};

// A client field of a new project row, with the clients "Acme" and "Bauer", and a field after
// it to leave it for.
struct Window {
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget window;
    LookupField* field = nullptr;
    QLineEdit* next = nullptr;

    bool start(const MasterRefresh& refresh = Clients) {
        env.connectDataModule(dm);
        dm.Auftraggeber.open();
        // Each name is appended and posted on its own, so both are stored before the field reads
        // its choices.
        for (const char* name : {"Acme", "Bauer"}) {
            dm.Auftraggeber.append();
            dm.Auftraggeber.fieldByName(QStringLiteral("Bezeichnung"))
                .setAsString(QLatin1String(name));
            dm.Auftraggeber.post();
        }
        dm.Projekte.open();
        // The project row stays unposted; the field writes into it, and only leaving() and the
        // cancel test end it.
        dm.Projekte.append();

        auto* layout = new QVBoxLayout(&window);
        field = new LookupField(&window);
        field->bind(dm.ProjekteDS(), QStringLiteral("Auftraggeber"));
        field->setMasterRule(dm.Auftraggeber, QStringLiteral("Bezeichnung"), refresh);
        // Called after both clients are posted, so the choices hold both names.
        field->setChoicesFrom(dm.Auftraggeber, QStringLiteral("Bezeichnung"));
        next = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        // Returns whether the window became active; callers QVERIFY it before typing.
        return QTest::qWaitForWindowActive(&window);
    }

    void type(const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Counts lookup questions only, so an error dialog shown alongside does not count.
    int lookupQuestions() const {
        int count = 0;
        for (const auto& shown : env.dialogs().shown()) {
            if (shown.kind == MessageDialogs::Kind::LookupQuestion)
                ++count;
        }
        return count;
    }
    // Stored clients of exactly this text, letter case included, read afresh from the file.
    int storedClients(const QString& text) {
        // A separate Dataset on the same connection, so the count does not depend on the rows
        // dm.Auftraggeber already holds.
        Dataset check(dm.ADOConnection1, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select * From Auftraggeber"));
        check.open();
        const int column = check.fieldIndex(QStringLiteral("Bezeichnung"));
        int count = 0;
        for (int row = 0; row < check.recordCount(); ++row) {
            // Exact QString comparison: a lower-case variant of a stored name does not count.
            if (check.text(row, column) == text)
                ++count;
        }
        return count;
    }
};

} // namespace

class LookupFieldTest : public QObject {
    Q_OBJECT
private slots:
    void leaving_data();
    void leaving();
    void addedOnceAndKeptAfterCancel();
    void enterMovesOnAndListIsNoLeaving();
    void failingInsertKeepsText();
    void choicesFollowMaster();
    void arrowKeysStartFromTheText_data();
    void arrowKeysStartFromTheText();
};

void LookupFieldTest::leaving_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<bool>("focusBack");
    QTest::addColumn<int>("stored");   // clients of that text afterwards
    QTest::addColumn<bool>("offered"); // among the choices afterwards

    // A known name passes without a question. An unknown name asks once: Yes stores and offers it,
    // No moves on with nothing stored, and Cancel also stores nothing but puts the focus back. A
    // text that differs only in case counts as unknown, so "BAUER" with Yes becomes a second
    // client, and exactly one stored client then matches it exactly.
    QTest::newRow("empty") << QString() << -1 << false << 0 << false;
    QTest::newRow("known") << "Bauer" << -1 << false << 1 << true;
    QTest::newRow("new, Yes") << "Neukunde" << int(Answer::Yes) << false << 1 << true;
    QTest::newRow("new, No") << "Neukunde" << int(Answer::No) << false << 0 << false;
    QTest::newRow("new, Cancel") << "Neukunde" << int(Answer::Cancel) << true << 0 << false;
    QTest::newRow("other case, No") << "acme" << int(Answer::No) << false << 0 << false;
    QTest::newRow("other case, Yes") << "BAUER" << int(Answer::Yes) << false << 1 << true;
}

void LookupFieldTest::leaving() {
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, focusBack);
    QFETCH(int, stored);
    QFETCH(bool, offered);

    Window w;
    QVERIFY(w.start());
    if (answer >= 0)
        w.env.dialogs().scriptAnswers({Answer(answer)});
    w.type(typed);
    QTest::keyClick(w.field, Qt::Key_Tab);

    // One lookup question exactly when an answer was scripted, none otherwise.
    QCOMPARE(w.lookupQuestions(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(w.env.dialogs().shown().first().title, Title);
        QCOMPARE(w.env.dialogs().shown().first().text, Question);
    }
    QCOMPARE(w.env.dialogs().unexpectedQuestions(), 0);
    QCOMPARE(QApplication::focusWidget(), focusBack ? static_cast<QWidget*>(w.field) : w.next);
    // Every row keeps the typed text in the field, whatever the answer.
    QCOMPARE(w.field->currentText(), typed);
    QCOMPARE(w.field->choices().contains(typed), offered);
    QCOMPARE(w.storedClients(typed), stored);

    // Whatever the answer, the edited row keeps the typed text.
    w.dm.Projekte.post();
    QCOMPARE(w.dm.Projekte.fieldByName(QStringLiteral("Auftraggeber")).asString(), typed);
}

void LookupFieldTest::addedOnceAndKeptAfterCancel() {
    Window w;
    QVERIFY(w.start());
    // Only one answer is scripted; the second leaving must ask nothing.
    w.env.dialogs().scriptAnswers({Answer::Yes});
    w.type(QStringLiteral("Neukunde"));
    QTest::keyClick(w.field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.next);

    // Back and away again: the text is a choice now, so nothing is asked.
    QTest::keyClick(w.next, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.field);
    QTest::keyClick(w.field, Qt::Key_Tab);
    // Still one lookup question after two leavings.
    QCOMPARE(w.lookupQuestions(), 1);
    QCOMPARE(w.env.dialogs().unexpectedQuestions(), 0);
    // Added only once: the choices hold no duplicate.
    QCOMPARE(w.field->choices().count(QStringLiteral("Neukunde")), 1);

    // The client was stored at once; dropping the edited row keeps it.
    w.dm.Projekte.cancel();
    QCOMPARE(w.storedClients(QStringLiteral("Neukunde")), 1);
    // The client table's query lines, joined with spaces, must still equal the query given in
    // Clients.
    QCOMPARE(w.dm.Auftraggeber.sql().join(QLatin1Char(' ')), Clients.query);
}

void LookupFieldTest::enterMovesOnAndListIsNoLeaving() {
    Window w;
    QVERIFY(w.start());
    w.type(QStringLiteral("Neukunde"));
    // The box's own list taking the focus is no leaving.
    QTest::keyClick(w.field, Qt::Key_F4);
    QTRY_VERIFY(w.field->view()->isVisible());
    w.field->hidePopup();
    // Opening and closing the list asks nothing, even though the text is unknown.
    QCOMPARE(w.lookupQuestions(), 0);
    QTRY_COMPARE(QApplication::focusWidget(), w.field);
    QCOMPARE(w.field->currentText(), QStringLiteral("Neukunde"));

    w.env.dialogs().scriptAnswers({Answer::No});
    // Return counts as leaving: it asks, and with No the focus moves to next while the choices
    // keep only the two stored names.
    QTest::keyClick(w.field, Qt::Key_Return);
    QCOMPARE(w.lookupQuestions(), 1);
    QCOMPARE(QApplication::focusWidget(), w.next);
    QCOMPARE(w.field->choices(), QStringList({QStringLiteral("Acme"), QStringLiteral("Bauer")}));
}

void LookupFieldTest::failingInsertKeepsText() {
    Window w;
    QVERIFY(
        w.start({MasterRefresh::ReplaceQuery, QStringLiteral("Select * From Nichtda"), {}, {}}));
    w.env.dialogs().scriptAnswers({Answer::Yes});
    w.type(QStringLiteral("Neukunde"));
    QTest::keyClick(w.field, Qt::Key_Tab);

    // The engine's error reaches the user; the text stays in the field and among the choices,
    // and the user stays in the field.
    const auto& shown = w.env.dialogs().shown();
    // Two dialogs in order: the lookup question, then the error.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().kind, MessageDialogs::Kind::Error);
    QCOMPARE(shown.last().title, QStringLiteral("Orbenta"));
    QVERIFY(!shown.last().text.isEmpty());
    QCOMPARE(w.field->currentText(), QStringLiteral("Neukunde"));
    // The text stays among the choices even though nothing was stored.
    QVERIFY(w.field->choices().contains(QStringLiteral("Neukunde")));
    QCOMPARE(w.storedClients(QStringLiteral("Neukunde")), 0);
    QCOMPARE(QApplication::focusWidget(), w.field);
}

void LookupFieldTest::choicesFollowMaster() {
    Window w;
    QVERIFY(w.start());
    w.type(QStringLiteral("Zu"));
    // A closed master offers nothing; the typed text stays.
    w.dm.Auftraggeber.close();
    w.field->setChoicesFrom(w.dm.Auftraggeber, QStringLiteral("Bezeichnung"));
    QCOMPARE(w.field->choices(), QStringList());
    QCOMPARE(w.field->currentText(), QStringLiteral("Zu"));
}

void LookupFieldTest::arrowKeysStartFromTheText_data() {
    QTest::addColumn<QString>("stored"); // the edited row's text, written by code
    QTest::addColumn<QString>("added");  // typed and added with Yes before
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // Down from an empty or unknown text gives the first choice and Up from the second gives the
    // first; a name added with Yes is expected after the two stored ones, so Up from it gives the
    // second stored name.
    QTest::newRow("empty, Down") << QString() << QString() << int(Qt::Key_Down) << "Acme";
    QTest::newRow("second entry, Up") << "Bauer" << QString() << int(Qt::Key_Up) << "Acme";
    QTest::newRow("unknown text, Down") << "Zu" << QString() << int(Qt::Key_Down) << "Acme";
    QTest::newRow("added entry, Up") << QString() << "Neukunde" << int(Qt::Key_Up) << "Bauer";
}

// The entry the field shows is the one the arrow keys step from; with none, Down gives the first.
void LookupFieldTest::arrowKeysStartFromTheText() {
    QFETCH(QString, stored);
    QFETCH(QString, added);
    QFETCH(int, key);
    QFETCH(QString, expected);

    Window w;
    QVERIFY(w.start());
    if (!stored.isEmpty())
        w.dm.Projekte.fieldByName(QStringLiteral("Auftraggeber")).setAsString(stored);
    // Rereading the choices after the code wrote the row makes the field show that text, which
    // currentText must then match.
    w.field->setChoicesFrom(w.dm.Auftraggeber, QStringLiteral("Bezeichnung"));
    QCOMPARE(w.field->currentText(), stored);
    if (!added.isEmpty()) {
        w.env.dialogs().scriptAnswers({Answer::Yes});
        w.type(added);
        QTest::keyClick(w.field, Qt::Key_Tab);
        // Tab away and Backtab back, so the added name is the field's current text when the arrow
        // key is pressed.
        QTest::keyClick(w.next, Qt::Key_Backtab);
        QCOMPARE(w.field->currentText(), added);
    }
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key(key));
    QCOMPARE(w.field->currentText(), expected);
    QCOMPARE(w.env.dialogs().unexpectedQuestions(), 0);
}

ORBENTA_TEST_MAIN(LookupFieldTest)
#include "tst_lookupfield.moc"
