/*
 * Drives the running program through its menus, toolbar buttons and keyboard to check how the time
 * entry editor is wired to the project overview, the task list and the time list. Each test starts
 * a Program on a freshly written fixture database (or an empty one), moves a list to a known row,
 * opens the editor from a menu action or button, and fills editor fields found by object name. It
 * then checks both what a separate query reads back from the database and what the lists behind
 * the editor show afterwards. Ctrl+S saves and Ctrl+B closes the editor; both are sent to
 * whichever widget has focus, so they reach the editor only while one of its fields is focused.
 */
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "projects/projectlist.h"
#include "tasks/tasklist.h"
#include "timerec/taskchoice.h"
#include "timerec/timeentryeditor.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using Answer = MessageDialogs::Answer;

namespace {

// The program started on the fixture, the overview showing.
struct Program : StartedProgram {
    // With rows, the fixture is written and its keys kept, so tests can compare against known
    // project keys and task counts; without, only an empty database is created so every list
    // starts with no rows. The result is whether the program launched.
    bool start(bool withRows = true) {
        if (withRows)
            keys = writeFixture(env);
        else
            env.createDatabase();
        return launch();
    }
    TForm6& editor() { return program->timeEditor(); }
    int page() { return window().AdvToolBarPager1()->activePage(); }
    // Waits (QTest::qWaitFor's default timeout) until the editor is the active window; false if it
    // never becomes so, which the callers turn into a failed check.
    bool editorShown() {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &editor(); });
    }
    // The name must be an object name inside the editor; an unknown name gives a null pointer.
    template <typename W = QWidget> W* field(const char* name) {
        return editor().findChild<W*>(QLatin1String(name));
    }
    void typeInto(const char* name, const QString& text) {
        QWidget* widget = field(name);
        // Focus comes first so the key clicks go to this widget, and the focused field is also
        // where a later save shortcut lands.
        widget->setFocus(Qt::TabFocusReason);
        // Ctrl+A selects what the field already holds, so the typed text replaces it instead of
        // being added to it.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(widget, text);
    }
    // Sent to the focused widget rather than the editor, so a field of the editor must have focus;
    // typeInto leaves it there.
    void save() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); }
    // Moves the current row of the list's dataset to the row whose field has the text.
    bool select(Dataset& data, const char* column, const QString& text) {
        const int index = data.fieldIndex(QLatin1String(column));
        // A linear scan where the first matching row wins; when none matches the dataset's current
        // row is left as it was and false comes back.
        for (int row = 0; row < data.recordCount(); ++row) {
            if (data.text(row, index) == text) {
                data.moveTo(row);
                return true;
            }
        }
        return false;
    }
    QString stored(const QString& sql, const char* column) {
        // A dataset of its own on the same connection, so the check reads what was written rather
        // than rows cached in the program's lists.
        Dataset check(dm().ADOConnection1, QStringLiteral("check"));
        check.setSql(sql);
        check.open();
        // An empty string when the query finds no row, else the column of the first row.
        return check.isEmpty() ? QString() : check.fieldByName(QLatin1String(column)).asString();
    }
    double taskTotal(const QString& title) {
        Dataset check(dm().ADOConnection1, QStringLiteral("check"));
        // The title goes into the SQL as it is.
        check.setSql(QStringLiteral("Select * From Aufgaben where ABezeichnung='%1'").arg(title));
        check.open();
        // The total is read as a date-time number, counted in days, so two hours come back as 2.0
        // / 24.
        return check.fieldByName(QStringLiteral("AGesamtZeit")).asDateTime();
    }
};

} // namespace

// One slot per wiring path; each builds its own Program so no state carries over between tests.
class TimeWiringTest : public QObject {
    Q_OBJECT
private slots:
    void addFromTheOverview();
    void addFromAnEmptyOverviewDoesNothing();
    void addFromTheTaskList_data();
    void addFromTheTaskList();
    void cancelFromTheTaskListKeepsItsTasks();
    void timePageToolBar();
    void openFromTheTaskList();
};

