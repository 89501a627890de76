/*
 * Tests ListGrid inside the four list classes against a seeded data module, driving it with real
 * mouse and key events. init builds a fresh environment and Tdm for every test function, seeds
 * three projects with three tasks and three time entries on the first, and shows a ProjectList in
 * a KeyRecorder window. cleanup restores the grid look every grid shares and destroys everything
 * in reverse order. Tests click header positions through clickHeader, then check the list's
 * sortState, the dataset's SQL and cursor, the sort indicator and the cell texts. Positions are
 * visual header positions; the helpers turn them into logical sections with logicalIndex.
 */
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/searchbar.h"
#include "projects/projectlist.h"
#include "seed.h"
#include "tasks/followuplist.h"
#include "tasks/tasklist.h"
#include "testsupport.h"
#include "timerec/timelist.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <memory>

namespace {

// Receives the keys the grid leaves to the window.
class KeyRecorder : public QWidget {
public:
    // Keys in order of arrival, without the Ctrl key itself.
    QList<int> keys;

protected:
    // QTest sends the Ctrl key as a press of its own around a Ctrl+key click; dropping it leaves
    // only the page keys to compare.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Control)
            keys.append(event->key());
    }
};

// offset counts pixels from the section's left edge in viewport coordinates, and -1 means the
// middle. A section at 200 and 80 wide gives x = 240 by default and 203 for offset 3; y is always
// half the header's height.
QPoint sectionPoint(ListGrid* grid, int position, int offset = -1) {
    QHeaderView* h = grid->horizontalHeader();
    // Visual position to logical section, so moved columns are hit where they are shown.
    const int section = h->logicalIndex(position);
    const int left = h->sectionViewportPosition(section);
    const int x = offset < 0 ? left + h->sectionSize(section) / 2 : left + offset;
    return QPoint(x, h->height() / 2);
}

void clickHeader(ListGrid* grid, int position, int offset = -1) {
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      sectionPoint(grid, position, offset));
}

// Texts of every model row at one visual position, top to bottom.
QStringList column(ListGrid* grid, int position) {
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts.append(grid->cellText(row, position));
    return texts;
}

} // namespace

// Every test function gets a fresh environment, data module, window and project list from init.
class TestListGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void threeClicksToggleTheDirection();
    void anotherColumnStartsAscending();
    void theFourSortStatesAreSeparate();
    void refusedClicks_data();
    void refusedClicks();
    void pressNearABorder_data();
    void pressNearABorder();
    void calculatedColumnSortsBySource_data();
    void calculatedColumnSortsBySource();
    void movedColumnSortsByItsField();
    void gridFollowsTheCursor();
    void gridsDrawInTheLookOfTheScheme();
    void leavingARowThatCannotBePosted_data();
    void leavingARowThatCannotBePosted();
    void sortClickWhoseQueryFails();
    void pageKeysWithCtrlReachTheWindow();
    void titleAndSearchBarTexts_data();
    void titleAndSearchBarTexts();

private:
    int addProject(const QString& title, int archiv = 0);
    void addTask(int project, const QString& title, double effort);
    void addTime(int project, const QString& title, double effort);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<KeyRecorder> m_window;
    std::unique_ptr<ProjectList> m_projects;
    // Number of "Beta", the first project seeded; the tasks and time entries all belong to it.
    int m_projectNr = 0;
};

int TestListGrid::addProject(const QString& title, int archiv) {
    // The returned number is what init keeps in m_projectNr; archiv defaults to 0.
    return Seed::project(m_dm->Projekte, {{"Bezeichnung", title}, {"Archiv", archiv}});
}

void TestListGrid::addTask(int project, const QString& title, double effort) {
    // Every task gets the same AWV value; only the title and the effort differ.
    Seed::task(m_dm->Aufgaben, project,
               {{"ABezeichnung", title}, {"AGesamtZeit", effort}, {"AWV", 40000.0}});
}

