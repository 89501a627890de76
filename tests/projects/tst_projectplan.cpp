/*
 * Starts the whole program through a fixture on a seeded database with five projects, their tasks
 * and a clock fixed at noon on Today. Each test opens the project plan from the functions menu and
 * checks its timeline. It checks that the rows follow the list's archive filter, sort order and
 * cursor, and that bars sit where the dates say at each zoom. It also checks colours and legend
 * per state, that click selects and double-click opens, and that size and zoom survive a restart.
 * Program wraps the started program: start must be called before any window access, and restart
 * reuses the same database and settings.
 */
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/tdm.h"
#include "headergestures.h"
#include "lists/listgrid.h"
#include "projects/projectlist.h"
#include "projects/projectplandialog.h"
#include "seed.h"
#include "timeline/timelineview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>

namespace {

const QDate Today(2026, 12, 14); // a Monday

// Project keys returned by Seed::project; tests compare them with the Nr field of the current
// project.
struct Keys {
    int alpha = 0;
    int beta = 0;
    int gamma = 0;
    int old = 0;
    int delta = 0;
};

// The projects, in the order they are stored:
//   "P-1 Alpha"  in Arbeit  01.12.2026-31.12.2026, 40 % done
//   "Beta"       geplant    15.12.2026-15.01.2027, open tasks to follow up on 05.01.2027 and
//                           20.12.2026, a done one on 10.12.2026
//   "P-3 Gamma"  in Arbeit  no dates
//   "A-9 Alt"    archived, abgeschlossen, 01.01.2026-30.06.2026
//   "P-5 Delta"  no state   from 10.12.2026 only
Keys writeProjects(TestEnvironment& env) {
    // The database is filled through a data module of its own before the program launches.
    env.createDatabase();
    Tdm fill(env.rootFolder() + QStringLiteral("/"));
    fill.ADOConnection1.setConnectionString(env.connectionString());
    fill.ADOConnection1.open();

    // The states are written in this order, and the legend follows this order of the state table.
    Dataset states(fill.ADOConnection1, "states");
    states.setSql("Select * From Status");
    states.open();
    for (const char* state : {"geplant", "in Arbeit", "abgeschlossen"})
        Seed::row(states, "ID", {{"Bezeichnung", QString::fromUtf8(state)}});

    Keys keys;
    Dataset& p = fill.Projekte;
    p.setSql("Select * from Projects");
    p.open();
    // A project with a number is labelled number, blank, title, as in "P-1 Alpha"; Beta, which has
    // none, is labelled by its title alone.
    keys.alpha = Seed::project(p, {{"Pojektnummer", "P-1"},
                                   {"Bezeichnung", "Alpha"},
                                   {"Status", "in Arbeit"},
                                   {"Von", QDate(2026, 12, 1)},
                                   {"Bis", QDate(2026, 12, 31)},
                                   {"ErledigtP", 40},
                                   {"Archiv", 0}});
    keys.beta = Seed::project(p, {{"Bezeichnung", "Beta"},
                                  {"Status", "geplant"},
                                  {"Von", QDate(2026, 12, 15)},
                                  {"Bis", QDate(2027, 1, 15)},
                                  {"Archiv", 0}});
    keys.gamma = Seed::project(p, {{"Pojektnummer", "P-3"},
                                   {"Bezeichnung", "Gamma"},
                                   {"Status", "in Arbeit"},
                                   {"Archiv", 0}});
    keys.old = Seed::project(p, {{"Pojektnummer", "A-9"},
                                 {"Bezeichnung", "Alt"},
                                 {"Status", "abgeschlossen"},
                                 {"Von", QDate(2026, 1, 1)},
                                 {"Bis", QDate(2026, 6, 30)},
                                 {"ErledigtP", 100},
                                 {"Archiv", 1}});
    keys.delta = Seed::project(p, {{"Pojektnummer", "P-5"},
                                   {"Bezeichnung", "Delta"},
                                   {"Von", QDate(2026, 12, 10)},
                                   {"Archiv", 0}});

    Dataset& a = fill.Aufgaben;
    a.setSql("Select * From Aufgaben");
    a.open();
    // Beta's open follow-ups are 05.01.2027 and 20.12.2026. The 10.12.2026 task is done, so the
    // earliest open follow-up is 20.12.2026. Alpha's only task is done, so Alpha has no follow-up.
    Seed::task(a, keys.beta, {{"ABezeichnung", "Abnahme"}, {"AWV", QDate(2027, 1, 5)}});
    Seed::task(a, keys.beta, {{"ABezeichnung", "Entwurf"}, {"AWV", QDate(2026, 12, 20)}});
    Seed::task(a, keys.beta,
               {{"ABezeichnung", "Angebot"},
                {"AWV", QDate(2026, 12, 10)},
                {"AErledigt", QDate(2026, 12, 9)}});
    Seed::task(a, keys.alpha,
               {{"ABezeichnung", "Fertig"},
                {"AWV", QDate(2026, 12, 2)},
                {"AErledigt", QDate(2026, 12, 3)}});
    return keys;
}

struct Program : StartedProgram {
    // The fixed clock puts today on Today at noon, so bar positions and today's line are
    // predictable.
    FixedClock clock{QDateTime(Today, QTime(12, 0))};
    Keys projects;

