#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "masterdata/entrydialog.h"
#include "projects/projecteditor.h"
#include "tasks/taskeditor.h"
#include "testsupport.h"
#include "timerec/efforttotals.h"
#include "timerec/timeentryeditor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

using Answer = MessageDialogs::Answer;

namespace {

// Compared in full with the text of the one recorded dialog, so any other wording fails the tests.
const QString ChangedQuestion = QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                               "Benutzer geändert. Ihre Änderungen trotzdem "
                                               "speichern?");
const QString DeletedMessage =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht.");

// Converts a calendar date to the double that DateTimeValue uses, the form insert writes through
// setAsDateTime.
double day(int y, int m, int d) {
    return DateTimeValue::fromDate(QDate(y, m, d));
}

// Selects which editor a data row opens and which dataset and table the helpers below pick.
enum class Editor { Project, Task, TimeEntry };

} // namespace

// Registered with the metatype system so Editor can be a QTest data column read back with QFETCH;
// the macro stands at global scope, outside the anonymous namespaces.
Q_DECLARE_METATYPE(Editor)

namespace {

// Two users' data modules on one database, each with its own connection: one project from
// 01.06.2009 to 30.06.2009 with the tasks "Entwurf" and "Umsetzung" and one time entry of an
// hour on "Entwurf" (23.06.2009, 08:00 to 09:00). "Mine" shows an editor over a shown main
// window; "other" is the second user's program.
struct TwoUsers {
    TestEnvironment env;
    Tdm mine{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    // other gets mine's connection string only in start; until then its connection is not open.
    Tdm other{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget mainWindow;
    // Owns the open editor, which also has mainWindow as parent. Declared after mainWindow, it is
    // destroyed first, so the editor is deleted and leaves its parent before mainWindow deletes
    // its children.
    std::unique_ptr<EntryDialog> form;
    // Keys of the rows start inserts, 0 until then.
    int project = 0;
    int entwurf = 0;
    int umsetzung = 0;
    int entry = 0;

    // Appends one row to the whole table through my connection, sets the given columns and posts
    // it.
    int insert(const QString& table, const QList<QPair<QString, QVariant>>& values) {
        Dataset data(mine.ADOConnection1, QStringLiteral("fill"));
        data.setSql(QStringLiteral("Select * From ") + table);
        data.open();
        data.append();
        for (const auto& [column, value] : values) {
            // The variant's type picks the setter. Doubles are date-time values, with times of day
            // and durations as fractions of a day (1.0 / 24 being an hour). Ints are integers, and
            // anything else, including the string literals, is text.
            if (value.typeId() == QMetaType::Double)
                data.fieldByName(column).setAsDateTime(value.toDouble());
            else if (value.typeId() == QMetaType::Int)
                data.fieldByName(column).setAsInteger(value.toInt());
            else
                data.fieldByName(column).setAsString(value.toString());
        }
        data.post();
        // The first column after posting is taken as the new row's key, which the callers keep for
        // the links and filters below.
        return data.field(0).asInteger();
    }

    bool start() {
        env.connectDataModule(mine);
        other.ADOConnection1.setConnectionString(env.connectionString());
        other.ADOConnection1.open();
        project = insert(QStringLiteral("Projects"), {{QStringLiteral("Pojektnummer"), "P-1"},
                                                      {QStringLiteral("Bezeichnung"), "Altbau"},
                                                      {QStringLiteral("Von"), day(2009, 6, 1)},
                                                      {QStringLiteral("Bis"), day(2009, 6, 30)},
                                                      {QStringLiteral("Archiv"), 0}});
        // AGesamtZeit of 1.0 / 24 matches the one-hour entry below, so the stored task total
        // agrees with its time entries from the start.
        entwurf = insert(QStringLiteral("Aufgaben"), {{QStringLiteral("AProjectnr"), project},
                                                      {QStringLiteral("ABezeichnung"), "Entwurf"},
                                                      {QStringLiteral("AGesamtZeit"), 1.0 / 24}});
        umsetzung =
            insert(QStringLiteral("Aufgaben"), {{QStringLiteral("AProjectnr"), project},
                                                {QStringLiteral("ABezeichnung"), "Umsetzung"}});
        // 08:00 to 09:00 is stored as 8.0 / 24 and 9.0 / 24; Aufwand is their difference, 1.0 /
        // 24.
        entry = insert(QStringLiteral("PRZeiten"), {{QStringLiteral("PRID"), project},
                                                    {QStringLiteral("AID"), entwurf},
                                                    {QStringLiteral("ABezeichnung"), "Entwurf"},
                                                    {QStringLiteral("Bezeichnung"), "Skizzen"},
                                                    {QStringLiteral("VonDatum"), day(2009, 6, 23)},
                                                    {QStringLiteral("VonUhrzeit"), 8.0 / 24},
                                                    {QStringLiteral("BisDatum"), day(2009, 6, 23)},
                                                    {QStringLiteral("BisUhrzeit"), 9.0 / 24},
                                                    {QStringLiteral("Aufwand"), 1.0 / 24}});
        // Both modules open the same masters and lists, so my editor and the other user's edits
        // act on separate datasets over the same records.
        for (Tdm* dm : {&mine, &other}) {
            for (Dataset* master : {&dm->Typen, &dm->Auftraggeber, &dm->Kategorien, &dm->Prioquery,
                                    &dm->Status, &dm->Verantw})
                master->open();
            dm->Projekte.setSql(QStringLiteral("Select * from Projects"));
            dm->Projekte.open();
            // Tasks are limited to the project and ordered by Anr, so "Entwurf", inserted first,
            // comes before "Umsetzung".
            dm->Aufgaben.setSql(QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                                QString::number(project) + QStringLiteral(" order by Anr"));
            dm->Aufgaben.open();
            dm->Time.setSql(QStringLiteral("Select * From PRZeiten where PRID=") +
                            QString::number(project));
            dm->Time.open();
        }
        // The editors are parented to this shown window, and the dialogs use it as their owner;
        // start fails if it never becomes the active window.
        mainWindow.resize(1000, 700);
        mainWindow.show();
        env.dialogs().setMainWindow(&mainWindow);
        return QTest::qWaitForWindowActive(&mainWindow);
    }

    // My editor on the stored row.
    bool open(Editor editor) {
        switch (editor) {
        case Editor::Project: {
            // Each case parents the new editor to mainWindow and hands it to form, which deletes
            // any earlier editor. Only then is the editor's edit entry point called on mine's
            // current row.
            auto* projects = new TForm3(mine, &mainWindow);
            form.reset(projects);
            projects->editProject();
            break;
        }
        case Editor::Task: {
            auto* tasks = new TForm5(mine, &mainWindow);
            form.reset(tasks);
            tasks->editTask(TaskProject::fromCurrentRow(mine.Projekte));
            break;
        }
        case Editor::TimeEntry: {
            auto* times = new TForm6(mine, &mainWindow);
            form.reset(times);
            times->editEntry();
            break;
        }
        }
        // Succeeds once the editor is the active window, so keys typed afterwards reach it.
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); });
    }
    // The other user's dataset of the row my editor edits, and its table.
    Dataset& othersRow(Editor editor) {
        // Returns the other module's open dataset; its current row is the one the other user edits
        // or deletes.
        return editor == Editor::Project ? other.Projekte
               : editor == Editor::Task  ? other.Aufgaben
                                         : other.Time;
    }
    // The rows of the table my editor edits, in the order they were added.
    static QString rowsOf(Editor editor) {
        // The fixture's row comes first in each order, so reading the first row of these queries
        // reads it. For tasks that row is "Entwurf", ahead of "Umsetzung".
        return editor == Editor::Project ? QStringLiteral("Select * From Projects order by Nr")
               : editor == Editor::Task  ? QStringLiteral("Select * From Aufgaben order by Anr")
                                         : QStringLiteral("Select * From PRZeiten order by ID");
    }
    // The other user changes one column of the row and saves it.
    void otherSaves(Editor editor, const QString& column, const QString& text) {
        // Edits, sets and posts on the other connection, so the stored row changes after my editor
        // loaded it.
        Dataset& row = othersRow(editor);
        row.edit();
        row.fieldByName(column).setAsString(text);
        row.post();
    }

