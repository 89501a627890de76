/*
 * Checks the column chooser window TForm7 against two list grids in one window. init builds a
 * project list and a time list on a fresh data module, plus a hidden chooser. showFor points the
 * chooser at a grid and fills its list box with that grid's column titles, and the up and down
 * buttons move the selected column in the grid, its field, title and width together. The tests act
 * through mouse clicks on list entries and buttons found by object name.
 */
#include "data/tdm.h"
#include "lists/columnchooser.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "projects/projectlist.h"
#include "testsupport.h"
#include "timerec/timelist.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <memory>

namespace {

// The texts of the list box entries, in order.
QStringList entries(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// The fields of the grid's current layout, in order; widths does the same for the widths.
QStringList fields(ListGrid* grid) {
    QStringList result;
    for (const GridColumn& column : grid->columnLayout())
        result.append(column.field);
    return result;
}

QList<int> widths(ListGrid* grid) {
    QList<int> result;
    for (const GridColumn& column : grid->columnLayout())
        result.append(column.width);
    return result;
}

} // namespace

class TestColumnChooser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithTheTitlesOfItsList();
    void moves_data();
    void moves();
    void anotherListSwitchesTheTarget();
    void closeHides();

private:
    QListWidget* listBox() { return m_chooser->findChild<QListWidget*>("ListBox1"); }
    void click(const char* button);
    void select(int entry);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ProjectList> m_projects;
    std::unique_ptr<TimeList> m_times;
    std::unique_ptr<TForm7> m_chooser;
};

void TestColumnChooser::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_dm = std::make_unique<Tdm>(m_env->rootFolder() + QLatin1Char('/'));
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 600);
    m_window->move(300, 200);
    m_projects = std::make_unique<ProjectList>(*m_dm, m_window.get());
    m_projects->panel()->setGeometry(0, 0, 1200, 300);
    m_times = std::make_unique<TimeList>(*m_dm, m_window.get());
    m_times->panel()->setGeometry(0, 300, 1200, 300);
    // The chooser is built with the window as parent but stays hidden until showFor.
    m_chooser = std::make_unique<TForm7>(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_chooser->isHidden());
}

// Reset in the reverse order of init, so the chooser and the lists go before the window and data
// module they were built on.
void TestColumnChooser::cleanup() {
    m_chooser.reset();
    m_times.reset();
    m_projects.reset();
    m_window.reset();
    m_dm.reset();
    m_env.reset();
}

void TestColumnChooser::click(const char* button) {
    auto* b = m_chooser->findChild<QPushButton*>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the centre of the entry's rectangle in the viewport, as a user would, and checks that the
// click made it current.
void TestColumnChooser::select(int entry) {
    QListWidget* list = listBox();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(entry)).center());
    QCOMPARE(list->currentRow(), entry);
}

