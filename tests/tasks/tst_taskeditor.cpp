/*
 * Qt Test cases that drive the task editor form through real key presses and mouse clicks over a
 * database set up afresh for each case. The Editor fixture builds the data module, one project and
 * its task list, shows a main window and then creates the form. Each case opens the form with
 * newTask or editTask, types into widgets found by object name, and saves with Ctrl+S from
 * wherever the focus is. Answers to message dialogs are scripted through env.dialogs() before the
 * step that asks, and the dialogs shown are checked afterwards. What was stored is read back
 * through a second dataset, apart from the editor's own.
 */
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "masterdata/lookupfield.h"
#include "tasks/taskeditor.h"
#include "testsupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolTip>

using Answer = MessageDialogs::Answer;

namespace {

// Turns a calendar date into the double that DateTimeValue uses, so the tests can set the date
// columns directly through setAsDateTime.
double day(int y, int m, int d) {
    return DateTimeValue::fromDate(QDate(y, m, d));
}

// The editor over a shown main window, on a fresh database holding one project from 01.03.2009
// to 31.12.2009 and its task list open.
struct Editor {
    // Supplies the connection for the data module and the scripted message dialogs that the cases
    // read through env.dialogs().
    TestEnvironment env;
    // The data module is built on the application directory with a trailing slash appended to it.
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget mainWindow;
    // Stays empty until start has shown the main window; the form is made a child of that window.
    std::unique_ptr<TForm5> form;
    // The Nr of the project posted by start; it stays 0 until then, and openTasks and addTask
    // depend on it.
    int project = 0;

    // The order matters: the project is posted and its Nr read before openTasks filters on it, and
    // the main window is shown and handed to the dialogs before the form is created. With
    // withPeriod false, Von and Bis stay null.
    bool start(const QString& title = QStringLiteral("Webseite"), bool withPeriod = true) {
        env.connectDataModule(dm);
        dm.Prioquery.open();
        dm.Verantw.open();
        Dataset& p = dm.Projekte;
        p.setSql(QStringLiteral("Select * from Projects"));
        p.open();
        p.append();
        p.fieldByName(QStringLiteral("Bezeichnung")).setAsString(title);
        if (withPeriod) {
            p.fieldByName(QStringLiteral("Von")).setAsDateTime(day(2009, 3, 1));
            p.fieldByName(QStringLiteral("Bis")).setAsDateTime(day(2009, 12, 31));
        }
        p.post();
        // The number is read after post, from the row just stored; openTasks and addTask both use
        // it.
        project = p.fieldByName(QStringLiteral("Nr")).asInteger();
        openTasks();
        mainWindow.resize(1000, 700);
        mainWindow.show();
        // Dialogs get the main window as their parent before any case can raise one.
        env.dialogs().setMainWindow(&mainWindow);
        form = std::make_unique<TForm5>(dm, &mainWindow);
        // Returns false if the main window never becomes active, so that QVERIFY(e.start()) fails
        // early instead of later key presses going nowhere.
        return QTest::qWaitForWindowActive(&mainWindow);
    }
    // Closes the query before changing its SQL, then opens it again, so rows stored through other
    // datasets since the last run appear in the list.
    void openTasks() {
        dm.Aufgaben.close();
        dm.Aufgaben.setSql(QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                           QString::number(project));
        dm.Aufgaben.open();
    }
    TaskProject taskProject() { return TaskProject::fromCurrentRow(dm.Projekte); }
    // A task with all four dates, 30 percent and a remark.
    void addTask() {
        // All four dates lie inside the 01.03.2009 to 31.12.2009 period that start gives the
        // project.
        Dataset& a = dm.Aufgaben;
        a.append();
        a.fieldByName(QStringLiteral("AProjectnr")).setAsInteger(project);
        a.fieldByName(QStringLiteral("ABezeichnung")).setAsString(QStringLiteral("Entwurf"));
        a.fieldByName(QStringLiteral("AVon")).setAsDateTime(day(2009, 3, 2));
        a.fieldByName(QStringLiteral("ABis")).setAsDateTime(day(2009, 3, 20));
        a.fieldByName(QStringLiteral("AWV")).setAsDateTime(day(2009, 3, 10));
        a.fieldByName(QStringLiteral("AErledigt")).setAsDateTime(day(2009, 3, 19));
        a.fieldByName(QStringLiteral("AErledigtP")).setAsInteger(30);
        a.fieldByName(QStringLiteral("ABeschreibung")).setAsString(QStringLiteral("Skizzen"));
        a.post();
    }
    // Polls until the editor is the active window; returns false if that does not happen before
    // qWaitFor gives up.
    bool shown() {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); });
    }

    // Looks the widget up by object name among the form's children; returns null when no child of
    // that type has the name.
    template <typename W = QWidget> W* get(const char* name) {
        return form->findChild<W*>(QLatin1String(name));
    }
    QString text(const char* name) { return get<QLineEdit>(name)->text(); }
    // Ctrl+A selects the existing content so that typing replaces it. An empty text sends Delete,
    // because keyClicks with an empty string would send nothing and leave the old text selected.
    void typeInto(const char* name, const QString& text) {
        QWidget* field = get(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    // Sent to whichever widget has the focus, so the save runs from inside that field;
    // unreadableDateKeepsEditorOpen depends on this.
    void save() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); }

    // The stored tasks, read afresh from the file.
    std::unique_ptr<Dataset> stored() {
        // A dataset of its own on the same connection, so the case sees what was posted rather
        // than the editor's dataset, which may still be in Insert or Edit.
        auto check = std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("check"));
        check->setSql(QStringLiteral("Select * From Aufgaben"));
        check->open();
        return check;
    }
};

// A row stored through another dataset, as another session would.
void addRowElsewhere(Tdm& dm, const QString& table, const QString& column, const QString& text) {
    // The data module's datasets see the new row only after they are closed and opened again,
    // which is what the callers do with Prioquery and Verantw.
    Dataset other(dm.ADOConnection1, QStringLiteral("other"));
    other.setSql(QStringLiteral("Select * From ") + table);
    other.open();
    other.append();
    other.fieldByName(column).setAsString(text);
    other.post();
}

