/*
 * Tests the follow-up panel of the main window by starting the whole program on the shared fixture
 * database, with extra tasks written before launch. Started fixes the clock for the program's
 * whole life, writes the given tasks, launches, and then gives the tests the follow-up list, its
 * grid and panel, the task editor, and helpers to select a row, type into the editor, save and
 * count stored rows. The tests drive the grid and its popup menu with keys and menu actions,
 * answer message boxes with scripted answers, and check the grid's columns, which rows are struck
 * out, the list's SQL, whether the panel is shown and what is stored. A task saved in the editor
 * is refreshed in place, and only F5 on the project list or a changed percentage rebuilds the
 * list.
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
#include "platform/guarded.h"
#include "projects/projectlist.h"
#include "tasks/followuplist.h"
#include "tasks/taskeditor.h"
#include "tasks/tasklist.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>

#include <algorithm>

using Answer = MessageDialogs::Answer;

namespace {

// The day the tests run on, whatever the machine's clock says.
const QDate Today(2024, 5, 15);

// Dates are stored as a number of days; -1 gives the day before Today.
double daysFromToday(int days) {
    return DateTimeValue::fromDate(Today.addDays(days));
}

// Filled by position, as {title, followUp, done, percent, total, archived}; repeat is set by name
// where a test needs it.
struct Task {
    QString title;
    int followUp;      // days from today
    bool done = false; // a done date
    int percent = 0;
    double total = 0;      // effort total in days
    bool archived = false; // of the archived project
    int repeat = 0;        // the rule's unit (every 1), the first of its series
};

// "Now" for the whole life of the program, from before it starts until after it is gone.
struct FixedNow {
    // FixedNow is the first base, so its clock is built before StartedProgram and destroyed after
    // it; bases are built in declaration order and destroyed in reverse.
    explicit FixedNow(const QDateTime& now) : clock(now) {}
    FixedClock clock;
};

// The program on the fixture with follow-up tasks added before it starts: tasks of
// "Webseite Relaunch", or of the archived "Altprojekt".
struct Started : FixedNow, StartedProgram {
    // Midnight and the day's last second are passed by dueTasks to test the ends of the day.
    explicit Started(QTime timeOfDay = QTime(10, 30)) : FixedNow(QDateTime(Today, timeOfDay)) {}

    bool start(const QList<Task>& tasks) {
        // The fixture's keys, such as webProject and oldProject, are kept for the tests.
        keys = writeFixture(env);
        {
            // Its own connection, closed at the end of the block before the program is launched.
            Connection connection;
            connection.setConnectionString(env.connectionString());
            connection.open();
            Dataset a(connection, QStringLiteral("add"));
            a.setSql(QStringLiteral("Select * From Aufgaben"));
            a.open();
            for (const Task& t : tasks) {
                a.append();
                a.fieldByName(QStringLiteral("AProjectnr"))
                    .setAsInteger(t.archived ? keys.oldProject : keys.webProject);
                a.fieldByName(QStringLiteral("ABezeichnung")).setAsString(t.title);
                a.fieldByName(QStringLiteral("AWV")).setAsDateTime(daysFromToday(t.followUp));
                a.fieldByName(QStringLiteral("AErledigtP")).setAsInteger(t.percent);
                if (t.done)
                    a.fieldByName(QStringLiteral("AErledigt")).setAsDateTime(daysFromToday(-1));
                if (t.total != 0)
                    a.fieldByName(QStringLiteral("AGesamtZeit")).setAsDateTime(t.total);
                if (t.repeat != 0) {
                    a.fieldByName(QStringLiteral("AWiederholung")).setAsInteger(t.repeat);
                    a.fieldByName(QStringLiteral("AWiederholungAlle")).setAsInteger(1);
                }
                a.post();
                // The row's own key is known only once it is posted, so a repeating task is edited
                // again to name itself as the first of its series.
                if (t.repeat != 0) {
                    a.edit();
                    a.fieldByName(QStringLiteral("ASerie"))
                        .setAsInteger(a.fieldByName(QStringLiteral("Anr")).asInteger());
                    a.post();
                }
            }
        }
        // True only if the program started; tests check it before anything else.
        return launch();
    }
    FollowUpList& list() { return *window().followUpList(); }
    ListGrid* grid() { return list().grid(); }
    // Found by its object name; its visibility tells whether anything is due.
    QWidget* panel() { return window().findChild<QWidget*>(QStringLiteral("PN_WV")); }
    TForm5& editor() { return *window().findChild<TForm5*>(QStringLiteral("Form5")); }
    bool editorShown() {
        // Waits until the editor is the active window and returns false if it does not become so
        // in time.
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &editor(); });
    }
    // The texts of one grid column, top to bottom; column 2 holds the task's title.
    QStringList column(int position) {
        QStringList texts;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            texts << grid()->cellText(row, position);
        return texts;
    }
    QStringList titles() { return column(2); }
    // Per row, whether the list strikes it out.
    QList<bool> struckOut() {
        QList<bool> rows;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            rows << list().WVGridGetCellColor(row);
        return rows;
    }
    // Makes the follow-up with the title current.
    void select(const QString& title) {
        // Moves the list's dataset to the matching row; if a title appears twice, the last match
        // becomes current.
        for (int row = 0; row < grid()->model()->rowCount(); ++row) {
            if (grid()->cellText(row, 2) == title)
                dm().AWV.moveTo(row);
        }
    }
    void typeInto(const char* name, const QString& text) {
        auto* field = editor().findChild<QWidget*>(QLatin1String(name));
        field->setFocus();
        // Ctrl+A selects the field's text so that the typed text or the Delete key replaces it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    void saveEditor() {
        // Ctrl+S is sent to whatever has the focus in the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    }
    int storedCount(const QString& sql) {
        // Counts through the program's own connection, so the program's writes are seen.
        Dataset check(dm().ADOConnection1, QStringLiteral("check"));
        check.setSql(sql);
        check.open();
        return check.recordCount();
    }
};

} // namespace

class FollowUpListTest : public QObject {
    Q_OBJECT
private slots:
    void dueTasks_data();
    void dueTasks();
    void nothingDueHidesThePanel();
    void sortPrefixes();
    void effortShowsAsDuration();
    void deleteOnlyFollowUpHidesPanel();
    void deleteAsTheTaskListDoes_data();
    void deleteAsTheTaskListDoes();
    void savedDoneStaysStruckOutUntilRebuild();
    void changedPercentageRebuilds();
    void recurringFollowUpComesBack();
    void laterFollowUpStaysUntilF5();
    void editMakesItsProjectCurrent();
    void archivedProjectOwnPeriod();
    void popupMenu();
    void refusedQueryKeepsPanel();
    void queriesUseTheirIndexes_data();
    void queriesUseTheirIndexes();
};

void FollowUpListTest::dueTasks_data() {
    QTest::addColumn<QTime>("timeOfDay");
    QTest::newRow("midnight") << QTime(0, 0);
    QTest::newRow("morning") << QTime(10, 30);
    QTest::newRow("last second") << QTime(23, 59, 59);
}

// Due: the follow-up date has come (today's included, from its first moment to its last) and
// there is no done date; tasks of archived projects too. Ordered by project title without a
// click.
void FollowUpListTest::dueTasks() {
    QFETCH(QTime, timeOfDay);
    Started s(timeOfDay);
    // Due are "heute" (today), "gestern 100 Prozent" (100 % but no done date) and the archived
    // "alt"; "morgen" is not yet due and "gestern erledigt" has a done date, so three rows remain.
    QVERIFY(s.start({{QStringLiteral("heute"), 0},
                     {QStringLiteral("morgen"), 1},
                     {QStringLiteral("gestern erledigt"), -1, true, 100},
                     {QStringLiteral("gestern 100 Prozent"), -1, false, 100},
                     {QStringLiteral("alt"), -30, false, 0, 0, true}}));
    QVERIFY(s.panel()->isVisible());
    QVERIFY(
        s.window().findChild<QSplitter*>(QStringLiteral("AdvSplitter1"))->handle(1)->isVisible());
    // Altprojekt sorts before Webseite Relaunch by project title, with no header clicked.
    QCOMPARE(s.column(1), (QStringList{"Altprojekt", "Webseite Relaunch", "Webseite Relaunch"}));
    // Within a project the engine's order holds.
    QStringList titles = s.titles();
    QCOMPARE(titles.takeFirst(), QStringLiteral("alt"));
    // Only the first row is fixed by its project; the two of the same project are sorted here
    // before comparing.
    titles.sort();
    QCOMPARE(titles, (QStringList{"gestern 100 Prozent", "heute"}));
    // Column 7 is the follow-up date, and today's appears in it.
    QVERIFY(s.column(7).contains(QStringLiteral("15.05.2024")));
    QCOMPARE(s.struckOut(), (QList<bool>{false, false, false}));
    // The order clause is the last line of the list's SQL.
    QCOMPARE(s.dm().AWV.sql().last(), QStringLiteral("order by Bezeichnung"));
}

void FollowUpListTest::nothingDueHidesThePanel() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("morgen"), 1}}));
    QVERIFY(!s.panel()->isVisible());
    // The splitter's grip goes with the panel.
    QVERIFY(
        !s.window().findChild<QSplitter*>(QStringLiteral("AdvSplitter1"))->handle(1)->isVisible());
    QVERIFY(s.dm().AWV.active()); // run at start all the same
    // The query runs even when nothing is due; it just returns no rows.
    QCOMPARE(s.dm().AWV.recordCount(), 0);
}

void FollowUpListTest::sortPrefixes() {
    Started s;
    // b is two days over, a one, c is today's of the archived project, so by follow-up date
    // ascending the order is b, a, c.
    QVERIFY(s.start({{QStringLiteral("b"), -2},
                     {QStringLiteral("a"), -1},
                     {QStringLiteral("c"), 0, false, 0, 0, true}}));
    clickHeader(s.grid(), 7); // "Wiedervorlage"
    QCOMPARE(s.list().sortState().orderText, QStringLiteral("order by Aufgaben.AWV asc"));
    QCOMPARE(s.titles(), (QStringList{"b", "a", "c"}));
    clickHeader(s.grid(), 1); // "Projekt"
    QCOMPARE(s.list().sortState().orderText, QStringLiteral("order by Projects.Bezeichnung asc"));
    // A second click on the same header turns ascending into descending.
    clickHeader(s.grid(), 1);
    QCOMPARE(s.list().sortState().orderText, QStringLiteral("order by Projects.Bezeichnung desc"));
    QCOMPARE(s.column(1).first(), QStringLiteral("Webseite Relaunch"));
    QCOMPARE(s.column(1).last(), QStringLiteral("Altprojekt"));
    // A sort of the project list runs this one again in its own order.
    clickHeader(s.window().projectList()->grid(), 2);
    QCOMPARE(s.dm().AWV.sql().last(), QStringLiteral("order by Projects.Bezeichnung desc"));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void FollowUpListTest::effortShowsAsDuration() {
    Started s;
    // No effort gives an empty cell; 1.5 days show as 36:00 and 10.5/24 of a day as 10:30, hours
    // not wrapped at 24.
    QVERIFY(s.start({{QStringLiteral("ohne"), -1},
                     {QStringLiteral("eineinhalb Tage"), -1, false, 0, 1.5},
                     {QStringLiteral("zehneinhalb Stunden"), -1, false, 0, 10.5 / 24}}));
    QCOMPARE(s.column(11), (QStringList{"", "36:00", "10:30"}));
}

void FollowUpListTest::deleteOnlyFollowUpHidesPanel() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("einzige"), 0}}));
    QVERIFY(s.panel()->isVisible());
    QMenu* menu = s.list().PMenu_WV();
    s.grid()->setFocus();

    // Answered No, the task and the panel stay.
    s.env.dialogs().scriptAnswers({Answer::No});
    menuEntry(menu, QStringLiteral("Aufgabe löschen"))->trigger();
    QVERIFY(s.panel()->isVisible());
    QCOMPARE(s.titles(), (QStringList{"einzige"}));

    s.env.dialogs().scriptAnswers({Answer::Yes});
    menuEntry(menu, QStringLiteral("Aufgabe löschen"))->trigger();
    const auto& shown = s.env.dialogs().shown();
    // The question was shown twice in all, once for each try.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().title, QStringLiteral("Aufgabe löschen?"));
    QCOMPARE(shown.last().text,
             QStringLiteral("Soll die ausgewählte Aufgabe wirklich gelöscht werden?"));
    // The only due task gone, the panel hides.
    QVERIFY(!s.panel()->isVisible());
    // The keyboard goes on in the project list, not on some button.
    QCOMPARE(QApplication::focusWidget(), s.window().projectList()->grid());
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where ABezeichnung='einzige'")),
             0);
}

void FollowUpListTest::deleteAsTheTaskListDoes_data() {
    QTest::addColumn<bool>("billed");
    QTest::newRow("its rate gives way to the project's") << false;
    QTest::newRow("billed time keeps it") << true;
}

// Deleted from the follow-ups, a task goes as from the task list: its entries count at the
// project's rate at once, and a task with billed time is refused before the question.
void FollowUpListTest::deleteAsTheTaskListDoes() {
    QFETCH(bool, billed);
    Started s;
    QVERIFY(s.start({{QStringLiteral("Abnahme"), 0}}));
    Connection& connection = s.dm().ADOConnection1;
    const auto value = [&] {
        Dataset check(connection, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select Leistungswert From Projects where Nr=%1")
                         .arg(s.keys.webProject));
        check.open();
        return check.fieldByName(QStringLiteral("Leistungswert")).asString();
    };
    // The task's rate is 100 and the project's 40, and all of the project's time rows move to this
    // task with 0.25 days, six hours each.
    connection.execute(QStringLiteral("update Aufgaben set AStundensatz=100 where "
                                      "ABezeichnung='Abnahme'"));
    connection.execute(
        QStringLiteral("update PRZeiten set Aufwand=0.25, AID=(select Anr from Aufgaben where "
                       "ABezeichnung='Abnahme') where PRID=%1")
            .arg(s.keys.webProject));
    connection.execute(
        QStringLiteral("update Projects set Stundensatz=40 where Nr=%1").arg(s.keys.webProject));
    if (billed)
        connection.execute(QStringLiteral("update PRZeiten set RechnungNr='R-1' where PRID=%1")
                               .arg(s.keys.webProject));
    // The project's value is recomputed with the task's rate in force before the delete.
    ProjectValue::recomputeProject(connection, s.keys.webProject);
    s.select(QStringLiteral("Abnahme"));
    s.grid()->setFocus();

    s.env.dialogs().scriptAnswers({Answer::Yes});
    menuEntry(s.list().PMenu_WV(), QStringLiteral("Aufgabe löschen"))->trigger();
    const auto& shown = s.env.dialogs().shown();
    // Either the refusal or the question, never both: a billed task is refused before any
    // question.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where ABezeichnung='Abnahme'")),
             billed ? 1 : 0);
    if (billed) {
        QCOMPARE(shown.last().text,
                 QStringLiteral("Die Aufgabe 'Abnahme' enthält abgerechnete Zeiten (Rechnung R-1) "
                                "und kann nicht gelöscht werden."));
        QCOMPARE(s.titles(), (QStringList{"Abnahme"}));
    } else {
        QCOMPARE(shown.last().title, QStringLiteral("Aufgabe löschen?"));
        // With the task gone its rows count at the project's rate: two rows of six hours at 40
        // give 480.
        QCOMPARE(value(), QStringLiteral("480")); // two times six hours at 40, no more at 100
    }
}

// Saved with a done date and the percentage untouched: refreshed in place, struck out.
void FollowUpListTest::savedDoneStaysStruckOutUntilRebuild() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("erste"), -1}, {QStringLiteral("zweite"), 0}}));
    s.select(QStringLiteral("erste"));
    // Return on the grid opens the editor on the current row.
    QTest::keyClick(s.grid(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    QCOMPARE(s.editor().windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Webseite Relaunch'"));
    // The editor's dataset reads only the task of the selected follow-up, by its Anr.
    QCOMPARE(s.dm().Aufgaben.sql().join(QString()),
             QStringLiteral("Select * From Aufgaben where Anr=") +
                 QString::number(s.dm().AWV.fieldByName(QStringLiteral("Anr")).asInteger()));
    s.typeInto("AErledigt", QStringLiteral("01.04.2009"));
    s.saveEditor();

    QVERIFY(!s.editor().isVisible());
    QCOMPARE(s.titles(), (QStringList{"erste", "zweite"}));
    // Saved with a done date, the row stays in the list but struck out, and column 10 shows the
    // done date.
    QCOMPARE(s.struckOut(), (QList<bool>{true, false}));
    QCOMPARE(s.column(10).first(), QStringLiteral("01.04.2009"));

    // F5 on the overview rebuilds it.
    QTest::keyClick(s.window().projectList()->grid(), Qt::Key_F5);
    // A rebuild leaves out the task that is now done.
    QCOMPARE(s.titles(), (QStringList{"zweite"}));
}

void FollowUpListTest::changedPercentageRebuilds() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("erste"), -1}, {QStringLiteral("zweite"), 0}}));
    s.select(QStringLiteral("erste"));
    menuEntry(s.list().PMenu_WV(), QStringLiteral("Aufgabe bearbeiten"))->trigger();
    QVERIFY(s.editorShown());
    s.typeInto("AErledigt", QStringLiteral("01.04.2009"));
    // Changing the percentage too makes the save rebuild the list at once, so the done task is
    // gone and the other is not struck out.
    s.typeInto("AerledigtP", QStringLiteral("100"));
    s.saveEditor();
    QCOMPARE(s.titles(), (QStringList{"zweite"}));
    QCOMPARE(s.struckOut(), (QList<bool>{false}));
}

// A daily follow-up marked done from this list: the next day's task is stored at once and, due
// today, is listed once the list is rebuilt.
void FollowUpListTest::recurringFollowUpComesBack() {
    Started s;
    Task daily{QStringLiteral("Posteingang"), -1};
    daily.repeat = 1;
    QVERIFY(s.start({daily}));
    s.select(QStringLiteral("Posteingang"));
    QTest::keyClick(s.grid(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    // Repeat unit 1 with every 1 shows as daily in the editor.
    QCOMPARE(s.editor().findChild<QComboBox*>(QStringLiteral("AWiederholung"))->currentText(),
             QStringLiteral("täglich"));
    s.typeInto("AErledigt", QStringLiteral("15.05.2024"));
    s.saveEditor();
    QVERIFY(!s.editor().isVisible());
    QCOMPARE(s.struckOut(), (QList<bool>{true}));
    // Marking the daily task done stores the next one at once, without a done date.
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where ABezeichnung="
                                          "'Posteingang' and AErledigt is null")),
             1);

    QTest::keyClick(s.window().projectList()->grid(), Qt::Key_F5);
    // After the rebuild only the new task is listed, due today and not struck out.
    QCOMPARE(s.titles(), (QStringList{"Posteingang"}));
    QCOMPARE(s.column(7), (QStringList{"15.05.2024"}));
    QCOMPARE(s.struckOut(), (QList<bool>{false}));
}

void FollowUpListTest::laterFollowUpStaysUntilF5() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("verschieben"), 0}}));
    s.select(QStringLiteral("verschieben"));
    QTest::keyClick(s.grid(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    const QString later = QStringLiteral("22.05.2024");
    s.typeInto("AWV", later);
    s.saveEditor();
    QCOMPARE(s.titles(), (QStringList{"verschieben"}));
    // Moved to a later date, the row stays with its new date until the list is rebuilt.
    QCOMPARE(s.column(7), (QStringList{later}));
    QVERIFY(s.panel()->isVisible());
    QTest::keyClick(s.window().projectList()->grid(), Qt::Key_F5);
    // After F5 nothing is due, so the panel hides.
    QVERIFY(!s.panel()->isVisible());
}

// The project list moves to the follow-up's project, which the editor then names.
void FollowUpListTest::editMakesItsProjectCurrent() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("heute"), 0}}));
    Dataset& projects = s.dm().Projekte;
    const int nr = projects.fieldIndex(QStringLiteral("Nr"));
    // Moves the project list to another project than the follow-up's, so the test can see it move
    // back.
    for (int row = 0; row < projects.recordCount(); ++row) {
        if (projects.value(row, nr).toInt() == s.keys.closingProject)
            projects.moveTo(row);
    }
    QCOMPARE(projects.fieldByName(QStringLiteral("Nr")).asInteger(), s.keys.closingProject);

    s.grid()->setFocus();
    QTest::keyClick(s.grid(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    // Opening the editor made the follow-up's project current in the project list.
    QCOMPARE(projects.fieldByName(QStringLiteral("Nr")).asInteger(), s.keys.webProject);
    QCOMPARE(s.editor().windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Webseite Relaunch'"));
    // Ctrl+B closes the editor and the row stays in the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(!s.editor().isVisible());
    QCOMPARE(s.titles(), (QStringList{"heute"}));
}

// A follow-up of an archived project while only active ones are listed: the caption and the
// period checks are its own project's (01.03.2009 to 31.12.2009), not the last listed one's.
void FollowUpListTest::archivedProjectOwnPeriod() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("alt"), -1, false, 0, 0, true}}));
    Dataset& projects = s.dm().Projekte;
    projects.first();
    // The project list's current project before the editor opens; it must not change.
    const int selected = projects.fieldByName(QStringLiteral("Nr")).asInteger();
    QTest::keyClick(s.grid(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    QCOMPARE(s.editor().windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Altprojekt'"));
    // The project list stays where it was.
    QCOMPARE(projects.fieldByName(QStringLiteral("Nr")).asInteger(), selected);

    // A start before 01.03.2009 lies outside the project's own period.
    s.typeInto("AVon", QStringLiteral("28.02.2009"));
    s.env.dialogs().scriptAnswers({Answer::Yes});
    s.saveEditor();
    QCOMPARE(s.env.dialogs().shown().size(), 1);
    // The period check shows one project error, answered Yes; the editor closes and the date is
    // stored.
    QCOMPARE(s.env.dialogs().shown().first().title, QStringLiteral("Projektfehler!"));
    QVERIFY(!s.editor().isVisible());
    QCOMPARE(s.storedCount(QStringLiteral("Select * From Aufgaben where AProjectnr=%1 and "
                                          "ABezeichnung='alt' and AVon is not null")
                               .arg(s.keys.oldProject)),
             1);
}

void FollowUpListTest::popupMenu() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("heute"), 0}}));
    QMenu* menu = s.list().PMenu_WV();
    QCOMPARE(menu->objectName(), QStringLiteral("PMenu_WV"));
    // The menu is the grid's context menu.
    QCOMPARE(s.grid()->contextMenu(), menu);
    QStringList captions;
    // Separators are written as "-" so the whole order can be compared.
    for (const QAction* action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(captions, (QStringList{"Aufgabe bearbeiten", "Aufgabe löschen", "-", "Drucken",
                                    "Tabelle anpassen", "Exportieren…"}));
    QStringList print;
    for (const QAction* action : s.list().printMenu()->actions())
        print << action->text();
    QCOMPARE(print, (QStringList{"Wiedervorlagenliste", "Einzelaufgabe"}));
}

// A query the engine refuses (tried twice) shows its error once; the panel stays as it was.
void FollowUpListTest::refusedQueryKeepsPanel() {
    Started s;
    QVERIFY(s.start({{QStringLiteral("heute"), 0}}));
    QVERIFY(s.panel()->isVisible());
    // An order on a column the table lacks makes the engine refuse the query.
    s.list().sortState().orderText = QStringLiteral("order by Aufgaben.Unbekannt asc");
    // runGuarded returns false because UpdateWV ended in an error instead of returning.
    QVERIFY(!runGuarded([&] { s.list().UpdateWV(); }));
    QCOMPARE(s.env.dialogs().shown().size(), 1);
    // The panel keeps what it showed before the failed update.
    QVERIFY(s.panel()->isVisible());
}

void FollowUpListTest::queriesUseTheirIndexes_data() {
    QTest::addColumn<QString>("sql");
    // The start of the plan step that must appear.
    QTest::addColumn<QString>("search"); // how the engine reaches the tasks
    QTest::newRow("follow-ups") << FollowUpList::queryFor(QString()).join(QLatin1Char('\n'))
                                << "SEARCH Aufgaben USING INDEX AufgabenFaellig";
    QTest::newRow("follow-ups by date")
        << FollowUpList::queryFor(QStringLiteral("order by Aufgaben.AWV desc"))
               .join(QLatin1Char('\n'))
        << "SEARCH Aufgaben USING INDEX AufgabenFaellig";
    // The project number only fills the query; the plan does not depend on it.
    QTest::newRow("open tasks") << TaskList::openTasksOf(7)
                                << "SEARCH Aufgaben USING INDEX AufgabenProjekt";
    QTest::newRow("all tasks") << TaskList::allTasksOf(7)
                               << "SEARCH Aufgaben USING INDEX AufgabenProjekt";
}

// A large file keeps its follow-ups and task lists quick only while no query reads every task.
void FollowUpListTest::queriesUseTheirIndexes() {
    // Only the file engine's plans are read, so other engines skip this test.
    ORBENTA_FILE_ONLY("the file engine's query plans");
    QFETCH(QString, sql);
    QFETCH(QString, search);
    Started s;
    QVERIFY(s.start({}));
    Connection& connection = s.dm().ADOConnection1;
    Dataset plan(connection, QStringLiteral("plan"));
    // translate turns the program's SQL into the engine's dialect before EXPLAIN QUERY PLAN is put
    // in front of it.
    plan.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + connection.translate(sql));
    plan.open();
    QStringList steps;
    // Collects each step's detail text, which the checks below search.
    for (int row = 0; row < plan.recordCount(); ++row)
        steps << plan.text(row, plan.fieldIndex(QStringLiteral("detail")));
    const bool found = std::any_of(steps.cbegin(), steps.cend(),
                                   [&](const QString& step) { return step.startsWith(search); });
    QVERIFY2(found, qPrintable(steps.join(QStringLiteral("; "))));
    // A step that reads the whole table would show as "SCAN Aufgaben"; on failure the message
    // lists all the steps.
    QVERIFY2(!steps.join(QLatin1Char(';')).contains(QStringLiteral("SCAN Aufgaben")),
             qPrintable(steps.join(QStringLiteral("; "))));
}

ORBENTA_TEST_MAIN(FollowUpListTest)
#include "tst_followuplist.moc"