    template <typename W = QWidget> W* get(const QString& name) {
        // Finds a widget of the editor by object name; the result is null if no child of that type
        // and name exists.
        return form->findChild<W*>(name);
    }
    void typeInto(const QString& name, const QString& text) {
        QWidget* field = get(name);
        field->setFocus(Qt::TabFocusReason);
        // Ctrl+A selects what the field shows, so the typed text replaces it instead of being
        // added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    QString shownText(const QString& name) {
        // Line edits are tried first; any other name is read as a QPlainTextEdit.
        if (auto* line = get<QLineEdit>(name))
            return line->text();
        return get<QPlainTextEdit>(name)->toPlainText();
    }
    // Sends Ctrl+S to whatever has focus, normally the field last typed into, as a user would
    // press it.
    void save() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); }

    // A stored value, read afresh.
    std::unique_ptr<Dataset> stored(const QString& sql) {
        // A new dataset on my connection, so the value comes from the database and not from the
        // lists opened in start. The caller owns it and closes it by dropping the pointer.
        auto check = std::make_unique<Dataset>(mine.ADOConnection1, QStringLiteral("check"));
        check->setSql(sql);
        check->open();
        return check;
    }
    QString stored(Editor editor, const QString& column) {
        return stored(rowsOf(editor))->fieldByName(column).asString();
    }
    double taskTotal(int anr) {
        // The task's AGesamtZeit as a fraction of a day, so one hour reads 1.0 / 24.
        return stored(QStringLiteral("Select * From Aufgaben where Anr=") + QString::number(anr))
            ->fieldByName(QStringLiteral("AGesamtZeit"))
            .asDateTime();
    }
};

} // namespace

