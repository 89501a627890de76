/*
 * Qt Test cases that drive the running program against a fixture, checking how the task page
 * behaves. The anonymous-namespace helper Started starts the program on freshly written data,
 * opens a project's tasks, and reads the grid back as titles and strike-out flags. It also types
 * into and saves the task editor, and counts rows through a separate dataset so the tests see what
 * was stored, not what the grid holds. Every test builds its own Started, so no test depends on
 * data that another test left behind.
 */
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "billing/projectvalue.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "headergestures.h"
#include "lists/listgrid.h"
#include "projects/projectlist.h"
#include "tasks/taskeditor.h"
#include "tasks/tasklist.h"
#include "timerec/timeentryeditor.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using Answer = MessageDialogs::Answer;

namespace {

// The entries of a menu as "caption", separators as "-", submenus with their entries.
QStringList entries(const QMenu* menu) {
    QStringList result;
    // Checks for a separator first, because a separator action never carries a submenu or a
    // caption worth comparing.
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            result << QStringLiteral("-");
        else if (action->menu())
            result << action->text() + QStringLiteral(": ") +
                          entries(action->menu()).join(QStringLiteral(", "));
        else
            result << action->text();
    }
    return result;
}

// The program on the fixture: "Webseite Relaunch" with the open tasks Entwurf and Umsetzung and
// the done task Angebot, "Jahresabschluss" with the open task Belege.
struct Started : StartedProgram {
    bool start() {
        // Keeps the keys the fixture hands back; the tests find projects and compare counts only
        // through these keys, never through hard-wired numbers.
        keys = writeFixture(env);
        return launch();
    }
    TaskList& list() { return *window().taskList(); }
    ListGrid* grid() { return list().grid(); }
    // Looks the editor up by object name on every call, so it reaches the same hidden window that
    // the start made, whether or not it has been shown yet.
    TForm5& editor() { return *window().findChild<TForm5*>(QStringLiteral("Form5")); }
    int page() { return window().AdvToolBarPager1()->activePage(); }
    bool editorShown() {
        // Waits until the editor is the active window rather than merely visible; typeInto and
        // saveEditor send keys that only work once it has focus.
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &editor(); });
    }
    // Makes the project with the key current on the overview.
    void select(int nr) {
        // Scans every row and moves to each match, so with duplicate keys the last match stays
        // current; with no match the current project is left as it was.
        Dataset& p = dm().Projekte;
        for (int row = 0; row < p.recordCount(); ++row) {
            if (p.value(row, p.fieldIndex(QStringLiteral("Nr"))).toInt() == nr)
                p.moveTo(row);
        }
    }
    void openTasksOf(int nr) {
        select(nr);
        // The project must be current before the page opens, because the task page loads the tasks
        // of whichever project is current when it is entered.
        window().navigation()->openAt(PageToolBar::Todos);
    }
    QStringList titles() {
        QStringList texts;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            texts << grid()->cellText(row, 1);
        return texts;
    }
    QList<bool> struckOut() {
        QList<bool> rows;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            rows << list().ToDoGridGetCellColor(row);
        return rows;
    }
    void typeInto(const char* name, const QString& text) {
        auto* field = editor().findChild<QWidget*>(QLatin1String(name));
        field->setFocus();
        // Ctrl+A selects any text already in the field, so the typed text replaces it instead of
        // being appended, as the edit tests need.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    void saveEditor() {
        // Sends Ctrl+S to whichever widget has focus; this works only after typeInto has put the
        // focus into the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    }
    int storedCount(const QString& sql) {
        // A separate dataset on the same connection reads what is actually stored, independent of
        // the position and filter of the program's own datasets.
        Dataset check(dm().ADOConnection1, QStringLiteral("check"));
        check.setSql(sql);
        check.open();
        return check.recordCount();
    }
    // A task of the web project written straight to the file.
    void addTask(const QString& title, int percent, bool done) {
        // Written through a separate dataset, the task reaches the list only when the task page is
        // opened after this call.
        Dataset a(dm().ADOConnection1, QStringLiteral("add"));
        a.setSql(QStringLiteral("Select * From Aufgaben"));
        a.open();
        a.append();
        a.fieldByName(QStringLiteral("AProjectnr")).setAsInteger(keys.webProject);
        a.fieldByName(QStringLiteral("ABezeichnung")).setAsString(title);
        a.fieldByName(QStringLiteral("AErledigtP")).setAsInteger(percent);
        // Only a done task gets a done date; the percentage is set independently, so
        // doneMeansADoneDate can pair 100 with no date and a date with 0.
        if (done)
            a.fieldByName(QStringLiteral("AErledigt"))
                .setAsDateTime(DateTimeValue::fromDate(QDate(2009, 4, 1)));
        a.post();
    }
};

} // namespace

