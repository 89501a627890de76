/*
 * Drives the running program through its task list and checks the timeline view that can replace
 * the list's grid. The Started fixture launches the program on a written test database and seeds
 * two extra tasks. Its helpers then open a project's tasks, click bars, and read titles back from
 * the grid, from the timeline and from the Aufgaben dataset's current record. Each test starts its
 * own program, switches to the timeline with the BTN_TodoTimeline button, and compares what the
 * timeline shows or selects with the grid and the dataset. The checks cover order and the
 * done-task box, clicks, keys, the editor, the search bar, and the saved zoom.
 */
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/tdm.h"
#include "headergestures.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/searchbar.h"
#include "seed.h"
#include "tasks/taskeditor.h"
#include "tasks/tasklist.h"
#include "timeline/timelineview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Parses a date written day first, as the German dates in these tests are; text that does not
// match gives a null QDate.
QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

// The program on the fixture, with two more open tasks of "Webseite Relaunch" that run over a
// period: its open tasks are Entwurf, Umsetzung (each one date), Konzept and Test; Angebot is
// done. Today is Wednesday 18.03.2009.
struct Started : StartedProgram {
    FixedClock clock{QDateTime(QDate(2009, 3, 18), QTime(9, 0))};

    // The fixture must be written and its keys kept before launch, because openTasksOf needs the
    // project numbers. The tasks are seeded after launch through a separate "add" dataset on the
    // program's own connection, so they land in the database the program reads. Konzept carries
    // all dates plus 40 % done, so timeline items with percent and follow-up can be checked.
    // Returns false only when launch fails.
    bool start() {
        keys = writeFixture(env);
        if (!launch())
            return false;
        Dataset a(dm().ADOConnection1, QStringLiteral("add"));
        a.setSql(QStringLiteral("Select * From Aufgaben"));
        a.open();
        Seed::task(a, keys.webProject,
                   {{"ABezeichnung", "Konzept"},
                    {"AVon", d("09.03.2009")},
                    {"ABis", d("20.03.2009")},
                    {"AWV", d("25.03.2009")},
                    {"AErledigtP", 40}});
        Seed::task(
            a, keys.webProject,
            {{"ABezeichnung", "Test"}, {"AVon", d("01.04.2009")}, {"ABis", d("10.04.2009")}});
        return true;
    }
    TaskList& list() { return *window().taskList(); }
    ListGrid* grid() { return list().grid(); }
    QToolButton* button() { return program->find<QToolButton>(QStringLiteral("BTN_TodoTimeline")); }
    TimelineView* timeline() { return program->find<TimelineView>(QStringLiteral("TaskTimeline")); }
    TForm5& editor() { return program->taskEditor(); }
    bool editorShown() {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &editor(); });
    }
    void openTasksOf(int nr) {
        Dataset& p = dm().Projekte;
        for (int row = 0; row < p.recordCount(); ++row) {
            if (p.value(row, p.fieldIndex(QStringLiteral("Nr"))).toInt() == nr)
                p.moveTo(row);
        }
        window().navigation()->openAt(PageToolBar::Todos);
    }
    // Column 1 holds the task title, the same column whose header the tests click to sort.
    QStringList gridTitles() {
        QStringList texts;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            texts << grid()->cellText(row, 1);
        return texts;
    }
    QStringList timelineTitles() {
        QStringList texts;
        for (const TimelineItem& item : timeline()->items())
            texts << item.label;
        return texts;
    }
    // Gives -1 when no timeline item carries that title.
    int rowOf(const QString& title) { return int(timelineTitles().indexOf(title)); }
    // Clicks the middle of the task's bar or marker, as the user sees it.
    void clickTask(const QString& title, bool twice = false) {
        const int row = rowOf(title);
        // Scrolling first makes itemRect describe the bar where it now stands in the viewport,
        // which is where the click is sent.
        timeline()->ensureVisible(row);
        const QPoint at = timeline()->itemRect(row).center();
        if (twice)
            QTest::mouseDClick(timeline()->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(timeline()->viewport(), Qt::LeftButton, {}, at);
    }
    // Reads the title at the Aufgaben dataset's current record, the cursor that both the grid and
    // the timeline selection move.
    QString currentTitle() {
        Dataset& a = dm().Aufgaben;
        return a.value(a.recNo(), a.fieldIndex(QStringLiteral("ABezeichnung"))).toString();
    }
};

} // namespace