    bool start() {
        // Writes the projects before launching, so the program reads them on start.
        projects = writeProjects(env);
        return launch();
    }
    // A second start on the same database and settings, as the user's next day at work.
    bool restart() {
        // Discards the running program while env keeps the database and stored settings.
        program.reset();
        return launch();
    }
    ProjectList& list() { return *window().projectList(); }
    // "Projektplan…" in the menu "&Funktionen".
    ProjectPlanDialog* openPlan() {
        QAction* action = window().findChild<QAction*>("ProjectPlanAction");
        // Returns null if the action is missing or is not in the functions menu, so a test fails
        // instead of triggering it from elsewhere.
        if (!action || !list().PMenu_Functions()->actions().contains(action))
            return nullptr;
        action->trigger();
        auto* dialog = window().findChild<ProjectPlanDialog*>("ProjectPlanDialog");
        // Waiting for exposure makes geometry and viewport grabs valid.
        if (dialog && !QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        return dialog;
    }
    static TimelineView* timeline(ProjectPlanDialog* dialog) {
        return dialog->findChild<TimelineView*>("ProjectTimeline");
    }
    static QStringList labels(const TimelineView* view) {
        QStringList texts;
        for (const TimelineItem& item : view->items())
            texts << item.label;
        return texts;
    }
    static int rowOf(const TimelineView* view, const QString& label) {
        // Gives -1 when no row has the label.
        return int(labels(view).indexOf(label));
    }
    // The Nr field of the record current in Projekte.
    int currentProject() { return dm().Projekte.fieldByName("Nr").asInteger(); }
};

// A point of the row's bar that shows its colour: past the done part, off today's line and
// the follow-up markers, inside the viewport.
QPoint plainPartOf(TimelineView* view, int row) {
    // The row is scrolled into view first. x is 3 pixels inside the bar's right end but at most 4
    // pixels inside the viewport's right edge: a bar ending at 900 in a viewport 600 wide gives x
    // 596.
    view->ensureVisible(row);
    const QRect bar = view->itemRect(row);
    const int right = std::min(bar.right() - 3, view->viewport()->width() - 4);
    return {right, bar.center().y()};
}

QColor paintedAt(TimelineView* view, const QPoint& point) {
    // Grabs the whole viewport and reads one pixel.
    return view->viewport()->grab().toImage().pixelColor(point);
}

} // namespace

class TestProjectPlan : public QObject {
    Q_OBJECT

private slots:
    void listsTheProjectsOfTheOverview_data();
    void listsTheProjectsOfTheOverview();
    void followsTheListWhileShown();
    void barsWhereTheDatesSay_data();
    void barsWhereTheDatesSay();
    void coloursByState();
    void clickSelectsTheProject();
    void doubleClickOpensTheProject();
    void keepsSizeAndZoom();
};

void TestProjectPlan::listsTheProjectsOfTheOverview_data() {
    QTest::addColumn<bool>("showArchived");
    QTest::addColumn<bool>("sortByTitle");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("active") << false << false
                            << QStringList{"P-1 Alpha", "Beta", "P-3 Gamma", "P-5 Delta"};
    QTest::newRow("archived too") << true << false
                                  << QStringList{"P-1 Alpha", "Beta", "P-3 Gamma", "A-9 Alt",
                                                 "P-5 Delta"};
    // Labels sort by title, not by number: Alpha, Beta, Delta, Gamma. With archived projects
    // shown, "Alt" falls between Alpha and Beta.
    QTest::newRow("sorted by title")
        << false << true << QStringList{"P-1 Alpha", "Beta", "P-5 Delta", "P-3 Gamma"};
    QTest::newRow("archived too, sorted by title")
        << true << true << QStringList{"P-1 Alpha", "A-9 Alt", "Beta", "P-5 Delta", "P-3 Gamma"};
}

void TestProjectPlan::listsTheProjectsOfTheOverview() {
    QFETCH(bool, showArchived);
    QFETCH(bool, sortByTitle);
    QFETCH(QStringList, rows);
    Program p;
    QVERIFY(p.start());
    if (showArchived)
        QTest::mouseClick(p.list().AdvOfficeCheckBox4(), Qt::LeftButton);
    if (sortByTitle) {
        QCOMPARE(headerTitle(p.list().grid(), 2), "Bezeichnung");
        // One click on the title header sorts ascending.
        clickHeader(p.list().grid(), 2);
    }

    ProjectPlanDialog* plan = p.openPlan();
    QVERIFY(plan);
    QVERIFY(plan->isVisible());
    QCOMPARE(plan->windowTitle(), "Projektplan");
    TimelineView* view = Program::timeline(plan);
    QVERIFY(view);
    QCOMPARE(Program::labels(view), rows);
    // The project current in the list is the selected row.
    QCOMPARE(view->currentRow(), p.dm().Projekte.recNo());
    QCOMPARE(view->items().at(view->currentRow()).label, rows.at(p.dm().Projekte.recNo()));
}

void TestProjectPlan::followsTheListWhileShown() {
    Program p;
    QVERIFY(p.start());
    ProjectPlanDialog* plan = p.openPlan();
    QVERIFY(plan);
    TimelineView* view = Program::timeline(plan);

    // Another user adds a project; the automatic refresh re-runs the list.
    addRowElsewhere(p.env.dbPath(), "Projects", "Bezeichnung", "Neu", "Archiv", 0);
    p.list().showprojecte();
    QCoreApplication::processEvents();
    QCOMPARE(Program::labels(view),
             QStringList({"P-1 Alpha", "Beta", "P-3 Gamma", "P-5 Delta", "Neu"}));

    // The list's cursor moves: the plan selects that project.
    p.dm().Projekte.moveTo(3);
    QCOMPARE(view->currentRow(), 3);

    // Closed, it reads nothing; opened again, it is up to date.
    QTest::mouseClick(plan->findChild<QPushButton*>("BTN_ClosePlan"), Qt::LeftButton);
    QVERIFY(!plan->isVisible());
    QTest::mouseClick(p.list().AdvOfficeCheckBox4(), Qt::LeftButton);
    // While closed, the plan kept its five rows even though the checkbox changed the list.
    QCOMPARE(Program::labels(view).size(), 5);
    // Opening again gives the same dialog, now also listing "A-9 Alt" in stored order.
    QCOMPARE(p.openPlan(), plan);
    QCOMPARE(Program::labels(view),
             QStringList({"P-1 Alpha", "Beta", "P-3 Gamma", "A-9 Alt", "P-5 Delta", "Neu"}));
}

void TestProjectPlan::barsWhereTheDatesSay_data() {
    QTest::addColumn<int>("zoomSteps"); // Down keys on the zoom chooser, from "Woche"
    QTest::addColumn<QString>("zoomName");
    QTest::newRow("Woche") << 0 << "Woche";
    QTest::newRow("Monat") << 1 << "Monat";
    // -1 means one Up key, from "Woche" to "Tag".
    QTest::newRow("Tag") << -1 << "Tag";
}

void TestProjectPlan::barsWhereTheDatesSay() {
    QFETCH(int, zoomSteps);
    QFETCH(QString, zoomName);
    Program p;
    QVERIFY(p.start());
    ProjectPlanDialog* plan = p.openPlan();
    QVERIFY(plan);
    TimelineView* view = Program::timeline(plan);
    auto* zoom = view->findChild<QComboBox*>("TimelineZoom");
    QVERIFY(zoom);
    QCOMPARE(zoom->currentText(), "Woche");
    zoom->setFocus();
    for (int step = 0; step < std::abs(zoomSteps); ++step)
        QTest::keyClick(zoom, zoomSteps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(zoom->currentText(), zoomName);
    // The zoom level named by the chooser's text.
    const TimelineZoom level = *TimelineScale::zoomFromName(zoomName);
    QCOMPARE(view->zoom(), level);
    const double perDay = TimelineScale::pixelsPerDay(level);

    // The scale as the view holds it: its first day lies at the chart's left edge.
    TimelineScale scale(level, view->scale().firstDay());
    const double chartLeft = view->xOfDay(scale.firstDay());
    const auto leftOf = [&](QDate day) { return int(std::floor(chartLeft + scale.xOf(day))); };

    // A bar from its first to its last day, both included.
    const QRect alpha = view->itemRect(Program::rowOf(view, "P-1 Alpha"));
    QCOMPARE(alpha.left(), leftOf(QDate(2026, 12, 1)));
    // 01.12.2026 to 31.12.2026 inclusive is 31 days; one pixel of rounding is allowed.
    QVERIFY2(std::abs(alpha.width() - 31 * perDay) <= 1,
             qPrintable(QString::number(alpha.width())));
    const QRect beta = view->itemRect(Program::rowOf(view, "Beta"));
    QCOMPARE(beta.left(), leftOf(QDate(2026, 12, 15)));
    // 15.12.2026 to 15.01.2027 inclusive is 17 + 15 = 32 days.
    QVERIFY(std::abs(beta.width() - 32 * perDay) <= 1);
    // The bars start 14 days apart, from the 1st to the 15th of December.
    QCOMPARE(beta.left() - alpha.left(), int(14 * perDay));
    // One date: a marker on its day; none: no bar.
    const QRect delta = view->itemRect(Program::rowOf(view, "P-5 Delta"));
    QVERIFY(!delta.isEmpty());
    // The marker's centre lies half a day to the right of its day's left edge.
    QVERIFY(std::abs(delta.center().x() - (leftOf(QDate(2026, 12, 10)) + perDay / 2)) <= 1);
    QVERIFY(view->itemRect(Program::rowOf(view, "P-3 Gamma")).isEmpty());

    // The done percentage inside, the earliest follow-up of the open tasks as the marker.
    const TimelineItem& alphaItem = view->items().at(Program::rowOf(view, "P-1 Alpha"));
    QCOMPARE(alphaItem.donePercent, 40);
    QVERIFY(!alphaItem.followUp.isValid()); // its only follow-up is done
    const TimelineItem& betaItem = view->items().at(Program::rowOf(view, "Beta"));
    // Beta has no done percentage stored, so it shows 0.
    QCOMPARE(betaItem.donePercent, 0);
    QCOMPARE(betaItem.followUp, QDate(2026, 12, 20));
}

void TestProjectPlan::coloursByState() {
    Program p;
    QVERIFY(p.start());
    // Shows the archived project, so "abgeschlossen" appears in the legend.
    QTest::mouseClick(p.list().AdvOfficeCheckBox4(), Qt::LeftButton);
    ProjectPlanDialog* plan = p.openPlan();
    QVERIFY(plan);
    TimelineView* view = Program::timeline(plan);
    const auto colourOf = [&](const QString& label) {
        return view->items().at(Program::rowOf(view, label)).colour;
    };

    // In the order of the state table; the projects without a state last.
    QCOMPARE(plan->legendTexts(),
             QStringList({"geplant", "in Arbeit", "abgeschlossen", "ohne Status"}));
    // One project per state plus Delta without a state; all four colours must be valid and
    // pairwise different.
    const QList<QColor> colours{colourOf("Beta"), colourOf("P-1 Alpha"), colourOf("A-9 Alt"),
                                colourOf("P-5 Delta")};
    for (int i = 0; i < colours.size(); ++i) {
        QVERIFY(colours[i].isValid());
        for (int j = i + 1; j < colours.size(); ++j)
            QVERIFY2(colours[i] != colours[j], qPrintable(QString("%1 %2").arg(i).arg(j)));
    }
    // Gamma shares Alpha's state and so its colour.
    QCOMPARE(colourOf("P-3 Gamma"), colourOf("P-1 Alpha"));

    // The bars are painted so.
    for (const QString& label : {QStringLiteral("P-1 Alpha"), QStringLiteral("Beta")}) {
        const int row = Program::rowOf(view, label);
        // The pixel at the bar's plain part matches the colour the item holds.
        QCOMPARE(paintedAt(view, plainPartOf(view, row)), colourOf(label));
    }

    // The legend goes with the projects listed.
    QTest::mouseClick(plan->findChild<QPushButton*>("BTN_ClosePlan"), Qt::LeftButton);
    // With the archived project hidden again, no listed project is "abgeschlossen", so that entry
    // leaves the legend.
    QTest::mouseClick(p.list().AdvOfficeCheckBox4(), Qt::LeftButton);
    QVERIFY(p.openPlan());
    QCOMPARE(plan->legendTexts(), QStringList({"geplant", "in Arbeit", "ohne Status"}));
}

void TestProjectPlan::clickSelectsTheProject() {
    Program p;
    QVERIFY(p.start());
    ProjectPlanDialog* plan = p.openPlan();
    QVERIFY(plan);
    TimelineView* view = Program::timeline(plan);
    // At start the current project is Alpha, the first row.
    QCOMPARE(p.currentProject(), p.projects.alpha);

    const int beta = Program::rowOf(view, "Beta");
    view->ensureVisible(beta);
    // Clicking Beta's bar makes Beta current in the dataset, the list's grid and the plan.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->itemRect(beta).center());
    QCOMPARE(p.currentProject(), p.projects.beta);
    QCOMPARE(p.list().grid()->currentIndex().row(), beta);
    QCOMPARE(view->currentRow(), beta);

    // A row without a bar is chosen by its label, and by the keys.
    const int gamma = Program::rowOf(view, "P-3 Gamma");
    // Gamma, the row below Beta, has no bar; x 10 clicks its label.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(10, view->itemRect(beta).center().y() + view->rowHeight()));
    QCOMPARE(p.currentProject(), p.projects.gamma);
    QCOMPARE(view->currentRow(), gamma);
    // Down moves to Delta, the next row, in both the plan and the list.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(p.currentProject(), p.projects.delta);
    QCOMPARE(p.list().grid()->currentIndex().row(), gamma + 1);
    QVERIFY(plan->isVisible());
    // Selecting from the plan keeps the plan open and the overview page active.
    QCOMPARE(p.window().AdvToolBarPager1()->activePage(), int(PageToolBar::Uebersicht));
}

void TestProjectPlan::doubleClickOpensTheProject() {
    Program p;
    QVERIFY(p.start());
    ProjectPlanDialog* plan = p.openPlan();
    QVERIFY(plan);
    TimelineView* view = Program::timeline(plan);
    const int beta = Program::rowOf(view, "Beta");
    view->ensureVisible(beta);

    // A double-click closes the plan, opens Beta on the project page with its title in the window
    // title, and shows no dialog.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->itemRect(beta).center());

    QVERIFY(!plan->isVisible());
    QCOMPARE(p.currentProject(), p.projects.beta);
    QCOMPARE(p.window().AdvToolBarPager1()->activePage(), int(PageToolBar::Projekt));
    QCOMPARE(p.window().windowTitle(), "Orbenta - Beta");
    QVERIFY(p.env.dialogs().shown().isEmpty());
}

void TestProjectPlan::keepsSizeAndZoom() {
    Program p;
    QVERIFY(p.start());
    ProjectPlanDialog* plan = p.openPlan();
    QVERIFY(plan);
    auto* zoom = Program::timeline(plan)->findChild<QComboBox*>("TimelineZoom");
    zoom->setFocus();
    // One Down key changes "Woche" to "Monat".
    QTest::keyClick(zoom, Qt::Key_Down);
    QCOMPARE(zoom->currentText(), "Monat");
    plan->resize(640, 420);
    QTest::mouseClick(plan->findChild<QPushButton*>("BTN_ClosePlan"), Qt::LeftButton);
    QVERIFY(!plan->isVisible());

    // After the restart, the plan comes back with the stored size and zoom.
    QVERIFY(p.restart());
    plan = p.openPlan();
    QVERIFY(plan);
    QCOMPARE(plan->size(), QSize(640, 420));
    QCOMPARE(Program::timeline(plan)->zoom(), TimelineZoom::Month);
    QCOMPARE(Program::timeline(plan)->findChild<QComboBox*>("TimelineZoom")->currentText(),
             "Monat");
}

ORBENTA_TEST_MAIN(TestProjectPlan)
#include "tst_projectplan.moc"