// The chooser opens at the top left of the screen's available area, with a fixed size and not
// modal. Its entries are the design titles of the project list, entry 3 being the single-space
// title, and nothing is selected.
void TestColumnChooser::opensWithTheTitlesOfItsList() {
    m_chooser->showFor(m_projects->grid());
    QVERIFY(QTest::qWaitForWindowExposed(m_chooser.get()));
    QCOMPARE(m_chooser->windowTitle(), QStringLiteral("Tabelle anpassen"));
    QVERIFY(!m_chooser->isModal());
    QCOMPARE(m_chooser->minimumSize(), m_chooser->maximumSize());
    QCOMPARE(m_chooser->pos(), m_window->screen()->availableGeometry().topLeft());
    QCOMPARE(m_chooser->findChild<QPushButton*>("AdvGlowButton1")->text(),
             QStringLiteral("&Schließen"));

    QListWidget* list = listBox();
    QStringList titles;
    for (const GridColumn& column : ProjectList::designLayout())
        titles.append(column.title);
    QCOMPARE(entries(list), titles);
    QCOMPARE(list->item(3)->text(), QStringLiteral(" "));
    QVERIFY(list->selectedItems().isEmpty());

    // The main window stays usable beside it.
    QVERIFY(m_window->isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
}

// In the data, AdvGlassButton1 moves the selected entry up and AdvGlassButton2 moves it down. The
// time list has ten columns, the last three optional, and "selected" is the row selected after the
// click, -1 for none. Moving the first entry up or the last one down changes nothing and keeps the
// selection.
void TestColumnChooser::moves_data() {
    QTest::addColumn<int>("entry"); // -1: none selected
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("selected");

    const QStringList design{"Bezeichnung", "Bearbeiter",   "VonDatum",   "VonUhrzeit",
                             "BisDatum",    "BisUhrzeit",   "AufwandBez", "AbrechenbarBez",
                             "RechnungNr",  "RechnungDatum"};
    const QStringList optional{"AbrechenbarBez", "RechnungNr", "RechnungDatum"};
    // Entry 0 moved down swaps "Bezeichnung" and "Bearbeiter", and the moved entry, now at row 1,
    // stays selected.
    QTest::newRow("first down") << 0 << QByteArray("AdvGlassButton2")
                                << QStringList({"Bearbeiter", "Bezeichnung", "VonDatum",
                                                "VonUhrzeit", "BisDatum", "BisUhrzeit",
                                                "AufwandBez"}) +
                                       optional
                                << 1;
    QTest::newRow("third up") << 2 << QByteArray("AdvGlassButton1")
                              << QStringList({"Bezeichnung", "VonDatum", "Bearbeiter", "VonUhrzeit",
                                              "BisDatum", "BisUhrzeit", "AufwandBez"}) +
                                     optional
                              << 1;
    // The optional columns move as the others do, shown or not.
    QTest::newRow("last up") << 9 << QByteArray("AdvGlassButton1")
                             << QStringList({"Bezeichnung", "Bearbeiter", "VonDatum", "VonUhrzeit",
                                             "BisDatum", "BisUhrzeit", "AufwandBez",
                                             "AbrechenbarBez", "RechnungDatum", "RechnungNr"})
                             << 8;
    QTest::newRow("first up: nothing") << 0 << QByteArray("AdvGlassButton1") << design << 0;
    QTest::newRow("last down: nothing") << 9 << QByteArray("AdvGlassButton2") << design << 9;
    QTest::newRow("none selected, up") << -1 << QByteArray("AdvGlassButton1") << design << -1;
    QTest::newRow("none selected, down") << -1 << QByteArray("AdvGlassButton2") << design << -1;
}

void TestColumnChooser::moves() {
    QFETCH(int, entry);
    QFETCH(QByteArray, button);
    QFETCH(QStringList, fields);
    QFETCH(int, selected);
    ListGrid* grid = m_times->grid();
    // The widths before the click, to tell whether anything moved.
    const QList<int> designWidths = widths(grid);
    m_chooser->showFor(grid);
    QVERIFY(QTest::qWaitForWindowExposed(m_chooser.get()));
    if (entry >= 0)
        select(entry);

    click(button.constData());

    QCOMPARE(::fields(grid), fields);
    // The entries show the new order of the titles, the moved one selected.
    QStringList titles;
    for (const GridColumn& column : grid->columnLayout())
        titles.append(column.title);
    QCOMPARE(entries(listBox()), titles);
    QCOMPARE(listBox()->selectedItems().isEmpty() ? -1 : listBox()->currentRow(), selected);
    // Each column keeps its width wherever it went.
    const ColumnLayout design = TimeList::designLayout();
    QList<int> expectedWidths;
    // Each expected field's width is looked up in the design, which must hold every field named in
    // the data.
    for (const QString& field : fields)
        expectedWidths.append(std::find_if(design.begin(), design.end(), [&](const GridColumn& c) {
                                  return c.field == field;
                              })->width);
    QCOMPARE(widths(grid), expectedWidths);
    // In every moving row of the data the swapped columns differ in width, so the widths equal the
    // design's exactly when nothing moved.
    QCOMPARE(widths(grid) == designWidths, entry < 0 || selected == entry);
}

// showFor with another grid takes that grid as target, refills the list with its 17 titles and
// drops the selection made for the time list.
void TestColumnChooser::anotherListSwitchesTheTarget() {
    m_chooser->showFor(m_times->grid());
    QVERIFY(QTest::qWaitForWindowExposed(m_chooser.get()));
    select(1);
    m_chooser->showFor(m_projects->grid());
    QCOMPARE(m_chooser->target(), m_projects->grid());
    QCOMPARE(listBox()->count(), 17); // with the optional "Budget %"
    QVERIFY(listBox()->selectedItems().isEmpty());

    // Entry 3 of the projects is "ErledigtP". Moved up, it lands at grid position 3 (positions
    // after the indicator column count from 1), and its progress bar goes with it to layout index
    // 2. The time list stays untouched.
    select(3);
    click("AdvGlassButton1");
    QCOMPARE(m_projects->grid()->fieldAt(3), QStringLiteral("ErledigtP"));
    QVERIFY(m_projects->grid()->columnLayout().at(2).progressBar);
    QCOMPARE(m_times->grid()->fieldAt(1), QStringLiteral("Bezeichnung"));

    // A header dragged in the list meanwhile leaves the entries as they were shown.
    const QStringList shown = entries(listBox());
    m_projects->grid()->moveColumn(1, 5);
    QCOMPARE(entries(listBox()), shown);
}

// "AdvGlowButton1" is the "&Schließen" button, and it only hides the chooser.
void TestColumnChooser::closeHides() {
    m_chooser->showFor(m_times->grid());
    QVERIFY(QTest::qWaitForWindowExposed(m_chooser.get()));
    click("AdvGlowButton1");
    QVERIFY(m_chooser->isHidden());
    // Opened again, it starts afresh.
    m_chooser->showFor(m_times->grid());
    QVERIFY(m_chooser->isVisible());
    QVERIFY(listBox()->selectedItems().isEmpty());
}

ORBENTA_TEST_MAIN(TestColumnChooser)
#include "tst_columnchooser.moc"