class TaskTimelineTest : public QObject {
    Q_OBJECT
private slots:
    void buttonSwitchesToTheTimelineAndBack();
    void timelineFollowsTheListsRowsBoxAndOrder();
    void clickSelectsTheTaskDoubleClickEditsIt();
    void barsStandOnTheirDays();
    void searchBarFindsInTheTimeline();
    void choiceStaysWhileTheProgramRuns();
    void zoomIsKeptForTheUser();
};

// The button starts unchecked with the grid shown. One click swaps in the timeline, and a second
// click swaps back, with no dialog shown either way.
void TaskTimelineTest::buttonSwitchesToTheTimelineAndBack() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    QToolButton* button = s.button();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("&Zeitplan"));
    QVERIFY(button->isCheckable());
    QVERIFY(button->isVisible());
    QVERIFY(s.timeline());
    QVERIFY(!s.timeline()->isVisible());
    QVERIFY(!s.list().timelineShown());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QVERIFY(s.list().timelineShown());
    QVERIFY(s.timeline()->isVisible());
    QVERIFY(!s.grid()->isVisible());
    // One timeline row per grid row at the grid's row height, so the two views line up row for
    // row.
    QCOMPARE(s.timeline()->rowCount(), s.grid()->model()->rowCount());
    QCOMPARE(s.timelineTitles(), (QStringList{"Entwurf", "Umsetzung", "Konzept", "Test"}));
    QCOMPARE(s.timeline()->rowHeight(), s.grid()->verticalHeader()->defaultSectionSize());
    // The project's own period lies behind the rows.
    QCOMPARE(s.timeline()->periodFrom(), d("01.03.2009"));
    QCOMPARE(s.timeline()->periodTo(), d("31.12.2009"));
    // Week is the zoom a user who never chose one gets.
    QCOMPARE(s.timeline()->zoom(), TimelineZoom::Week);

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    QVERIFY(!s.timeline()->isVisible());
    QVERIFY(s.grid()->isVisible());
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void TaskTimelineTest::timelineFollowsTheListsRowsBoxAndOrder() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    // Two clicks on the title header sort by title, the second click making the order descending.
    clickHeader(s.grid(), 1);
    clickHeader(s.grid(), 1); // by title, descending
    QCOMPARE(s.gridTitles(), (QStringList{"Umsetzung", "Test", "Konzept", "Entwurf"}));
    QTest::mouseClick(s.button(), Qt::LeftButton);
    QCOMPARE(s.timelineTitles(), s.gridTitles());

    // The box: the done task joins in the list's order, greyed; unticked it goes again.
    QTest::mouseClick(s.list().AdvOfficeCheckBox1(), Qt::LeftButton);
    // Ticking the box brings the done task Angebot in last, the place descending title order gives
    // it.
    QCOMPARE(s.timelineTitles(),
             (QStringList{"Umsetzung", "Test", "Konzept", "Entwurf", "Angebot"}));
    // Index 4 is Angebot, done; index 2 is Konzept with the percent and follow-up seeded in
    // start().
    QVERIFY(s.timeline()->items().at(4).done);
    QVERIFY(!s.timeline()->items().at(2).done);
    QCOMPARE(s.timeline()->items().at(2).donePercent, 40);
    QCOMPARE(s.timeline()->items().at(2).followUp, d("25.03.2009"));
    QTest::mouseClick(s.list().AdvOfficeCheckBox1(), Qt::LeftButton);
    QCOMPARE(s.timelineTitles(), (QStringList{"Umsetzung", "Test", "Konzept", "Entwurf"}));

    // Another order chosen in the list shows at the next switch; a re-run shows at once.
    QTest::mouseClick(s.button(), Qt::LeftButton);
    // The sort is changed while the grid is shown; the timeline is only rebuilt when the button
    // switches back to it.
    clickHeader(s.grid(), 1); // ascending
    QTest::mouseClick(s.button(), Qt::LeftButton);
    QCOMPARE(s.timelineTitles(), (QStringList{"Entwurf", "Konzept", "Test", "Umsetzung"}));
    // The task is written straight to the database, so only refresh() can make either view see it.
    // Abnahme then sorts first by title.
    Dataset a(s.dm().ADOConnection1, QStringLiteral("add"));
    a.setSql(QStringLiteral("Select * From Aufgaben"));
    a.open();
    Seed::task(a, s.keys.webProject, {{"ABezeichnung", "Abnahme"}, {"AVon", d("30.04.2009")}});
    s.list().refresh();
    QCOMPARE(s.timelineTitles(),
             (QStringList{"Abnahme", "Entwurf", "Konzept", "Test", "Umsetzung"}));
    QCOMPARE(s.timelineTitles(), s.gridTitles());
}