// QtTest runs each private slot as a test, and a slot named X_data supplies the rows for X.
class TaskListTest : public QObject {
    Q_OBJECT
private slots:
    void designColumns_data();
    void designColumns();
    void openTasksOnEntering();
    void checkBoxShowsDoneStruckOutAndKeepsOrder();
    void doneMeansADoneDate();
    void strikeOutFollowsTheDoneColumn();
    void addEditAndF5();
    void addFromOverview_data();
    void addFromOverview();
    void addWithoutProjectDoesNothing_data();
    void addWithoutProjectDoesNothing();
    void openFromOverview_data();
    void openFromOverview();
    void openFromTimePage();
    void editOnEmptyListDoesNothing();
    void deleteKeepsTimeEntriesAndTotal();
    void deleteOnEmptyList();
    void popupMenu();
    void addFromTimePage();
    void timeEntryForSelectedTask();
    void effortTotal();
    void weeklyTaskMarkedDoneShowsNextWeek();
    void deletedTaskRateGivesWayToProjectRate();
};

void TaskListTest::designColumns_data() {
    QTest::addColumn<QString>("grid");
    // The header of position 0, the row marker, is skipped, so each headers list is one entry
    // shorter than its widths list: 10 headers against 11 widths for the task list.
    QTest::addColumn<QStringList>("headers"); // after the row marker
    QTest::addColumn<QList<int>>("widths");   // the row marker's first

    const QStringList tasks{"Bezeichnung",   "Delegiert", " ",         "Von",      "Bis",
                            "Wiedervorlage", "Vermerk",   "Priorität", "Erledigt", "Zeitaufwand"};
    // Widths are listed in visual order, starting with the row marker at 20.
    QTest::newRow("task list") << "ToDoGrid" << tasks
                               << QList<int>{20, 168, 180, 64, 117, 80, 80, 80, 127, 80, 100};
    // The follow-up grid has the same columns as the task list with a Projekt column in front, so
    // it has 11 headers and 12 widths.
    QTest::newRow("follow-ups") << "WVGrid" << (QStringList{"Projekt"} + tasks)
                                << QList<int>{20, 150, 168, 180, 64, 117, 80, 80, 80, 127, 80, 100};
}

// As the user first sees them, before any layout of their own is stored.
void TaskListTest::designColumns() {
    QFETCH(QString, grid);
    QFETCH(QStringList, headers);
    QFETCH(QList<int>, widths);
    Started s;
    QVERIFY(s.start());
    auto* list = s.window().findChild<ListGrid*>(grid);
    QVERIFY(list);
    QHeaderView* h = list->horizontalHeader();
    QStringList shownHeaders;
    QList<int> shownWidths;
    // Walks the header in visual order and maps each position to its logical section, so the
    // comparison matches what the user sees even after columns have been moved.
    for (int position = 0; position < h->count(); ++position) {
        const int section = h->logicalIndex(position);
        // Hidden sections are left out of both lists, so a design may hold columns that do not
        // count here.
        if (h->isSectionHidden(section))
            continue;
        if (position > 0)
            shownHeaders << list->model()->headerData(section, Qt::Horizontal).toString();
        shownWidths << h->sectionSize(section);
    }
    QCOMPARE(shownHeaders, headers);
    QCOMPARE(shownWidths, widths);
}

void TaskListTest::openTasksOnEntering() {
    Started s;
    QVERIFY(s.start());
    // The check box is ticked before entering, to show that opening the page resets it to showing
    // open tasks only.
    s.list().AdvOfficeCheckBox1()->setChecked(true);
    s.openTasksOf(s.keys.webProject);
    QCOMPARE(s.page(), int(PageToolBar::Todos));
    QCOMPARE(s.titles(), (QStringList{"Entwurf", "Umsetzung"}));
    QVERIFY(!s.list().AdvOfficeCheckBox1()->isChecked());
    QCOMPARE(s.list().AdvOfficeCheckBox1()->text(), QStringLiteral("erledigte Aufgaben anzeigen"));
    // Record 0 means the first task is current on entry, before the user has moved.
    QCOMPARE(s.dm().Aufgaben.recNo(), 0);
    QCOMPARE(QApplication::focusWidget(), s.grid());
    QCOMPARE(s.struckOut(), (QList<bool>{false, false}));
}