// A null column gives an invalid QDate, so QCOMPARE against a real date fails instead of comparing
// the conversion of a null value.
QDate storedDate(Dataset& data, const char* column) {
    Field field = data.fieldByName(QLatin1String(column));
    return field.isNull() ? QDate() : DateTimeValue::toDate(field.asDateTime());
}

} // namespace

// Each private slot is one test case; a slot ending in _data supplies the rows for the slot of the
// same name, which reads them with QFETCH.
class TaskEditorTest : public QObject {
    Q_OBJECT
private slots:
    void newTaskDefaults();
    void captionDoublesQuotes();
    void editFillsFields();
    void periodChecks_data();
    void periodChecks();
    void projectWithoutPeriodAsksNothing();
    void emptyDatesStoreEmpty();
    void unreadableDateKeepsEditorOpen();
    void keys_data();
    void keys();
    void cancelKeepsStoredValues();
    void percentage();
    void choices();
    void textFieldsHoldTheirColumn_data();
    void textFieldsHoldTheirColumn();
    void longDelegateFitsColumn();
    void editWithoutRowDoesNothing();
    void remarksLook();
    void tabOrder();
    void rate_data();
    void rate();
    void recurrenceRule_data();
    void recurrenceRule();
    void recurringTaskNeedsADate();
    void markingDoneAddsTheNextTask();
};

void TaskEditorTest::newTaskDefaults() {
    Editor e;
    QVERIFY(e.start());
    QSignalSpy saved(e.form.get(), &TForm5::saved);
    // A time one second before midnight: the default start date must still be 30.06.2009 and carry
    // no time of day.
    const FixedClock clock(QDateTime(QDate(2009, 6, 30), QTime(23, 59, 59)));

    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    QCOMPARE(e.form->windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Webseite'"));
    // The form has a fixed size, and its title bar has no minimize, maximize or close buttons and
    // no system menu.
    QCOMPARE(e.form->size(), QSize(729, 511));
    QCOMPARE(e.form->minimumSize(), e.form->maximumSize());
    QVERIFY(!(e.form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                       Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
    // Only AVon gets a default for a new task, today's date by the fixed clock; the other three
    // dates stay empty.
    QCOMPARE(e.text("AVon"), QStringLiteral("30.06.2009"));
    QCOMPARE(e.text("ABis"), QString());
    QCOMPARE(e.text("AWV"), QString());
    QCOMPARE(e.text("AErledigt"), QString());
    QCOMPARE(e.get<QSpinBox>("AerledigtP")->value(), 0);
    QCOMPARE(e.get<QProgressBar>("AdvProgressBar1")->value(), 0);
    QCOMPARE(QApplication::focusWidget(), e.get("ABezeichnung"));
    // newTask has already appended a row to the list's dataset, which the save later posts.
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Insert);

    e.typeInto("ABezeichnung", QStringLiteral("Texte schreiben"));
    e.typeInto("AVermerk", QStringLiteral("dringend"));
    e.typeInto("ABeschreibung", QStringLiteral("Startseite"));
    // Return in the memo starts a new line, so the description is stored as
    // "Startseite\nImpressum".
    QTest::keyClick(e.get("ABeschreibung"), Qt::Key_Return);
    QTest::keyClicks(e.get("ABeschreibung"), QStringLiteral("Impressum"));
    e.save();

    QVERIFY(!e.form->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &e.mainWindow);
    QCOMPARE(saved.count(), 1);
    // The saved signal's argument is false here; percentage shows it is true once the user has
    // changed the percentage.
    QCOMPARE(saved.first().first().toBool(), false);
    auto tasks = e.stored();
    QCOMPARE(tasks->recordCount(), 1);
    QCOMPARE(tasks->fieldByName(QStringLiteral("AProjectnr")).asInteger(), e.project);
    QCOMPARE(tasks->fieldByName(QStringLiteral("ABezeichnung")).asString(),
             QStringLiteral("Texte schreiben"));
    QCOMPARE(tasks->fieldByName(QStringLiteral("AVermerk")).asString(), QStringLiteral("dringend"));
    QCOMPARE(tasks->fieldByName(QStringLiteral("ABeschreibung")).asString(),
             QStringLiteral("Startseite\nImpressum"));
    QCOMPARE(storedDate(*tasks, "AVon"), QDate(2009, 6, 30));
    // Comparing the value with its floor shows that the stored start has no time fraction,
    // although the clock stood at 23:59:59.
    QCOMPARE(tasks->fieldByName(QStringLiteral("AVon")).asDateTime(),
             std::floor(tasks->fieldByName(QStringLiteral("AVon")).asDateTime()));
    for (const char* empty : {"ABis", "AWV", "AErledigt", "AGesamtZeit", "APrio", "ADelegiertID"})
        QVERIFY2(tasks->fieldByName(QLatin1String(empty)).isNull(), empty);
    QCOMPARE(tasks->fieldByName(QStringLiteral("AErledigtP")).asInteger(), 0);
    // The list's own dataset shows the row without a re-run.
    QCOMPARE(e.dm.Aufgaben.recordCount(), 1);
    // After the save the list's dataset is back in Browse.
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Browse);
    QCOMPARE(e.env.dialogs().shown().size(), 0);
}

// A single quote in the project title is doubled in the caption, which is then wrapped in single
// quotes.
void TaskEditorTest::captionDoublesQuotes() {
    Editor e;
    QVERIFY(e.start(QStringLiteral("Müller's Laden")));
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    QCOMPARE(e.form->windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Müller''s Laden'"));
}

// Dates are shown as dd.MM.yyyy, and the progress bar follows the stored percentage of 30.
void TaskEditorTest::editFillsFields() {
    Editor e;
    QVERIFY(e.start());
    e.addTask();
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Edit);
    QCOMPARE(e.text("ABezeichnung"), QStringLiteral("Entwurf"));
    QCOMPARE(e.text("AVon"), QStringLiteral("02.03.2009"));
    QCOMPARE(e.text("ABis"), QStringLiteral("20.03.2009"));
    QCOMPARE(e.text("AWV"), QStringLiteral("10.03.2009"));
    QCOMPARE(e.text("AErledigt"), QStringLiteral("19.03.2009"));
    QCOMPARE(e.get<QSpinBox>("AerledigtP")->value(), 30);
    QCOMPARE(e.get<QProgressBar>("AdvProgressBar1")->value(), 30);
    QCOMPARE(e.get<QPlainTextEdit>("ABeschreibung")->toPlainText(), QStringLiteral("Skizzen"));
    QCOMPARE(QApplication::focusWidget(), e.get("ABezeichnung"));
}

// Each row types a start and an end date, scripts the answers to the period questions and names
// the field expected to keep the focus when a No stops the save.
void TaskEditorTest::periodChecks_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QStringList>("questions"); // first lines of the questions, in order
    QTest::addColumn<QString>("focus");         // the field that keeps the editor; empty: saved

    const QString early = QStringLiteral("Die Anfangszeit der Aufgabe liegt vor des Startdatums "
                                         "des Projektes.");
    const QString late = QStringLiteral("Das Ende der Aufgabe liegt nach dem Projektende.");
    // The project's first and last days count as inside the period, so no question is asked.
    QTest::newRow("first and last day")
        << "01.03.2009"
        << "31.12.2009" << QList<Answer>() << QStringList() << QString();
    // 28.02.2009 is one day before the project start of 01.03.2009; with an empty end date only
    // the start is checked.
    QTest::newRow("start a day early, Yes")
        << "28.02.2009"
        << "" << QList<Answer>{Answer::Yes} << QStringList{early} << QString();
    QTest::newRow("start a day early, No")
        << "28.02.2009"
        << "" << QList<Answer>{Answer::No} << QStringList{early} << QStringLiteral("AVon");
    // 01.01.2010 is one day after the project end of 31.12.2009.
    QTest::newRow("end a day late, No")
        << "01.03.2009"
        << "01.01.2010" << QList<Answer>{Answer::No} << QStringList{late} << QStringLiteral("ABis");
    QTest::newRow("both outside, Yes twice")
        << "28.02.2009"
        << "01.01.2010" << QList<Answer>{Answer::Yes, Answer::Yes} << QStringList{early, late}
        << QString();
    // The start question comes first; a No to the end question stops the save and puts the focus
    // on ABis.
    QTest::newRow("start early Yes, end late No")
        << "28.02.2009"
        << "01.01.2010" << QList<Answer>{Answer::Yes, Answer::No} << QStringList{early, late}
        << QStringLiteral("ABis");
}

