/*
 * Drives the project list widget against a test database holding four projects, one of them
 * archived. init builds a fresh environment, data module, window and list for each test, opens
 * Projekte on AllProjects, seeds the rows, then calls showprojecte; cleanup releases them in
 * reverse order. The tests click and type through real widgets and observe the results through the
 * dataset's SQL and record number, the grid's cells, emitted signals and painted pixels. They
 * cover the archived checkbox keeping the sort order, the structure of the menus, the signal each
 * menu entry emits, opening a project by key or double-click, and the search bar.
 */
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/searchbar.h"
#include "projects/projectlist.h"
#include "seed.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <memory>

namespace {

// Column 2 holds the project title.
QStringList titles(ListGrid* grid) {
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts.append(grid->cellText(row, 2));
    return texts;
}

// The entries of a menu as "name caption", separators as "name -".
QStringList entries(const QMenu* menu) {
    QStringList result;
    for (const QAction* action : menu->actions())
        result.append(action->objectName() + QLatin1Char(' ') +
                      (action->isSeparator() ? QStringLiteral("-") : action->text()));
    return result;
}

// Whether the cell is drawn with the dark frame of the cell the search found.
bool framed(ListGrid* grid, int row, int position) {
    // logicalIndex maps the visual position to the model column, so the check still hits the right
    // cell if columns have been moved.
    const QModelIndex index =
        grid->model()->index(row, grid->horizontalHeader()->logicalIndex(position));
    const QRect cell = grid->visualRect(index);
    // Both the middle of the left edge and the middle of the top edge must be the dark grey 0x20
    // 0x20 0x20, so a single grid line of that colour does not count as a frame.
    const QImage image = grid->viewport()->grab().toImage();
    const QColor frame(0x20, 0x20, 0x20);
    return image.pixelColor(cell.left(), cell.center().y()) == frame &&
           image.pixelColor(cell.center().x(), cell.top()) == frame;
}

} // namespace

// Each test gets its own environment, data module, window and list from init; cleanup discards
// them all.
class TestProjectList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void archivedProjectsKeepTheOrder();
    void menuEntries_data();
    void menuEntries();
    void menuEntriesEmitTheirOperation_data();
    void menuEntriesEmitTheirOperation();
    void enterAndDoubleClickOpen_data();
    void enterAndDoubleClickOpen();
    void search();

private:
    void addProject(const QString& title, int archiv);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ProjectList> m_list;
};

void TestProjectList::addProject(const QString& title, int archiv) {
    // Archiv 1 marks a project as archived; the list hides it until the checkbox is ticked.
    Seed::project(m_dm->Projekte, {{"Bezeichnung", title}, {"Archiv", archiv}});
}

void TestProjectList::init() {
    m_env = std::make_unique<TestEnvironment>();
    // The data module is given the root folder with a trailing separator.
    m_dm = std::make_unique<Tdm>(m_env->rootFolder() + QLatin1Char('/'));
    m_env->connectDataModule(*m_dm);
    // Projekte is opened on AllProjects, so all four seeded rows, including the archived one, are
    // written through the same dataset before the list is shown.
    m_dm->Projekte.setSql(ProjectList::AllProjects);
    m_dm->Projekte.open();
    addProject(QStringLiteral("Haus Alpha"), 0);
    addProject(QStringLiteral("Brücke"), 1);
    addProject(QStringLiteral("haus beta"), 0);
    addProject(QStringLiteral("Turm Haus"), 0);

    m_window = std::make_unique<QWidget>();
    m_window->resize(1400, 500);
    m_list = std::make_unique<ProjectList>(*m_dm, m_window.get());
    m_list->panel()->setGeometry(0, 0, 1400, 500);
    m_window->show();
    // Waiting for exposure makes later clicks and viewport grabs act on painted widgets.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_list->showprojecte();
}

void TestProjectList::cleanup() {
    // List and window are released before the data module and environment they were built on.
    m_list.reset();
    m_window.reset();
    m_dm.reset();
    m_env.reset();
}

