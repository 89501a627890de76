/*
 * Drives the main window's print commands on a fixture database. Each test starts the program
 * through Started, which can copy the report project beside it, then picks a record, triggers a
 * menu entry or report command, and reads back the text of the PDF that the scripted output dialog
 * was told to write. The checks cover which report each entry runs, which rows and parameters
 * reach it, and whether the current record and grid selection survive printing. They also cover
 * the messages shown when nothing can be printed, and the refresh timer leaving the project list
 * alone while a report reads it. Rows added by addRow go through a separate connection, so the
 * program sees them only after a reload.
 */
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "printing/reportcommands.h"
#include "printsupport.h"
#include "projects/projectlist.h"
#include "tasks/followuplist.h"
#include "tasks/tasklist.h"
#include "timerec/timelist.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace {

// The program on the fixture, with the report project in its program folder.
struct Started {
    // Declared first, so it is built before and destroyed after every member that relies on its
    // folders.
    TestEnvironment env;
    ScriptedOutput output;
    FixtureKeys keys;
    // Held by pointer so the program is created only in start, after the fixture and database
    // files exist.
    std::unique_ptr<RunningProgram> program;
    // Counts prints so that each one writes a new file, e.g. the third writes druck3.pdf, and a
    // file left by an earlier print is never read back.
    int printed = 0;

    // The order matters: the fixture and database are written before the program opens them, and
    // the report project is copied into the program folder before the window shows. Passing false
    // leaves the report project out. The result is show's, so QVERIFY(s.start()) fails when the
    // window cannot be shown.
    bool start(bool withReports = true) {
        keys = writeFixture(env);
        storeDatabase(env);
        program = std::make_unique<RunningProgram>(env);
        if (withReports) {
            QDir().mkpath(program->programFolder() + "reports");
            // The report project is taken from the reports folder beside the test executable; the
            // copy's result is not checked.
            QFile::copy(QCoreApplication::applicationDirPath() + "/reports/orbt.rav",
                        program->programFolder() + "reports/orbt.rav");
        }
        return program->show();
    }
    TTMSForm1& window() { return program->window(); }
    Tdm& dm() { return program->dm(); }
    PageToolBar& bar() { return *window().AdvToolBarPager1(); }
    ReportCommands& reports() { return *window().findChild<ReportCommands*>(); }

    // Looks the action up by object name among the menu's children; callers dereference the result
    // directly.
    QAction* entry(QMenu* menu, const char* name) {
        return menu->findChild<QAction*>(QLatin1String(name));
    }
    // Runs what prints, answering the output dialog with a PDF file; the text read back.
    QString print(const std::function<void()>& trigger) {
        const QString file = env.rootFolder() + QString("/druck%1.pdf").arg(++printed);
        ScriptedOutput::choose(file);
        trigger();
        // When no file was written the text is empty, so the callers' contains checks fail instead
        // of reading a missing file.
        return QFile::exists(file) ? pdfText(file) : QString();
    }
    QString lastReport() {
        const auto& deliveries = ScriptedOutput::output().deliveries();
        // Name of the report most recently delivered to the scripted output, or empty when nothing
        // was delivered.
        return deliveries.isEmpty() ? QString() : deliveries.last().report;
    }
    void select(const QString& title) {
        // Moves to every row whose title matches, so the last match is current; the compare below
        // fails the test when no row has the title.
        Dataset& p = dm().Projekte;
        for (int row = 0; row < p.recordCount(); ++row)
            if (p.text(row, p.fieldIndex("Bezeichnung")) == title)
                p.moveTo(row);
        QCOMPARE(p.fieldByName("Bezeichnung").asString(), title);
    }
    int rowOf(Dataset& data, const QString& field, const QString& text) {
        // Returns the first row whose field text matches, or -1 when none does.
        for (int row = 0; row < data.recordCount(); ++row)
            if (data.text(row, data.fieldIndex(field)) == text)
                return row;
        return -1;
    }
};

// Rows written beside the program, as another session would.
int addRow(const QString& folder, const QString& table, const std::function<void(Dataset&)>& fill) {
    // Opens its own connection to the database in folder, appends one row to table, lets fill set
    // its fields and posts it. The result is the first field of the new row after posting.
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(folder));
    connection.open();
    Dataset data(connection, "elsewhere");
    data.setSql("Select * From " + table);
    data.open();
    data.append();
    fill(data);
    data.post();
    return data.field(0).asInteger();
}

