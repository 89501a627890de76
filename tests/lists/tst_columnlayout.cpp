/*
 * Checks how list column layouts are read from and written to the user settings store, and how
 * dragging or moving header sections changes a grid's layout. Values are stored under the list's
 * key as Field<n>, FieldTitel<n> and FieldHidden<n>, with n counting positions from 1.
 * readColumnLayout fills what is missing from a design layout, and writeColumnLayout writes a
 * layout back, optionally against a design that decides which hidden states are stored. init seeds
 * three projects and shows them in a project list beside a task list for the grid tests.
 */
#include "data/tdm.h"
#include "headergestures.h"
#include "lists/columnlayout.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "projects/projectlist.h"
#include "seed.h"
#include "tasks/tasklist.h"
#include "testsupport.h"
#include "timerec/timelist.h"

#include <QHeaderView>
#include <memory>

namespace {

// The settings key of the time list; readColumnLayout is given only its last part, "TimeGrid".
const QString TimeKey = OrbentaKey + QStringLiteral("\\TimeGrid");

QStringList fields(const ColumnLayout& layout) {
    QStringList result;
    for (const GridColumn& column : layout)
        result.append(column.field);
    return result;
}

QStringList titles(const ColumnLayout& layout) {
    QStringList result;
    for (const GridColumn& column : layout)
        result.append(column.title);
    return result;
}

QList<int> widths(const ColumnLayout& layout) {
    QList<int> result;
    for (const GridColumn& column : layout)
        result.append(column.width);
    return result;
}

// Progress bar positions counted from 1, the numbering of grid positions after the indicator
// column.
QList<int> bars(const ColumnLayout& layout) {
    QList<int> result;
    for (int i = 0; i < layout.size(); ++i)
        if (layout.at(i).progressBar)
            result.append(i + 1);
    return result;
}

} // namespace

class TestColumnLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readingTheStore_data();
    void readingTheStore();
    void aValueOfAnotherKindStopsTheReading();
    void writtenAsRead();
    void shownAndHiddenAsTheUserChose();
    void draggedColumnKeepsFieldTitleAndBar_data();
    void draggedColumnKeepsFieldTitleAndBar();
    void theIndicatorColumnStaysInFront();
    void sortAfterADragUsesTheMovedField();
    void unknownFieldShowsAnEmptyColumn();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ProjectList> m_projects;
    std::unique_ptr<TaskList> m_tasks;
};

void TestColumnLayout::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_dm = std::make_unique<Tdm>(m_env->rootFolder() + QLatin1Char('/'));
    m_env->connectDataModule(*m_dm);
    // The project dataset is opened on AllProjects so Seed::project can add rows to it.
    m_dm->Projekte.setSql(ProjectList::AllProjects);
    m_dm->Projekte.open();
    // Names and statuses are seeded out of order, and one name is in lower case, for the sort
    // test.
    Seed::project(m_dm->Projekte,
                  {{"Bezeichnung", "Beta"}, {"Status", "offen"}, {"ErledigtP", 30}});
    Seed::project(m_dm->Projekte, {{"Bezeichnung", "alpha"}, {"Status", "zu"}, {"ErledigtP", 90}});
    Seed::project(m_dm->Projekte,
                  {{"Bezeichnung", "Gamma"}, {"Status", "in Arbeit"}, {"ErledigtP", 10}});

    m_window = std::make_unique<QWidget>();
    m_window->resize(2400, 500);
    m_projects = std::make_unique<ProjectList>(*m_dm, m_window.get());
    m_projects->panel()->setGeometry(0, 0, 2400, 250);
    m_tasks = std::make_unique<TaskList>(*m_dm, m_window.get());
    m_tasks->panel()->setGeometry(0, 250, 2400, 250);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Loads the seeded projects into the project grid.
    m_projects->showprojecte();
}

void TestColumnLayout::cleanup() {
    m_tasks.reset();
    m_projects.reset();
    m_window.reset();
    m_dm.reset();
    m_env.reset();
}