void TaskListTest::checkBoxShowsDoneStruckOutAndKeepsOrder() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    // The first click sorts by title ascending and the second reverses it.
    clickHeader(s.grid(), 1);
    clickHeader(s.grid(), 1); // descending
    QCOMPARE(s.titles(), (QStringList{"Umsetzung", "Entwurf"}));

    QTest::mouseClick(s.list().AdvOfficeCheckBox1(), Qt::LeftButton);
    // Under descending title order the done task Angebot sorts last, so the sort survives the list
    // being run again with done tasks included.
    QCOMPARE(s.titles(), (QStringList{"Umsetzung", "Entwurf", "Angebot"}));
    QCOMPARE(s.struckOut(), (QList<bool>{false, false, true}));
    // The done date shows in grid column 9, Erledigt, for the struck-out row.
    QCOMPARE(s.grid()->cellText(2, 9), QStringLiteral("20.03.2009"));

    QTest::mouseClick(s.list().AdvOfficeCheckBox1(), Qt::LeftButton);
    QCOMPARE(s.titles(), (QStringList{"Umsetzung", "Entwurf"}));
    // Toggling the check box asks nothing of the user.
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

// Open or done is the done date alone, never the percentage.
void TaskListTest::doneMeansADoneDate() {
    Started s;
    QVERIFY(s.start());
    // A task that is 100 percent done but has no done date must still count as open.
    s.addTask(QStringLiteral("Fertig ohne Datum"), 100, false);
    s.addTask(QStringLiteral("Datum ohne Prozent"), 0, true);
    s.openTasksOf(s.keys.webProject);
    // The order here is not sorted by title, so the row added last comes last.
    QCOMPARE(s.titles(), (QStringList{"Entwurf", "Umsetzung", "Fertig ohne Datum"}));
    QCOMPARE(s.struckOut(), (QList<bool>{false, false, false}));
    s.list().AdvOfficeCheckBox1()->setChecked(true);
    QCOMPARE(s.titles(), (QStringList{"Entwurf", "Umsetzung", "Angebot", "Fertig ohne Datum",
                                      "Datum ohne Prozent"}));
    QCOMPARE(s.struckOut(), (QList<bool>{false, false, true, false, true}));
}

void TaskListTest::strikeOutFollowsTheDoneColumn() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    s.list().AdvOfficeCheckBox1()->setChecked(true);
    QHeaderView* header = s.grid()->horizontalHeader();
    // Moves the Erledigt section from visual position 9 to 1; strike-out must follow the field,
    // not a fixed column position.
    header->moveSection(9, 1); // "Erledigt" to the front
    QCOMPARE(s.grid()->fieldAt(1), QStringLiteral("AErledigt"));
    QCOMPARE(s.struckOut(), (QList<bool>{false, false, true}));

    // Without a column bound to the done date no row is struck out.
    ColumnLayout layout = TaskList::designLayout();
    // Layout indices run one below grid columns, so index 8 is grid column 9, the column bound to
    // the done date.
    layout.removeAt(8);
    s.grid()->setColumnLayout(layout);
    QCOMPARE(s.struckOut(), (QList<bool>{false, false, false}));
}