class TwoUsersTest : public QObject {
    Q_OBJECT
private slots:
    void changedMeanwhile_data();
    void changedMeanwhile();
    void totalWrittenMeanwhileIsNoConflict();
    void deletedMeanwhile_data();
    void deletedMeanwhile();
    void entryMovedMeanwhileKeepsBothTotals();
};

void TwoUsersTest::changedMeanwhile_data() {
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("myColumn");
    QTest::addColumn<QString>("othersColumn");
    QTest::addColumn<QString>("othersText");
    QTest::addColumn<bool>("storeMine");
    const auto rows = [](const char* name, Editor editor, const char* field, const char* mine,
                         const char* others, const char* text) {
        for (const bool yes : {true, false})
            QTest::addRow("%s, %s", name, yes ? "Ja" : "Nein")
                << editor << QString::fromUtf8(field) << QString::fromUtf8(mine)
                << QString::fromUtf8(others) << QString::fromUtf8(text) << yes;
    };
    rows("Projekt", Editor::Project, "PrNummer", "Pojektnummer", "Bezeichnung", "Neubau");
    rows("Aufgabe", Editor::Task, "ABezeichnung", "ABezeichnung", "AVermerk", "dringend");
    rows("Zeiterfassung", Editor::TimeEntry, "DBLUEdit1", "Bezeichnung", "Bearbeiter", "Ben Ott");
}