// Each question must be a Yes/No question titled "Projektfehler!" whose text is the row's line
// followed by the fixed follow-up question.
void TaskEditorTest::periodChecks() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, focus);

    Editor e;
    QVERIFY(e.start());
    QSignalSpy closed(e.form.get(), &TForm5::closed);
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("ABezeichnung", QStringLiteral("Grenzfall"));
    e.typeInto("AVon", from);
    e.typeInto("ABis", to);
    // Moving the focus to AVermerk lets ABis be left before the save, so the typed dates go
    // through the same steps as when a user tabs out of the field.
    e.get("AVermerk")->setFocus();
    e.env.dialogs().scriptAnswers(answers);
    e.save();

    const auto& shown = e.env.dialogs().shown();
    QCOMPARE(shown.size(), questions.size());
    for (int i = 0; i < questions.size(); ++i) {
        QCOMPARE(shown.at(i).kind, MessageDialogs::Kind::YesNoQuestion);
        QCOMPARE(shown.at(i).title, QStringLiteral("Projektfehler!"));
        QCOMPARE(shown.at(i).text,
                 questions.at(i) + QStringLiteral("\nSoll die Zeit trotzdem übernommen werden?"));
    }
    // Every scripted answer has been used, so no question was skipped.
    QCOMPARE(e.env.dialogs().pendingAnswers(), 0);

    // A stopped save leaves the editor open, emits no closed signal, keeps the row in Insert,
    // stores nothing and keeps the typed date in the focused field.
    if (!focus.isEmpty()) {
        QVERIFY(e.form->isVisible());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(QApplication::focusWidget(), e.get(focus.toLatin1().constData()));
        QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Insert);
        QCOMPARE(e.stored()->recordCount(), 0);
        QCOMPARE(e.text(focus.toLatin1().constData()), focus == "AVon" ? from : to);
        return;
    }
    QVERIFY(!e.form->isVisible());
    auto tasks = e.stored();
    QCOMPARE(tasks->recordCount(), 1);
    // Accepted dates are stored exactly as typed; an empty text gives an invalid QDate on both
    // sides of the comparison.
    QCOMPARE(storedDate(*tasks, "AVon"), QDate::fromString(from, QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(storedDate(*tasks, "ABis"), QDate::fromString(to, QStringLiteral("dd.MM.yyyy")));
}

// A project without a period sets no limits; the dates are not compared with 30.12.1899.
void TaskEditorTest::projectWithoutPeriodAsksNothing() {
    // Without the period argument the project's Von and Bis stay null.
    Editor e;
    QVERIFY(e.start(QStringLiteral("Offen"), false));
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("AVon", QStringLiteral("01.01.1990"));
    e.typeInto("ABis", QStringLiteral("31.12.2030"));
    e.save();
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    QVERIFY(!e.form->isVisible());
    auto tasks = e.stored();
    QCOMPARE(storedDate(*tasks, "AVon"), QDate(1990, 1, 1));
    QCOMPARE(storedDate(*tasks, "ABis"), QDate(2030, 12, 31));
}

// Clearing all four dates of a stored task stores nulls, not zero dates, and asks no questions.
void TaskEditorTest::emptyDatesStoreEmpty() {
    Editor e;
    QVERIFY(e.start());
    e.addTask();
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    for (const char* field : {"AVon", "ABis", "AWV", "AErledigt"})
        e.typeInto(field, QString());
    // Tab leaves the last cleared date field before the save, so its leaving rule runs first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    e.save();

    QCOMPARE(e.env.dialogs().shown().size(), 0);
    QVERIFY(!e.form->isVisible());
    auto tasks = e.stored();
    for (const char* column : {"AVon", "ABis", "AWV", "AErledigt"})
        QVERIFY2(tasks->fieldByName(QLatin1String(column)).isNull(), column);
    // Clearing the dates leaves the stored percentage of 30 unchanged.
    QCOMPARE(tasks->fieldByName(QStringLiteral("AErledigtP")).asInteger(), 30);
}

// Saved from the field itself, the leaving rule has not run: the save stops at that date.
void TaskEditorTest::unreadableDateKeepsEditorOpen() {
    Editor e;
    QVERIFY(e.start());
    QSignalSpy closed(e.form.get(), &TForm5::closed);
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("ABezeichnung", QStringLiteral("Termin"));
    // February 2009 has no 31st day, so this text cannot be read as a date.
    e.typeInto("AWV", QStringLiteral("31.02.2009"));
    e.save();

    const auto& shown = e.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    // The message quotes the text as typed; the editor stays open, the row stays in Insert and
    // nothing reaches the table.
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Message);
    QCOMPARE(shown.first().text, QStringLiteral("'31.02.2009' ist kein gültiges Datum"));
    QVERIFY(e.form->isVisible());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Insert);
    QCOMPARE(e.stored()->recordCount(), 0);

    // Once the date is readable, the same save path goes through and stores it.
    e.typeInto("AWV", QStringLiteral("28.02.2009"));
    e.save();
    QVERIFY(!e.form->isVisible());
    QCOMPARE(storedDate(*e.stored(), "AWV"), QDate(2009, 2, 28));
}

