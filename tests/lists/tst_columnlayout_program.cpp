/*
 * Runs the whole program on a fixture and checks how each list's columns are shown, changed
 * through the chooser or a header drag, saved to the user settings when the window closes, and
 * read back on the next start. Started writes the fixture and database once; start() builds and
 * shows a RunningProgram, and stop() closes it and drops it. Calling start() again on the same
 * environment makes a restart that sees what the last close wrote. listInfo ties each settings
 * subkey to its grid, its menu action and its design layout. Several tests write values with
 * SettingsStore before the first start to see how loading treats them.
 */
#include "app/mainwindow.h"
#include "appfixture.h"
#include "data/tdm.h"
#include "headergestures.h"
#include "lists/columnchooser.h"
#include "lists/listgrid.h"
#include "projects/projectlist.h"
#include "tasks/followuplist.h"
#include "tasks/tasklist.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>

namespace {

using Kind = MessageDialogs::Kind;

// One list as the tests address it: the settings subkey, the object names of its grid and of its
// "Tabelle anpassen" action, and the layout it shows when nothing is stored.
struct ListInfo {
    QString grid;
    QString subkey;
    QString menuEntry;
    ColumnLayout design;
};

// Any subkey other than the first three falls through to the follow-up list, not only "WVGrid".
// That list's action is "MenuItem34", not the "<subkey>customize" name the other three use.
ListInfo listInfo(const QString& subkey) {
    if (subkey == QLatin1String("MainGrid"))
        return {"UebersichtGrid", subkey, "MainGridcustomize", ProjectList::designLayout()};
    if (subkey == QLatin1String("ToDoGrid"))
        return {"ToDoGrid", subkey, "ToDoGridcustomize", TaskList::designLayout()};
    if (subkey == QLatin1String("TimeGrid"))
        return {"TimeGrid", subkey, "TimeGridcustomize", TimeList::designLayout()};
    return {"WVGrid", subkey, "MenuItem34", FollowUpList::designLayout()};
}

// Settings key of one list: the program's key, a backslash, then the subkey.
QString keyOf(const QString& subkey) {
    return OrbentaKey + QLatin1Char('\\') + subkey;
}

// Reads one named value of a list's user settings; the tests compare the result straight against
// the expected text.
std::optional<QString> stored(const QString& subkey, const QString& name) {
    return SettingsStore(SettingsStore::Scope::User).readString(keyOf(subkey), name);
}

// Checks four members per column and fails with the 1-based position as message, so "3" points at
// the third column. Inside this void helper a failing check leaves only the helper; the calling
// test goes on and still counts as failed.
void compareLayouts(const ColumnLayout& actual, const ColumnLayout& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QByteArray position = QByteArray::number(i + 1);
        QVERIFY2(actual.at(i).field == expected.at(i).field, position);
        QVERIFY2(actual.at(i).title == expected.at(i).title, position);
        QVERIFY2(actual.at(i).width == expected.at(i).width, position);
        QVERIFY2(actual.at(i).progressBar == expected.at(i).progressBar, position);
    }
}

// The program started on the fixture.
struct Started {
    // Kept for the whole test, so a second start() finds the settings and database the first run
    // left.
    TestEnvironment env;
    std::unique_ptr<RunningProgram> program;

    // Fixture and database are in place before any program exists, so every start() finds them.
    Started() {
        writeFixture(env);
        storeDatabase(env);
    }
    // Each call makes a new program on the same environment; this is how the tests restart.
    bool start() {
        program = std::make_unique<RunningProgram>(env);
        return program->show();
    }
    // The window is closed before the program is destroyed; the tests read the saved layouts right
    // after this call.
    void stop() {
        program->window().close();
        program.reset();
    }
    ListGrid* grid(const QString& name) { return program->find<ListGrid>(name); }
    TForm7& chooser() { return program->columnChooser(); }
    // The chooser's entry list, one row per column of the target grid.
    QListWidget* entries() { return chooser().findChild<QListWidget*>("ListBox1"); }
    // "Tabelle anpassen" in the list's context menu.
    void customize(const ListInfo& list) {
        // QVERIFY here returns only from this helper, so a missing action still lets the caller go
        // on and fail further on.
        QAction* entry = program->window().findChild<QAction*>(list.menuEntry);
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Tabelle anpassen"));
        entry->trigger();
        QVERIFY(chooser().isVisible());
    }
    // entry is the 0-based row, while the tests' positions are 1-based, so callers pass position -
    // 1. The click goes to the centre of the row's rect, as a user's would.
    void select(int entry) {
        QListWidget* list = entries();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(entry)).center());
        QCOMPARE(list->currentRow(), entry);
    }
    // In layoutSurvivesARestart "AdvGlassButton2" moves the selected column one place later and
    // "AdvGlassButton1" one place earlier, one press per step.
    void press(const char* button) {
        QTest::mouseClick(chooser().findChild<QPushButton*>(button), Qt::LeftButton);
    }
};

} // namespace