void TaskListTest::addEditAndF5() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    // Sorting by title first shows that a new task is appended outside that sort order.
    clickHeader(s.grid(), 1); // by title
    QCOMPARE(s.titles(), (QStringList{"Entwurf", "Umsetzung"}));

    QVERIFY(!s.editor().isVisible()); // made at start, hidden until used
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_AddTodo, Qt::LeftButton);
    QVERIFY(s.editorShown());
    QCOMPARE(s.editor().windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Webseite Relaunch'"));
    QCOMPARE(s.editor().windowModality(), Qt::WindowModal);
    // Centred over the main window, as far as the screen lets its title bar stay on it.
    const QRect editor = s.editor().frameGeometry();
    const QPoint centre = s.window().frameGeometry().center();
    QVERIFY(qAbs(editor.center().x() - centre.x()) <= 2);
    // The expected top is clamped at 0, so an editor taller than the space above the centre is
    // pinned to the top of the screen; both axes allow 2 pixels of tolerance.
    QVERIFY(qAbs(editor.top() - qMax(0, centre.y() - editor.height() / 2)) <= 2);
    s.typeInto("ABezeichnung", QStringLiteral("Abnahme"));
    s.saveEditor();
    // Saving closes the editor.
    QVERIFY(!s.editor().isVisible());
    // A new task stands at the end until the list is run again.
    QCOMPARE(s.titles(), (QStringList{"Entwurf", "Umsetzung", "Abnahme"}));
    QTest::keyClick(s.grid(), Qt::Key_F5);
    // F5 runs the query again, so the sort by title applies and Abnahme moves to the front.
    QCOMPARE(s.titles(), (QStringList{"Abnahme", "Entwurf", "Umsetzung"}));

    // Enter edits the current task.
    s.grid()->setFocus();
    // Down from the first row makes record 1, Entwurf, current, because Abnahme now sorts first.
    QTest::keyClick(s.grid(), Qt::Key_Down);
    QCOMPARE(s.dm().Aufgaben.recNo(), 1);
    QTest::keyClick(s.grid(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    // The editor edits the current record in place, so Aufgaben is in Edit state while it is
    // shown.
    QCOMPARE(s.dm().Aufgaben.state(), Dataset::State::Edit);
    QCOMPARE(s.editor().findChild<QLineEdit*>(QStringLiteral("ABezeichnung"))->text(),
             QStringLiteral("Entwurf"));
    s.typeInto("ABezeichnung", QStringLiteral("Entwurf neu"));
    s.saveEditor();
    QCOMPARE(s.titles(), (QStringList{"Abnahme", "Entwurf neu", "Umsetzung"}));
    // A count of exactly 1 shows that the edit replaced the stored title instead of adding a
    // second row.
    QCOMPARE(
        s.storedCount(QStringLiteral("Select * From Aufgaben where ABezeichnung='Entwurf neu'")),
        1);
}

void TaskListTest::addFromOverview_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("tasksOpenBefore");
    // Each row triggers the same caption from a different menu, once with Aufgaben closed and once
    // with it open.
    QTest::newRow("popup menu, Aufgaben closed") << "PMenue_Uebersicht" << false;
    QTest::newRow("functions menu, Aufgaben open") << "PMenu_Functions" << true;
}

// The new task belongs to the project selected on the overview, whatever Aufgaben held.
void TaskListTest::addFromOverview() {
    QFETCH(QString, menu);
    QFETCH(bool, tasksOpenBefore);
    Started s;
    QVERIFY(s.start());
    if (tasksOpenBefore) {
        s.openTasksOf(s.keys.webProject);
        // Closing the project and then reopening Aufgaben on the web project leaves the dataset
        // active with another project's tasks, which the add must ignore.
        s.window().navigation()->BTN_PRClosePRClick();
        s.dm().Aufgaben.setSql(QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                               QString::number(s.keys.webProject));
        s.dm().Aufgaben.open();
    }
    QCOMPARE(s.dm().Aufgaben.active(), tasksOpenBefore);
    // The overview selection, not the tasks that Aufgaben holds, decides which project the new
    // task belongs to.
    s.select(s.keys.closingProject);

    auto* m = s.window().findChild<QMenu*>(menu);
    QVERIFY(m);
    menuEntry(m, QStringLiteral("Aufgabe hinzufügen"))->trigger();
    QVERIFY(s.editorShown());
    // The window title names the selected project, Jahresabschluss, not Webseite Relaunch.
    QCOMPARE(s.editor().windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Jahresabschluss'"));
    s.typeInto("ABezeichnung", QStringLiteral("Steuerberater anrufen"));
    s.saveEditor();

    QVERIFY(!s.editor().isVisible());
    // The add is carried out from the overview without switching to the task page.
    QCOMPARE(s.page(), int(PageToolBar::Uebersicht));
    QVERIFY(s.window().findChild<QWidget*>(QStringLiteral("PN_Uebersicht"))->isVisible());
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                           QString::number(s.keys.closingProject) +
                           QStringLiteral(" and ABezeichnung='Steuerberater anrufen'")),
             1);
    // Closed before, it was opened without reading every task.
    if (!tasksOpenBefore)
        QCOMPARE(s.dm().Aufgaben.recordCount(), 1);
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void TaskListTest::addWithoutProjectDoesNothing_data() {
    QTest::addColumn<QString>("menu");
    QTest::newRow("popup menu") << "PMenue_Uebersicht";
    QTest::newRow("functions menu") << "PMenu_Functions";
}

// With no project in the list a new task would belong to none, and no list would show it.
void TaskListTest::addWithoutProjectDoesNothing() {
    QFETCH(QString, menu);
    Started s;
    QVERIFY(s.start());
    // Deleting every project and pressing F5 on the project list leaves the overview with nothing
    // current.
    s.dm().ADOConnection1.execute(QStringLiteral("delete from Projects"));
    QTest::keyClick(s.window().projectList()->grid(), Qt::Key_F5);
    QCOMPARE(s.dm().Projekte.recordCount(), 0);
    const int before = s.storedCount(QStringLiteral("Select * From Aufgaben"));

    menuEntry(s.window().findChild<QMenu*>(menu), QStringLiteral("Aufgabe hinzufügen"))->trigger();
    QVERIFY(!s.editor().isVisible());
    QVERIFY(s.window().isActiveWindow());
    // Aufgaben may stay closed; if it is open, it must not be left in Insert.
    QVERIFY(!s.dm().Aufgaben.active() || s.dm().Aufgaben.state() == Dataset::State::Browse);
    // Comparing the stored count with the count taken before triggering proves that no orphan task
    // was written.
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben")), before);
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void TaskListTest::openFromOverview_data() {
    QTest::addColumn<QString>("menu");
    QTest::newRow("popup menu") << "PMenue_Uebersicht";
    QTest::newRow("functions menu") << "PMenu_Functions";
}

void TaskListTest::openFromOverview() {
    QFETCH(QString, menu);
    Started s;
    QVERIFY(s.start());
    s.select(s.keys.closingProject);
    menuEntry(s.window().findChild<QMenu*>(menu), QStringLiteral("Aufgaben öffnen"))->trigger();
    QCOMPARE(s.page(), int(PageToolBar::Todos));
    QCOMPARE(s.titles(), (QStringList{"Belege"}));
    // The main window's title takes the opened project's name.
    QCOMPARE(s.window().windowTitle(), QStringLiteral("Orbenta - Jahresabschluss"));
}

// "Aufgaben öffnen" of the time list's menu: the task page of the open project, entered anew.
void TaskListTest::openFromTimePage() {
    Started s;
    QVERIFY(s.start());
    // The ticked check box must be reset, because the page is entered anew rather than merely
    // shown again.
    s.list().AdvOfficeCheckBox1()->setChecked(true);
    s.select(s.keys.webProject);
    // The time page has to be open first, because the entry is triggered from the time list's own
    // menu.
    s.window().navigation()->openAt(PageToolBar::Time);
    menuEntry(s.window().timeList()->PMenu_Time(), QStringLiteral("Aufgaben öffnen"))->trigger();
    QCOMPARE(s.page(), int(PageToolBar::Todos));
    QCOMPARE(s.titles(), (QStringList{"Entwurf", "Umsetzung"}));
    QCOMPARE(QApplication::focusWidget(), s.grid());
}

void TaskListTest::editOnEmptyListDoesNothing() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.closingProject);
    s.dm().Aufgaben.first();
    // Deleting Belege, the project's only task, leaves the list empty.
    s.dm().Aufgaben.deleteRecord();
    QCOMPARE(s.titles(), QStringList());
    const int before = s.storedCount(QStringLiteral("Select * From Aufgaben"));
    // The edit button on an empty list opens no editor, leaves the dataset browsing and writes
    // nothing.
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_EditTodo, Qt::LeftButton);
    QVERIFY(!s.editor().isVisible());
    QCOMPARE(s.dm().Aufgaben.state(), Dataset::State::Browse);
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben")), before);
}