// field is the widget that gets the focus before Ctrl plus key; existing chooses editTask over
// newTask; stores says whether the typed title and memo should reach the table.
void TaskEditorTest::keys_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("stores");

    QTest::newRow("memo Ctrl+S, new") << "ABeschreibung" << int(Qt::Key_S) << false << true;
    QTest::newRow("memo Ctrl+B, new") << "ABeschreibung" << int(Qt::Key_B) << false << false;
    QTest::newRow("memo Ctrl+S, existing") << "ABeschreibung" << int(Qt::Key_S) << true << true;
    QTest::newRow("memo Ctrl+B, existing") << "ABeschreibung" << int(Qt::Key_B) << true << false;
    QTest::newRow("spinner Ctrl+S") << "AerledigtP" << int(Qt::Key_S) << false << true;
    // Ctrl+B from inside the priority lookup closes the editor as well as from the memo.
    QTest::newRow("lookup Ctrl+B") << "APrio" << int(Qt::Key_B) << true << false;
    QTest::newRow("date Ctrl+S") << "AErledigt" << int(Qt::Key_S) << true << true;
}

// Ctrl+S stores and Ctrl+B discards, and either one closes the editor without a dialog and leaves
// the dataset in Browse.
void TaskEditorTest::keys() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(bool, existing);
    QFETCH(bool, stores);

    Editor e;
    QVERIFY(e.start());
    if (existing) {
        e.addTask();
        e.form->editTask(e.taskProject());
    } else {
        e.form->newTask(e.taskProject());
    }
    QVERIFY(e.shown());
    e.typeInto("ABezeichnung", QStringLiteral("Neuer Titel"));
    e.typeInto("ABeschreibung", QStringLiteral("Zeile eins"));
    QTest::keyClick(e.get("ABeschreibung"), Qt::Key_Return);
    QTest::keyClick(e.get("ABeschreibung"), Qt::Key_Tab); // the memo takes tabs as text
    QTest::keyClicks(e.get("ABeschreibung"), QStringLiteral("zwei"));
    QWidget* target = e.get(field.toLatin1().constData());
    target->setFocus();
    // The key goes to the focused widget itself, so the test fails if that widget handles the
    // shortcut as text.
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);

    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Browse);
    auto tasks = e.stored();
    // A discarded new task leaves no row, while a discarded edit keeps the stored one; for
    // example, "memo Ctrl+B, new" expects 0 rows and "memo Ctrl+B, existing" expects 1.
    QCOMPARE(tasks->recordCount(), existing || stores ? 1 : 0);
    QCOMPARE(e.dm.Aufgaben.recordCount(), existing || stores ? 1 : 0);
    if (tasks->recordCount() == 0)
        return;
    QCOMPARE(tasks->fieldByName(QStringLiteral("ABezeichnung")).asString(),
             stores ? QStringLiteral("Neuer Titel") : QStringLiteral("Entwurf"));
    QCOMPARE(tasks->fieldByName(QStringLiteral("ABeschreibung")).asString(),
             stores ? QStringLiteral("Zeile eins\n\tzwei") : QStringLiteral("Skizzen"));
}

// Cancel on an existing task: every field as stored, also those written by the save's first
// steps before a No stopped it.
void TaskEditorTest::cancelKeepsStoredValues() {
    Editor e;
    QVERIFY(e.start());
    e.addTask();
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("AVon", QStringLiteral("05.03.2009"));
    // 01.01.2010 lies after the project end, so the scripted No stops the save with the editor
    // still open.
    e.typeInto("ABis", QStringLiteral("01.01.2010"));
    e.typeInto("AerledigtP", QStringLiteral("90"));
    e.env.dialogs().scriptAnswers({Answer::No});
    e.save();
    QVERIFY(e.form->isVisible());
    // This button discards the edit and closes the editor.
    QTest::mouseClick(e.get<QPushButton>("AdvGlowButton1"), Qt::LeftButton);

    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Browse);
    // The check is run on both the freshly read rows and the list's dataset; release hands over
    // the first so it can be deleted in the loop, while the module's own dataset is not deleted.
    for (Dataset* tasks : {e.stored().release(), &e.dm.Aufgaben}) {
        QCOMPARE(storedDate(*tasks, "AVon"), QDate(2009, 3, 2));
        QCOMPARE(storedDate(*tasks, "ABis"), QDate(2009, 3, 20));
        QCOMPARE(tasks->fieldByName(QStringLiteral("AErledigtP")).asInteger(), 30);
        if (tasks != &e.dm.Aufgaben)
            delete tasks;
    }
}