void TestListGrid::addTime(int project, const QString& title, double effort) {
    Seed::timeEntry(m_dm->Time, project, {{"Bezeichnung", title}, {"Aufwand", effort}});
}

void TestListGrid::init() {
    m_env = std::make_unique<TestEnvironment>();
    // The data module's root gets a trailing slash.
    m_dm = std::make_unique<Tdm>(m_env->rootFolder() + QLatin1Char('/'));
    m_env->connectDataModule(*m_dm);

    // The full project set is used only for seeding; showprojecte below sets the list's own query.
    m_dm->Projekte.setSql(ProjectList::AllProjects);
    m_dm->Projekte.open();
    m_projectNr = addProject(QStringLiteral("Beta"));
    // The lowercase title lets the sort tests see ascending order put "alpha" before "Beta".
    addProject(QStringLiteral("alpha"));
    addProject(QStringLiteral("Gamma"));

    m_dm->Aufgaben.setSql(QStringLiteral("Select * From Aufgaben"));
    m_dm->Aufgaben.open();
    // Text order of the efforts (02:24, 108:00, 12:00) differs from their order by size.
    addTask(m_projectNr, QStringLiteral("Lang"), 4.5);
    addTask(m_projectNr, QStringLiteral("Kurz"), 0.1);
    addTask(m_projectNr, QStringLiteral("Mittel"), 0.5);

    m_dm->Time.setSql(QStringLiteral("Select * From PRZeiten"));
    m_dm->Time.open();
    addTime(m_projectNr, QStringLiteral("Lang"), 4.5);
    addTime(m_projectNr, QStringLiteral("Kurz"), 0.1);
    addTime(m_projectNr, QStringLiteral("Mittel"), 0.5);

    m_window = std::make_unique<KeyRecorder>();
    m_window->resize(1400, 500);
    // The project list is built on the window, so keys the grid does not take reach KeyRecorder.
    m_projects = std::make_unique<ProjectList>(*m_dm, m_window.get());
    m_projects->panel()->setGeometry(0, 0, 1400, 500);
    m_window->show();
    // The window must be exposed before any list is shown, because the tests click real pixel
    // positions.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // After this call the dataset's SQL is ActiveProjects plus an order part, which
    // threeClicksToggleTheDirection checks after every click.
    m_projects->showprojecte();
}

void TestListGrid::cleanup() {
    // The look is shared by every grid, so a test that changes it would otherwise leave it to the
    // next one.
    ListGrid::setApplicationLook(GridLook());
    // Reverse of init: the list before its window, the data module before the environment.
    m_projects.reset();
    m_window.reset();
    m_dm.reset();
    m_env.reset();
}

void TestListGrid::threeClicksToggleTheDirection() {
    ListGrid* grid = m_projects->grid();
    QCOMPARE(grid->objectName(), QStringLiteral("UebersichtGrid"));
    // Before any click there is no order and no indicator; -1 means no column.
    QCOMPARE(m_projects->sortState().orderText, QString());
    QCOMPARE(grid->sortIndicatorColumn(), -1);

    const QStringList ascending{QStringLiteral("alpha"), QStringLiteral("Beta"),
                                QStringLiteral("Gamma")};
    // The same titles in reverse, for the descending clicks.
    const QStringList descending{ascending.rbegin(), ascending.rend()};
    const struct {
        QString order;
        bool ascending;
        QStringList rows;
    } clicks[] = {{QStringLiteral("order by Bezeichnung asc"), true, ascending},
                  {QStringLiteral("order by Bezeichnung desc"), false, descending},
                  {QStringLiteral("order by Bezeichnung asc"), true, ascending}};
    // Three clicks on position 2: the first sorts ascending and each further one flips the
    // direction.
    for (const auto& click : clicks) {
        clickHeader(grid, 2);
        QCOMPARE(m_projects->sortState().orderText, click.order);
        // The SQL is kept as two parts, the base query and the order text.
        QCOMPARE(m_dm->Projekte.sql(), QStringList({ProjectList::ActiveProjects, click.order}));
        QCOMPARE(grid->sortIndicatorColumn(), 2);
        QCOMPARE(grid->sortIndicatorAscending(), click.ascending);
        QCOMPARE(column(grid, 2), click.rows);
    }
}