void TaskListTest::deleteKeepsTimeEntriesAndTotal() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    // The first task is current on entry, so this is the Anr of Entwurf.
    const int anr = s.dm().Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger();
    // Links every time entry of the web project to this task, so the delete has entries that it
    // must leave in place.
    s.dm().ADOConnection1.execute(QStringLiteral("update PRZeiten set AID=%1, "
                                                 "ABezeichnung='Entwurf' where PRID=%2")
                                      .arg(anr)
                                      .arg(s.keys.webProject));
    const QString entriesOfTask = QStringLiteral("Select * From PRZeiten where AID=%1").arg(anr);
    QCOMPARE(s.storedCount(entriesOfTask), s.keys.webTimeEntries);

    // No deletes nothing.
    s.env.dialogs().scriptAnswers({Answer::No});
    // With No scripted, the delete is refused and both tasks stay.
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_DelToDo, Qt::LeftButton);
    QCOMPARE(s.titles(), (QStringList{"Entwurf", "Umsetzung"}));

    s.env.dialogs().scriptAnswers({Answer::Yes});
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_DelToDo, Qt::LeftButton);
    const auto& shown = s.env.dialogs().shown();
    // The count is 2 because the dialog log keeps both the refused and the accepted confirmation.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().title, QStringLiteral("Aufgabe löschen?"));
    QCOMPARE(shown.last().text,
             QStringLiteral("Soll die ausgewählte Aufgabe wirklich gelöscht werden?"));
    QCOMPARE(s.titles(), (QStringList{"Umsetzung"}));
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where Anr=%1").arg(anr)), 0);
    // The time entries survive the delete and still carry the old AID.
    QCOMPARE(s.storedCount(entriesOfTask), s.keys.webTimeEntries);
    // The project's stored total time must still read 12:30 after the task is gone.
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Projects where GesamtZeit='12:30' and "
                                          "Nr=%1")
                               .arg(s.keys.webProject)),
             1);
}

