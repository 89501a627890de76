/*
 * Tests the stopwatch as it is driven through the main window: starting from the task menu or the
 * toolbar, stopping into the time editor, asking before replacing a running one, discarding it
 * from the tray, resuming after a killed process, long-run messages and the tick interval. Program
 * launches the application on a freshly written fixture and adds helpers that select rows, type
 * into editor fields, and read stored values back through SQL. Time moves only through passTime or
 * Clock::setNow. Dialog answers are scripted through env, and messages() reads back what was
 * shown. main doubles as the helper process of the crash test when it is given --keep-running.
 */
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "app/stopwatchcontrol.h"
#include "app/trayicon.h"
#include "appfixture.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "platform/orbentaapplication.h"
#include "stopwatch/stopwatch.h"
#include "tasks/tasklist.h"
#include "timerec/timeentryeditor.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <cstdio>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

namespace {

// Every test begins at Start. Later is 4955 seconds after it, so displays that cut to whole
// minutes show 1:22.
const QDateTime Start(QDate(2009, 6, 23), QTime(9, 15, 30));
// 1:22:35 later.
const QDateTime Later(QDate(2009, 6, 23), QTime(10, 38, 5));

// The program started on the fixture, the overview showing, the clock fixed at the start.
struct Program : StartedProgram {
    // Fixes the clock at Start for each Program; the tests move it on only through passTime or
    // Clock::setNow.
    FixedClock clock{Start};

    // The fixture is written before launch so the program opens on known data; keys keeps its
    // record keys, such as webProject, for the queries made later.
    bool start() {
        keys = writeFixture(env);
        return launch();
    }
    TForm6& editor() { return program->timeEditor(); }
    Stopwatch& stopwatch() { return *window().stopwatch(); }
    PageToolBar* bar() { return window().AdvToolBarPager1(); }
    // Stopping opens the editor, so this waits until it becomes the active window and returns
    // false if that does not happen within qWaitFor's default timeout.
    bool editorShown() {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &editor(); });
    }
    // Finds an editor child by object name; it returns null when no widget of that name and type
    // exists, and callers dereference the result directly.
    template <typename W = QWidget> W* field(const char* name) {
        return editor().findChild<W*>(QLatin1String(name));
    }
    // Scans the rows in order and moves the dataset's cursor to the first row whose text in the
    // column matches, so later code that works on the current record sees that row; with no match
    // it returns false and leaves the cursor alone.
    bool select(Dataset& data, const char* column, const QString& text) {
        const int index = data.fieldIndex(QLatin1String(column));
        for (int row = 0; row < data.recordCount(); ++row) {
            if (data.text(row, index) == text) {
                data.moveTo(row);
                return true;
            }
        }
        return false;
    }
    // Opens "Webseite Relaunch" on the task page with the task selected.
    bool openTask(const QString& task) {
        // The project must be current before the task page opens, and the task is selected only
        // after that.
        if (!select(dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")))
            return false;
        window().navigation()->openAt(PageToolBar::Todos);
        return select(dm().Aufgaben, "ABezeichnung", task);
    }
    void startFromTheTaskMenu() {
        // Triggers the task list's context menu entry by its visible text, as a user would.
        menuEntry(window().taskList()->PMenu_ToDos(), QStringLiteral("Zeit starten"))->trigger();
    }
    // The clock moves on and the display follows, as at its next tick.
    void passTime(const QDateTime& moment) {
        // Setting the clock alone does not redraw anything; update does the recompute a timer tick
        // would, so the title and tooltip checks that follow see the new elapsed time.
        Clock::setNow(moment);
        stopwatch().update();
    }
    void typeInto(const char* name, const QString& text) {
        QWidget* widget = field(name);
        // Focus and then Ctrl+A select the field's current content, so the typed text replaces it
        // instead of being appended.
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(widget, text);
    }
    void keyInEditor(Qt::Key key) {
        // Sends Ctrl plus the key to whichever widget has focus; the tests use Ctrl+S to store an
        // entry and Ctrl+B to close the editor without storing.
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
    }
    QString stored(const QString& sql, const char* column) {
        // A separate dataset on the same connection reads what was actually written, apart from
        // the window's own datasets; an empty result yields an empty QString.
        Dataset check(dm().ADOConnection1, QStringLiteral("check"));
        check.setSql(sql);
        check.open();
        return check.isEmpty() ? QString() : check.fieldByName(QLatin1String(column)).asString();
    }
    // A stored date-time value in whole seconds.
    qint64 seconds(const QString& sql, const char* column) {
        Dataset check(dm().ADOConnection1, QStringLiteral("check"));
        check.setSql(sql);
        check.open();
        // The date-time value counts in days, so multiplying by 86400 and rounding gives whole
        // seconds; 09:15:30, for example, becomes 33330.
        return qRound64(check.fieldByName(QLatin1String(column)).asDateTime() * 86400);
    }
    int stopwatchRows() {
        // Counts the rows of Stoppuhr: the tests expect 1 while a stopwatch runs and 0 after it is
        // stored or discarded.
        return stored(QStringLiteral("Select count(*) as n From Stoppuhr"), "n").toInt();
    }
    int taskKey(const QString& title) {
        // With no matching task, stored returns an empty string, which toInt turns into 0.
        return stored(QStringLiteral("Select Anr From Aufgaben where ABezeichnung='%1'").arg(title),
                      "Anr")
            .toInt();
    }
    QStringList messages() {
        // Collects the text of every dialog env has recorded, in the order the dialogs were shown.
        QStringList texts;
        for (const auto& shown : env.dialogs().shown())
            texts << shown.text;
        return texts;
    }
};

// Ordering by descending ID puts the newest entry first, and stored and seconds read only the
// first record.
const QString NewestEntry = QStringLiteral("Select * From PRZeiten order by ID desc");

// The helper process of the crash test: starts the stopwatch and runs until it is killed.
int keepRunning(int argc, char** argv) {
    // A QCoreApplication without widgets; the arguments are read by position: 2 is the connection
    // string, 3 the login name, 4 the ISO start time, 5 the project and 6 the task.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Connection connection;
    connection.setConnectionString(args.at(2));
    connection.open();
    // The clock is set before the stopwatch is made, so its begin is Start.
    Clock::setNow(QDateTime::fromString(args.at(4), Qt::ISODate));
    Stopwatch stopwatch(connection, args.at(3));
    stopwatch.start(args.at(5).toInt(), args.at(6).toInt());
    // The marker is printed only after start has returned, so the parent kills the process no
    // earlier than that; the flush is needed because stdout into a pipe is buffered.
    std::fputs("läuft\n", stdout);
    std::fflush(stdout);
    // Runs the event loop until the parent kills the process.
    return app.exec();
}

} // namespace

class StopwatchWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startStopAndSave();
    void cancellingTheEditorKeepsItRunning();
    void startingWhileRunningAsks_data();
    void startingWhileRunningAsks();
    void theTimePageStartsOnTheProject();
    void stoppingOverTheOverview();
    void aCrashLosesNothing();
    void discardFromTheTray_data();
    void discardFromTheTray();
    void longRunsAreTold();
    void theTickFollowsTheWindow();
};

void StopwatchWindowTest::startStopAndSave() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.openTask(QStringLiteral("Entwurf")));
    QToolButton* button = p.bar()->BTN_StopwatchTodo;
    // Before the start, the button offers to start the stopwatch.
    QCOMPARE(button->text(), QStringLiteral("&Stoppuhr"));
    QCOMPARE(p.window().windowTitle(), QStringLiteral("Orbenta - Webseite Relaunch"));

    p.startFromTheTaskMenu();
    QVERIFY(p.stopwatch().running());
    // While it runs, the buttons on both pages offer to stop it.
    QCOMPARE(button->text(), QStringLiteral("&Anhalten"));
    QCOMPARE(p.bar()->BTN_StopwatchTime->text(), QStringLiteral("&Anhalten"));
    QCOMPARE(p.window().windowTitle(),
             QStringLiteral("Orbenta - Webseite Relaunch – läuft: Entwurf 0:00"));
    QCOMPARE(p.window().trayIcon()->toolTip(), QStringLiteral("Stoppuhr: Entwurf 0:00"));
    p.passTime(Later);
    QCOMPARE(p.window().windowTitle(),
             QStringLiteral("Orbenta - Webseite Relaunch – läuft: Entwurf 1:22"));

    // Clicking the same button while the stopwatch runs opens the editor, prefilled with the start
    // time and the current time.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(p.editorShown());
    QCOMPARE(p.field<QLineEdit>("DatumVon")->text(), QStringLiteral("23.06.2009"));
    QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker1")->text(), QStringLiteral("09:15:30"));
    QCOMPARE(p.field<QLineEdit>("DatumBis")->text(), QStringLiteral("23.06.2009"));
    QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker2")->text(), QStringLiteral("10:38:05"));
    // The duration shows 4955 seconds cut to 01:22.
    QCOMPARE(p.field<QLabel>("Label3")->text(), QStringLiteral("01:22"));
    // It runs until the entry is stored.
    QVERIFY(p.stopwatch().running());
    p.typeInto("DBLUEdit1", QStringLiteral("Entwurf zeichnen"));
    p.keyInEditor(Qt::Key_S);
    QVERIFY(!p.editor().isVisible());
    // Storing shows no dialog at all.
    QCOMPARE(p.messages(), QStringList());

    QCOMPARE(p.stored(NewestEntry, "Bezeichnung"), QStringLiteral("Entwurf zeichnen"));
    QCOMPARE(p.stored(NewestEntry, "ABezeichnung"), QStringLiteral("Entwurf"));
    QCOMPARE(p.seconds(NewestEntry, "VonUhrzeit"), 9 * 3600 + 15 * 60 + 30);
    QCOMPARE(p.seconds(NewestEntry, "BisUhrzeit"), 10 * 3600 + 38 * 60 + 5);
    // 10:38:05 minus 09:15:30 is 4955 seconds.
    QCOMPARE(p.seconds(NewestEntry, "Aufwand"), 3600 + 22 * 60 + 35);
    // Both totals, as for any entry: the fixture's entries carry no effort.
    QCOMPARE(p.seconds(QStringLiteral("Select * From Aufgaben where ABezeichnung='Entwurf'"),
                       "AGesamtZeit"),
             3600 + 22 * 60 + 35);
    // The project's total is kept as hh:mm text.
    QCOMPARE(p.stored(QStringLiteral("Select * From Projects where Nr=%1").arg(p.keys.webProject),
                      "GesamtZeit"),
             QStringLiteral("01:22"));

    QVERIFY(!p.stopwatch().running());
    // The stored entry removes the stopwatch row, and the window returns to its idle state.
    QCOMPARE(p.stopwatchRows(), 0);
    QCOMPARE(button->text(), QStringLiteral("&Stoppuhr"));
    QCOMPARE(p.window().windowTitle(), QStringLiteral("Orbenta - Webseite Relaunch"));
}