void TaskTimelineTest::clickSelectsTheTaskDoubleClickEditsIt() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    QTest::mouseClick(s.button(), Qt::LeftButton);
    // Switching over keeps the dataset's cursor, which starts on the list's first row.
    QCOMPARE(s.timeline()->currentRow(), 0); // the list's first row

    s.clickTask(QStringLiteral("Test"));
    QCOMPARE(s.currentTitle(), QStringLiteral("Test"));
    QCOMPARE(s.timeline()->currentRow(), s.rowOf(QStringLiteral("Test")));
    // Umsetzung has one date, so it is drawn as a marker, and clicking the marker's middle still
    // selects it.
    s.clickTask(QStringLiteral("Umsetzung")); // a marker
    QCOMPARE(s.currentTitle(), QStringLiteral("Umsetzung"));

    // Keys move through the same rows.
    s.timeline()->setFocus();
    // Down moves from Umsetzung in row 1 to the next row, Konzept.
    QTest::keyClick(s.timeline(), Qt::Key_Down);
    QCOMPARE(s.currentTitle(), QStringLiteral("Konzept"));

    // A double click opens the task editor on the task, as "Bearbeiten" does.
    s.clickTask(QStringLiteral("Konzept"), true);
    QVERIFY(s.editorShown());
    // Edit rather than insert shows the editor works on the existing record.
    QCOMPARE(s.dm().Aufgaben.state(), Dataset::State::Edit);
    auto* title = s.editor().findChild<QLineEdit*>(QStringLiteral("ABezeichnung"));
    QCOMPARE(title->text(), QStringLiteral("Konzept"));
    title->setFocus();
    // Ctrl+A selects the whole title so the typed text replaces it; Ctrl+S then saves and closes
    // the editor.
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Feinkonzept"));
    QTest::keyClick(title, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!s.editor().isVisible());
    // The saved task shows in the timeline at once.
    QCOMPARE(s.timelineTitles(), (QStringList{"Entwurf", "Umsetzung", "Feinkonzept", "Test"}));

    // Enter opens the selected one.
    s.clickTask(QStringLiteral("Test"));
    QTest::keyClick(s.timeline(), Qt::Key_Return);
    QVERIFY(s.editorShown());
    QCOMPARE(title->text(), QStringLiteral("Test"));
    // Ctrl+B closes the editor without saving.
    QTest::keyClick(title, Qt::Key_B, Qt::ControlModifier); // cancel
    QVERIFY(!s.editor().isVisible());

    // Back in the list the same task is the current row.
    QTest::mouseClick(s.button(), Qt::LeftButton);
    // The grid's current row follows the dataset cursor that the timeline moved.
    QCOMPARE(s.grid()->currentIndex().row(), s.dm().Aufgaben.recNo());
    QCOMPARE(s.currentTitle(), QStringLiteral("Test"));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void TaskTimelineTest::barsStandOnTheirDays() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    QTest::mouseClick(s.button(), Qt::LeftButton);
    TimelineView* t = s.timeline();
    // Konzept runs from 09.03 to 20.03.2009.
    const int konzept = s.rowOf(QStringLiteral("Konzept"));
    t->ensureVisible(konzept);
    const QRect bar = t->itemRect(konzept);
    QCOMPARE(bar.left(), qRound(t->xOfDay(d("09.03.2009"))));
    // QRect::right() is one pixel short of left plus width, so adding 1 gives the bar's true edge.
    // That edge is the start of 21.03, which means the end day 20.03 is covered in full.
    QCOMPARE(bar.right() + 1, qRound(t->xOfDay(d("21.03.2009"))));
    const QRect marker = t->itemRect(s.rowOf(QStringLiteral("Entwurf")));
    // Entwurf has the single date 02.03, so it is a marker. At week zoom a day is 16 pixels wide,
    // so 8 pixels in is the middle of that day.
    QVERIFY(marker.contains(QPoint(qRound(t->xOfDay(d("02.03.2009")) + 8), marker.center().y())));
}