// Yes with no task: the data layer's own message, and nothing else happens.
void TaskListTest::deleteOnEmptyList() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.closingProject);
    // Two answers are scripted: one for the confirmation that deletes Belege, and one for the
    // confirmation on the now empty list.
    s.env.dialogs().scriptAnswers({Answer::Yes, Answer::Yes});
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_DelToDo, Qt::LeftButton);
    QCOMPARE(s.titles(), QStringList());
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_DelToDo, Qt::LeftButton);
    const auto& shown = s.env.dialogs().shown();
    // Three dialogs in all: two confirmations and the data layer's message about the empty
    // dataset.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.last().text,
             QStringLiteral("Aufgaben: Operation bei leerer Datenmenge nicht ausführbar"));
}

void TaskListTest::popupMenu() {
    Started s;
    QVERIFY(s.start());
    QMenu* menu = s.list().PMenu_ToDos();
    QCOMPARE(menu->objectName(), QStringLiteral("PMenu_ToDos"));
    // The grid's context menu is the very same object, so a change to the menu reaches the grid.
    QCOMPARE(s.grid()->contextMenu(), menu);
    QCOMPARE(
        entries(menu),
        (QStringList{"Aufgabe hinzufügen", "Aufgabe bearbeiten", "Aufgabe löschen", "-",
                     "Zeiterfassung hinzufügen", "Zeiterfassung öffnen", "Zeit starten", "-",
                     "Datei hinzufügen", "Dateiübersicht öffnen", "-", "Projekt schließen", "-",
                     "Drucken: Aufgabenliste, Einzelaufgabe", "Tabelle anpassen", "Exportieren…"}));

    // "Projekt schließen" closes the project; "Zeiterfassung öffnen" goes to the time page.
    s.openTasksOf(s.keys.webProject);
    menuEntry(menu, QStringLiteral("Zeiterfassung öffnen"))->trigger();
    QCOMPARE(s.page(), int(PageToolBar::Time));
    // Returns to the task page, because the menu's next entry acts on the open project from there.
    s.window().navigation()->openAt(PageToolBar::Todos);
    menuEntry(menu, QStringLiteral("Projekt schließen"))->trigger();
    QCOMPARE(s.page(), int(PageToolBar::Uebersicht));
    // Neither entry asks a question.
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

// "Aufgabe hinzufügen" of the time list's menu: a task of the open project.
void TaskListTest::addFromTimePage() {
    Started s;
    QVERIFY(s.start());
    s.select(s.keys.closingProject);
    s.window().navigation()->openAt(PageToolBar::Time);
    menuEntry(s.window().timeList()->PMenu_Time(), QStringLiteral("Aufgabe hinzufügen"))->trigger();
    QVERIFY(s.editorShown());
    QCOMPARE(s.editor().windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Jahresabschluss'"));
    s.typeInto("ABezeichnung", QStringLiteral("Kasse zaehlen"));
    s.saveEditor();
    // Adding from the time page keeps the user on the time page.
    QCOMPARE(s.page(), int(PageToolBar::Time));
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where AProjectnr=%1 and "
                                          "ABezeichnung='Kasse zaehlen'")
                               .arg(s.keys.closingProject)),
             1);
}