// The overview's function menu item opens the editor for the selected project; the saved entry is
// stored under that project and the overview's total updates.
void TimeWiringTest::addFromTheOverview() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Jahresabschluss")));
    QAction* add = p.window().projectList()->PMenu_Functions()->findChild<QAction*>(
        QStringLiteral("MenuItem8"));
    QVERIFY(add);
    add->trigger();
    QVERIFY(p.editorShown());
    // Over the overview, for the project selected there; both lists loaded for it.
    QCOMPARE(p.page(), 0);
    QCOMPARE(p.editor().windowTitle(),
             QStringLiteral("Zeiterfassung zu Projekt: 'Jahresabschluss'"));
    // The time list's query is narrowed to the chosen project's key.
    QCOMPARE(p.dm().Time.sql().value(0),
             QStringLiteral("Select * From PRZeiten where PRID=%1").arg(p.keys.closingProject));
    QCOMPARE(p.dm().Time.recordCount(), 2); // Sichtung and the new row
    // The task choice offers only that project's one task.
    QCOMPARE(p.field<QComboBox>("DBLookupComboBox1")->count(), 1);
    QCOMPARE(p.field<QComboBox>("DBLookupComboBox1")->itemText(0), QStringLiteral("Belege"));

    p.typeInto("DBLUEdit1", QStringLiteral("Abstimmung"));
    // A start and an end date one day apart; the overview's total is then expected to read 24:00.
    p.typeInto("DatumVon", QStringLiteral("05.03.2009"));
    p.typeInto("DatumBis", QStringLiteral("06.03.2009"));
    p.save();
    QVERIFY(!p.editor().isVisible());
    // No message dialog was shown, so the save went through without a question or warning.
    QCOMPARE(p.env.dialogs().shown().size(), 0);
    QCOMPARE(
        p.stored(QStringLiteral("Select * From PRZeiten where Bezeichnung='Abstimmung'"), "PRID"),
        QString::number(p.keys.closingProject));
    // The overview shows the new project total at once.
    QCOMPARE(p.dm().Projekte.fieldByName(QStringLiteral("GesamtZeit")).asString(),
             QStringLiteral("24:00"));
    // After the refresh the overview still stands on the same project.
    QCOMPARE(p.dm().Projekte.fieldByName(QStringLiteral("Bezeichnung")).asString(),
             QStringLiteral("Jahresabschluss"));
}

// With no project rows, the same menu item opens nothing and asks nothing.
void TimeWiringTest::addFromAnEmptyOverviewDoesNothing() {
    Program p;
    QVERIFY(p.start(false));
    QCOMPARE(p.dm().Projekte.recordCount(), 0);
    p.window()
        .projectList()
        ->PMenu_Functions()
        ->findChild<QAction*>(QStringLiteral("MenuItem8"))
        ->trigger();
    QVERIFY(!p.editor().isVisible());
    QCOMPARE(p.env.dialogs().shown().size(), 0);
}

void TimeWiringTest::addFromTheTaskList_data() {
    // Whether the task list shows done tasks, the task to start from, the text the editor's task
    // choice shows for it, and the task list's row count.
    QTest::addColumn<bool>("showDone"); // "erledigte Aufgaben anzeigen"
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("chosen"); // what the task choice shows
    QTest::addColumn<int>("listed");     // the task list after saving
    // Only open tasks listed: two rows.
    QTest::newRow("open tasks") << false << "Umsetzung"
                                << "Umsetzung" << 2;
    // Done tasks listed as well: three rows, one more than the open ones.
    QTest::newRow("all tasks") << true << "Umsetzung"
                               << "Umsetzung" << 3;
    // Not among the choices, yet the entry carries it and its title.
    QTest::newRow("a done task") << true << "Angebot"
                                 << "Angebot (erledigt)" << 3;
}

void TimeWiringTest::addFromTheTaskList() {
    QFETCH(bool, showDone);
    QFETCH(QString, task);
    QFETCH(QString, chosen);
    QFETCH(int, listed);
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")));
    p.window().navigation()->openAt(PageToolBar::Todos);
    if (showDone)
        QTest::mouseClick(p.window().taskList()->AdvOfficeCheckBox1(), Qt::LeftButton);
    QVERIFY(p.select(p.dm().Aufgaben, "ABezeichnung", task));
    QAction* add =
        menuEntry(p.window().taskList()->PMenu_ToDos(), QStringLiteral("Zeiterfassung hinzufügen"));
    QVERIFY(add);
    add->trigger();
    QVERIFY(p.editorShown());
    // TaskChoice::shownText is compared rather than the combo items, since a done task shows with
    // its suffix without being among the items.
    QCOMPARE(p.field<TaskChoice>("DBLookupComboBox1")->shownText(), chosen);
    // The task list behind the editor keeps what its box asks for.
    QCOMPARE(p.window().taskList()->grid()->model()->rowCount(), listed);
    // Start and end fall on the same day and the end time is typed as digits for 02:00:00; the
    // expected task total below is two hours, 2/24 of a day.
    p.typeInto("DatumVon", QStringLiteral("05.03.2009"));
    p.typeInto("DatumBis", QStringLiteral("05.03.2009"));
    QWidget* endTime = p.field("AdvDateTimePicker2");
    endTime->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(endTime, QStringLiteral("020000"));
    p.save();
    QVERIFY(!p.editor().isVisible());
    QCOMPARE(p.env.dialogs().shown().size(), 0);
    // The highest ID is the entry just saved.
    const QString newest = QStringLiteral("Select * From PRZeiten order by ID desc");
    QCOMPARE(p.stored(newest, "ABezeichnung"), task);
    QCOMPARE(p.taskTotal(task), 2.0 / 24);
    // The task list was re-run for the project as its check box says, the new total among them.
    QCOMPARE(p.window().taskList()->AdvOfficeCheckBox1()->isChecked(), showDone);
    QCOMPARE(p.dm().Aufgaben.recordCount(), listed);
    QCOMPARE(p.page(), int(PageToolBar::Todos));
}