// Each test function builds its own Started or TestEnvironment, so no settings or program carry
// over between functions.
class TestColumnLayoutProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartShowsAndKeepsTheDesign();
    void everyListOpensTheChooser_data();
    void everyListOpensTheChooser();
    void layoutSurvivesARestart_data();
    void layoutSurvivesARestart();
    void sortAfterAMoveUsesTheMovedField();
    void clientColumn_data();
    void clientColumn();
    void unknownFieldIsKeptAndWrittenBack_data();
    void unknownFieldIsKeptAndWrittenBack();
    void valueOfAnotherKindIsReported();
    void programEndingAtFirstShowingKeepsTheStoredLayouts_data();
    void programEndingAtFirstShowingKeepsTheStoredLayouts();
};

// With nothing stored, every grid shows its design, no message box appears, and the close writes
// one FieldN and one FieldTitelN per design column and nothing else.
void TestColumnLayoutProgram::firstStartShowsAndKeepsTheDesign() {
    Started s;
    QVERIFY(s.start());
    const QStringList subkeys{"MainGrid", "ToDoGrid", "TimeGrid", "WVGrid"};
    for (const QString& subkey : subkeys) {
        const ListInfo list = listInfo(subkey);
        compareLayouts(s.grid(list.grid)->columnLayout(), list.design);
    }
    QVERIFY(s.env.dialogs().shown().isEmpty());
    s.stop();

    for (const QString& subkey : subkeys) {
        const ListInfo list = listInfo(subkey);
        // Twice the column count: a list of ten design columns must leave exactly 20 value names.
        QCOMPARE(SettingsStore(SettingsStore::Scope::User).valueNames(keyOf(subkey)).size(),
                 2 * list.design.size());
        for (int n = 1; n <= list.design.size(); ++n) {
            // n counts from 1 like the value names; the design list counts from 0.
            QCOMPARE(stored(subkey, QStringLiteral("Field%1").arg(n)), list.design.at(n - 1).field);
            QCOMPARE(stored(subkey, QStringLiteral("FieldTitel%1").arg(n)),
                     list.design.at(n - 1).title);
        }
    }
    // The blank title of a bar column is stored as it is shown.
    QCOMPARE(stored("MainGrid", "FieldTitel4"), QStringLiteral(" "));
}

void TestColumnLayoutProgram::everyListOpensTheChooser_data() {
    QTest::addColumn<QString>("subkey");
    for (const char* subkey : {"MainGrid", "ToDoGrid", "TimeGrid", "WVGrid"})
        QTest::newRow(subkey) << QString::fromLatin1(subkey);
}

// Before the action the chooser is hidden. After it, the chooser targets this list's grid, has one
// entry per design column with the first design title on top, has nothing selected, and leaves the
// main window enabled.
void TestColumnLayoutProgram::everyListOpensTheChooser() {
    QFETCH(QString, subkey);
    const ListInfo list = listInfo(subkey);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.chooser().isHidden());
    s.customize(list);
    QCOMPARE(s.chooser().target(), s.grid(list.grid));
    QCOMPARE(s.entries()->count(), list.design.size());
    QCOMPARE(s.entries()->item(0)->text(), list.design.first().title);
    QVERIFY(s.entries()->selectedItems().isEmpty());
    QVERIFY(s.program->window().isEnabled());
}