void TestListGrid::anotherColumnStartsAscending() {
    ListGrid* grid = m_projects->grid();
    clickHeader(grid, 2);
    clickHeader(grid, 2);
    QCOMPARE(m_projects->sortState().direction, QStringLiteral("desc"));
    // After "desc" on position 2, a new column still starts ascending.
    clickHeader(grid, 3);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Status asc"));
    QCOMPARE(grid->sortIndicatorColumn(), 3);
    QVERIFY(grid->sortIndicatorAscending());
    // Back on the first column: it is new again.
    clickHeader(grid, 2);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Bezeichnung asc"));
    QVERIFY(grid->sortIndicatorAscending());
}

void TestListGrid::theFourSortStatesAreSeparate() {
    TaskList tasks(*m_dm, m_window.get());
    TimeList times(*m_dm, m_window.get());
    FollowUpList followUps(*m_dm, m_window.get());
    for (QWidget* panel : {tasks.panel(), times.panel(), followUps.panel()}) {
        panel->setGeometry(0, 0, 1400, 500);
        panel->show();
        panel->raise();
    }
    tasks.setProject(m_projectNr);
    tasks.showaufgaben();
    times.setProject(m_projectNr);
    times.showtimes();
    // The follow-up query comes later; the list's own result will do here.
    m_dm->AWV.close();
    m_dm->AWV.setSql(QStringList{QStringLiteral("SELECT Projects.Bezeichnung, Aufgaben.*"),
                                 QStringLiteral("FROM Projects INNER JOIN Aufgaben ON "
                                                "Projects.Nr = Aufgaben.AProjectnr;")});
    m_dm->AWV.open();

    // Position 2 holds a different field in each list, and each list keeps its own sort state.
    clickHeader(m_projects->grid(), 2);
    clickHeader(tasks.grid(), 2);
    clickHeader(times.grid(), 2);
    clickHeader(followUps.grid(), 2);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Bezeichnung asc"));
    QCOMPARE(tasks.sortState().orderText, QStringLiteral("order by ADelegiert asc"));
    QCOMPARE(times.sortState().orderText, QStringLiteral("order by Bearbeiter asc"));
    QCOMPARE(followUps.sortState().orderText, QStringLiteral("order by Aufgaben.ABezeichnung asc"));

    // A second click on the projects list flips only that list; the task list stays ascending with
    // its indicator.
    clickHeader(m_projects->grid(), 2);
    QCOMPARE(m_projects->sortState().direction, QStringLiteral("desc"));
    QCOMPARE(tasks.sortState().direction, QStringLiteral("asc"));
    QCOMPARE(tasks.grid()->sortIndicatorColumn(), 2);
    QVERIFY(tasks.grid()->sortIndicatorAscending());

    // The project title gets its table's name in the follow-up list.
    clickHeader(followUps.grid(), 1);
    QCOMPARE(followUps.sortState().orderText, QStringLiteral("order by Projects.Bezeichnung asc"));
    // Task fields in the follow-up list are named with their table too.
    clickHeader(followUps.grid(), 7);
    QCOMPARE(followUps.sortState().orderText, QStringLiteral("order by Aufgaben.AWV asc"));

    // A new project empties the task order but remembers the column and direction.
    tasks.setProject(m_projectNr);
    QCOMPARE(tasks.sortState().orderText, QString());
    QCOMPARE(tasks.grid()->sortIndicatorColumn(), -1);
    tasks.showaufgaben();
    // The reopened task query has an empty order part.
    QCOMPARE(m_dm->Aufgaben.sql().last(), QString());
    // Column and direction were remembered, so this click on the same column flips ascending to
    // descending.
    clickHeader(tasks.grid(), 2);
    QCOMPARE(tasks.sortState().orderText, QStringLiteral("order by ADelegiert desc"));
    QVERIFY(!tasks.grid()->sortIndicatorAscending());
}