// The follow-up list's query, as the overview loads it.
void loadFollowUps(Tdm& dm) {
    // The dataset is closed before its SQL changes. The query then keeps only tasks whose
    // follow-up date has come and that are not done, each joined to its project's title and sorted
    // by that title.
    dm.AWV.close();
    dm.AWV.setSql(QStringList{"Select Projects.Bezeichnung, Aufgaben.* ",
                              "FROM Projects INNER JOIN Aufgaben ON Projects.Nr = "
                              "Aufgaben.AProjectnr",
                              " where awv<=now() and aerledigt is null", "order by Bezeichnung"});
    dm.AWV.open();
}

int taskNr(Tdm& dm, const QString& title) {
    // Uses a separate dataset on the program's connection so that the current record of the
    // program's own datasets stays where it is; the result is Anr of the row the open lands on.
    Dataset all(dm.ADOConnection1, "all");
    all.setSql("Select * From Aufgaben where ABezeichnung='" + title + "'");
    all.open();
    return all.fieldByName("Anr").asInteger();
}

} // namespace

class PrintCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void toolBarMenusInTheirOrder_data();
    void toolBarMenusInTheirOrder();
    void entriesRunTheirReports_data();
    void entriesRunTheirReports();
    void overviewListsAndSheet();
    void taskListAndSheet();
    void timeListAndSheet();
    void followUpListAndSheet();
    void timeListFromOverviewIsTheSelectedProjects();
    void taskListFromOverviewIsTheSelectedProjects();
    void taskListFromOverviewFollowsTheDoneBox_data();
    void taskListFromOverviewFollowsTheDoneBox();
    void noTasksGivesMessage();
    void entryWithDoneTaskHasNoTask();
    void followUpOfProjectNotListedHandsItsOwnTitle();
    void missingReportProjectPrintsNothing();
    void emptyOverviewPrintsEmptyReports();
    void refreshWaitsWhileAReportReadsTheRows();
};

void PrintCommandsTest::toolBarMenusInTheirOrder_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("overview") << "PMenu_PRPrint"
                              << QStringList{
                                     "&Projektliste", "&Einzelprojekt", "-", "&Aufgabenliste", "-",
                                     "&Zeitnahmen"};
    QTest::newRow("tasks") << "PMenu_ToDoPrint" << QStringList{"&Aufgabenliste", "&Einzelaufgabe"};
    QTest::newRow("time entries") << "PMenu_TimePrint"
                                  << QStringList{"Zeiterfassungsliste", "Einzelzeiterfassung"};
}

void PrintCommandsTest::toolBarMenusInTheirOrder() {
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    Started s;
    QVERIFY(s.start());
    auto* owner = s.window().findChild<QMenu*>(menu);
    QVERIFY(owner);
    QStringList captions;
    for (QAction* action : owner->actions())
        captions << (action->isSeparator() ? QString("-") : action->text());
    QCOMPARE(captions, entries);
}