void TestProjectList::archivedProjectsKeepTheOrder() {
    ListGrid* grid = m_list->grid();
    QCheckBox* box = m_window->findChild<QCheckBox*>(QStringLiteral("AdvOfficeCheckBox4"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("archivierte Projekte anzeigen"));
    QVERIFY(!box->isChecked());
    // With the checkbox clear, the archived "Brücke" is missing and the rows keep their stored
    // order.
    QCOMPARE(titles(grid), QStringList({QStringLiteral("Haus Alpha"), QStringLiteral("haus beta"),
                                        QStringLiteral("Turm Haus")}));

    // Descending by title.
    QHeaderView* h = grid->horizontalHeader();
    // A point in the middle of the title section of the header. The first click sorts ascending,
    // the second descending.
    const QPoint title(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(m_list->sortState().orderText, QStringLiteral("order by Bezeichnung desc"));

    // Counts updateFollowUps, which each toggle of the checkbox emits once.
    QSignalSpy followUps(m_list.get(), &ProjectList::updateFollowUps);
    // x 8 lands on the checkbox's indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    // Ticking the box re-runs the list on AllProjects and carries the current order clause along.
    QCOMPARE(m_dm->Projekte.sql(),
             QStringList({ProjectList::AllProjects, QStringLiteral("order by Bezeichnung desc")}));
    // The descending order ignores case: "Turm" sorts before "haus beta", which sorts before "Haus
    // Alpha" and "Brücke". Comparing codes, lowercase "h" would rank above "T".
    QCOMPARE(titles(grid), QStringList({QStringLiteral("Turm Haus"), QStringLiteral("haus beta"),
                                        QStringLiteral("Haus Alpha"), QStringLiteral("Brücke")}));
    QCOMPARE(grid->sortIndicatorColumn(), 2);
    QCOMPARE(followUps.count(), 1);

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(!box->isChecked());
    // Clearing the box switches to ActiveProjects, and the descending order stays.
    QCOMPARE(m_dm->Projekte.sql().first(), ProjectList::ActiveProjects);
    QCOMPARE(titles(grid), QStringList({QStringLiteral("Turm Haus"), QStringLiteral("haus beta"),
                                        QStringLiteral("Haus Alpha")}));
    QCOMPARE(followUps.count(), 2);
}

// Each row names a menu by object name and lists its entries as entries() formats them.
void TestProjectList::menuEntries_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("PMenue_Uebersicht")
        << QStringLiteral("PMenue_Uebersicht")
        << QStringList{QStringLiteral("Projektbearbeiten1 Projekt bearbeiten"),
                       QStringLiteral("Projekthinzufgen1 Projekt hinzufügen"),
                       QStringLiteral("Men_OpenPR Projekt öffnen"),
                       QStringLiteral("Men_DelPR Projekt löschen"),
                       QStringLiteral("N1 -"),
                       QStringLiteral("Aufgabehinzufgen1 Aufgabe hinzufügen"),
                       QStringLiteral("Aufgabenffnen1 Aufgaben öffnen"),
                       QStringLiteral("N2 -"),
                       QStringLiteral("Zeiterfassunghinzufgen1 Zeiterfassung hinzufügen"),
                       QStringLiteral("Zeiterfassungffnen1 Zeiterfassung öffnen"),
                       QStringLiteral("N3 -"),
                       QStringLiteral("Dateihinzufgen1 Datei hinzufügen"),
                       QStringLiteral("Dateibersichtffnen1 Dateiübersicht öffnen"),
                       QStringLiteral("N16 -"),
                       QStringLiteral("Projektarchivieren2 Projekt archivieren"),
                       QStringLiteral("N4 -"),
                       QStringLiteral("Men_PrintPR Drucken"),
                       QStringLiteral("MainGridcustomize Tabelle anpassen"),
                       QStringLiteral("MainGridexport Exportieren…")};
    QTest::newRow("Drucken") << QStringLiteral("Men_PrintPR")
                             << QStringList{QStringLiteral("Projektliste2 Projektliste"),
                                            QStringLiteral("EinzelProjekt2 Einzelprojekt"),
                                            QStringLiteral("N12 -"),
                                            QStringLiteral("Aufgabenliste3 Aufgabenliste"),
                                            QStringLiteral("N13 -"),
                                            QStringLiteral("Zeitnahmen2 Zeitnahmen")};
    QTest::newRow("PMenu_Functions")
        << QStringLiteral("PMenu_Functions")
        << QStringList{QStringLiteral("MenuItem5 Aufgabe hinzufügen"),
                       QStringLiteral("MenuItem6 Aufgaben öffnen"),
                       QStringLiteral("MenuItem7 -"),
                       QStringLiteral("MenuItem8 Zeiterfassung hinzufügen"),
                       QStringLiteral("MenuItem9 Zeiterfassung öffnen"),
                       QStringLiteral("MenuItem10 -"),
                       QStringLiteral("MenuItem11 Datei hinzufügen"),
                       QStringLiteral("MenuItem12 Dateiübersicht öffnen"),
                       QStringLiteral("N15 -"),
                       QStringLiteral("Projektarchivieren1 Projekt archivieren"),
                       QStringLiteral("N21 -"),
                       QStringLiteral("Zeitenexportieren1 Zeiten exportieren…"),
                       QStringLiteral("N22 -"),
                       QStringLiteral("Auftraggeber1 Auftraggeber…"),
                       QStringLiteral("N_ProjectPlan -"),
                       QStringLiteral("ProjectPlanAction Projektplan…")};
}

void TestProjectList::menuEntries() {
    QFETCH(QString, menu);
    QFETCH(QStringList, expected);
    const QMenu* m = m_window->findChild<QMenu*>(menu);
    QVERIFY(m);
    QCOMPARE(entries(m), expected);
    // The grid's context menu is the overview menu itself.
    QCOMPARE(m_list->grid()->contextMenu(), m_list->PMenue_Uebersicht());
    // Separators count as positions. At index 16 sits "Men_PrintPR", whose submenu is the print
    // menu checked by the "Drucken" row.
    QCOMPARE(m_list->PMenue_Uebersicht()->actions().at(16)->menu(), m_list->printMenu());
    // Archiving finds its entries by position.
    QCOMPARE(m_list->PMenue_Uebersicht()->actions().at(14)->objectName(),
             QStringLiteral("Projektarchivieren2"));
    QCOMPARE(m_list->PMenu_Functions()->actions().at(9)->objectName(),
             QStringLiteral("Projektarchivieren1"));
}

void TestProjectList::menuEntriesEmitTheirOperation_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments");
    // The row is named after the entry, and args defaults to empty for signals without parameters.
    const auto row = [](const char* entry, const char* signal, QVariantList args = {}) {
        QTest::newRow(entry) << QString::fromLatin1(entry) << QByteArray(signal) << args;
    };
    row("Projektbearbeiten1", SIGNAL(editProjectRequested()));
    row("Projekthinzufgen1", SIGNAL(newProjectRequested()));
    // The entries that open a project pass a number: 1 for opening the project, 2 for tasks, 3 for
    // time entries and 4 for the file overview, in both menus.
    row("Men_OpenPR", SIGNAL(openProjectRequested(int)), {1});
    row("Men_DelPR", SIGNAL(deleteProjectRequested()));
    row("Aufgabehinzufgen1", SIGNAL(addTaskRequested()));
    row("Aufgabenffnen1", SIGNAL(openProjectRequested(int)), {2});
    row("Zeiterfassunghinzufgen1", SIGNAL(addTimeEntryRequested()));
    row("Zeiterfassungffnen1", SIGNAL(openProjectRequested(int)), {3});
    row("Dateihinzufgen1", SIGNAL(addFilesRequested()));
    row("Dateibersichtffnen1", SIGNAL(openProjectRequested(int)), {4});
    row("Projektarchivieren2", SIGNAL(archiveRequested()));
    // The report is wrapped in a QVariant so it compares equal to the argument the spy captures.
    row("Projektliste2", SIGNAL(printRequested(DatasetList::Report)),
        {QVariant::fromValue(DatasetList::Report::ProjectList)});
    row("EinzelProjekt2", SIGNAL(printRequested(DatasetList::Report)),
        {QVariant::fromValue(DatasetList::Report::SingleProject)});
    row("Aufgabenliste3", SIGNAL(printRequested(DatasetList::Report)),
        {QVariant::fromValue(DatasetList::Report::TaskList)});
    row("Zeitnahmen2", SIGNAL(printRequested(DatasetList::Report)),
        {QVariant::fromValue(DatasetList::Report::TimeList)});
    row("MainGridcustomize", SIGNAL(customizeRequested()));
    row("MainGridexport", SIGNAL(exportRequested()));
    row("MenuItem5", SIGNAL(addTaskRequested()));
    row("MenuItem6", SIGNAL(openProjectRequested(int)), {2});
    row("MenuItem8", SIGNAL(addTimeEntryRequested()));
    row("MenuItem9", SIGNAL(openProjectRequested(int)), {3});
    row("MenuItem11", SIGNAL(addFilesRequested()));
    row("MenuItem12", SIGNAL(openProjectRequested(int)), {4});
    row("Projektarchivieren1", SIGNAL(archiveRequested()));
    row("Zeitenexportieren1", SIGNAL(exportTimesRequested()));
    row("Auftraggeber1", SIGNAL(clientsRequested()));
}