// Four cases: nothing stored gives the design; Field1 and Field2 swapped with the rest missing
// takes positions 3 on from the design; a value name in lower case still counts; and an empty text
// is a stored value that blanks its position rather than falling back.
void TestColumnLayout::readingTheStore_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("titles");

    const ColumnLayout design = TimeList::designLayout();
    QTest::newRow("nothing stored: the design")
        << QVariantMap() << fields(design) << titles(design);

    QVariantMap swapped;
    swapped["Field1"] = "Bearbeiter";
    swapped["FieldTitel1"] = "Bearbeiter";
    swapped["Field2"] = "Bezeichnung";
    swapped["FieldTitel2"] = "Bezeichnung";
    QStringList swappedFields = fields(design);
    swappedFields.swapItemsAt(0, 1);
    QStringList swappedTitles = titles(design);
    swappedTitles.swapItemsAt(0, 1);
    QTest::newRow("the rest missing: design from there")
        << swapped << swappedFields << swappedTitles;

    // Each value on its own: a position with a field and no title keeps its design title.
    QVariantMap fieldOnly;
    fieldOnly["field1"] = "Bearbeiter";
    QStringList fieldOnlyFields = fields(design);
    fieldOnlyFields[0] = "Bearbeiter";
    QTest::newRow("names in any case, title missing")
        << fieldOnly << fieldOnlyFields << titles(design);

    QVariantMap empty;
    empty["Field7"] = "";
    empty["FieldTitel7"] = "";
    QStringList emptyFields = fields(design);
    emptyFields[6] = "";
    QStringList emptyTitles = titles(design);
    emptyTitles[6] = "";
    QTest::newRow("empty texts are values") << empty << emptyFields << emptyTitles;
}

// Each value is written as a string under TimeKey and the layout is read back; error must stay
// empty.
void TestColumnLayout::readingTheStore() {
    QFETCH(QVariantMap, stored);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, titles);
    SettingsStore user(SettingsStore::Scope::User);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        user.writeString(TimeKey, it.key(), it.value().toString());

    QString error;
    const ColumnLayout layout =
        readColumnLayout(user, QStringLiteral("TimeGrid"), TimeList::designLayout(), &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(::fields(layout), fields);
    QCOMPARE(::titles(layout), titles);
    // Widths belong to the positions, whatever field they show.
    QCOMPARE(widths(layout), QList<int>({168, 191, 80, 80, 80, 80, 64, 80, 100, 90}));
}

// Field2 holds an integer, so reading stops there with an error naming „Field2“. Position 1 keeps
// "Status" and "Stand", and Field3 is not read even though it holds a string.
void TestColumnLayout::aValueOfAnotherKindStopsTheReading() {
    const QString key = OrbentaKey + QStringLiteral("\\MainGrid");
    SettingsStore user(SettingsStore::Scope::User);
    user.writeString(key, QStringLiteral("Field1"), QStringLiteral("Status"));
    user.writeString(key, QStringLiteral("FieldTitel1"), QStringLiteral("Stand"));
    user.writeInteger(key, QStringLiteral("Field2"), 7);
    user.writeString(key, QStringLiteral("Field3"), QStringLiteral("Bezeichnung"));

    QString error;
    const ColumnLayout design = ProjectList::designLayout();
    const ColumnLayout layout = readColumnLayout(user, QStringLiteral("MainGrid"), design, &error);
    QVERIFY2(error.contains(QStringLiteral("„Field2“")), qPrintable(error));
    QCOMPARE(layout.at(0).field, QStringLiteral("Status"));
    QCOMPARE(layout.at(0).title, QStringLiteral("Stand"));
    // From the value on, the positions stand as designed.
    QCOMPARE(fields(layout.mid(1)), fields(design.mid(1)));
    QCOMPARE(titles(layout.mid(1)), titles(design.mid(1)));
}

// Every value of every position, changed or not, and the bar where its field went.
void TestColumnLayout::writtenAsRead() {
    // Moving index 3 to 0 puts ErledigtP, whose title is a single space, in front, and position 6
    // gets a field no dataset has.
    ColumnLayout layout = ProjectList::designLayout();
    layout.move(3, 0); // the done percentage first
    layout[5].field = QStringLiteral("Gibtsnicht");
    SettingsStore user(SettingsStore::Scope::User);
    writeColumnLayout(user, QStringLiteral("MainGrid"), layout);

    const QString key = OrbentaKey + QStringLiteral("\\MainGrid");
    // The 16 positions and the optional "Budget %", which is hidden: written without the design
    // to compare with, that is stored too.
    QCOMPARE(user.valueNames(key).size(), 35);
    QCOMPARE(user.readString(key, QStringLiteral("Field1")), QStringLiteral("ErledigtP"));
    QCOMPARE(user.readString(key, QStringLiteral("FieldTitel1")), QStringLiteral(" "));
    QCOMPARE(user.readString(key, QStringLiteral("Field6")), QStringLiteral("Gibtsnicht"));

    // A new SettingsStore of the same scope reads what user wrote.
    SettingsStore again(SettingsStore::Scope::User);
    const ColumnLayout read =
        readColumnLayout(again, QStringLiteral("MainGrid"), ProjectList::designLayout());
    QCOMPARE(fields(read), fields(layout));
    QCOMPARE(titles(read), titles(layout));
    // The bar belongs to ErledigtP, so after the move it sits at position 1. Widths are not stored
    // and come from the design in design order.
    QCOMPARE(bars(read), QList<int>({1}));
    QCOMPARE(widths(read), widths(ProjectList::designLayout()));
}