void TestListGrid::refusedClicks_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("singleRow");
    // Position 0 is the indicator column, which has no field.
    QTest::newRow("indicator column") << 0 << QString() << false;
    QTest::newRow("column without field") << 2 << QString() << false;
    // A field name the list does not have must not reach the query.
    QTest::newRow("field the list does not have") << 2 << QStringLiteral("Nr; drop") << false;
    // A single row gives nothing to sort, so even a valid field is refused.
    QTest::newRow("a single row") << 2 << QStringLiteral("Bezeichnung") << true;
}

void TestListGrid::refusedClicks() {
    QFETCH(int, position);
    QFETCH(QString, field);
    QFETCH(bool, singleRow);
    ListGrid* grid = m_projects->grid();
    ColumnLayout layout = ProjectList::designLayout();
    // Index 1 is position 2, the column the refused clicks hit.
    layout[1].field = field;
    grid->setColumnLayout(layout);
    if (singleRow) {
        m_projects->setBaseText(QStringLiteral("Select * from Projects where Nr=") +
                                QString::number(m_projectNr));
        m_projects->showprojecte();
    }
    const QStringList sql = m_dm->Projekte.sql();
    // Any reopen of the dataset or any request to update the follow-ups would be counted here.
    QSignalSpy reopened(&m_dm->Projekte, &Dataset::afterOpen);
    QSignalSpy followUps(m_projects.get(), &ProjectList::updateFollowUps);

    clickHeader(grid, position);
    // A refused click leaves the whole sort state at its empty start: column 0, no direction, no
    // order.
    QCOMPARE(m_projects->sortState().column, 0);
    QCOMPARE(m_projects->sortState().direction, QString());
    QCOMPARE(m_projects->sortState().orderText, QString());
    QCOMPARE(grid->sortIndicatorColumn(), -1);
    QCOMPARE(reopened.count(), 0);
    QCOMPARE(followUps.count(), 0);
    QCOMPARE(m_dm->Projekte.sql(), sql);
    QVERIFY(m_dm->Projekte.active());

    // A refused click leaves the next real one a new column.
    clickHeader(grid, 3);
    // With a single row this click on position 3 is refused as well.
    QCOMPARE(m_projects->sortState().orderText,
             singleRow ? QString() : QStringLiteral("order by Status asc"));
}

void TestListGrid::pressNearABorder_data() {
    QTest::addColumn<int>("offset"); // from the left edge; negative from the right edge
    QTest::addColumn<bool>("sorts");
    // Presses within the first four pixels from the left, or the last four from the right, grab a
    // border; the fifth pixel in sorts.
    QTest::newRow("on the left edge") << 0 << false;
    QTest::newRow("3 px from the left edge") << 3 << false;
    QTest::newRow("4 px from the left edge") << 4 << true;
    QTest::newRow("last pixel") << -1 << false;
    QTest::newRow("third pixel from the right") << -3 << false;
    QTest::newRow("fourth pixel from the right") << -4 << true;
}