void TestProjectList::menuEntriesEmitTheirOperation() {
    QFETCH(QString, entry);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);
    QAction* action = m_window->findChild<QAction*>(entry);
    QVERIFY(action);
    // The spy is built from the SIGNAL() string stored in the row.
    QSignalSpy spy(m_list.get(), signal.constData());
    action->trigger();
    QCOMPARE(spy.count(), 1);
    // spy.first() is the argument list of the single emission, which is empty for parameterless
    // signals.
    QCOMPARE(spy.first(), arguments);
}

// Key 0 marks the row that double-clicks instead of pressing a key.
void TestProjectList::enterAndDoubleClickOpen_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Return") << int(Qt::Key_Return)
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return)
                                 << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Alt+Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("double-click") << 0 << Qt::KeyboardModifiers();
}

void TestProjectList::enterAndDoubleClickOpen() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    ListGrid* grid = m_list->grid();
    QSignalSpy open(m_list.get(), &ProjectList::openProjectRequested);
    if (key) {
        // The grid needs focus for the key to reach it.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key(key), modifiers);
    } else {
        // Double-clicks the title cell of row 1, which first moves the record to 1.
        const QRect cell = grid->visualRect(grid->model()->index(1, 2));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(m_dm->Projekte.recNo(), 1);
    }
    QCOMPARE(open.count(), 1);
    // Every case opens with argument 1, whether the current record is 0 (keys) or 1
    // (double-click).
    QCOMPARE(open.first().first().toInt(), 1);
}