void TestColumnLayoutProgram::layoutSurvivesARestart_data() {
    QTest::addColumn<QString>("subkey");
    // 1-based column positions; from is the column that moves and to is where it ends.
    QTest::addColumn<int>("from"); // positions
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("drag"); // by the header instead of the chooser

    QTest::newRow("time list: first down") << "TimeGrid" << 1 << 2 << false;
    QTest::newRow("projects: the bar up") << "MainGrid" << 4 << 3 << false;
    // Three steps from 4 to 1, so three presses of the button that moves a column earlier.
    QTest::newRow("projects: the bar up three times") << "MainGrid" << 4 << 1 << false;
    QTest::newRow("projects: the bar dragged") << "MainGrid" << 4 << 1 << true;
    QTest::newRow("projects: title dragged right") << "MainGrid" << 2 << 5 << true;
    // Seven steps from 3 to 10, so seven presses of "AdvGlassButton2".
    QTest::newRow("tasks: the bar to the end") << "ToDoGrid" << 3 << 10 << false;
    QTest::newRow("follow-ups: project down") << "WVGrid" << 1 << 3 << false;
}

void TestColumnLayoutProgram::layoutSurvivesARestart() {
    QFETCH(QString, subkey);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, drag);
    const ListInfo list = listInfo(subkey);
    // During the run each column keeps its width wherever it went; after a restart every
    // position has its design width again.
    ColumnLayout moved = list.design;
    // QList::move takes the column out and puts it back at the target, so the ones between shift
    // one place: moving 4 to 1 turns A B C D into D A B C.
    moved.move(from - 1, to - 1);
    // Same fields and titles as moved, but every width comes back by position. With the bar moved
    // from 4 to 1, position 1 expects design column 1's width, not the bar's.
    ColumnLayout expected = moved;
    for (int i = 0; i < expected.size(); ++i)
        expected[i].width = list.design.at(i).width;

    Started s;
    QVERIFY(s.start());
    ListGrid* grid = s.grid(list.grid);
    if (drag) {
        // Same move done by dragging the header section with the gesture helper instead of the
        // chooser buttons.
        dragHeader(grid, from, to);
    } else {
        s.customize(list);
        s.select(from - 1);
        // qAbs(to - from) presses, one per place, the direction chosen by the sign of to - from.
        for (int step = 0; step < qAbs(to - from); ++step)
            s.press(to > from ? "AdvGlassButton2" : "AdvGlassButton1");
    }
    // During the run the widths travel with the columns, so the full moved layout is compared,
    // widths included.
    compareLayouts(grid->columnLayout(), moved);
    // The section shown at visual position to is the moved column; its width is still the one it
    // had at from.
    QCOMPARE(grid->horizontalHeader()->sectionSize(grid->horizontalHeader()->logicalIndex(to)),
             list.design.at(from - 1).width);
    s.stop();

    // Only fields and titles are checked here; what was stored must already be the moved order.
    for (int n = 1; n <= expected.size(); ++n) {
        QCOMPARE(stored(subkey, QStringLiteral("Field%1").arg(n)), expected.at(n - 1).field);
        QCOMPARE(stored(subkey, QStringLiteral("FieldTitel%1").arg(n)), expected.at(n - 1).title);
    }

    // Restart on the same environment, so the layout comes from what the close above stored.
    QVERIFY(s.start());
    grid = s.grid(list.grid);
    compareLayouts(grid->columnLayout(), expected);
    QCOMPARE(headerTitle(grid, to), list.design.at(from - 1).title);
    // After the restart the moved column has the width of its new position, as expected was built.
    QCOMPARE(grid->horizontalHeader()->sectionSize(grid->horizontalHeader()->logicalIndex(to)),
             list.design.at(to - 1).width);
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