// Every press either grabs the border or sorts: none does neither.
void TestListGrid::pressNearABorder() {
    QFETCH(int, offset);
    QFETCH(bool, sorts);
    ListGrid* grid = m_projects->grid();
    QHeaderView* h = grid->horizontalHeader();
    const int width = h->sectionSize(h->logicalIndex(3));
    // Negative offsets count from the right edge: in an 80-pixel section, -4 gives 76, the fourth
    // pixel from the right.
    const int at = offset >= 0 ? offset : width + offset;
    clickHeader(grid, 3, at);
    QCOMPARE(m_projects->sortState().orderText,
             sorts ? QStringLiteral("order by Status asc") : QString());
    QCOMPARE(grid->sortIndicatorColumn(), sorts ? 3 : -1);
    // The rest checks only the presses that grab a border.
    if (sorts)
        return;

    // Dragging from there resizes a column and still sorts nothing.
    const int widths = h->sectionSize(2) + h->sectionSize(3);
    const QPoint from = sectionPoint(grid, 3, at);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
    // Built by hand so that the move carries the held left button, as a drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(15, 0)),
                     h->viewport()->mapToGlobal(QPointF(from + QPoint(15, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(h->viewport(), &move);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, from + QPoint(15, 0));
    QCOMPARE(h->sectionSize(2) + h->sectionSize(3), widths + 15);
    QCOMPARE(m_projects->sortState().orderText, QString());
}

void TestListGrid::calculatedColumnSortsBySource_data() {
    QTest::addColumn<bool>("timeList");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("order");
    // The effort columns show calculated texts; their sort must use the stored numbers.
    QTest::newRow("task effort") << false << 10 << QStringLiteral("order by AGesamtZeit asc");
    QTest::newRow("time entry effort") << true << 7 << QStringLiteral("order by Aufwand asc");
}

void TestListGrid::calculatedColumnSortsBySource() {
    QFETCH(bool, timeList);
    QFETCH(int, position);
    QFETCH(QString, order);
    std::unique_ptr<DatasetList> list;
    if (timeList) {
        auto times = std::make_unique<TimeList>(*m_dm, m_window.get());
        times->setProject(m_projectNr);
        times->showtimes();
        list = std::move(times);
    } else {
        auto tasks = std::make_unique<TaskList>(*m_dm, m_window.get());
        tasks->setProject(m_projectNr);
        tasks->showaufgaben();
        list = std::move(tasks);
    }
    list->panel()->setGeometry(0, 0, 1400, 500);
    list->panel()->show();
    list->panel()->raise();

    // The order names the source field, so the rows come by size: Kurz, Mittel, Lang. Sorted as
    // text they would read 02:24, 108:00, 12:00.
    clickHeader(list->grid(), position);
    QCOMPARE(list->sortState().orderText, order);
    QCOMPARE(list->grid()->sortIndicatorColumn(), position);
    QCOMPARE(column(list->grid(), 1), QStringList({QStringLiteral("Kurz"), QStringLiteral("Mittel"),
                                                   QStringLiteral("Lang")}));
    QCOMPARE(
        column(list->grid(), position),
        QStringList({QStringLiteral("02:24"), QStringLiteral("12:00"), QStringLiteral("108:00")}));
}

void TestListGrid::movedColumnSortsByItsField() {
    ListGrid* grid = m_projects->grid();
    QHeaderView* h = grid->horizontalHeader();
    // Nothing was moved before, so position 2 goes to position 5 and the columns at 3 to 5 shift
    // one place left; Status comes to 2.
    h->moveSection(2, 5);
    QCOMPARE(grid->fieldAt(5), QStringLiteral("Bezeichnung"));
    QCOMPARE(grid->fieldAt(2), QStringLiteral("Status"));
    const ColumnLayout layout = grid->columnLayout();
    QCOMPARE(layout.size(), 17); // with the optional "Budget %"
    // Index 4 of the layout is position 5, so the layout follows the shown order.
    QCOMPARE(layout.at(4).field, QStringLiteral("Bezeichnung"));
    QCOMPARE(layout.at(4).title, QStringLiteral("Bezeichnung"));

    // The click on position 5 sorts by the field shown there.
    clickHeader(grid, 5);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Bezeichnung asc"));
    QCOMPARE(grid->sortIndicatorColumn(), 5);
    QCOMPARE(grid->cellText(0, 5), QStringLiteral("alpha"));

    // The indicator column keeps its place.
    h->moveSection(0, 3);
    QCOMPARE(h->visualIndex(0), 0);
    h->moveSection(4, 0);
    QCOMPARE(h->visualIndex(0), 0);
}

void TestListGrid::gridFollowsTheCursor() {
    ListGrid* grid = m_projects->grid();
    Dataset& p = m_dm->Projekte;
    QCOMPARE(grid->currentIndex().row(), 0);

    const QRect cell = grid->visualRect(grid->model()->index(2, 2));
    // Grid row 2 is dataset record 2; both count from 0.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(p.recNo(), 2);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(p.recNo(), 1);
    // Moves of the dataset also move the grid's current row and its selection.
    p.first();
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(grid->selectionModel()->isRowSelected(0, QModelIndex()));
    p.last();
    QCOMPARE(grid->currentIndex().row(), 2);

    // A row appended and cancelled comes and goes in the grid; the cursor goes back to the row
    // it came from, and the grid with it.
    p.moveTo(1);
    // The appended row goes to the end of the grid, index 3 of now four rows.
    p.append();
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->currentIndex().row(), 3);
    p.cancel();
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(p.recNo(), 1);
    QCOMPARE(grid->currentIndex().row(), 1);

    // A deleted row leaves the cursor on the row after it.
    const QString after = grid->cellText(2, 2);
    p.deleteRecord();
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(p.recNo(), 1);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->cellText(1, 2), after);
}