void PrintCommandsTest::entriesRunTheirReports_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("report");
    // Each row names the page to open, the menu's object name, the action's object name and the
    // report that must run.
    const int overview = PageToolBar::Uebersicht;
    QTest::newRow("tool bar Projektliste") << overview << "PMenu_PRPrint"
                                           << "Projektliste1"
                                           << "PRListe";
    QTest::newRow("tool bar Einzelprojekt") << overview << "PMenu_PRPrint"
                                            << "EinzelProjekt1"
                                            << "PRDetails";
    QTest::newRow("tool bar Aufgabenliste") << overview << "PMenu_PRPrint"
                                            << "Aufgabenliste1"
                                            << "Aufgabenliste";
    QTest::newRow("tool bar Zeitnahmen") << overview << "PMenu_PRPrint"
                                         << "Listedrucken1"
                                         << "Zeitliste";
    QTest::newRow("menu Projektliste") << overview << "Men_PrintPR"
                                       << "Projektliste2"
                                       << "PRListe";
    QTest::newRow("menu Einzelprojekt") << overview << "Men_PrintPR"
                                        << "EinzelProjekt2"
                                        << "PRDetails";
    QTest::newRow("menu Aufgabenliste") << overview << "Men_PrintPR"
                                        << "Aufgabenliste3"
                                        << "Aufgabenliste";
    QTest::newRow("menu Zeitnahmen") << overview << "Men_PrintPR"
                                     << "Zeitnahmen2"
                                     << "Zeitliste";
    // The project page prints from a tool bar button, not a menu, so the empty menu and entry make
    // the test click BTN_PRPrintDetails.
    QTest::newRow("project page Drucken") << int(PageToolBar::Projekt) << ""
                                          << ""
                                          << "PRDetails";
    QTest::newRow("task page Aufgabenliste") << int(PageToolBar::Todos) << "PMenu_ToDoPrint"
                                             << "Aufgabenliste2"
                                             << "Aufgabenliste";
    QTest::newRow("task page Einzelaufgabe") << int(PageToolBar::Todos) << "PMenu_ToDoPrint"
                                             << "Einzelaufgabe"
                                             << "ADetails";
    QTest::newRow("time page Zeiterfassungsliste") << int(PageToolBar::Time) << "PMenu_TimePrint"
                                                   << "Listedrucken2"
                                                   << "Zeitliste";
    QTest::newRow("time page Einzelzeiterfassung") << int(PageToolBar::Time) << "PMenu_TimePrint"
                                                   << "Einzelzeiterfassung1"
                                                   << "Zeitnahme";
    QTest::newRow("task list Aufgabenliste") << int(PageToolBar::Todos) << "Drucken1"
                                             << "Aufgabenliste4"
                                             << "Aufgabenliste";
    QTest::newRow("task list Einzelaufgabe") << int(PageToolBar::Todos) << "Drucken1"
                                             << "Einzelaufgabe1"
                                             << "ADetails";
    QTest::newRow("time list Zeiterfassungsliste") << int(PageToolBar::Time) << "Drucken2"
                                                   << "Zeiterfassungsliste1"
                                                   << "Zeitliste";
    QTest::newRow("time list Einzelzeiterfassung") << int(PageToolBar::Time) << "Drucken2"
                                                   << "Einzelzeiterfassung3"
                                                   << "Zeitnahme";
    // The follow-up menu rows need a due follow-up; the test adds one before printing.
    QTest::newRow("follow-ups Wiedervorlagenliste") << overview << "MenuItem25"
                                                    << "Wiedervorlagenliste1"
                                                    << "Wiedervorlagen";
    QTest::newRow("follow-ups Einzelaufgabe") << overview << "MenuItem25"
                                              << "Einzelaufgabe2"
                                              << "ADetails";
}

void PrintCommandsTest::entriesRunTheirReports() {
    QFETCH(int, page);
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QString, report);
    Started s;
    QVERIFY(s.start());
    if (menu == "MenuItem25") {
        // A task due two days ago on the closing project, written through another connection, so
        // UpdateWV must reload before it is seen.
        addRow(s.env.dbPath(), "Aufgaben", [&](Dataset& a) {
            a.fieldByName("AProjectnr").setAsInteger(s.keys.closingProject);
            a.fieldByName("ABezeichnung").setAsString("Steuerberater anrufen");
            a.fieldByName("AWV").setAsDateTime(DateTimeValue::today() - 2);
        });
        s.window().followUpList()->UpdateWV();
        QCOMPARE(s.dm().AWV.recordCount(), 1);
    }
    // Start leaves the overview shown, so only the other pages are opened.
    if (page != PageToolBar::Uebersicht)
        s.window().navigation()->openAt(page);
    const QString text = s.print([&] {
        if (menu.isEmpty()) {
            s.bar().BTN_PRPrintDetails->click();
            return;
        }
        auto* owner = s.window().findChild<QMenu*>(menu);
        QVERIFY(owner);
        QAction* action = owner->findChild<QAction*>(entry);
        QVERIFY(action);
        action->trigger();
    });
    // Every report fits on one page with the fixture data, and a correct run shows no message
    // dialog.
    QCOMPARE(s.lastReport(), report);
    QVERIFY(text.contains("Seite 1 von 1"));
    QVERIFY(TestEnvironment::dialogs().shown().isEmpty());
}