void TestColumnLayoutProgram::sortAfterAMoveUsesTheMovedField() {
    Started s;
    QVERIFY(s.start());
    const ListInfo list = listInfo("MainGrid");
    ListGrid* grid = s.grid(list.grid);
    ProjectList* projects = s.program->window().projectList();
    s.customize(list);
    // Second entry, "Bezeichnung"; two presses carry it from position 2 to position 4.
    s.select(1); // "Bezeichnung"
    s.press("AdvGlassButton2");
    s.press("AdvGlassButton2");
    QCOMPARE(grid->fieldAt(4), QStringLiteral("Bezeichnung"));

    // The click on position 4 must sort by the field now shown there, not by the design's field at
    // that position.
    clickHeader(grid, 4);
    QCOMPARE(projects->sortState().orderText, QStringLiteral("order by Bezeichnung asc"));
    // Fixture rows in ascending order of Bezeichnung; a second click on the same column flips to
    // descending.
    QCOMPARE(grid->cellText(0, 4), QStringLiteral("Jahresabschluss"));
    QCOMPARE(grid->cellText(1, 4), QStringLiteral("Webseite Relaunch"));
    clickHeader(grid, 4);
    QCOMPARE(projects->sortState().orderText, QStringLiteral("order by Bezeichnung desc"));
    QCOMPARE(grid->cellText(0, 4), QStringLiteral("Webseite Relaunch"));
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

void TestColumnLayoutProgram::clientColumn_data() {
    QTest::addColumn<QString>("storedField"); // empty: nothing stored yet
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("cell");
    // No stored value: position 5 shows the design's client column, with the same client name in
    // both fixture rows.
    QTest::newRow("design") << QString() << "Auftraggeber"
                            << "Auftraggeber"
                            << "Müller GmbH";
    // A stored layout keeps what it names, also the key column that nothing writes.
    QTest::newRow("stored key column") << "AuftraggeberID"
                                       << "AuftraggeberID"
                                       << "AuftraggeberID" << QString();
}

// The overview's fifth column shows the client's name the project editor stores.
void TestColumnLayoutProgram::clientColumn() {
    QFETCH(QString, storedField);
    QFETCH(QString, field);
    QFETCH(QString, title);
    QFETCH(QString, cell);
    Started s;
    // Only position 5 is written before the start, so the row with an empty storedField runs on an
    // empty settings key.
    if (!storedField.isEmpty()) {
        SettingsStore user(SettingsStore::Scope::User);
        user.writeString(keyOf("MainGrid"), QStringLiteral("Field5"), storedField);
        user.writeString(keyOf("MainGrid"), QStringLiteral("FieldTitel5"), storedField);
    }
    QVERIFY(s.start());
    ListGrid* grid = s.grid("UebersichtGrid");
    QCOMPARE(grid->fieldAt(5), field);
    QCOMPARE(headerTitle(grid, 5), title);
    // Both fixture rows must load, so an empty cell in the key-column row comes from the field and
    // not from missing data.
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->cellText(0, 5), cell);
    QCOMPARE(grid->cellText(1, 5), cell);
    s.stop();
    // The close writes back exactly what was shown at position 5, also the field that no part of
    // the shown code writes.
    QCOMPARE(stored("MainGrid", "Field5"), field);
    QCOMPARE(stored("MainGrid", "FieldTitel5"), title);
}

void TestColumnLayoutProgram::unknownFieldIsKeptAndWrittenBack_data() {
    QTest::addColumn<QString>("subkey");
    QTest::addColumn<int>("position");
    QTest::newRow("projects") << "MainGrid" << 3;
    QTest::newRow("time list") << "TimeGrid" << 3;
}

void TestColumnLayoutProgram::unknownFieldIsKeptAndWrittenBack() {
    QFETCH(QString, subkey);
    QFETCH(int, position);
    const ListInfo list = listInfo(subkey);
    Started s;
    SettingsStore user(SettingsStore::Scope::User);
    const QString field = QStringLiteral("Field%1").arg(position);
    const QString title = QStringLiteral("FieldTitel%1").arg(position);
    // "Fortschritt" is a field name that does not belong to either list, stored at position 3 with
    // its own title.
    user.writeString(keyOf(subkey), field, QStringLiteral("Fortschritt"));
    user.writeString(keyOf(subkey), title, QStringLiteral("Fortschritt alt"));

    QVERIFY(s.start());
    ListGrid* grid = s.grid(list.grid);
    QCOMPARE(headerTitle(grid, position), QStringLiteral("Fortschritt alt"));
    // Every row's cell at that position is empty, while the column before it has text, which shows
    // the rows themselves did load.
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        QCOMPARE(grid->cellText(row, position), QString());
        QVERIFY(!grid->cellText(row, position - 1).isEmpty());
    }
    // Only the changed column differs from the design; its width stays the design width.
    ColumnLayout expected = list.design;
    expected[position - 1].field = QStringLiteral("Fortschritt");
    expected[position - 1].title = QStringLiteral("Fortschritt alt");
    compareLayouts(grid->columnLayout(), expected);
    QVERIFY(s.env.dialogs().shown().isEmpty());
    s.stop();

    // The unknown field and its title survive the close unchanged.
    QCOMPARE(stored(subkey, field), QStringLiteral("Fortschritt"));
    QCOMPARE(stored(subkey, title), QStringLiteral("Fortschritt alt"));
}