// Leaving the editor without saving must not change the task list, which stays in its show-all
// state.
void TimeWiringTest::cancelFromTheTaskListKeepsItsTasks() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")));
    p.window().navigation()->openAt(PageToolBar::Todos);
    QTest::mouseClick(p.window().taskList()->AdvOfficeCheckBox1(), Qt::LeftButton);
    // With done tasks shown the project lists one task more than its open ones, so it has exactly
    // one done task.
    QCOMPARE(p.dm().Aufgaben.recordCount(), p.keys.openWebTasks + 1);
    QVERIFY(p.select(p.dm().Aufgaben, "ABezeichnung", QStringLiteral("Umsetzung")));
    menuEntry(p.window().taskList()->PMenu_ToDos(), QStringLiteral("Zeiterfassung hinzufügen"))
        ->trigger();
    QVERIFY(p.editorShown());
    // The choice offers the open tasks only; the list behind still shows the done one.
    QCOMPARE(p.field<QComboBox>("DBLookupComboBox1")->count(), p.keys.openWebTasks);
    QCOMPARE(p.window().taskList()->grid()->model()->rowCount(), p.keys.openWebTasks + 1);
    QCOMPARE(p.dm().Aufgaben.fieldByName(QStringLiteral("ABezeichnung")).asString(),
             QStringLiteral("Umsetzung"));
    // Ctrl+B closes the editor without storing anything.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(!p.editor().isVisible());
    // The list behind shows all tasks again, as its box says.
    QVERIFY(p.window().taskList()->AdvOfficeCheckBox1()->isChecked());
    QCOMPARE(p.dm().Aufgaben.recordCount(), p.keys.openWebTasks + 1);
}

// The time page's toolbar: edit opens the current entry, add opens an empty insert that Ctrl+B
// throws away, and delete asks once and removes one row.
void TimeWiringTest::timePageToolBar() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")));
    p.window().navigation()->openAt(PageToolBar::Time);
    // The time list shows the selected project's entries.
    QCOMPARE(p.dm().Time.recordCount(), p.keys.webTimeEntries);
    PageToolBar* bar = p.window().AdvToolBarPager1();

    QTest::mouseClick(bar->BTN_EditTime, Qt::LeftButton);
    QVERIFY(p.editorShown());
    // The edit button opens the current row, here the entry named Besprechung.
    QCOMPARE(p.field<QLineEdit>("DBLUEdit1")->text(), QStringLiteral("Besprechung"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(!p.editor().isVisible());

    QTest::mouseClick(bar->BTN_AddTime, Qt::LeftButton);
    QVERIFY(p.editorShown());
    QCOMPARE(p.dm().Time.state(), Dataset::State::Insert);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(!p.editor().isVisible());
    // Leaving the insert adds no row.
    QCOMPARE(p.dm().Time.recordCount(), p.keys.webTimeEntries);

    // A queued Yes answers the delete question, so the click runs through without a real dialog.
    p.env.dialogs().scriptAnswers({Answer::Yes});
    QTest::mouseClick(bar->BTN_DelTime, Qt::LeftButton);
    QCOMPARE(p.dm().Time.recordCount(), p.keys.webTimeEntries - 1);
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    // With one entry gone the project's total is expected to read 00:00.
    QCOMPARE(p.dm().Projekte.fieldByName(QStringLiteral("GesamtZeit")).asString(),
             QStringLiteral("00:00"));
}

// The task list's menu switches to the time page for the same project, and the time list's menu
// switches back.
void TimeWiringTest::openFromTheTaskList() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")));
    p.window().navigation()->openAt(PageToolBar::Todos);
    QAction* open =
        menuEntry(p.window().taskList()->PMenu_ToDos(), QStringLiteral("Zeiterfassung öffnen"));
    QVERIFY(open);
    open->trigger();
    // The page switch happens at once, with no dialog or window in between.
    QCOMPARE(p.page(), int(PageToolBar::Time));
    QCOMPARE(p.dm().Time.recordCount(), p.keys.webTimeEntries);
    // The time list's own menu goes back to the tasks.
    p.window()
        .timeList()
        ->PMenu_Time()
        ->findChild<QAction*>(QStringLiteral("Aufgabenffnen3"))
        ->trigger();
    QCOMPARE(p.page(), int(PageToolBar::Todos));
}

ORBENTA_TEST_MAIN(TimeWiringTest)
#include "tst_timewiring.moc"