void TaskEditorTest::percentage() {
    Editor e;
    QVERIFY(e.start());
    e.addTask();
    QSignalSpy saved(e.form.get(), &TForm5::saved);

    // Opening sets the value; that is no change by the user.
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("ABezeichnung", QStringLiteral("Entwurf 2"));
    e.save();
    // This first save sends false although editTask set the spinner to 30, because only a change
    // made by the user counts.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.last().first().toBool(), false);

    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("AErledigt", QString());
    // Typing 100 moves the progress bar at once, and AErledigt stays empty and is stored as null.
    e.typeInto("AerledigtP", QStringLiteral("100"));
    QCOMPARE(e.get<QProgressBar>("AdvProgressBar1")->value(), 100);
    QCOMPARE(e.text("AErledigt"), QString());
    e.save();
    QCOMPARE(saved.count(), 2);
    QCOMPARE(saved.last().first().toBool(), true);
    auto tasks = e.stored();
    QCOMPARE(tasks->fieldByName(QStringLiteral("AErledigtP")).asInteger(), 100);
    QVERIFY(tasks->fieldByName(QStringLiteral("AErledigt")).isNull());

    // The arrow keys change it as well.
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    // Key_Down lowers 100 to 99, and that also counts as a change made by the user.
    QTest::keyClick(e.get("AerledigtP"), Qt::Key_Down);
    QCOMPARE(e.get<QProgressBar>("AdvProgressBar1")->value(), 99);
    e.save();
    QCOMPARE(saved.last().first().toBool(), true);
}

// Each distinct name once, empty ones left out; the text of the row stays.
void TaskEditorTest::choices() {
    Editor e;
    QVERIFY(e.start());
    // Two equal names and one empty name check that the choices are made distinct and that empty
    // names are dropped.
    for (const QString& name : {QStringLiteral("hoch"), QStringLiteral(""), QStringLiteral("hoch"),
                                QStringLiteral("niedrig")})
        addRowElsewhere(e.dm, QStringLiteral("Prio"), QStringLiteral("Prio"), name);
    // Reopened so that the lookup's query sees the rows stored elsewhere.
    e.dm.Prioquery.close();
    e.dm.Prioquery.open();
    e.addTask();
    e.dm.Aufgaben.edit();
    // "alt" is not in the Prio table, yet the editor shows it as the task's current text.
    e.dm.Aufgaben.fieldByName(QStringLiteral("APrioBez")).setAsString(QStringLiteral("alt"));
    e.dm.Aufgaben.post();

    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    auto* prio = e.get<LookupField>("APrio");
    // The empty name is dropped, and the second "hoch" adds no further entry.
    QCOMPARE(prio->choices(), (QStringList{QStringLiteral("hoch"), QStringLiteral("niedrig")}));
    QCOMPARE(prio->currentText(), QStringLiteral("alt"));

    // A new name added by the rule is offered at once and stored in the master table.
    e.env.dialogs().scriptAnswers({Answer::Yes});
    // "sofort" is not yet a choice, so leaving the field with Tab asks whether to add it, and the
    // scripted Yes adds it.
    e.typeInto("APrio", QStringLiteral("sofort"));
    QTest::keyClick(e.get("APrio"), Qt::Key_Tab);
    QCOMPARE(e.env.dialogs().shown().size(), 1);
    QCOMPARE(e.env.dialogs().shown().first().title, QStringLiteral("Eingabe existiert nicht!"));
    QVERIFY(prio->choices().contains(QStringLiteral("sofort")));
    // Ctrl+B discards the task, yet the new Prio row stays stored, as the query below shows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    Dataset prios(e.dm.ADOConnection1, QStringLiteral("check"));
    prios.setSql(QStringLiteral("Select * From Prio where Prio='sofort'"));
    prios.open();
    QCOMPARE(prios.recordCount(), 1);
}

// A person's name may hold 255 characters, the task's column 50.
// The text fields take as many characters as their columns hold, and no more.
void TaskEditorTest::textFieldsHoldTheirColumn_data() {
    // field is the widget's object name, column is the task column it is stored in, and holds is
    // how many characters the column takes.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("holds");
    QTest::newRow("title") << "ABezeichnung"
                           << "ABezeichnung" << 255;
    // The priority widget is stored in APrioBez rather than a column of its own name.
    QTest::newRow("priority") << "APrio"
                              << "APrioBez" << 255;
    QTest::newRow("delegate") << "ADelegiert"
                              << "ADelegiert" << 50;
    QTest::newRow("note") << "AVermerk"
                          << "AVermerk" << 255;
}

void TaskEditorTest::textFieldsHoldTheirColumn() {
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(int, holds);
    Editor e;
    QVERIFY(e.start());
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    const QByteArray name = field.toLatin1();
    // Five characters more than the column holds; with "delegate", for example, 55 are typed and
    // 50 are expected in the column.
    e.typeInto(name.constData(), QString(holds + 5, QLatin1Char('q')));
    e.save();
    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    // The surplus is dropped without any dialog, and the save still goes through.
    QCOMPARE(e.stored()->fieldByName(column).asString(), QString(holds, QLatin1Char('q')));
}