QList<bool> hiddenOf(const ColumnLayout& layout) {
    QList<bool> result;
    for (const GridColumn& column : layout)
        result.append(column.hidden);
    return result;
}

// Only what differs from the design is stored: a shown optional column, a hidden usual one;
// the hidden state follows the field wherever it goes.
void TestColumnLayout::shownAndHiddenAsTheUserChose() {
    // The time design shows seven columns and hides the three optional ones.
    const ColumnLayout design = TimeList::designLayout();
    QCOMPARE(hiddenOf(design),
             QList<bool>({false, false, false, false, false, false, false, true, true, true}));
    SettingsStore user(SettingsStore::Scope::User);
    ColumnLayout layout = design;
    layout[8].hidden = false; // the invoice number shown
    layout[1].hidden = true;  // the person hidden
    layout.move(7, 0);        // "Abrechenbar" in front, still hidden
    writeColumnLayout(user, QStringLiteral("TimeGrid"), layout, design);
    // Ten positions make 20 Field and FieldTitel values, plus two hidden flags. After the move,
    // index 8 is still position 9, whose flag "0" shows the invoice number. The person moved from
    // index 1 to 2 and is hidden at position 3 with "1". "Abrechenbar" is hidden as designed, so
    // it needs no flag.
    QCOMPARE(user.valueNames(TimeKey).size(), 22);
    QCOMPARE(user.readString(TimeKey, QStringLiteral("FieldHidden9")), QStringLiteral("0"));
    QCOMPARE(user.readString(TimeKey, QStringLiteral("FieldHidden3")), QStringLiteral("1"));
    QCOMPARE(user.readString(TimeKey, QStringLiteral("Field1")), QStringLiteral("AbrechenbarBez"));

    // Read against the design, each field's hidden state comes back wherever the field stands.
    const ColumnLayout read = readColumnLayout(user, QStringLiteral("TimeGrid"), design);
    QCOMPARE(fields(read), fields(layout));
    QCOMPARE(hiddenOf(read), hiddenOf(layout));

    // Back to the design: the extra values go.
    writeColumnLayout(user, QStringLiteral("TimeGrid"), design, design);
    // Only the 20 Field and FieldTitel values remain.
    QCOMPARE(user.valueNames(TimeKey).size(), 20);
    QCOMPARE(hiddenOf(readColumnLayout(user, QStringLiteral("TimeGrid"), design)),
             hiddenOf(design));

    // A layout stored before the optional columns: they come hidden behind it.
    SettingsStore older(SettingsStore::Scope::User);
    // Deleting positions 8 to 10 leaves seven stored positions, as a layout without the optional
    // columns would have.
    for (int n = 8; n <= 10; ++n) {
        older.deleteValue(TimeKey, QStringLiteral("Field%1").arg(n));
        older.deleteValue(TimeKey, QStringLiteral("FieldTitel%1").arg(n));
    }
    older.writeString(TimeKey, QStringLiteral("Field1"), QStringLiteral("Bearbeiter"));
    const ColumnLayout fromOlder = readColumnLayout(older, QStringLiteral("TimeGrid"), design);
    QCOMPARE(fields(fromOlder).mid(7), fields(design).mid(7));
    QCOMPARE(hiddenOf(fromOlder), hiddenOf(design));
}

// from and to are header positions, 0 being the indicator column. Projects 4 to 2 takes
// "ErledigtP" with its bar to position 2. Projects 2 to 5 takes "Bezeichnung" past three columns,
// so the bar of "ErledigtP" moves from 4 to 3. Tasks 3 to 1 puts "AErledigtP" with its bar in
// front. Only the first five fields are compared.
void TestColumnLayout::draggedColumnKeepsFieldTitleAndBar_data() {
    QTest::addColumn<bool>("taskList");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("bars");

    QTest::newRow("projects: the bar to the left")
        << false << 4 << 2
        << QStringList({"Pojektnummer", "ErledigtP", "Bezeichnung", "Status", "Auftraggeber"})
        << QList<int>({2});
    QTest::newRow("projects: the title to the right")
        << false << 2 << 5
        << QStringList({"Pojektnummer", "Status", "ErledigtP", "Auftraggeber", "Bezeichnung"})
        << QList<int>({3});
    QTest::newRow("tasks: the bar to the front")
        << true << 3 << 1
        << QStringList({"AErledigtP", "ABezeichnung", "ADelegiert", "AVon", "ABis"})
        << QList<int>({1});
}