// The selection and the done bars take the colours of the look every grid shares; a grid made
// later starts in it.
void TestListGrid::gridsDrawInTheLookOfTheScheme() {
    Dataset& p = m_dm->Projekte;
    // The project at row 1 is set to 100 done, so its done bar is drawn across the cell.
    p.moveTo(1);
    p.edit();
    p.fieldByName(QStringLiteral("ErledigtP")).setAsInteger(100);
    p.post();
    p.first();

    GridLook look;
    // From and to are the same colour, so every pixel of each band has exactly that colour.
    look.upperFrom = look.upperTo = QColor(0x10, 0x80, 0x20);
    look.lowerFrom = look.lowerTo = QColor(0x20, 0x30, 0x90);
    look.doneBar = QColor(0x90, 0x10, 0x60);
    ListGrid::setApplicationLook(look);
    // A grid made after the change must start in the new look.
    TaskList later(*m_dm, m_window.get());
    QCOMPARE(later.grid()->applicationLook(), look);

    ListGrid* grid = m_projects->grid();
    const QImage image = grid->viewport()->grab().toImage();
    const QRect selected = grid->visualRect(grid->model()->index(0, 2));
    // Row 0 is current after first(); one pixel inside its top and bottom edges hits the upper and
    // lower bands.
    QCOMPARE(image.pixelColor(selected.left() + 1, selected.top() + 1), look.upperFrom);
    QCOMPARE(image.pixelColor(selected.left() + 1, selected.bottom() - 1), look.lowerTo);
    // Position 4 holds the done field; the rect needs its logical section.
    const int doneSection = grid->horizontalHeader()->logicalIndex(4);
    QCOMPARE(grid->fieldAt(4), QStringLiteral("ErledigtP"));
    const QRect done = grid->visualRect(grid->model()->index(1, doneSection));
    // Five pixels into a full bar is bar colour.
    QCOMPARE(image.pixelColor(done.left() + 5, done.center().y()), look.doneBar);

    // Back in the design's look: the design's orange.
    ListGrid::setApplicationLook(GridLook());
    const QImage design = grid->viewport()->grab().toImage();
    const QColor lower = design.pixelColor(selected.left() + 1, selected.bottom() - 1);
    // Allows 8 either way on red and green; blue is not checked.
    QVERIFY2(qAbs(lower.red() - 0xC8) <= 8 && qAbs(lower.green() - 0x7D) <= 8,
             qPrintable(lower.name()));
}