void PrintCommandsTest::overviewListsAndSheet() {
    Started s;
    QVERIFY(s.start());
    Dataset& projects = s.dm().Projekte;
    s.select("Jahresabschluss");
    // Remembered so that both prints can be checked for leaving the current project and the grid's
    // selection where they were.
    const int row = projects.recNo();

    const QString list =
        s.print([&] { s.entry(s.bar().PMenu_PRPrint, "Projektliste1")->trigger(); });
    QVERIFY(list.contains("Projektliste"));
    QVERIFY(list.contains("Webseite Relaunch") && list.contains("P-100"));
    QVERIFY(list.contains("Jahresabschluss"));
    QVERIFY(!list.contains("Altprojekt")); // as the overview has loaded them
    // The whitespace in the pattern allows any spacing the PDF text places between the label and
    // the count; the two are the projects the overview lists.
    QVERIFY(list.contains(QRegularExpression("Anzahl Projekte:\\s+2")));
    QCOMPARE(projects.recNo(), row);
    QCOMPARE(s.window().projectList()->grid()->currentIndex().row(), row);

    const QString sheet =
        s.print([&] { s.entry(s.bar().PMenu_PRPrint, "EinzelProjekt1")->trigger(); });
    QVERIFY(sheet.contains("Projektblatt"));
    QVERIFY(sheet.contains("Jahresabschluss"));
    QVERIFY(sheet.contains("Belege sammeln")); // the remarks memo
    // The sheet prints values from the selected project's own record, such as this percentage.
    QVERIFY(sheet.contains("75 %"));
    QVERIFY(!sheet.contains("Webseite Relaunch"));
    QCOMPARE(projects.recNo(), row);
    QCOMPARE(s.window().projectList()->grid()->currentIndex().row(), row);
}

void PrintCommandsTest::taskListAndSheet() {
    Started s;
    QVERIFY(s.start());
    s.select("Webseite Relaunch");
    s.window().navigation()->openAt(PageToolBar::Todos);
    Dataset& tasks = s.dm().Aufgaben;
    // All tasks, the done one among them.
    TaskList* list = s.window().taskList();
    // The base query has no done filter, so all three of the project's tasks load, the done
    // Angebot among them.
    list->setBaseText("Select * From Aufgaben where AProjectnr=" +
                      QString::number(s.keys.webProject));
    list->showaufgaben();
    // Umsetzung is made current; the single sheet must print it, and it must still be current
    // after both prints.
    tasks.moveTo(s.rowOf(tasks, "ABezeichnung", "Umsetzung"));
    const int row = tasks.recNo();

    const QString text =
        s.print([&] { s.entry(s.bar().PMenu_ToDoPrint, "Aufgabenliste2")->trigger(); });
    QVERIFY(text.contains("Projekt: Webseite Relaunch"));
    QVERIFY(text.contains("Entwurf") && text.contains("Umsetzung"));
    // The done task is marked.
    QVERIFY(text.contains(QRegularExpression("✓\\s+Angebot")));
    QVERIFY(!text.contains(QRegularExpression("✓\\s+Entwurf")));
    // The count includes the done task: three tasks in all.
    QVERIFY(text.contains(QRegularExpression("Anzahl Aufgaben:\\s+3")));
    QCOMPARE(tasks.recNo(), row);
    QCOMPARE(list->grid()->currentIndex().row(), row);

    const QString sheet =
        s.print([&] { s.entry(s.bar().PMenu_ToDoPrint, "Einzelaufgabe")->trigger(); });
    QVERIFY(sheet.contains("Aufgabenblatt"));
    QVERIFY(sheet.contains("Projekt: Webseite Relaunch"));
    QVERIFY(sheet.contains("Umsetzung:")); // its remarks, "Umsetzung:\n\tDetails"
    QVERIFY(sheet.contains("Details"));
    QVERIFY(!sheet.contains("Entwurf"));
    QCOMPARE(tasks.recNo(), row);
    QCOMPARE(list->grid()->currentIndex().row(), row);
}