// Yes stores only my changed column and keeps the other user's; No stores nothing of mine and
// keeps the editor open with what I typed, ready to be saved again.
void TwoUsersTest::changedMeanwhile() {
    QFETCH(Editor, editor);
    QFETCH(QString, field);
    QFETCH(QString, myColumn);
    QFETCH(QString, othersColumn);
    QFETCH(QString, othersText);
    QFETCH(bool, storeMine);
    TwoUsers u;
    QVERIFY(u.start());
    // Read before the editor opens, to show later that No left my column as it was.
    const QString before = u.stored(editor, myColumn);
    QVERIFY(u.open(editor));
    // The other user saves after my editor loaded the row, which turns my next save into a
    // conflict.
    u.otherSaves(editor, othersColumn, othersText);

    u.typeInto(field, QStringLiteral("Meins"));
    // The single scripted answer is consumed by the question the save raises.
    u.env.dialogs().scriptAnswers({storeMine ? Answer::Yes : Answer::No});
    u.save();
    const auto& shown = u.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::YesNoQuestion);
    QCOMPARE(shown.first().text, ChangedQuestion);
    // Holds for both answers: my save never overwrites the other user's column.
    QCOMPARE(u.stored(editor, othersColumn), othersText);

    if (storeMine) {
        QVERIFY(u.form->isHidden());
        QCOMPARE(u.stored(editor, myColumn), QStringLiteral("Meins"));
        // My list shows the row as it is stored now, the other user's change included.
        Dataset& mine = editor == Editor::Project ? u.mine.Projekte
                        : editor == Editor::Task  ? u.mine.Aufgaben
                                                  : u.mine.Time;
        QCOMPARE(mine.fieldByName(othersColumn).asString(), othersText);
        return;
    }
    QVERIFY(u.form->isVisible());
    QCOMPARE(u.shownText(field), QStringLiteral("Meins"));
    QCOMPARE(u.stored(editor, myColumn), before);

    // Saving again asks again; now Yes.
    u.env.dialogs().clearShown();
    u.env.dialogs().scriptAnswers({Answer::Yes});
    u.save();
    QCOMPARE(u.env.dialogs().shown().size(), 1);
    QVERIFY(u.form->isHidden());
    QCOMPARE(u.stored(editor, myColumn), QStringLiteral("Meins"));
    QCOMPARE(u.stored(editor, othersColumn), othersText);
}

// The other user's time entry wrote the totals of project and task: that is the program's
// doing, not a change to what my editor shows.
void TwoUsersTest::totalWrittenMeanwhileIsNoConflict() {
    TwoUsers u;
    QVERIFY(u.start());
    QVERIFY(u.open(Editor::Project));
    // As the other program stores the project total after an entry.
    u.otherSaves(Editor::Project, QStringLiteral("GesamtZeit"), QStringLiteral("02:00"));

    // PrBudget stores to Budget, a column the other user did not touch.
    u.typeInto(QStringLiteral("PrBudget"), QStringLiteral("500"));
    u.save();
    QVERIFY(u.form->isHidden());
    // No dialog at all: a changed GesamtZeit alone is not reported as a conflict.
    QCOMPARE(u.env.dialogs().shown().size(), 0);
    QCOMPARE(u.stored(Editor::Project, QStringLiteral("Budget")), QStringLiteral("500"));
    // The other user's total survives, both in the database and in my project list.
    QCOMPARE(u.stored(Editor::Project, QStringLiteral("GesamtZeit")), QStringLiteral("02:00"));
    QCOMPARE(u.mine.Projekte.fieldByName(QStringLiteral("GesamtZeit")).asString(),
             QStringLiteral("02:00"));
}

void TwoUsersTest::deletedMeanwhile_data() {
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QString>("field");
    // field names the widget the long text is typed into; shownText reads it back after the failed
    // save.
    QTest::newRow("Projekt") << Editor::Project << QStringLiteral("DBAdvMemo1");
    QTest::newRow("Aufgabe") << Editor::Task << QStringLiteral("ABeschreibung");
    QTest::newRow("Zeiterfassung") << Editor::TimeEntry << QStringLiteral("DBAdvMemo1");
}