void TestProjectList::search() {
    ListGrid* grid = m_list->grid();
    QPushButton* button = m_window->findChild<QPushButton*>(QStringLiteral("AdvGlowButton1"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Suche"));
    SearchBar* bar = m_list->panel()->searchBar();
    QVERIFY(!bar->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(bar->isVisible());

    auto* text = bar->findChild<QLineEdit*>(QStringLiteral("SearchText"));
    auto* forward = bar->findChild<QPushButton*>(QStringLiteral("SearchForward"));
    auto* backward = bar->findChild<QPushButton*>(QStringLiteral("SearchBackward"));
    auto* matchCase = bar->findChild<QCheckBox*>(QStringLiteral("MatchCase"));
    QVERIFY(text && forward && backward && matchCase);
    QCOMPARE(forward->text(), QStringLiteral("Ab&wärts"));
    QCOMPARE(backward->text(), QStringLiteral("&Aufwärts"));

    // Rows: "Haus Alpha", "haus beta", "Turm Haus"; the search starts at row 0, column 1.
    QCOMPARE(m_dm->Projekte.recNo(), 0);
    // The search is case-blind here, so "haus" matches all three titles.
    QTest::keyClicks(text, QStringLiteral("haus"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(m_dm->Projekte.recNo(), 0); // the title of the same row comes first
    QCOMPARE(grid->currentIndex().row(), 0);
    // The cell found is marked, the others of its row are not.
    QVERIFY(framed(grid, 0, 2));
    QVERIFY(!framed(grid, 0, 3));
    const struct {
        QPushButton* button;
        int row;
    } steps[] = {{forward, 1}, {forward, 2}, {forward, 0}, {backward, 2}, {backward, 1}};
    for (const auto& step : steps) {
        QTest::mouseClick(step.button, Qt::LeftButton);
        QCOMPARE(m_dm->Projekte.recNo(), step.row);
        QCOMPARE(grid->currentIndex().row(), step.row);
        QVERIFY(framed(grid, step.row, 2));
    }
    // Moving on in the list drops the mark.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(m_dm->Projekte.recNo(), 2);
    QVERIFY(!grid->foundCell().isValid());
    QVERIFY(!framed(grid, 1, 2));
    QTest::keyClick(grid, Qt::Key_Up);

    // Case matters now: "haus beta" is passed over both ways.
    QTest::mouseClick(matchCase, Qt::LeftButton, {}, QPoint(8, matchCase->height() / 2));
    QVERIFY(matchCase->isChecked());
    text->setText(QStringLiteral("Haus"));
    const struct {
        QPushButton* button;
        int row;
    } caseSteps[] = {{forward, 2}, {forward, 0}, {forward, 2}, {backward, 0}, {backward, 2}};
    for (const auto& step : caseSteps) {
        QTest::mouseClick(step.button, Qt::LeftButton);
        QCOMPARE(m_dm->Projekte.recNo(), step.row);
    }

    text->setText(QStringLiteral("Schloss"));
    // Without a hit the record stays at 2, and, as the next check shows, the previous mark stays
    // too.
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(m_dm->Projekte.recNo(), 2);

    QVERIFY(grid->foundCell().isValid());
    // Closing the bar hides it and drops the mark, and the panel no longer reports the bar as
    // visible.
    QTest::mouseClick(bar->findChild<QToolButton*>(QStringLiteral("CloseSearch")), Qt::LeftButton);
    QVERIFY(!bar->isVisible());
    QVERIFY(!grid->foundCell().isValid());
    QVERIFY(!m_list->panel()->searchBarVisible());
}

ORBENTA_TEST_MAIN(TestProjectList)
#include "tst_projectlist.moc"