void PrintCommandsTest::timeListAndSheet() {
    Started s;
    QVERIFY(s.start());
    s.select("Webseite Relaunch");
    s.window().navigation()->openAt(PageToolBar::Time);
    Dataset& times = s.dm().Time;
    // The list sorted against the order the entries were written in.
    TimeList* list = s.window().timeList();
    // Descending order by title puts Programmierung before Besprechung, the opposite of the
    // printed order checked below.
    list->sortState().orderText = "order by Bezeichnung desc";
    list->showtimes();
    // Confirms the sort took effect: the first row loaded is Programmierung.
    QCOMPARE(times.fieldByName("Bezeichnung").asString(), QString("Programmierung"));
    times.moveTo(s.rowOf(times, "Bezeichnung", "Programmierung"));

    const QString text =
        s.print([&] { s.entry(s.bar().PMenu_TimePrint, "Listedrucken2")->trigger(); });
    QVERIFY(text.contains("Zeiterfassungsliste"));
    QVERIFY(text.contains("Projekt: Webseite Relaunch"));
    QVERIFY(text.contains("Besprechung") && text.contains("Programmierung"));
    // Sichtung belongs to the other project, so the list holds only the selected project's
    // entries.
    QVERIFY(!text.contains("Sichtung"));
    QVERIFY(text.contains("05.03.2009"));
    QVERIFY(text.contains(QRegularExpression("Gesamtaufwand \\(Std.:Min.\\):\\s+00:00")));
    // Printed without the list's order.
    QVERIFY(text.indexOf("Besprechung") < text.indexOf("Programmierung"));
    // The list was loaded for the report; the entry selected before is selected again.
    QCOMPARE(times.fieldByName("Bezeichnung").asString(), QString("Programmierung"));
    // Its next reload sorts again.
    list->showtimes();
    // After the reload the descending order applies again, so Programmierung is back in row 0.
    QCOMPARE(times.recNo(), 0);
    QCOMPARE(times.fieldByName("Bezeichnung").asString(), QString("Programmierung"));

    const QString sheet =
        s.print([&] { s.entry(s.bar().PMenu_TimePrint, "Einzelzeiterfassung1")->trigger(); });
    QVERIFY(sheet.contains("Zeiterfassung"));
    QVERIFY(sheet.contains("Projekt: Webseite Relaunch"));
    QVERIFY(sheet.contains("Programmierung erledigt")); // its remarks
    QVERIFY(!sheet.contains("Besprechung"));
}

void PrintCommandsTest::followUpListAndSheet() {
    Started s;
    QVERIFY(s.start());
    const QString folder = s.env.dbPath();
    // A follow-up due two days ago on the closing project; loadFollowUps then reloads the
    // follow-up dataset so it holds exactly this row.
    addRow(folder, "Aufgaben", [&](Dataset& a) {
        a.fieldByName("AProjectnr").setAsInteger(s.keys.closingProject);
        a.fieldByName("ABezeichnung").setAsString("Steuerberater anrufen");
        a.fieldByName("AWV").setAsDateTime(DateTimeValue::today() - 2);
    });
    loadFollowUps(s.dm());
    QCOMPARE(s.dm().AWV.recordCount(), 1);

    ReportCommands& reports = s.reports();
    // The report command's slots are called directly here, not through a menu.
    const QString list = s.print([&] { reports.Wiedervorlagenliste1Click(); });
    QVERIFY(list.contains("Wiedervorlagen"));
    QVERIFY(list.contains("Steuerberater anrufen") && list.contains("Jahresabschluss"));
    // The due date is printed in short date form, e.g. today minus two days.
    QVERIFY(list.contains(DateTimeValue::shortDateText(DateTimeValue::today() - 2)));

    // The overview selects another project first, so the sheet must take its project from the
    // follow-up row.
    s.select("Webseite Relaunch");
    const QString sheet = s.print([&] { reports.Einzelaufgabe2Click(); });
    QCOMPARE(s.lastReport(), QString("ADetails"));
    QVERIFY(sheet.contains("Projekt: Jahresabschluss"));
    QVERIFY(sheet.contains("Steuerberater anrufen"));
    // The overview's selection moved to the follow-up's project; the task dataset holds the
    // one task.
    QCOMPARE(s.dm().Projekte.fieldByName("Bezeichnung").asString(), QString("Jahresabschluss"));
    QCOMPARE(s.dm().Aufgaben.recordCount(), 1);
}

void PrintCommandsTest::timeListFromOverviewIsTheSelectedProjects() {
    Started s;
    QVERIFY(s.start());
    s.select("Jahresabschluss");
    const int row = s.dm().Projekte.recNo();
    // The overview's time list covers the selected project only: Sichtung belongs to
    // Jahresabschluss and Besprechung to the web project.
    const QString text =
        s.print([&] { s.entry(s.bar().PMenu_PRPrint, "Listedrucken1")->trigger(); });
    QVERIFY(text.contains("Projekt: Jahresabschluss"));
    QVERIFY(text.contains("Sichtung"));
    QVERIFY(!text.contains("Besprechung"));
    QCOMPARE(s.dm().Projekte.recNo(), row);
    // Printing from the overview does not switch the tool bar to another page.
    QCOMPARE(s.bar().activePage(), int(PageToolBar::Uebersicht));
}