void TestListGrid::leavingARowThatCannotBePosted_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("right");

    QTest::newRow("text too long")
        << "Gesamtkm" << QString(51, QLatin1Char('x'))
        << "Der Text für das Feld »Gesamtkm« ist zu lang (höchstens 50 Zeichen)."
        << "120 km";
    QTest::newRow("no amount") << "Budget"
                               << "zwölf"
                               << "»zwölf« ist kein gültiger Betrag für das Feld »Budget«."
                               << "12";
    // Beyond 15 digits a REAL in the file would read back as another amount.
    QTest::newRow("amount with too many digits")
        << "Budget"
        << "12.345.678.901.234,5678"
        << "»12.345.678.901.234,5678« hat zu viele Stellen für das Feld »Budget«: ein Betrag mit "
           "Nachkommastellen wird bis zu 15 Stellen genau gespeichert."
        << "12345678901234";
}

// A bound control's text that is no value of its field stops the move to another row: the user
// reads why in the "Orbenta" box, the row stays edited with the text as typed, and the grid
// stays on it. Put right, the row is left as asked.
void TestListGrid::leavingARowThatCannotBePosted() {
    QFETCH(QString, field);
    QFETCH(QString, wrong);
    QFETCH(QString, message);
    QFETCH(QString, right);
    Dataset& p = m_dm->Projekte;
    ListGrid* grid = m_projects->grid();
    BoundLineEdit edit(m_window.get());
    // The edit writes to the project dataset through its data source and shows the field under
    // test.
    edit.bind(m_dm->ProjekteDS(), field);
    p.first();
    // Row 0 is put in edit mode with the wrong text, so leaving it must post first.
    p.edit();
    edit.setText(wrong);

    const QPoint third = grid->visualRect(grid->model()->index(2, 2)).center();
    // The click on row 2 asks to leave row 0.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third);
    const QList<MessageDialogs::Shown> shown = m_env->dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Message);
    QCOMPARE(shown.first().title, QStringLiteral("Orbenta"));
    QCOMPARE(shown.first().text, message);
    QCOMPARE(p.state(), Dataset::State::Edit);
    QCOMPARE(p.recNo(), 0);
    QCOMPARE(edit.text(), wrong);
    // The click's own selection is put right once the click is done.
    QTRY_VERIFY(grid->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(!grid->selectionModel()->isRowSelected(2, QModelIndex()));

    edit.setText(right);
    // With the right text the same click posts and moves; the box count stays at 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(m_env->dialogs().shown().size(), 1);
    QCOMPARE(p.state(), Dataset::State::Browse);
    QCOMPARE(p.recNo(), 2);
    QCOMPARE(grid->currentIndex().row(), 2);
    p.first();
    // Back on row 0, the field holds the posted text.
    QCOMPARE(p.fieldByName(field).asString(), right);
}

// A header click whose query the engine refuses (the table is gone, as another tool may leave
// the file) reaches the user as one "Orbenta" box; the indicator shows the order asked for, and
// the header takes the next click as usual once the list can be run again.
void TestListGrid::sortClickWhoseQueryFails() {
    ListGrid* grid = m_projects->grid();
    // With the table renamed, the sort's reopen of the project query fails.
    m_dm->ADOConnection1.execute(QStringLiteral("alter table Projects rename to Weggelegt"));
    clickHeader(grid, 2);
    const QList<MessageDialogs::Shown> shown = m_env->dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Error); // the engine's
    QCOMPARE(shown.first().title, QStringLiteral("Orbenta"));
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Bezeichnung asc"));
    QCOMPARE(grid->sortIndicatorColumn(), 2);
    // The failed query leaves the dataset closed, while the sort state and indicator keep the
    // order asked for.
    QVERIFY(!m_dm->Projekte.active());

    m_dm->ADOConnection1.execute(QStringLiteral("alter table Weggelegt rename to Projects"));
    // The table is back and the list is shown again before the next click.
    m_projects->showprojecte();
    QCOMPARE(column(grid, 2), (QStringList{"alpha", "Beta", "Gamma"}));
    // The failed ascending sort still counts, so this click flips to descending and no new box
    // appears.
    clickHeader(grid, 2);
    QCOMPARE(m_env->dialogs().shown().size(), 1);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Bezeichnung desc"));
    QCOMPARE(column(grid, 2), (QStringList{"Gamma", "Beta", "alpha"}));
    QVERIFY(!grid->sortIndicatorAscending());
}