void TestColumnLayout::draggedColumnKeepsFieldTitleAndBar() {
    QFETCH(bool, taskList);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, bars);
    // Either list through the common base class, with the matching design.
    DatasetList* list = taskList ? static_cast<DatasetList*>(m_tasks.get()) : m_projects.get();
    const ColumnLayout design = taskList ? TaskList::designLayout() : ProjectList::designLayout();
    ListGrid* grid = list->grid();
    // The layout has no indicator column, so header position "from" is layout index from - 1.
    const QString movedTitle = design.at(from - 1).title;

    dragHeader(grid, from, to);

    const ColumnLayout layout = grid->columnLayout();
    QCOMPARE(::fields(layout).mid(0, fields.size()), fields);
    QCOMPARE(headerTitle(grid, to), movedTitle);
    QCOMPARE(::bars(layout), bars);
    // Its width goes with it: the columns it passed keep theirs, shifted by one.
    QList<int> expectedWidths = widths(design);
    // For projects 4 to 2, the width at index 3 moves to index 1, and indices 1 and 2 shift to 2
    // and 3.
    expectedWidths.move(from - 1, to - 1);
    QCOMPARE(widths(layout), expectedWidths);
    // Header positions run from 0, the indicator column of fixed width, to design.size();
    // logicalIndex turns each visual position into the section whose size is checked.
    for (int position = 0; position <= design.size(); ++position) {
        // A hidden column (the optional "Budget %") takes no room until it is shown.
        if (grid->isColumnHidden(position))
            continue;
        QCOMPARE(
            grid->horizontalHeader()->sectionSize(grid->horizontalHeader()->logicalIndex(position)),
            position == 0 ? IndicatorColumnWidth : expectedWidths.at(position - 1));
    }
}

void TestColumnLayout::theIndicatorColumnStaysInFront() {
    ListGrid* grid = m_projects->grid();
    QHeaderView* h = grid->horizontalHeader();
    // Section 3 holds "Status" (layout index 2). It lands at position 1, behind the indicator,
    // which stays at 0 with its width, and the width of "Status" moves from index 2 to 0.
    h->moveSection(3, 0);
    QCOMPARE(h->visualIndex(0), 0);
    QCOMPARE(h->sectionSize(0), IndicatorColumnWidth);
    QCOMPARE(grid->fieldAt(1), QStringLiteral("Status"));
    QList<int> expectedWidths = widths(ProjectList::designLayout());
    expectedWidths.move(2, 0);
    QCOMPARE(widths(grid->columnLayout()), expectedWidths);
}

void TestColumnLayout::sortAfterADragUsesTheMovedField() {
    ListGrid* grid = m_projects->grid();
    // Dragging position 2 to 6 puts "Bezeichnung" at 6. Ascending puts "alpha" first and "Gamma"
    // last, and a second click sorts descending. Position 2 now holds "Status", and clicking it
    // sorts by Status with "in Arbeit" first.
    dragHeader(grid, 2, 6);
    QCOMPARE(grid->fieldAt(6), QStringLiteral("Bezeichnung"));

    clickHeader(grid, 6);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Bezeichnung asc"));
    QCOMPARE(grid->cellText(0, 6), QStringLiteral("alpha"));
    QCOMPARE(grid->cellText(2, 6), QStringLiteral("Gamma"));
    clickHeader(grid, 6);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Bezeichnung desc"));
    QCOMPARE(grid->cellText(0, 6), QStringLiteral("Gamma"));
    // The column that took the place of the moved one sorts by its own field.
    clickHeader(grid, 2);
    QCOMPARE(m_projects->sortState().orderText, QStringLiteral("order by Status asc"));
    QCOMPARE(grid->cellText(0, 2), QStringLiteral("in Arbeit"));
}

// Position 3 gets a field no dataset has and a title of its own. The grid still shows all three
// projects, with that column empty under the new title and "Bezeichnung" still at position 2.
void TestColumnLayout::unknownFieldShowsAnEmptyColumn() {
    ColumnLayout layout = ProjectList::designLayout();
    layout[2].field = QStringLiteral("Gibtsnicht");
    layout[2].title = QStringLiteral("Alter Stand");
    ListGrid* grid = m_projects->grid();
    grid->setColumnLayout(layout);
    m_projects->showprojecte();

    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(headerTitle(grid, 3), QStringLiteral("Alter Stand"));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(grid->cellText(row, 3), QString());
    QCOMPARE(grid->cellText(0, 2), QStringLiteral("Beta"));
    // Nothing to sort by: the click is refused and nothing is reported.
    clickHeader(grid, 3);
    QCOMPARE(m_projects->sortState().orderText, QString());
    QVERIFY(m_env->dialogs().shown().isEmpty());
    QCOMPARE(grid->columnLayout().at(2).field, QStringLiteral("Gibtsnicht"));
}

ORBENTA_TEST_MAIN(TestColumnLayout)
#include "tst_columnlayout.moc"