void PrintCommandsTest::taskListFromOverviewIsTheSelectedProjects() {
    Started s;
    QVERIFY(s.start());
    // A project opened earlier leaves its tasks in the task dataset.
    s.select("Webseite Relaunch");
    s.window().navigation()->openAt(PageToolBar::Todos);
    // Leaving the project page returns to the overview while the task dataset still holds the web
    // project's tasks.
    s.window().navigation()->BTN_PRClosePRClick();
    s.select("Jahresabschluss");

    const QString text = s.print([&] {
        // Triggered through the project list's own print menu instead of the tool bar.
        s.window().projectList()->printMenu()->findChild<QAction*>("Aufgabenliste3")->trigger();
    });
    QVERIFY(text.contains("Projekt: Jahresabschluss"));
    QVERIFY(text.contains("Belege"));
    // None of the web project's tasks left in the dataset reach the report.
    QVERIFY(!text.contains("Entwurf"));
    QVERIFY(!text.contains("Umsetzung"));
}

void PrintCommandsTest::taskListFromOverviewFollowsTheDoneBox_data() {
    QTest::addColumn<bool>("showDone");
    QTest::newRow("open tasks") << false;
    QTest::newRow("all tasks") << true;
}

void PrintCommandsTest::taskListFromOverviewFollowsTheDoneBox() {
    QFETCH(bool, showDone);
    Started s;
    QVERIFY(s.start());
    s.select("Jahresabschluss");
    s.window().navigation()->openAt(PageToolBar::Todos);
    // The task page's check box; checking it makes the overview's task list include done tasks as
    // well.
    auto* box = s.window().findChild<QCheckBox*>("AdvOfficeCheckBox1");
    QVERIFY(box);
    if (showDone)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QCOMPARE(box->isChecked(), showDone);
    // The box keeps its state after the project page is closed, and the overview's print follows
    // it.
    s.window().navigation()->BTN_PRClosePRClick();
    s.select("Webseite Relaunch");

    const QString text =
        s.print([&] { s.entry(s.bar().PMenu_PRPrint, "Aufgabenliste1")->trigger(); });
    QVERIFY(text.contains("Projekt: Webseite Relaunch"));
    QVERIFY(text.contains("Entwurf") && text.contains("Umsetzung"));
    QCOMPARE(text.contains(QRegularExpression("✓\\s+Angebot")), showDone);
    // With done tasks shown the count is 3, since Angebot is included; without them it is 2.
    QVERIFY(
        text.contains(QRegularExpression(QString("Anzahl Aufgaben:\\s+%1").arg(showDone ? 3 : 2))));
}

void PrintCommandsTest::noTasksGivesMessage() {
    Started s;
    QVERIFY(s.start());
    // A new project that is not archived and has no tasks; the reload below makes it appear in the
    // overview.
    addRow(s.env.dbPath(), "Projects", [](Dataset& p) {
        p.fieldByName("Bezeichnung").setAsString("Ohne Aufgaben");
        p.fieldByName("Archiv").setAsInteger(0);
    });
    s.window().projectList()->showprojecte();
    s.select("Ohne Aufgaben");
    // A file is chosen so that an output dialog run by mistake would leave it behind; the checks
    // below find no dialog and no file.
    ScriptedOutput::choose(s.env.rootFolder() + "/nichts.pdf");
    s.entry(s.bar().PMenu_PRPrint, "Aufgabenliste1")->trigger();
    auto shown = TestEnvironment::dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Message);
    QCOMPARE(shown.first().text, QString("Es liegen keine Aufgaben vor"));
    QCOMPARE(ScriptedOutput::output().dialogsShown(), 0);

    // The same on the task page for a single task.
    TestEnvironment::dialogs().clearShown();
    // The task page for the same project also has no task to print, so the single-task entry gives
    // the same message.
    s.window().navigation()->openAt(PageToolBar::Todos);
    s.entry(s.bar().PMenu_ToDoPrint, "Einzelaufgabe")->trigger();
    shown = TestEnvironment::dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("Es liegen keine Aufgaben vor"));
    QCOMPARE(ScriptedOutput::output().dialogsShown(), 0);
    QVERIFY(!QFile::exists(s.env.rootFolder() + "/nichts.pdf"));
}