void StopwatchWindowTest::cancellingTheEditorKeepsItRunning() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.openTask(QStringLiteral("Umsetzung")));
    QTest::mouseClick(p.bar()->BTN_StopwatchTodo, Qt::LeftButton);
    // A toolbar click while nothing runs starts the stopwatch on the selected task.
    QCOMPARE(p.stopwatch().task(), p.taskKey(QStringLiteral("Umsetzung")));
    p.passTime(Later);
    QTest::mouseClick(p.bar()->BTN_StopwatchTodo, Qt::LeftButton);
    QVERIFY(p.editorShown());
    // Ctrl+B closes the editor without storing.
    p.keyInEditor(Qt::Key_B);
    QVERIFY(!p.editor().isVisible());

    QVERIFY(p.stopwatch().running());
    // The row stays, and PRZeiten still holds only the fixture's 3 entries.
    QCOMPARE(p.stopwatchRows(), 1);
    QCOMPARE(p.stored(QStringLiteral("Select count(*) as n From PRZeiten"), "n"),
             QStringLiteral("3"));
    QCOMPARE(p.bar()->BTN_StopwatchTodo->text(), QStringLiteral("&Anhalten"));
    // Stopped again later, the whole time counts.
    p.passTime(Later.addSecs(600));
    QTest::mouseClick(p.bar()->BTN_StopwatchTodo, Qt::LeftButton);
    QVERIFY(p.editorShown());
    QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker1")->text(), QStringLiteral("09:15:30"));
    // 600 seconds after 10:38:05 is 10:48:05, and the start is unchanged.
    QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker2")->text(), QStringLiteral("10:48:05"));
    // Closes the editor again without storing.
    p.keyInEditor(Qt::Key_B);
}

void StopwatchWindowTest::startingWhileRunningAsks_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("save");       // the running one's entry, when its editor opens
    QTest::addColumn<QString>("runsFor"); // afterwards
    QTest::addColumn<int>("entries");     // new entries stored
    // Yes with cancel keeps the old stopwatch, the same as No; only a stored entry lets the new
    // task start.
    QTest::newRow("no") << Answer::No << false << "Entwurf" << 0;
    QTest::newRow("yes, saved") << Answer::Yes << true << "Umsetzung" << 1;
    QTest::newRow("yes, cancelled") << Answer::Yes << false << "Entwurf" << 0;
}