void TestListGrid::pageKeysWithCtrlReachTheWindow() {
    ListGrid* grid = m_projects->grid();
    grid->setFocus();
    // Ctrl+PageDown and Ctrl+PageUp reach the window; the plain PageDown stays with the grid, so
    // only the two Ctrl keys are recorded.
    QTest::keyClick(grid, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QCOMPARE(m_window->keys, QList<int>({Qt::Key_PageDown, Qt::Key_PageUp}));
}

void TestListGrid::titleAndSearchBarTexts_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("closeHint");
    // Only the project list's close button has a German hint; the other three say "Close".
    QTest::newRow("projects") << 0 << "UebersichtGrid"
                              << "Projektliste"
                              << "AdvGlowButton1"
                              << "Suche schließen";
    QTest::newRow("tasks") << 1 << "ToDoGrid"
                           << "Aufgabenliste"
                           << "AdvGlowButton2"
                           << "Close";
    QTest::newRow("time entries") << 2 << "TimeGrid"
                                  << "Zeitnahmen"
                                  << "AdvGlowButton3"
                                  << "Close";
    QTest::newRow("follow-ups") << 3 << "WVGrid"
                                << "Wiedervorlagen"
                                << "AdvGlowButton4"
                                << "Close";
}

void TestListGrid::titleAndSearchBarTexts() {
    QFETCH(int, list);
    QFETCH(QString, grid);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(QString, closeHint);
    std::unique_ptr<DatasetList> other;
    if (list == 1)
        other = std::make_unique<TaskList>(*m_dm, m_window.get());
    else if (list == 2)
        other = std::make_unique<TimeList>(*m_dm, m_window.get());
    else if (list == 3)
        other = std::make_unique<FollowUpList>(*m_dm, m_window.get());
    // list 0 uses the project list that init built; the others are built here on the same window.
    ListPanel* panel = other ? other->panel() : m_projects->panel();

    QCOMPARE(panel->grid()->objectName(), grid);
    QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("ListTitle"))->text(), title);
    auto* search = panel->findChild<QPushButton*>(button);
    QVERIFY(search);
    QCOMPARE(search->text(), QStringLiteral("Suche"));

    SearchBar* bar = panel->searchBar();
    // Tooltip of the search bar's child with that object name.
    const auto tip = [bar](const char* name) {
        return bar->findChild<QWidget*>(QLatin1String(name))->toolTip();
    };
    QCOMPARE(bar->findChild<QPushButton*>(QStringLiteral("SearchBackward"))->text(),
             QStringLiteral("&Aufwärts"));
    QCOMPARE(tip("SearchBackward"),
             QStringLiteral("Das vorherige Auftreten des Ausdruckes suchen."));
    QCOMPARE(bar->findChild<QPushButton*>(QStringLiteral("SearchForward"))->text(),
             QStringLiteral("Ab&wärts"));
    QCOMPARE(tip("SearchForward"), QStringLiteral("Das nächste Auftreten des Ausdruckes suchen."));
    QCOMPARE(bar->findChild<QCheckBox*>(QStringLiteral("Highlight"))->text(),
             QStringLiteral("Hervorheben"));
    QCOMPARE(tip("Highlight"), QStringLiteral("Jedes vorkommen des Audrucks im Text hervorheben."));
    QCOMPARE(bar->findChild<QCheckBox*>(QStringLiteral("MatchCase"))->text(),
             QStringLiteral("Groß-/Kleinschreibung"));
    // The case checkbox has no tooltip.
    QCOMPARE(tip("MatchCase"), QString());
    QCOMPARE(tip("CloseSearch"), closeHint);
}

ORBENTA_TEST_MAIN(TestListGrid)
#include "tst_listgrid.moc"