void PrintCommandsTest::entryWithDoneTaskHasNoTask() {
    Started s;
    QVERIFY(s.start());
    const QString folder = s.env.dbPath();
    Tdm& dm = s.dm();
    // Adds one time entry to the web project for each of two tasks, tied to the task by AID and
    // titled "Arbeit an " plus the task title.
    for (const char* task : {"Angebot", "Entwurf"}) {
        const int nr = taskNr(dm, task);
        addRow(folder, "PRZeiten", [&](Dataset& t) {
            t.fieldByName("PRID").setAsInteger(s.keys.webProject);
            t.fieldByName("AID").setAsInteger(nr);
            t.fieldByName("ABezeichnung").setAsString(task);
            t.fieldByName("Bezeichnung").setAsString(QString("Arbeit an ") + task);
        });
    }
    s.select("Webseite Relaunch");
    s.window().navigation()->openAt(PageToolBar::Time); // the open tasks are the choice
    Dataset& times = dm.Time;
    // Makes the named entry current and prints its single sheet.
    const auto sheetOf = [&](const QString& entry) {
        times.moveTo(s.rowOf(times, "Bezeichnung", entry));
        return s.print(
            [&] { s.entry(s.bar().PMenu_TimePrint, "Einzelzeiterfassung1")->trigger(); });
    };
    QVERIFY(sheetOf("Arbeit an Entwurf").contains(QRegularExpression("Aufgabe:\\s+Entwurf")));
    // The task's title also reaches the report engine as the Aufgabe parameter.
    QCOMPARE(s.reports().engine().parameter("Aufgabe"), QString("Entwurf"));
    // "Angebot" is done: not among the open tasks loaded.
    const QString done = sheetOf("Arbeit an Angebot");
    // The label is followed directly by the line end, so no task title is printed.
    QVERIFY(done.contains(QRegularExpression("Aufgabe:\\s*\\n")));
    QCOMPARE(s.reports().engine().parameter("Aufgabe"), QString());
}

void PrintCommandsTest::followUpOfProjectNotListedHandsItsOwnTitle() {
    Started s;
    QVERIFY(s.start());
    addRow(s.env.dbPath(), "Aufgaben", [&](Dataset& a) {
        // A follow-up on Altprojekt, a project that the overview does not list.
        a.fieldByName("AProjectnr").setAsInteger(s.keys.oldProject);
        a.fieldByName("ABezeichnung").setAsString("Archiv prüfen");
        a.fieldByName("AWV").setAsDateTime(DateTimeValue::today() - 1);
    });
    loadFollowUps(s.dm());
    // The follow-up row carries its project's title from the join in loadFollowUps.
    QCOMPARE(s.dm().AWV.fieldByName("Bezeichnung").asString(), QString("Altprojekt"));
    // With the web project selected, a title taken from the overview would be wrong; the Projekt
    // parameter must come from the follow-up row.
    s.select("Webseite Relaunch");

    const QString sheet = s.print([&] { s.reports().Einzelaufgabe2Click(); });
    QVERIFY(sheet.contains("Projekt: Altprojekt"));
    QVERIFY(!sheet.contains("Projekt: Jahresabschluss"));
    QVERIFY(sheet.contains("Archiv prüfen"));
    QCOMPARE(s.reports().engine().parameter("Projekt"), QString("Altprojekt"));
}

void PrintCommandsTest::missingReportProjectPrintsNothing() {
    Started s;
    // Started without the report project in the program folder.
    QVERIFY(s.start(false));
    ScriptedOutput::choose(s.env.rootFolder() + "/nichts.pdf");
    s.entry(s.bar().PMenu_PRPrint, "Projektliste1")->trigger();
    const auto shown = TestEnvironment::dialogs().shown();
    QCOMPARE(shown.size(), 1);
    // An error naming the missing report file and saying that nothing will be printed; no delivery
    // is made and no file is written.
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Error);
    QVERIFY(shown.first().text.contains("reports/orbt.rav"));
    QVERIFY(shown.first().text.contains("Es wird nichts gedruckt."));
    QVERIFY(ScriptedOutput::output().deliveries().isEmpty());
    QVERIFY(!QFile::exists(s.env.rootFolder() + "/nichts.pdf"));
}