// The search bar goes through the list's rows; the timeline shows the task found.
void TaskTimelineTest::searchBarFindsInTheTimeline() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    QTest::mouseClick(s.button(), Qt::LeftButton);
    // The same button opens the search bar and, clicked again, closes it.
    auto* searchButton = s.program->find<QPushButton>(QStringLiteral("AdvGlowButton2"));
    QVERIFY(searchButton);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QLineEdit* text = s.list().panel()->searchBar()->searchText();
    QVERIFY(text->isVisible());
    QTest::keyClicks(text, QStringLiteral("Test"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(s.currentTitle(), QStringLiteral("Test"));
    QCOMPARE(s.timeline()->currentRow(), s.rowOf(QStringLiteral("Test")));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QVERIFY(!text->isVisible());
    // Closing the bar hands the keyboard back to the timeline rather than the hidden grid.
    QVERIFY(s.timeline()->hasFocus());
}

void TaskTimelineTest::choiceStaysWhileTheProgramRuns() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    QTest::mouseClick(s.button(), Qt::LeftButton);
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_PRClosePRTodos, Qt::LeftButton);
    QCOMPARE(s.window().AdvToolBarPager1()->activePage(), int(PageToolBar::Uebersicht));

    // The closing project's only open task is Belege; the timeline choice made on the other
    // project is still in force.
    s.openTasksOf(s.keys.closingProject);
    QVERIFY(s.button()->isChecked());
    QVERIFY(s.timeline()->isVisible());
    QCOMPARE(s.timelineTitles(), QStringList{"Belege"});
    QCOMPARE(s.timeline()->hasFocus(), true);
}

void TaskTimelineTest::zoomIsKeptForTheUser() {
    Started s;
    QVERIFY(s.start());
    s.openTasksOf(s.keys.webProject);
    QTest::mouseClick(s.button(), Qt::LeftButton);
    auto* zoom = s.timeline()->findChild<QComboBox*>(QStringLiteral("TimelineZoom"));
    QVERIFY(zoom);
    QCOMPARE(zoom->currentText(), QStringLiteral("Woche"));
    zoom->setFocus();
    // Down moves the combo box one entry on, from Woche to Monat.
    QTest::keyClick(zoom, Qt::Key_Down);
    QCOMPARE(zoom->currentText(), QStringLiteral("Monat"));
    QCOMPARE(s.timeline()->zoom(), TimelineZoom::Month);

    // The program started again shows the tasks by month.
    s.program.reset();
    // The new program runs on the same environment, so the zoom it shows must come from what the
    // first run stored there.
    s.program = std::make_unique<RunningProgram>(s.env);
    QVERIFY(s.program->show());
    QCOMPARE(s.timeline()->zoom(), TimelineZoom::Month);
    QCOMPARE(s.timeline()->findChild<QComboBox*>(QStringLiteral("TimelineZoom"))->currentText(),
             QStringLiteral("Monat"));
}

ORBENTA_TEST_MAIN(TaskTimelineTest)
#include "tst_tasktimeline.moc"