// The start goes on, the values before the faulty one are applied, and the next close writes
// texts again.
void TestColumnLayoutProgram::valueOfAnotherKindIsReported() {
    Started s;
    SettingsStore user(SettingsStore::Scope::User);
    user.writeString(keyOf("MainGrid"), QStringLiteral("Field1"), QStringLiteral("Status"));
    user.writeString(keyOf("MainGrid"), QStringLiteral("FieldTitel1"), QStringLiteral("Status"));
    // FieldTitel2 is stored as an integer, not as text: the value of another kind.
    user.writeInteger(keyOf("MainGrid"), QStringLiteral("FieldTitel2"), 5);
    // A valid value in another list, to check that the fault in MainGrid does not stop the rest of
    // the loading.
    user.writeString(keyOf("TimeGrid"), QStringLiteral("Field1"), QStringLiteral("Bearbeiter"));

    QVERIFY(s.start());
    // Exactly one box, and its text names the faulty value in German quotes.
    QCOMPARE(s.env.dialogs().shown().size(), 1);
    const MessageDialogs::Shown shown = s.env.dialogs().shown().first();
    QCOMPARE(shown.title, QStringLiteral("Orbenta"));
    QVERIFY2(shown.text.contains(QStringLiteral("„FieldTitel2“")), qPrintable(shown.text));
    ListGrid* projects = s.grid("UebersichtGrid");
    // Field1 and FieldTitel1, stored before the faulty value, are applied.
    QCOMPARE(projects->fieldAt(1), QStringLiteral("Status"));
    // Position 2 keeps the design's field and title, since its only stored value was the faulty
    // one.
    QCOMPARE(projects->fieldAt(2), QStringLiteral("Bezeichnung"));
    QCOMPARE(headerTitle(projects, 2), QStringLiteral("Bezeichnung"));
    QCOMPARE(projects->model()->rowCount(), 2);
    // The other lists load as stored.
    QCOMPARE(s.grid("TimeGrid")->fieldAt(1), QStringLiteral("Bearbeiter"));
    s.stop();
    // The close replaces the integer with the text shown at position 2.
    QCOMPARE(stored("MainGrid", "FieldTitel2"), QStringLiteral("Bezeichnung"));
}

void TestColumnLayoutProgram::programEndingAtFirstShowingKeepsTheStoredLayouts_data() {
    QTest::addColumn<bool>("databaseThere");
    QTest::newRow("no database: the program ends") << false;
    QTest::newRow("database unreadable: closed by the user") << true;
}

// Layouts that were never loaded are not saved over the stored ones.
void TestColumnLayoutProgram::programEndingAtFirstShowingKeepsTheStoredLayouts() {
    ORBENTA_FILE_ONLY("a missing or unreadable database file");
    QFETCH(bool, databaseThere);
    TestEnvironment env;
    // Only the database path is stored: no fixture is written and Started is not used, so the
    // program finds no usable database.
    storeDbPath(env.databaseFolder());
    if (databaseThere) {
        // The file exists but holds 4096 'x' bytes instead of a database.
        QFile file(env.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else {
        // No database file: the file dialog is scripted to answer with an empty string, after
        // which the program ends by itself.
        env.fileDialogs().scriptResults({QString()});
    }
    // A stored layout in one list; its value must still be the only one under that key when the
    // program has ended.
    SettingsStore(SettingsStore::Scope::User)
        .writeString(keyOf("TimeGrid"), QStringLiteral("Field1"), QStringLiteral("Bearbeiter"));

    RunningProgram program(env);
    program.window().show();
    if (databaseThere) {
        // The window must be exposed before the engine's error box is counted and the window
        // closed.
        QVERIFY(QTest::qWaitForWindowExposed(&program.window()));
        QCOMPARE(env.dialogs().shown().size(), 1); // the engine's error
        program.window().close();
    }
    // Polls until the window is hidden, which covers both endings: closed here or ended by the
    // program.
    QTRY_VERIFY(!program.window().isVisible());
    QCOMPARE(SettingsStore(SettingsStore::Scope::User).valueNames(keyOf("TimeGrid")),
             QStringList({"Field1"}));
    QCOMPARE(stored("TimeGrid", "Field1"), QStringLiteral("Bearbeiter"));
    // MainGrid had nothing stored, and nothing is written for it either.
    QVERIFY(SettingsStore(SettingsStore::Scope::User).valueNames(keyOf("MainGrid")).isEmpty());
}

ORBENTA_TEST_MAIN(TestColumnLayoutProgram)
#include "tst_columnlayout_program.moc"