// A person's name longer than "Delegiert an:" holds is never cut: pasted it is refused whole,
// chosen from the list it stays whole and saving says why it cannot be stored; no cut name
// reaches the persons.
void TaskEditorTest::longDelegateFitsColumn() {
    Editor e;
    QVERIFY(e.start());
    // "Dr. " plus 56 characters makes 60, ten more than the 50 that ADelegiert takes.
    const QString longName = QStringLiteral("Dr. ") + QString(56, QLatin1Char('x'));
    addRowElsewhere(e.dm, QStringLiteral("HumanResources"), QStringLiteral("Bezeichnung"),
                    longName);
    e.dm.Verantw.close();
    e.dm.Verantw.open();
    // Counts the rows of HumanResources through a dataset of its own, so the check shows whether
    // the save added a person.
    const auto persons = [&] {
        Dataset check(e.dm.ADOConnection1, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select * From HumanResources"));
        check.open();
        return check.recordCount();
    };
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("ABezeichnung", QStringLiteral("Texte"));
    auto* delegate = e.get<LookupField>("ADelegiert");

    e.typeInto("ADelegiert", QStringLiteral("Anna"));
    QGuiApplication::clipboard()->setText(longName);
    // The paste is refused whole: the field keeps "Anna" and a tooltip gives the limit.
    QTest::keyClick(delegate, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(delegate->currentText(), QStringLiteral("Anna"));
    QCOMPARE(QToolTip::text(), QStringLiteral("Das Feld nimmt höchstens 50 Zeichen auf."));

    // Chosen with the arrow key, as the only person there is.
    e.typeInto("ADelegiert", QString());
    // With the text cleared, Down picks the only person in the list and shows the name uncut.
    QTest::keyClick(delegate, Qt::Key_Down);
    QCOMPARE(delegate->currentText(), longName);
    QTest::keyClick(delegate, Qt::Key_Tab);
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    // The save stops with one message that mentions the 50 character limit; the editor stays open
    // and still shows the full name.
    e.save();
    QVERIFY(e.form->isVisible());
    const auto& shown = e.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Orbenta"));
    QVERIFY2(shown.first().text.contains(QStringLiteral("höchstens 50 Zeichen")),
             qPrintable(shown.first().text));
    QCOMPARE(delegate->currentText(), longName);
    QCOMPARE(e.stored()->recordCount(), 0);
    // Still only the one person stored at the start, so no cut name was added to the persons.
    QCOMPARE(persons(), 1);
}

// With no task in the list there is nothing to edit: no row without a project comes about.
void TaskEditorTest::editWithoutRowDoesNothing() {
    Editor e;
    QVERIFY(e.start());
    // With the task list empty, the editor does not open, and the dataset stays in Browse with no
    // row.
    e.form->editTask(e.taskProject());
    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Browse);
    QCOMPARE(e.dm.Aufgaben.recordCount(), 0);
}

void TaskEditorTest::remarksLook() {
    Editor e;
    QVERIFY(e.start());
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    auto* memo = e.get<QPlainTextEdit>("ABeschreibung");
    // The memo uses a fixed-pitch font and wraps at the widget's width.
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    e.typeInto("ABeschreibung", QStringLiteral("siehe https://example.org/a?b=1. Danke"));
    const QTextBlock block = memo->document()->firstBlock();
    const QString link = QStringLiteral("https://example.org/a?b=1");
    // start is where the link begins in the block's text; only a format range that begins there
    // and is exactly as long as the link counts.
    const int start = int(block.text().indexOf(link));
    bool underlined = false;
    // The last underlined range that matches decides, and it must also be drawn in blue.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (range.format.fontUnderline() && range.start == start && range.length == link.size())
            underlined = range.format.foreground().color() == QColor(Qt::blue);
    }
    QVERIFY(underlined);

    // A tab spans as many characters as the tab stop option says.
    memo->setPlainText(QStringLiteral("\tx"));
    // Measures how far the cursor moves across the single tab: the x position after character 1
    // minus the x position at 0.
    const auto tabWidth = [&e, memo](int chars) {
        e.form->setRemarkTabWidth(chars);
        QTextCursor cursor(memo->document());
        const int start = memo->cursorRect(cursor).left();
        cursor.setPosition(1);
        return memo->cursorRect(cursor).left() - start;
    };
    const qreal charWidth = QFontMetricsF(memo->font()).horizontalAdvance(QLatin1Char('x'));
    // In a fixed-pitch font, eight tab characters should span eight widths of 'x', allowing one
    // pixel for rounding; three checks that the option really takes effect.
    QVERIFY(qAbs(tabWidth(8) - 8 * charWidth) <= 1);
    QVERIFY(qAbs(tabWidth(3) - 3 * charWidth) <= 1);
    e.save();
}

void TaskEditorTest::tabOrder() {
    Editor e;
    QVERIFY(e.start());
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    // "alle" is off, and skipped, while the task does not recur.
    const QStringList expected{"ABezeichnung", "APrio",     "ADelegiert",   "AVermerk",
                               "AVon",         "ABis",      "AWV",          "AWiederholung",
                               "AerledigtP",   "AErledigt", "AStundensatz", "ABeschreibung"};
    QStringList walked;
    // One Tab is pressed for each expected field; the field recorded is the one that has the focus
    // before each press.
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        // Walks up the parents, because the focus can sit in a child widget, such as the editor
        // inside a lookup, whose name is not in the list.
        while (focus && !expected.contains(focus->objectName()))
            focus = focus->parentWidget();
        walked << (focus ? focus->objectName() : QStringLiteral("?"));
        // The twelfth Tab lands in the memo and is typed there as text, as checked below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(walked, expected);
    // The memo takes Tab as text; the buttons follow it.
    QCOMPARE(e.get<QPlainTextEdit>("ABeschreibung")->toPlainText(), QStringLiteral("\t"));
    QCOMPARE(e.env.dialogs().shown().size(), 0);
}

// With 45 minutes at the task's rate and 30 minutes at 80, "own rate" 100 gives 0.75 × 100 + 0.5 ×
// 80 = 75 + 40 = 115.
void TaskEditorTest::rate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rate");  // stored afterwards
    QTest::addColumn<QString>("value"); // of the project's time afterwards; empty: refused
    // 45 minutes on the task of the rate 120, 30 on another task, the project's rate 80.
    QTest::newRow("own rate") << "100"
                              << "100"
                              << "115";
    // The comma is the decimal sign: 0.75 × 99.9 + 40 = 74.925 + 40, which is stored as "114,93".
    QTest::newRow("cents") << "99,90"
                           << "99,9"
                           << "114,93";
    // Without a rate of its own, the task uses the project's 80: 75 minutes × 80 / 60 = 100.
    QTest::newRow("none: the project's") << ""
                                         << ""
                                         << "100";
    // Refused rows keep the stored rate of 120 and leave the project's value empty.
    QTest::newRow("letters") << "viel"
                             << "120"
                             << "";
    // A point is not taken as the decimal sign, so "99.90" is refused like letters.
    QTest::newRow("point as decimals") << "99.90"
                                       << "120"
                                       << "";
}