void PrintCommandsTest::emptyOverviewPrintsEmptyReports() {
    Started s;
    QVERIFY(s.start());
    // Archiving every project and reloading leaves the overview empty.
    s.dm().ADOConnection1.execute("Update Projects set Archiv=1");
    s.window().projectList()->showprojecte();
    QCOMPARE(s.dm().Projekte.recordCount(), 0);

    const QString list =
        s.print([&] { s.entry(s.bar().PMenu_PRPrint, "Projektliste1")->trigger(); });
    // The list, the project sheet and the time list still print with empty contents and a count of
    // zero, and no dialog appears.
    QVERIFY(list.contains(QRegularExpression("Anzahl Projekte:\\s+0")));
    const QString sheet =
        s.print([&] { s.entry(s.bar().PMenu_PRPrint, "EinzelProjekt1")->trigger(); });
    QVERIFY(sheet.contains("Projektblatt"));
    QVERIFY(!sheet.contains("Webseite Relaunch"));
    const QString times =
        s.print([&] { s.entry(s.bar().PMenu_PRPrint, "Listedrucken1")->trigger(); });
    QVERIFY(times.contains(QRegularExpression("Anzahl Einträge:\\s+0")));
    QVERIFY(TestEnvironment::dialogs().shown().isEmpty());

    // Only the task list refuses, with the same message as for a project without tasks.
    s.entry(s.bar().PMenu_PRPrint, "Aufgabenliste1")->trigger();
    const auto shown = TestEnvironment::dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("Es liegen keine Aufgaben vor"));
}

// The status window lets events through while the pages are made; a refresh tick then re-runs
// no list under the report reading its rows. Afterwards it does.
void PrintCommandsTest::refreshWaitsWhileAReportReadsTheRows() {
    Started s;
    QVERIFY(s.start());
    ReportOutput& output = ReportOutput::instance();
    // The real output dialog and status window are used here; the guard switches back to scripted
    // output even when a check ends the test early.
    output.setScripted(false);
    const auto scripted = qScopeGuard([&] { output.setScripted(true); });
    // Finds a top-level widget by object name, but only while it is shown.
    const auto visible = [](const char* name) -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(name) && top->isVisible())
                return top;
        return nullptr;
    };
    // Counts each reopen of the project dataset, i.e. each time the project list is run again.
    QSignalSpy reruns(&s.dm().Projekte, &Dataset::afterOpen);
    // Stays -1 until the status window has been seen making pages; it then holds the number of
    // reruns caused by a refresh tick at that point.
    int rerunsWhileReading = -1;
    QTimer user;
    // With a zero interval the timer fires whenever the event loop is idle, including inside the
    // loops of the modal dialog and the status window.
    user.setInterval(0);
    connect(&user, &QTimer::timeout, this, [&] {
        if (QWidget* dialog = visible("OutputOptions")) {
            auto* toFile = dialog->findChild<QRadioButton*>("RB_File");
            // Returns once the file option is set, so the dialog is filled in only once.
            if (toFile->isChecked())
                return;
            // Chooses file output, replaces the file name with one in the root folder and confirms
            // with OK.
            QTest::mouseClick(toFile, Qt::LeftButton, {}, QPoint(8, toFile->height() / 2));
            auto* name = dialog->findChild<QLineEdit*>("ED_FileName");
            name->selectAll();
            QTest::keyClick(name, Qt::Key_Delete);
            QTest::keyClicks(name, s.env.rootFolder() + "/liste.pdf");
            QTest::mouseClick(dialog->findChild<QPushButton*>("BTN_OK"), Qt::LeftButton);
        } else if (QWidget* status = visible("ReportStatus")) {
            // The refresh slot runs only the first time the status reads "Erstelle Seite", while
            // pages are being made, and the count of reruns is recorded right after it.
            if (rerunsWhileReading < 0 &&
                status->findChild<QLabel*>("LB_Status")->text().startsWith("Erstelle Seite")) {
                s.window().Timer1Timer();
                rerunsWhileReading = reruns.count();
            }
        }
    });
    user.start();
    // Trigger returns only once the report is done; the timer does the user's part from inside the
    // dialogs' event loops.
    s.entry(s.bar().PMenu_PRPrint, "Projektliste1")->trigger();
    user.stop();

    // No rerun while pages were made, yet the report was still written; a refresh tick afterwards
    // does reopen the project list.
    QCOMPARE(rerunsWhileReading, 0);
    QVERIFY(QFile::exists(s.env.rootFolder() + "/liste.pdf"));
    s.window().Timer1Timer();
    QVERIFY(reruns.count() > 0);
}

ORBENTA_TEST_MAIN(PrintCommandsTest)
#include "tst_printcommands.moc"