// "Zeiterfassung hinzufügen" of the task list: a new time entry with the selected task chosen.
void TaskListTest::timeEntryForSelectedTask() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    // Moves to the second task, so the check shows that the selection is used and not the first
    // row.
    s.dm().Aufgaben.moveTo(1);
    const int anr = s.dm().Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger();
    menuEntry(s.list().PMenu_ToDos(), QStringLiteral("Zeiterfassung hinzufügen"))->trigger();
    Dataset& times = s.dm().Time;
    // The new time entry is still unsaved, in Insert, and is prefilled with the selected task and
    // its project.
    QCOMPARE(times.state(), Dataset::State::Insert);
    QCOMPARE(times.fieldByName(QStringLiteral("AID")).asInteger(), anr);
    QCOMPARE(times.fieldByName(QStringLiteral("PRID")).asInteger(), s.keys.webProject);
    QVERIFY(s.program->timeEditor().isVisible());
    QTest::mouseClick(s.program->timeEditor().cancelButton(), Qt::LeftButton);
    QVERIFY(!s.program->timeEditor().isVisible());
    // Cancelling drops the unsaved entry, so the time dataset returns to Browse.
    QCOMPARE(times.state(), Dataset::State::Browse);
}

// The effort total reads as hours and minutes, and as nothing while there is none.
void TaskListTest::effortTotal() {
    Started s;
    QVERIFY(s.start());
    // A stored 1.5 reads as 36:00, so the stored value counts days: 1.5 times 24 is 36 hours.
    s.dm().ADOConnection1.execute(
        QStringLiteral("update Aufgaben set AGesamtZeit=1.5 where ABezeichnung='Entwurf'"));
    s.openTasksOf(s.keys.webProject);
    QCOMPARE(s.grid()->cellText(0, 10), QStringLiteral("36:00"));
    // Umsetzung has no total, so its cell is empty rather than 00:00.
    QCOMPARE(s.grid()->cellText(1, 10), QString());
    Dataset& tasks = s.dm().Aufgaben;
    QCOMPARE(tasks.displayText(0, tasks.fieldIndex(QStringLiteral("AGesamtZeit"))),
             QStringLiteral("36:00"));
    // Also in a column the user binds to the stored total.
    ColumnLayout layout = TaskList::designLayout();
    // Layout index 9 is grid column 10; it is rebound to the raw field to show that the formatting
    // belongs to the field and not only to the designed column.
    layout[9].field = QStringLiteral("AGesamtZeit");
    s.grid()->setColumnLayout(layout);
    QCOMPARE(s.grid()->cellText(0, 10), QStringLiteral("36:00"));
}