void StopwatchWindowTest::startingWhileRunningAsks() {
    QFETCH(Answer, answer);
    QFETCH(bool, save);
    QFETCH(QString, runsFor);
    QFETCH(int, entries);
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.openTask(QStringLiteral("Entwurf")));
    p.startFromTheTaskMenu();
    p.passTime(Later);
    // Umsetzung becomes the current task without starting anything, so the next menu start hits
    // the running stopwatch.
    QVERIFY(p.select(p.dm().Aufgaben, "ABezeichnung", QStringLiteral("Umsetzung")));

    // Counted before the answer, so each row's entries give the change.
    const int before = p.stored(QStringLiteral("Select count(*) as n From PRZeiten"), "n").toInt();
    // Scripts the single answer to the yes/no question that follows.
    p.env.dialogs().scriptAnswers({answer});
    p.startFromTheTaskMenu();
    QCOMPARE(p.messages(),
             QStringList{QStringLiteral(
                 "Die Stoppuhr läuft schon für 'Entwurf'. Anhalten und neu starten?")});
    QCOMPARE(p.env.dialogs().shown().at(0).kind, Kind::YesNoQuestion);
    if (answer == Answer::Yes) {
        // The running one's time goes through the editor first.
        QVERIFY(p.editorShown());
        QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker2")->text(), QStringLiteral("10:38:05"));
        p.keyInEditor(save ? Qt::Key_S : Qt::Key_B);
        QVERIFY(!p.editor().isVisible());
    } else {
        QVERIFY(!p.editor().isVisible());
    }
    QVERIFY(p.stopwatch().running());
    QCOMPARE(p.stopwatch().title(), runsFor);
    // Exactly one stopwatch row in each case: either the old one is kept or it is replaced.
    QCOMPARE(p.stopwatchRows(), 1);
    QCOMPARE(p.stored(QStringLiteral("Select count(*) as n From PRZeiten"), "n").toInt(),
             before + entries);
    // The new one starts when the old one's entry is stored.
    if (save)
        QCOMPARE(p.stopwatch().begin(), Later);
    else
        QCOMPARE(p.stopwatch().begin(), Start);
}

void StopwatchWindowTest::theTimePageStartsOnTheProject() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")));
    p.window().navigation()->openAt(PageToolBar::Time);
    QTest::mouseClick(p.bar()->BTN_StopwatchTime, Qt::LeftButton);
    QVERIFY(p.stopwatch().running());
    // From the time page, the stopwatch runs for the project alone, with task 0.
    QCOMPARE(p.stopwatch().task(), 0);
    QCOMPARE(p.bar()->BTN_StopwatchTime->text(), QStringLiteral("&Anhalten"));
    // 7500 seconds, shown as 2:05.
    p.passTime(Start.addSecs(2 * 3600 + 5 * 60));
    QCOMPARE(p.window().windowTitle(),
             QStringLiteral("Orbenta - Webseite Relaunch – läuft: Webseite Relaunch 2:05"));

    QTest::mouseClick(p.bar()->BTN_StopwatchTime, Qt::LeftButton);
    QVERIFY(p.editorShown());
    p.typeInto("DBLUEdit1", QStringLiteral("Abstimmung"));
    p.keyInEditor(Qt::Key_S);
    QVERIFY(!p.editor().isVisible());
    QCOMPARE(p.stored(NewestEntry, "Bezeichnung"), QStringLiteral("Abstimmung"));
    // AID stays empty because no task was running.
    QCOMPARE(p.stored(NewestEntry, "AID"), QString());
    QCOMPARE(p.seconds(NewestEntry, "Aufwand"), 2 * 3600 + 5 * 60);
    QCOMPARE(p.dm().Projekte.fieldByName(QStringLiteral("GesamtZeit")).asString(),
             QStringLiteral("02:05"));
    QVERIFY(!p.stopwatch().running());
}