// A task of its own rate: the value of the project's time follows in the same save.
void TaskEditorTest::rate() {
    QFETCH(QString, typed);
    QFETCH(QString, rate);
    QFETCH(QString, value);

    Editor e;
    QVERIFY(e.start());
    Dataset& p = e.dm.Projekte;
    p.edit();
    // The project's rate of 80 is what the other task and a task without a rate of its own use.
    p.fieldByName(QStringLiteral("Stundensatz")).setAsString(QStringLiteral("80"));
    p.post();
    e.addTask();
    // Anr is read right after the post, from the row just stored.
    const int task = e.dm.Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger();
    e.dm.Aufgaben.edit();
    e.dm.Aufgaben.fieldByName(QStringLiteral("AStundensatz")).setAsString(QStringLiteral("120"));
    e.dm.Aufgaben.post();
    e.addTask();
    const int other = e.dm.Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger();
    Dataset times(e.dm.ADOConnection1, QStringLiteral("Zeiten"));
    times.setSql(QStringLiteral("Select * From PRZeiten"));
    times.open();
    // Times are booked on both tasks: 45 minutes on the one with rate 120 and 30 minutes on the
    // other.
    for (const auto& [anr, minutes] : {std::pair{task, 45}, std::pair{other, 30}}) {
        times.append();
        times.fieldByName(QStringLiteral("PRID")).setAsInteger(e.project);
        times.fieldByName(QStringLiteral("AID")).setAsInteger(anr);
        times.fieldByName(QStringLiteral("VonDatum")).setAsDateTime(day(2009, 3, 3));
        // Aufwand is stored as a fraction of a day, so 45 minutes is 45 / 1440 = 0.03125.
        times.fieldByName(QStringLiteral("Aufwand")).setAsDateTime(minutes / 1440.0);
        times.post();
    }
    // The list is opened again and put on its first row, the task with the rate of 120, so
    // editTask opens that one.
    e.openTasks();
    e.dm.Aufgaben.first();

    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    QCOMPARE(e.text("AStundensatz"), QStringLiteral("120"));
    e.typeInto("AStundensatz", typed);
    e.save();

    Dataset check(e.dm.ADOConnection1, QStringLiteral("check"));
    check.setSql(QStringLiteral("Select Stundensatz, Leistungswert From Projects"));
    check.open();
    const QString storedValue = check.fieldByName(QStringLiteral("Leistungswert")).asString();
    auto tasks = e.stored();
    QCOMPARE(tasks->fieldByName(QStringLiteral("AStundensatz")).asString(), rate);
    if (value.isEmpty()) {
        // Refused with the field's own message; the editor stays with what was typed.
        const auto& shown = e.env.dialogs().shown();
        QCOMPARE(shown.size(), 1);
        // The message quotes the refused text; the editor stays open with the text typed, and the
        // project's value stays empty.
        QVERIFY2(shown.first().text.contains(typed), qPrintable(shown.first().text));
        QVERIFY(e.form->isVisible());
        QCOMPARE(e.text("AStundensatz"), typed);
        QCOMPARE(storedValue, QString());
        return;
    }
    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    QCOMPARE(storedValue, value);
}

// "Wiederholung:" chosen by typing its first letter, "alle" by typing the number: the unit
// follows, and the rule is stored; a task with a rule is the first of its series.
void TaskEditorTest::recurrenceRule_data() {
    // letter is typed into the rule combo, every into the count, choice and unit are what should
    // be shown, and stored is the number expected in AWiederholung.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("every");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("stored"); // -1: AWiederholung stays empty

    // The codes go from 1 for daily to 4 for yearly, in the order of the combo's items after
    // "keine".
    QTest::newRow("daily, every 3") << "t"
                                    << "3"
                                    << "täglich"
                                    << "Tage" << 1;
    QTest::newRow("weekly") << "w"
                            << "1"
                            << "wöchentlich"
                            << "Wochen" << 2;
    QTest::newRow("monthly, every 12") << "m"
                                       << "12"
                                       << "monatlich"
                                       << "Monate" << 3;
    QTest::newRow("yearly, every 99") << "j"
                                      << "99"
                                      << "jährlich"
                                      << "Jahre" << 4;
    // "keine" keeps the count field off, so nothing is typed into it and the stored rule stays 0.
    QTest::newRow("none") << "k"
                          << ""
                          << "keine"
                          << "" << -1;
}

void TaskEditorTest::recurrenceRule() {
    QFETCH(QString, letter);
    QFETCH(QString, every);
    QFETCH(QString, choice);
    QFETCH(QString, unit);
    QFETCH(int, stored);

    Editor e;
    QVERIFY(e.start());
    // The default start date comes from this clock, 02.03.2009.
    const FixedClock clock(QDateTime(QDate(2009, 3, 2), QTime(9, 0)));
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    auto* rule = e.get<QComboBox>("AWiederholung");
    auto* everyField = e.get<QSpinBox>("AWiederholungAlle");
    auto* unitLabel = e.get<QLabel>("AWiederholungEinheit");
    QStringList choices;
    for (int i = 0; i < rule->count(); ++i)
        choices << rule->itemText(i);
    QCOMPARE(choices, (QStringList{"keine", "täglich", "wöchentlich", "monatlich", "jährlich"}));
    QCOMPARE(rule->currentText(), QStringLiteral("keine"));
    QVERIFY(!everyField->isEnabled());
    QCOMPARE(unitLabel->text(), QString());

    e.typeInto("ABezeichnung", QStringLiteral("Umsatzsteuer"));
    e.typeInto("AWV", QStringLiteral("10.03.2009"));
    rule->setFocus();
    // End moves to the last item first, so typing the letter has to pick the choice by its first
    // letter.
    QTest::keyClick(rule, Qt::Key_End); // start from another choice than the one typed
    QTest::keyClicks(rule, letter);
    QCOMPARE(rule->currentText(), choice);
    QCOMPARE(unitLabel->text(), unit);
    // The count field is enabled only for a choice that recurs.
    QCOMPARE(everyField->isEnabled(), stored > 0);
    if (!every.isEmpty())
        e.typeInto("AWiederholungAlle", every);
    e.save();

    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    auto tasks = e.stored();
    QCOMPARE(tasks->recordCount(), 1);
    const int anr = tasks->fieldByName(QStringLiteral("Anr")).asInteger();
    if (stored < 0) {
        // With no rule, ASerie stays null.
        QVERIFY(tasks->fieldByName(QStringLiteral("AWiederholung")).asInteger() == 0);
        QVERIFY(tasks->fieldByName(QStringLiteral("ASerie")).isNull());
        return;
    }
    QCOMPARE(tasks->fieldByName(QStringLiteral("AWiederholung")).asInteger(), stored);
    QCOMPARE(tasks->fieldByName(QStringLiteral("AWiederholungAlle")).asInteger(), every.toInt());
    // A recurring task starts its own series, so ASerie holds its own Anr.
    QCOMPARE(tasks->fieldByName(QStringLiteral("ASerie")).asInteger(), anr);

    // Opened again, the editor shows the rule stored.
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    QCOMPARE(rule->currentText(), choice);
    QCOMPARE(everyField->value(), every.toInt());
    QCOMPARE(unitLabel->text(), unit);
}