// The message, the editor open with everything typed so it can be copied, and "A&bbrechen"
// closing it.
void TwoUsersTest::deletedMeanwhile() {
    QFETCH(Editor, editor);
    QFETCH(QString, field);
    TwoUsers u;
    QVERIFY(u.start());
    QVERIFY(u.open(editor));
    // The other user deletes the row through its own dataset after my editor loaded it.
    u.othersRow(editor).deleteRecord();

    const QString typed = QStringLiteral("Lange Notiz, die nicht verloren gehen darf");
    u.typeInto(field, typed);
    u.save();
    const auto& shown = u.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, DeletedMessage);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Message);
    QVERIFY(u.form->isVisible());
    QCOMPARE(u.shownText(field), typed);
    // Only the deleted row is gone. For tasks "Umsetzung" remains as one row, while projects and
    // time entries had one row each.
    QCOMPARE(u.stored(TwoUsers::rowsOf(editor))->recordCount(), editor == Editor::Task ? 1 : 0);

    // Found by object name and its caption checked, so the test clicks the button the user sees as
    // "A&bbrechen".
    auto* cancel = u.get<QPushButton>(QStringLiteral("AdvGlowButton1"));
    QCOMPARE(cancel->text(), QStringLiteral("A&bbrechen"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(u.form->isHidden());
    // Closing after the deletion message raises no further dialog; the record still holds the
    // single message.
    QCOMPARE(u.env.dialogs().shown().size(), 1);
}

// The other user moved my entry to another task; I lengthen it and store it over that change:
// the task it stays on gets the new effort, the task it left none.
void TwoUsersTest::entryMovedMeanwhileKeepsBothTotals() {
    TwoUsers u;
    QVERIFY(u.start());
    QVERIFY(u.open(Editor::TimeEntry));
    Dataset& theirs = u.other.Time;
    theirs.edit();
    // The other user moves the entry to "Umsetzung" and then rewrites both task totals. That
    // leaves Entwurf at 0 and Umsetzung at 1.0 / 24 before my save.
    theirs.fieldByName(QStringLiteral("AID")).setAsInteger(u.umsetzung);
    theirs.fieldByName(QStringLiteral("ABezeichnung")).setAsString(QStringLiteral("Umsetzung"));
    theirs.post();
    EffortTotals(u.other).update({u.umsetzung, u.entwurf}, u.project);
    QCOMPARE(u.taskTotal(u.entwurf), 0.0);
    QCOMPARE(u.taskTotal(u.umsetzung), 1.0 / 24);

    // The end from 09:00 to 11:00, digit by digit.
    QWidget* end = u.get(QStringLiteral("AdvDateTimePicker2"));
    end->setFocus(Qt::TabFocusReason);
    // The digits go into the end picker, and Tab leaves it before Ctrl+S is sent.
    QTest::keyClicks(end, QStringLiteral("110000"));
    QTest::keyClick(end, Qt::Key_Tab);
    // Storing over the other user's change raises the changed-row question once; Yes stores it.
    u.env.dialogs().scriptAnswers({Answer::Yes});
    u.save();
    QVERIFY(u.form->isHidden());
    QCOMPARE(u.env.dialogs().shown().size(), 1);

    // The table holds only the one entry, so the first row read is it.
    auto stored = u.stored(QStringLiteral("Select * From PRZeiten"));
    // The task stays the other user's "Umsetzung", since my editor did not change it. The effort
    // is now 08:00 to 11:00, 3.0 / 24.
    QCOMPARE(stored->fieldByName(QStringLiteral("AID")).asInteger(), u.umsetzung);
    QCOMPARE(stored->fieldByName(QStringLiteral("Aufwand")).asDateTime(), 3.0 / 24);
    // Umsetzung's total carries the new effort, and Entwurf, which my editor had opened with,
    // keeps 0.
    QCOMPARE(u.taskTotal(u.umsetzung), 3.0 / 24);
    QCOMPARE(u.taskTotal(u.entwurf), 0.0);
}

ORBENTA_TEST_MAIN(TwoUsersTest)

#include "tst_twousers.moc"