void StopwatchWindowTest::stoppingOverTheOverview() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.openTask(QStringLiteral("Entwurf")));
    p.startFromTheTaskMenu();
    // Closing the project goes back to the overview, and the title drops the project name.
    p.window().navigation()->BTN_PRClosePRClick();
    QCOMPARE(p.window().windowTitle(), QStringLiteral("Orbenta – läuft: Entwurf 0:00"));
    // Another project is selected to show that stopping ignores the selection.
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Jahresabschluss")));
    p.passTime(Later);

    // The tray's "Anhalten" opens the editor for the stopwatch's project, whichever is selected.
    p.window().stopwatchControl()->trayStopAction()->trigger();
    QVERIFY(p.editorShown());
    QCOMPARE(p.editor().windowTitle(),
             QStringLiteral("Zeiterfassung zu Projekt: 'Webseite Relaunch'"));
    p.typeInto("DBLUEdit1", QStringLiteral("Skizzen"));
    p.keyInEditor(Qt::Key_S);
    QVERIFY(!p.editor().isVisible());
    QCOMPARE(p.stored(NewestEntry, "PRID"), QString::number(p.keys.webProject));
    QCOMPARE(p.stored(NewestEntry, "AID"), QString::number(p.taskKey(QStringLiteral("Entwurf"))));
    QCOMPARE(p.dm().Projekte.fieldByName(QStringLiteral("Bezeichnung")).asString(),
             QStringLiteral("Webseite Relaunch"));
    QCOMPARE(p.dm().Projekte.fieldByName(QStringLiteral("GesamtZeit")).asString(),
             QStringLiteral("01:22"));
    // After the stop on the overview, the title carries neither a project nor a running stopwatch.
    QCOMPARE(p.window().windowTitle(), QStringLiteral("Orbenta"));
}

void StopwatchWindowTest::aCrashLosesNothing() {
    Program p;
    // Only the fixture is written here; the program launches after the helper has been killed.
    p.keys = writeFixture(p.env);
    // The task key is read directly from the database because no program is running yet.
    Connection connection;
    connection.setConnectionString(p.env.connectionString());
    connection.open();
    Dataset task(connection, QStringLiteral("task"));
    task.setSql(QStringLiteral("Select Anr From Aufgaben where ABezeichnung='Entwurf'"));
    task.open();
    const int entwurf = task.fieldByName(QStringLiteral("Anr")).asInteger();
    task.close();
    connection.close();

    // Another run of the program starts the stopwatch and is killed.
    QProcess helper;
    // The argument order matches the positions keepRunning reads.
    helper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--keep-running"), p.env.connectionString(),
                  Stopwatch::loginName(), Start.toString(Qt::ISODate),
                  QString::number(p.keys.webProject), QString::number(entwurf)});
    // Waits with no timeout for the marker, then kills the helper so no normal shutdown runs.
    QVERIFY(helper.waitForReadyRead(-1));
    QCOMPARE(QString::fromUtf8(helper.readAll()), QStringLiteral("läuft\n"));
    helper.kill();
    QVERIFY(helper.waitForFinished(-1));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

    // The clock is set before launch, so the resumed stopwatch shows 1:22 straight away.
    Clock::setNow(Later);
    QVERIFY(p.launch());
    // The resume message gives the start to the minute.
    QCOMPARE(p.messages(),
             QStringList{QStringLiteral("Die Stoppuhr läuft seit 23.06.2009 09:15 weiter.")});
    QCOMPARE(p.env.dialogs().shown().at(0).kind, Kind::Message);
    QVERIFY(p.stopwatch().running());
    QCOMPARE(p.window().windowTitle(), QStringLiteral("Orbenta – läuft: Entwurf 1:22"));
    QCOMPARE(p.bar()->BTN_StopwatchTodo->text(), QStringLiteral("&Anhalten"));

    // It goes on as before, and stops into an entry of the whole time.
    p.env.dialogs().clearShown();
    p.window().stopwatchControl()->trayStopAction()->trigger();
    QVERIFY(p.editorShown());
    QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker1")->text(), QStringLiteral("09:15:30"));
    QCOMPARE(p.field<QLabel>("Label3")->text(), QStringLiteral("01:22"));
    p.keyInEditor(Qt::Key_S);
    QVERIFY(!p.editor().isVisible());
    QCOMPARE(p.stopwatchRows(), 0);
}

void StopwatchWindowTest::discardFromTheTray_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("no") << Answer::No;
    QTest::newRow("yes") << Answer::Yes;
}