// A weekly follow-up marked done in the editor: the list shows next week's task in its place,
// and the done one with the check box ticked.
void TaskListTest::weeklyTaskMarkedDoneShowsNextWeek() {
    // The clock is fixed to the follow-up date, so next week's date is predictable.
    const FixedClock clock(QDateTime(QDate(2009, 4, 6), QTime(9, 0)));
    Started s;
    QVERIFY(s.start());
    {
        Dataset a(s.dm().ADOConnection1, QStringLiteral("add"));
        a.setSql(QStringLiteral("Select * From Aufgaben"));
        a.open();
        a.append();
        a.fieldByName(QStringLiteral("AProjectnr")).setAsInteger(s.keys.webProject);
        a.fieldByName(QStringLiteral("ABezeichnung")).setAsString(QStringLiteral("Bericht"));
        a.fieldByName(QStringLiteral("AWV"))
            .setAsDateTime(DateTimeValue::fromDate(QDate(2009, 4, 6)));
        // The values 2 and 1 set a weekly repeat, as the test's name and the 13.04 date checked
        // below show.
        a.fieldByName(QStringLiteral("AWiederholung")).setAsInteger(2);
        a.fieldByName(QStringLiteral("AWiederholungAlle")).setAsInteger(1);
        a.post();
        // Anr exists only after the first post, so the series is pointed at the task's own number
        // in a second edit.
        const int anr = a.fieldByName(QStringLiteral("Anr")).asInteger();
        a.edit();
        a.fieldByName(QStringLiteral("ASerie")).setAsInteger(anr);
        a.post();
    }
    s.openTasksOf(s.keys.webProject);
    clickHeader(s.grid(), 1); // by title
    QCOMPARE(s.titles(), (QStringList{"Bericht", "Entwurf", "Umsetzung"}));

    s.grid()->setFocus();
    QTest::keyClick(s.grid(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    QCOMPARE(s.editor().findChild<QLineEdit*>(QStringLiteral("ABezeichnung"))->text(),
             QStringLiteral("Bericht"));
    // Typing a done date into the editor is what marks the follow-up done.
    s.typeInto("AErledigt", QStringLiteral("06.04.2009"));
    s.saveEditor();
    QVERIFY(!s.editor().isVisible());

    QCOMPARE(s.titles(), (QStringList{"Bericht", "Entwurf", "Umsetzung"}));
    // The row now shows next week's follow-up: 06.04.2009 plus seven days is 13.04.2009, and its
    // done cell is empty.
    QCOMPARE(s.grid()->cellText(0, 6), QStringLiteral("13.04.2009"));
    QCOMPARE(s.grid()->cellText(0, 9), QString());
    QCOMPARE(s.struckOut(), (QList<bool>{false, false, false}));
    // Two stored rows with this title: the done one and the next one in the series.
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where ABezeichnung='Bericht'")),
             2);

    QTest::mouseClick(s.list().AdvOfficeCheckBox1(), Qt::LeftButton);
    // The two Bericht rows share a title, so their order is not fixed and the checks below accept
    // either arrangement.
    QCOMPARE(s.titles(), (QStringList{"Angebot", "Bericht", "Bericht", "Entwurf", "Umsetzung"}));
    // Angebot and one of the two Bericht are done; the other shows next week's date.
    const QList<bool> struck = s.struckOut();
    QCOMPARE(struck.at(0), true);
    // The bools add up as 0 or 1, so a sum of 1 means exactly one of the two Bericht rows is
    // struck out.
    QCOMPARE(struck.at(1) + struck.at(2), 1);
    // Whichever Bericht row is not struck out holds next week's date; the struck-out one holds the
    // done date.
    QCOMPARE(s.grid()->cellText(struck.at(1) ? 2 : 1, 6), QStringLiteral("13.04.2009"));
    QCOMPARE(s.grid()->cellText(struck.at(1) ? 1 : 2, 9), QStringLiteral("06.04.2009"));
    QCOMPARE(struck.mid(3), (QList<bool>{false, false}));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

// The time of a task with a rate of its own is worth that rate; once the task is deleted, its
// entries count at the project's rate, and the value of the project's time says so at once.
void TaskListTest::deletedTaskRateGivesWayToProjectRate() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    const int anr = s.dm().Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger();
    Connection& connection = s.dm().ADOConnection1;
    // Its two entries of six hours each.
    connection.execute(QStringLiteral("update PRZeiten set AID=%1, Aufwand=0.25 where PRID=%2")
                           .arg(anr)
                           .arg(s.keys.webProject));
    connection.execute(
        QStringLiteral("update Aufgaben set AStundensatz=100 where Anr=%1").arg(anr));
    connection.execute(
        QStringLiteral("update Projects set Stundensatz=40 where Nr=%1").arg(s.keys.webProject));
    // The value is computed once by hand after the direct writes, because writes through the
    // connection bypass the program.
    ProjectValue::recomputeProject(connection, s.keys.webProject);
    const auto value = [&] {
        Dataset check(connection, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select Leistungswert From Projects where Nr=%1")
                         .arg(s.keys.webProject));
        check.open();
        return check.fieldByName(QStringLiteral("Leistungswert")).asString();
    };
    // Two entries of six hours make 12 hours; at the task's rate of 100 that is 1200.
    QCOMPARE(value(), QStringLiteral("1200")); // 12 hours at 100

    s.env.dialogs().scriptAnswers({Answer::Yes});
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_DelToDo, Qt::LeftButton);
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where Anr=%1").arg(anr)), 0);
    // No manual recompute is made, so the delete itself must recompute the value: 12 hours at the
    // project's rate of 40 is 480.
    QCOMPARE(value(), QStringLiteral("480")); // at 40
    // The only dialog is the delete confirmation.
    QCOMPARE(s.env.dialogs().shown().size(), 1);
}

ORBENTA_TEST_MAIN(TaskListTest)
#include "tst_tasklist.moc"