void TaskEditorTest::recurringTaskNeedsADate() {
    Editor e;
    QVERIFY(e.start());
    QSignalSpy closed(e.form.get(), &TForm5::closed);
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("ABezeichnung", QStringLiteral("Ablage"));
    // Clearing AVon leaves all three dates that move forward empty, since ABis and AWV are empty
    // on a new task.
    e.typeInto("AVon", QString());
    // Typing "w" chooses the weekly rule, stored later as 2.
    QTest::keyClicks(e.get("AWiederholung"), QStringLiteral("w"));
    e.save();

    const auto& shown = e.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Error);
    QCOMPARE(shown.first().title, QStringLiteral("Wiederholung"));
    QCOMPARE(shown.first().text,
             QStringLiteral("Eine Aufgabe, die sich wiederholt, braucht ein Datum, das "
                            "weiterrückt: Von, Bis oder Wiedervorlage."));
    QVERIFY(e.form->isVisible());
    QCOMPARE(closed.count(), 0);
    // The error puts the focus on AWV, and the task is not stored.
    QCOMPARE(QApplication::focusWidget(), e.get("AWV"));
    QCOMPARE(e.dm.Aufgaben.state(), Dataset::State::Insert);
    QCOMPARE(e.stored()->recordCount(), 0);

    // An end date alone will do.
    e.typeInto("ABis", QStringLiteral("31.03.2009"));
    e.save();
    QVERIFY(!e.form->isVisible());
    auto tasks = e.stored();
    QCOMPARE(tasks->recordCount(), 1);
    QCOMPARE(storedDate(*tasks, "ABis"), QDate(2009, 3, 31));
    QCOMPARE(tasks->fieldByName(QStringLiteral("AWiederholung")).asInteger(), 2);
}

// A weekly task given its done date: the next week's task is stored with it; the rule changed on
// that one holds for the task after it.
void TaskEditorTest::markingDoneAddsTheNextTask() {
    Editor e;
    QVERIFY(e.start());
    const FixedClock clock(QDateTime(QDate(2009, 3, 2), QTime(9, 0)));
    QSignalSpy renewed(e.form.get(), &TForm5::renewed);
    e.form->newTask(e.taskProject());
    QVERIFY(e.shown());
    e.typeInto("ABezeichnung", QStringLiteral("Wochenbericht"));
    // The date is typed without leading zeros and is still read as 06.03.2009.
    e.typeInto("AWV", QStringLiteral("6.3.2009"));
    QTest::keyClicks(e.get("AWiederholung"), QStringLiteral("w"));
    e.save();
    QVERIFY(!e.form->isVisible());
    // A new recurring task that is not yet done does not emit renewed.
    QCOMPARE(renewed.count(), 0);
    const int first = e.dm.Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger();

    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    // Setting the done date on the weekly task stores the next task along with it in the same
    // save.
    e.typeInto("AErledigt", QStringLiteral("06.03.2009"));
    e.save();
    QVERIFY(!e.form->isVisible());
    QCOMPARE(renewed.count(), 1);
    // renewed carries the new task's Anr; takeFirst empties the spy, so the count below only
    // reflects later saves.
    const int second = renewed.takeFirst().first().toInt();
    QVERIFY(second > first);

    auto tasks = e.stored();
    QCOMPARE(tasks->recordCount(), 2);
    tasks->moveTo(0);
    QCOMPARE(tasks->fieldByName(QStringLiteral("Anr")).asInteger(), first);
    QCOMPARE(storedDate(*tasks, "AErledigt"), QDate(2009, 3, 6));
    QCOMPARE(storedDate(*tasks, "AWV"), QDate(2009, 3, 6));
    tasks->moveTo(1);
    QCOMPARE(tasks->fieldByName(QStringLiteral("ABezeichnung")).asString(),
             QStringLiteral("Wochenbericht"));
    // The next task moves forward by one week: AVon from 02.03 to 09.03 and AWV from 06.03 to
    // 13.03; its done date is empty and it stays in the first task's series.
    QCOMPARE(storedDate(*tasks, "AVon"), QDate(2009, 3, 9));
    QCOMPARE(storedDate(*tasks, "AWV"), QDate(2009, 3, 13));
    QVERIFY(tasks->fieldByName(QStringLiteral("AErledigt")).isNull());
    QCOMPARE(tasks->fieldByName(QStringLiteral("ASerie")).asInteger(), first);

    // Saving the done task again adds nothing.
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    // Changing another field of a task that is already done emits no renewed and adds no third
    // row.
    e.typeInto("AVermerk", QStringLiteral("erledigt"));
    e.save();
    QCOMPARE(renewed.count(), 0);
    QCOMPARE(e.stored()->recordCount(), 2);

    // The next one, every two weeks from now on.
    e.openTasks();
    // The list is reopened and put on its last row, the task added by the renewal.
    e.dm.Aufgaben.last();
    e.form->editTask(e.taskProject());
    QVERIFY(e.shown());
    QCOMPARE(e.text("AWV"), QStringLiteral("13.03.2009"));
    QCOMPARE(e.get<QComboBox>("AWiederholung")->currentText(), QStringLiteral("wöchentlich"));
    // Changing the count on this task applies to the task that comes after it.
    e.typeInto("AWiederholungAlle", QStringLiteral("2"));
    e.typeInto("AErledigt", QStringLiteral("13.03.2009"));
    e.save();
    QCOMPARE(renewed.count(), 1);
    tasks = e.stored();
    QCOMPARE(tasks->recordCount(), 3);
    tasks->moveTo(2);
    // Moving by two weeks: AVon goes from 09.03 to 23.03 and AWV from 13.03 to 27.03, and the
    // count of 2 is passed on.
    QCOMPARE(storedDate(*tasks, "AVon"), QDate(2009, 3, 23));
    QCOMPARE(storedDate(*tasks, "AWV"), QDate(2009, 3, 27));
    QCOMPARE(tasks->fieldByName(QStringLiteral("AWiederholungAlle")).asInteger(), 2);
    QCOMPARE(e.env.dialogs().shown().size(), 0);
}

ORBENTA_TEST_MAIN(TaskEditorTest)
#include "tst_taskeditor.moc"