void StopwatchWindowTest::discardFromTheTray() {
    QFETCH(Answer, answer);
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.openTask(QStringLiteral("Entwurf")));
    p.startFromTheTaskMenu();
    QMenu* menu = p.window().trayIcon()->menu();
    QAction* discard = menuEntry(menu, QStringLiteral("Verwerfen"));
    QVERIFY(discard);
    QVERIFY(menuEntry(menu, QStringLiteral("Anhalten")));
    p.env.dialogs().scriptAnswers({answer});
    discard->trigger();
    QCOMPARE(p.messages(), QStringList{QStringLiteral(
                               "Die Stoppuhr für 'Entwurf' verwerfen? Die gemessene Zeit geht "
                               "verloren.")});
    // No keeps the stopwatch running; Yes discards it without opening the editor.
    const bool kept = answer == Answer::No;
    QCOMPARE(p.stopwatch().running(), kept);
    QCOMPARE(p.stopwatchRows(), kept ? 1 : 0);
    QVERIFY(!p.editor().isVisible());
    QCOMPARE(p.bar()->BTN_StopwatchTodo->text(),
             kept ? QStringLiteral("&Anhalten") : QStringLiteral("&Stoppuhr"));
    // The discard entry is disabled once nothing runs.
    QCOMPARE(discard->isEnabled(), kept);
}

void StopwatchWindowTest::longRunsAreTold() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.openTask(QStringLiteral("Entwurf")));
    p.startFromTheTaskMenu();
    // Two updates past the 10-hour mark still give a single message.
    p.passTime(Start.addSecs(10 * 3600));
    p.passTime(Start.addSecs(12 * 3600));
    QCOMPARE(p.messages(), QStringList{QStringLiteral("Die Stoppuhr läuft seit 10 Stunden.")});
    // One second past midnight adds the midnight message, and the update at 1:00 adds no further
    // one.
    p.passTime(QDateTime(QDate(2009, 6, 24), QTime(0, 0, 1)));
    p.passTime(QDateTime(QDate(2009, 6, 24), QTime(1, 0)));
    QCOMPARE(p.messages(), (QStringList{QStringLiteral("Die Stoppuhr läuft seit 10 Stunden."),
                                        QStringLiteral("Die Stoppuhr läuft über Mitternacht.")}));
    // From 09:15:30 to 01:00 the next day is 15:44:30, shown as 15:44.
    QCOMPARE(p.window().windowTitle(),
             QStringLiteral("Orbenta - Webseite Relaunch – läuft: Entwurf 15:44"));
}

void StopwatchWindowTest::theTickFollowsTheWindow() {
    using namespace std::chrono_literals;
    Program p;
    QVERIFY(p.start());
    // Nothing runs, so there is no tick.
    QCOMPARE(p.stopwatch().tickInterval(), 0ms);
    QVERIFY(p.openTask(QStringLiteral("Entwurf")));
    p.startFromTheTaskMenu();
    // The tick is every second while the window is visible and every minute while it is minimized
    // or hidden.
    QCOMPARE(p.stopwatch().tickInterval(), 1000ms);
    p.window().showMinimized();
    QCOMPARE(p.stopwatch().tickInterval(), 60000ms);
    p.window().showNormal();
    QCOMPARE(p.stopwatch().tickInterval(), 1000ms);
    p.window().hide();
    QCOMPARE(p.stopwatch().tickInterval(), 60000ms);
    // Hidden, the title still follows at each tick, a minute apart.
    p.passTime(Later);
    // The tray tooltip still follows while the window is hidden.
    QCOMPARE(p.window().trayIcon()->toolTip(), QStringLiteral("Stoppuhr: Entwurf 1:22"));
    p.window().show();
    QCOMPARE(p.stopwatch().tickInterval(), 1000ms);
}

// The test program, or the helper that keeps a stopwatch running until it is killed.
int main(int argc, char** argv) {
    // Checked before any application object is made, since keepRunning builds its own
    // QCoreApplication.
    if (argc > 1 && qstrcmp(argv[1], "--keep-running") == 0)
        return keepRunning(argc, argv);
    QTest::Internal::callInitMain<StopwatchWindowTest>();
    OrbentaApplication app(argc, argv);
    // Fixes the DPI so widget metrics do not depend on the machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The settings folder lives until main returns, and QTemporaryDir removes it then.
    QTemporaryDir settingsFolder;
    OrbentaTest::prepareRun(settingsFolder.path());
    StopwatchWindowTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_stopwatchwindow.moc"
