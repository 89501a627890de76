/*
 * Tests the master tables editor dialog of the running program end to end. Started writes the
 * fixture, adds two names to each of six master tables in the database folder and launches the
 * program; each test then opens the dialog through its menu entry and drives it with keys and
 * clicks. The helpers find the dialog's widgets by object name, choose a table with Home and Down
 * in the drop-down list, type into whatever widget holds the focus, and read a table back through
 * a separate query, so what is shown can be compared with what is stored. The tests cover layout
 * and modality, storing on every way of leaving or closing, deleting, Escape, a refused row, a row
 * changed by another connection and the clients dialog.
 */
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/connection.h"
#include "data/tdm.h"
#include "masterdata/clientdialog.h"
#include "masterdata/lookupfield.h"
#include "masterdata/mastertableseditor.h"
#include "projects/projectlist.h"
#include "tasks/taskeditor.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

namespace {

// The program on the fixture with a few names in every master table.
struct Started : StartedProgram {
    // The fixture is written and the rows are added before launch, so the program finds them on
    // its first read.
    bool start() {
        keys = writeFixture(env);
        const QString folder = env.databaseFolder();
        for (const char* name : {"Müller GmbH", "Stadtwerke"})
            addRowElsewhere(folder, "Auftraggeber", "Bezeichnung", QString::fromUtf8(name));
        for (const char* name : {"Entwicklung", "Wartung"})
            addRowElsewhere(folder, "Kategorien", "Bezeichnung", QString::fromUtf8(name));
        for (const char* name : {"Anna Schmidt", "Bernd Wolf"})
            addRowElsewhere(folder, "HumanResources", "Bezeichnung", QString::fromUtf8(name));
        // For priorities the table and its column are both named Prio.
        for (const char* name : {"hoch", "niedrig"})
            addRowElsewhere(folder, "Prio", "Prio", QString::fromUtf8(name));
        for (const char* name : {"in Arbeit", "abgeschlossen"})
            addRowElsewhere(folder, "Status", "Bezeichnung", QString::fromUtf8(name));
        for (const char* name : {"Intern", "Extern"})
            addRowElsewhere(folder, "Typen", "Bezeichnung", QString::fromUtf8(name));
        return launch();
    }
    // Waits, up to qWaitFor's default timeout, until the given widget is the active window; static
    // so it also serves other windows such as the task editor.
    static bool active(QWidget* window) {
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }

    // Looked up by object name on every call; the dialog exists hidden from launch on, before open
    // is ever called.
    QDialog* dialog() { return window().findChild<QDialog*>(QStringLiteral("Form11")); }
    // Any child of the dialog by object name, cast to W, which defaults to QWidget.
    template <typename W = QWidget> W* get(const char* name) {
        return dialog()->findChild<W*>(QLatin1String(name));
    }
    QComboBox* combo() { return get<QComboBox>("AdvComboBox1"); }
    QTableView* grid() { return get<QTableView>("Stammtabelle"); }
    QPushButton* closeButton() { return get<QPushButton>("Schliessen"); }

    // Opens the dialog from its entry of the options menu.
    bool open() {
        // Returns false when the menu entry is missing, so QVERIFY(s.open()) stops the test early.
        auto* entry = window().findChild<QAction*>(QStringLiteral("Stammtabellenbearbeiten1"));
        if (!entry)
            return false;
        entry->trigger();
        return active(dialog());
    }
    // The entry chosen with the keys of the drop-down list.
    void choose(const QString& caption) {
        combo()->setFocus();
        key(Qt::Key_Home);
        // Home moves to index 0, then one Down per index, e.g. three Downs for "Prioritäten" at
        // index 3; findText is asked again on each pass and returns -1 for an unknown caption,
        // giving no Down at all.
        for (int i = 0; i < combo()->findText(caption); ++i)
            key(Qt::Key_Down);
    }
    // Keys as the user types them: each goes where the focus is (into the cell once it edits).
    // Letters beyond ASCII are keys of their own, as on a German keyboard.
    void typeText(const QString& text) {
        // The key code is the upper-case letter's code point and the text is the character itself;
        // e.g. 'ë' goes out as key 0xCB with text "ë", and a space as Key_Space.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(),
                                Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Goes to whatever holds the focus at that moment, so one key may reach the drop-down
        // list, the grid or an open cell.
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    }
    // Starts a new row in the grid and types its name.
    void addName(const QString& name, Qt::Key start = Qt::Key_Insert) {
        grid()->setFocus();
        // Down starts a row only from the last row, so Ctrl+End moves there first; Insert needs no
        // such move.
        if (start == Qt::Key_Down)
            key(Qt::Key_End, Qt::ControlModifier);
        key(start);
        typeText(name);
    }
    QStringList names() {
        QStringList texts;
        // Reads column 0 of every model row as displayed, including a row not yet stored.
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            texts << grid()->model()->index(row, 0).data().toString();
        return texts;
    }
    // The texts of a column of a table, read afresh from the file.
    QStringList stored(const QString& table, const QString& column) {
        // A separate Dataset on the program's connection, so rows still pending in the program's
        // own datasets are not counted.
        Dataset check(dm().ADOConnection1, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select * From ") + table);
        check.open();
        QStringList texts;
        for (int row = 0; row < check.recordCount(); ++row)
            texts << check.text(row, check.fieldIndex(column));
        return texts;
    }
    // The kinds of all dialogs shown, in order, so a whole sequence can be compared at once.
    QList<Kind> shownKinds() {
        QList<Kind> kinds;
        for (const auto& shown : env.dialogs().shown())
            kinds << shown.kind;
        return kinds;
    }
};

} // namespace

class MasterTablesEditorTest : public QObject {
    Q_OBJECT
private slots:
    void opensModalOverMainWindow();
    void columnTitledByItsField_data();
    void columnTitledByItsField();
    void addedNameOfferedByTaskEditor_data();
    void addedNameOfferedByTaskEditor();
    void renamingPriorityLeavesTasks();
    void deleteAsks_data();
    void deleteAsks();
    void emptyNewRowDropped_data();
    void emptyNewRowDropped();
    void closingEndsThePendingRow_data();
    void closingEndsThePendingRow();
    void escapeDiscardsTheRowsChange_data();
    void escapeDiscardsTheRowsChange();
    void chosenTableKept();
    void keysWithoutChangeOrRowDoNothing();
    void rejectedRowStaysInEditing();
    void renamedMeanwhileAsks_data();
    void renamedMeanwhileAsks();
    void clientsFromTheFunctionsMenu();
};

void MasterTablesEditorTest::opensModalOverMainWindow() {
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.dialog());
    // The dialog exists from launch on but stays hidden until its menu entry is used.
    QVERIFY(s.dialog()->isHidden());
    QVERIFY(s.open());
    QDialog* dialog = s.dialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Stammtabellen bearbeiten"));
    // Opened modally: it is the active modal widget over the main window.
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    // The size is fixed: minimum and maximum are equal, so the user cannot resize it.
    QCOMPARE(dialog->size(), QSize(369, 244));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // Neither a close button nor minimize or maximize buttons are requested.
    QVERIFY(!(dialog->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
    // Centred over the main window, give or take the frames a desktop draws.
    const QPoint offset = dialog->frameGeometry().center() - s.window().frameGeometry().center();
    // Up to 4 pixels of Manhattan distance between the two frame centres are accepted.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QCOMPARE(s.get<QLabel>("Label1")->text(), QStringLiteral("Tabellenbezeichnung:"));
    QCOMPARE(s.closeButton()->text(), QStringLiteral("S&chließen"));
    // The drop-down list is 237 pixels wide where the font leaves the label room, and both
    // stand whole inside the dialog.
    QVERIFY(s.combo()->width() <= 237);
    QVERIFY(s.combo()->width() >= 200);
    QVERIFY(s.combo()->geometry().right() < dialog->width() - 2);
    QVERIFY(s.get<QLabel>("Label1")->width() >= s.get<QLabel>("Label1")->sizeHint().width());
    // The list is not editable, so tables can only be chosen from the six entries.
    QCOMPARE(s.combo()->isEditable(), false);
    QStringList captions;
    for (int i = 0; i < s.combo()->count(); ++i)
        captions << s.combo()->itemText(i);
    // The captions in this order; choose relies on these texts, and the combo index also selects
    // the matching TForm11::entries() item in addedNameOfferedByTaskEditor.
    QCOMPARE(captions, (QStringList{"Auftraggeber", "Kategorien", "Mitarbeiter", "Prioritäten",
                                    "Projektstatus", "Projekttypen"}));
    // First opened, no table is chosen and the grid is empty.
    QCOMPARE(s.combo()->currentIndex(), -1);
    QCOMPARE(s.grid()->model()->rowCount(), 0);

    // Alt+C closes it and gives the main window back.
    s.key(Qt::Key_C, Qt::AltModifier);
    QVERIFY(dialog->isHidden());
    QVERIFY(s.active(&s.window()));
    // Opening and closing the dialog shows no message at all.
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void MasterTablesEditorTest::columnTitledByItsField_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("clients") << "Auftraggeber"
                             << "Bezeichnung" << QStringList{"Müller GmbH", "Stadtwerke"};
    QTest::newRow("categories") << "Kategorien"
                                << "Bezeichnung" << QStringList{"Entwicklung", "Wartung"};
    QTest::newRow("staff") << "Mitarbeiter"
                           << "Bezeichnung" << QStringList{"Anna Schmidt", "Bernd Wolf"};
    QTest::newRow("priorities") << "Prioritäten"
                                << "Prio" << QStringList{"hoch", "niedrig"};
    QTest::newRow("states") << "Projektstatus"
                            << "Bezeichnung" << QStringList{"in Arbeit", "abgeschlossen"};
    QTest::newRow("types") << "Projekttypen"
                           << "Bezeichnung" << QStringList{"Intern", "Extern"};
}

void MasterTablesEditorTest::columnTitledByItsField() {
    QFETCH(QString, entry);
    QFETCH(QString, title);
    QFETCH(QStringList, rows);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    // Another table first: the grid follows every choice.
    s.choose(entry == QLatin1String("Kategorien") ? "Auftraggeber" : "Kategorien");
    s.choose(entry);
    QCOMPARE(s.combo()->currentText(), entry);
    // One column only, titled with the table's field name and 310 pixels wide.
    QCOMPARE(s.grid()->model()->columnCount(), 1);
    QCOMPARE(s.grid()->model()->headerData(0, Qt::Horizontal).toString(), title);
    QCOMPARE(s.grid()->columnWidth(0), 310);
    QCOMPARE(s.names(), rows);
    // After a table is chosen its first row is current.
    QCOMPARE(s.grid()->currentIndex().row(), 0);
}

void MasterTablesEditorTest::addedNameOfferedByTaskEditor_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("storedBy");
    const QString person = QStringLiteral("Mitarbeiter"), delegate = QStringLiteral("ADelegiert"),
                  people = QStringLiteral("HumanResources"), name = QStringLiteral("Bezeichnung");
    const QString priority = QStringLiteral("Prioritäten"), prio = QStringLiteral("Prio");
    // storedBy says how the new row is ended: Enter, Up to the row above, a click on the first
    // row, or one of three ways of closing; start says whether the row begins with Insert or with
    // Down from the last row.
    const int insert = Qt::Key_Insert, down = Qt::Key_Down;
    QTest::newRow("person, Insert, Enter")
        << person << delegate << people << name << insert << "enter";
    // Priorities are stored in table Prio, column Prio, and the task editor shows them in its
    // APrio field; staff go to HumanResources and the field ADelegiert.
    QTest::newRow("priority, Down, leaving the row")
        << priority << "APrio" << prio << prio << down << "up";
    QTest::newRow("priority, Insert, click on another row")
        << priority << "APrio" << prio << prio << insert << "click";
    // A change still pending when the dialog closes is stored.
    QTest::newRow("person, Insert, closing button")
        << person << delegate << people << name << insert << "button";
    QTest::newRow("person, Insert, Alt+C while typing")
        << person << delegate << people << name << insert << "alt+c";
    QTest::newRow("person, Down, window closed")
        << person << delegate << people << name << down << "window";
}

void MasterTablesEditorTest::addedNameOfferedByTaskEditor() {
    QFETCH(QString, entry);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, start);
    QFETCH(QString, storedBy);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    s.choose(entry);
    const QStringList before = s.names();
    // The name carries a non-ASCII letter, so it also exercises typeText; it is expected last in
    // both grid and table.
    s.addName(QStringLiteral("Zoë Neu"), Qt::Key(start));
    // The row not yet stored already counts in the model.
    QCOMPARE(s.grid()->model()->rowCount(), before.size() + 1);
    if (storedBy == QLatin1String("enter"))
        s.key(Qt::Key_Return);
    else if (storedBy == QLatin1String("up"))
        s.key(Qt::Key_Up);
    else if (storedBy == QLatin1String("click"))
        QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, {},
                          s.grid()->visualRect(s.grid()->model()->index(0, 0)).center());
    // The closing variants end the row only by closing, so their stored check waits until after
    // the close.
    const bool closing = QStringList{"button", "alt+c", "window"}.contains(storedBy);
    if (!closing) {
        QCOMPARE(s.names(), before + QStringList{"Zoë Neu"});
        QCOMPARE(s.stored(table, column), before + QStringList{"Zoë Neu"});
        QVERIFY(s.dialog()->isVisible());
    }
    // The variants that are not closing cases also close here, with the close button.
    if (storedBy == QLatin1String("alt+c"))
        s.key(Qt::Key_C, Qt::AltModifier);
    else if (storedBy == QLatin1String("window"))
        s.dialog()->close();
    else
        QTest::mouseClick(s.closeButton(), Qt::LeftButton);
    QVERIFY(s.dialog()->isHidden());
    // Stored whichever way the row was ended, and without any message.
    QCOMPARE(s.stored(table, column), before + QStringList{"Zoë Neu"});
    QCOMPARE(s.env.dialogs().shown().size(), 0);
    // entries() gives a member pointer to a dataset for each drop-down index; the dataset of the
    // chosen table must be back in browse state after closing.
    Dataset& dataset = s.dm().*(TForm11::entries().at(s.combo()->currentIndex()).dataset);
    QCOMPARE(dataset.state(), Dataset::State::Browse);

    // The task editor opened next offers the new name.
    s.dm().Projekte.moveTo(0);
    s.window().navigation()->openAt(PageToolBar::Todos);
    QTest::mouseClick(s.window().findChild<QToolButton*>(QStringLiteral("BTN_AddTodo")),
                      Qt::LeftButton);
    auto* editor = s.window().findChild<TForm5*>(QStringLiteral("Form5"));
    QVERIFY(s.active(editor));
    auto* lookup = editor->findChild<LookupField*>(field);
    // The editor's lookup field offers the stored names plus the new one, so it reads the table
    // after the change.
    QCOMPARE(lookup->choices(), before + QStringList{"Zoë Neu"});
}

void MasterTablesEditorTest::renamingPriorityLeavesTasks() {
    Started s;
    QVERIFY(s.start());
    {
        // Sets the first task's priority to "hoch" through a separate dataset that is destroyed at
        // the end of the block, before the dialog opens.
        Dataset tasks(s.dm().ADOConnection1, QStringLiteral("tasks"));
        tasks.setSql(QStringLiteral("Select * From Aufgaben"));
        tasks.open();
        tasks.edit();
        tasks.fieldByName(QStringLiteral("APrioBez")).setAsString(QStringLiteral("hoch"));
        tasks.post();
    }
    QVERIFY(s.open());
    s.choose(QStringLiteral("Prioritäten"));
    QCOMPARE(s.grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Prio"));
    s.grid()->setFocus();
    s.typeText(QStringLiteral("dringend")); // typing replaces the name of the current row
    // The cell takes as many characters as the field holds.
    QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->maxLength(), 255);
    s.key(Qt::Key_Return);
    QCOMPARE(s.names(), (QStringList{"dringend", "niedrig"}));
    QCOMPARE(s.stored("Prio", "Prio"), (QStringList{"dringend", "niedrig"}));
    // Renaming "hoch" changes only the Prio table: the task and all three projects still hold
    // "hoch".
    QCOMPARE(s.stored("Aufgaben", "APrioBez").first(), QStringLiteral("hoch"));
    QCOMPARE(s.stored("Projects", "PrioBez"), (QStringList{"hoch", "hoch", "hoch"}));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void MasterTablesEditorTest::deleteAsks_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("cancel keeps the row")
        << Answer::Cancel << QStringList{"in Arbeit", "abgeschlossen"};
    QTest::newRow("ok removes it") << Answer::Ok << QStringList{"in Arbeit"};
}

void MasterTablesEditorTest::deleteAsks() {
    QFETCH(Answer, answer);
    QFETCH(QStringList, left);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    s.choose(QStringLiteral("Projektstatus"));
    s.grid()->setFocus();
    // The second row becomes current, so Cancel leaves both rows and Ok leaves only the first.
    s.key(Qt::Key_Down);
    QCOMPARE(s.grid()->currentIndex().row(), 1);
    s.env.dialogs().scriptAnswers({answer});
    // Ctrl+Delete asks exactly once, with a Confirmation carrying the text below.
    s.key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(s.shownKinds(), QList<Kind>{Kind::Confirmation});
    QCOMPARE(s.env.dialogs().shown().first().text, QStringLiteral("Datensatz löschen?"));
    QCOMPARE(s.names(), left);
    QCOMPARE(s.stored("Status", "Bezeichnung"), left);
    // Delete and Backspace alone, with the control characters the desktop sends along, neither
    // delete the row nor erase its name.
    QTest::sendKeyEvent(QTest::Click, s.grid(), Qt::Key_Delete, QString(QChar(0x7f)), {});
    QTest::sendKeyEvent(QTest::Click, s.grid(), Qt::Key_Backspace, QString(QChar(0x08)), {});
    // Return on the untouched row stores nothing; still just the one confirmation.
    s.key(Qt::Key_Return);
    QCOMPARE(s.env.dialogs().shown().size(), 1);
    QCOMPARE(s.names(), left);
    QCOMPARE(s.stored("Status", "Bezeichnung"), left);
}

void MasterTablesEditorTest::emptyNewRowDropped_data() {
    QTest::addColumn<QString>("leaving");
    // Each row is a different way to leave a new row that has no name; every one of them must drop
    // that row without a message.
    QTest::newRow("moving up") << "up";
    QTest::newRow("focus to the drop-down list") << "focus";
    QTest::newRow("closing") << "close";
    QTest::newRow("Alt+C") << "alt+c";
    QTest::newRow("window closed") << "window";
    QTest::newRow("name typed and erased, Enter, up") << "erased";
}

void MasterTablesEditorTest::emptyNewRowDropped() {
    QFETCH(QString, leaving);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    s.choose(QStringLiteral("Kategorien"));
    s.grid()->setFocus();
    s.key(Qt::Key_Insert);
    // Insert appends an empty row after the two names and makes it current, index 2.
    QCOMPARE(s.names(), (QStringList{"Entwicklung", "Wartung", ""}));
    QCOMPARE(s.grid()->currentIndex().row(), 2);
    // Down on the empty new row starts no further one.
    s.key(Qt::Key_Down);
    QCOMPARE(s.grid()->model()->rowCount(), 3);
    if (leaving == QLatin1String("up")) {
        s.key(Qt::Key_Up);
        QCOMPARE(s.grid()->currentIndex().row(), 1);
    } else if (leaving == QLatin1String("focus")) {
        s.combo()->setFocus();
    } else if (leaving == QLatin1String("close")) {
        QTest::mouseClick(s.closeButton(), Qt::LeftButton);
        QVERIFY(s.dialog()->isHidden());
    } else if (leaving == QLatin1String("alt+c")) {
        s.key(Qt::Key_C, Qt::AltModifier);
        QVERIFY(s.dialog()->isHidden());
    } else if (leaving == QLatin1String("window")) {
        s.dialog()->close();
        QVERIFY(s.dialog()->isHidden());
    } else {
        // Typing "ab" and erasing both letters leaves an empty name; Return must store nothing,
        // then Up leaves the row.
        s.typeText(QStringLiteral("ab"));
        s.key(Qt::Key_Backspace);
        s.key(Qt::Key_Backspace);
        s.key(Qt::Key_Return);
        QCOMPARE(s.stored("Kategorien", "Bezeichnung"), (QStringList{"Entwicklung", "Wartung"}));
        s.key(Qt::Key_Up);
    }
    // Whichever way was taken, the grid holds the two names, the dataset is in browse state and no
    // message was shown.
    QCOMPARE(s.names(), (QStringList{"Entwicklung", "Wartung"}));
    QCOMPARE(s.dm().Kategorien.state(), Dataset::State::Browse);
    QCOMPARE(s.stored("Kategorien", "Bezeichnung"), (QStringList{"Entwicklung", "Wartung"}));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void MasterTablesEditorTest::closingEndsThePendingRow_data() {
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<QString>("typed"); // the cell's text when the dialog closes
    QTest::addColumn<QStringList>("stored");
    // Four cases for each of the three ways of closing, twelve rows in all: a new row with a name
    // is stored, a new row without one is dropped, a renamed row is stored, and an erased name
    // leaves the old one.
    const QStringList types{"Intern", "Extern"};
    for (const char* closeBy : {"button", "alt+c", "window"}) {
        const QByteArray by(closeBy);
        // " 2" begins with a space and is expected stored exactly so, space included.
        QTest::newRow(by + ", new row with a name")
            << closeBy << true << " 2" << (types + QStringList{" 2"});
        QTest::newRow(by + ", new row without a name") << closeBy << true << "" << types;
        QTest::newRow(by + ", renamed row")
            << closeBy << false << "Neu" << QStringList{"Neu", "Extern"};
        QTest::newRow(by + ", name erased") << closeBy << false << "" << types;
    }
}

// However the dialog is closed, the row being typed is ended: stored when it has a name, dropped
// otherwise. Nothing of it shows at the next opening, and no later click stores it.
void MasterTablesEditorTest::closingEndsThePendingRow() {
    QFETCH(QString, closeBy);
    QFETCH(bool, newRow);
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    s.choose(QStringLiteral("Projekttypen"));
    s.grid()->setFocus();
    if (newRow)
        s.key(Qt::Key_Insert);
    s.typeText(QStringLiteral("x")); // opens the cell of the current row
    // The cell's text replaced by the typed one, the cell still open.
    auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(cell);
    // Selecting all and pressing Backspace empties the cell, the "x" and any old name with it,
    // before the row's text is typed.
    cell->selectAll();
    s.key(Qt::Key_Backspace);
    s.typeText(typed);

    if (closeBy == QLatin1String("button"))
        QTest::mouseClick(s.closeButton(), Qt::LeftButton);
    else if (closeBy == QLatin1String("alt+c"))
        s.key(Qt::Key_C, Qt::AltModifier);
    else
        s.dialog()->close();
    QVERIFY(s.dialog()->isHidden());
    // Closing has ended the row: the dataset is back in browse state.
    QCOMPARE(s.dm().Typen.state(), Dataset::State::Browse);
    QCOMPARE(s.stored("Typen", "Bezeichnung"), stored);
    QCOMPARE(s.env.dialogs().shown().size(), 0);

    // Reopened, the grid shows exactly what was stored and no cell is open.
    QVERIFY(s.open());
    QCOMPARE(s.names(), stored);
    QCOMPARE(s.dm().Typen.state(), Dataset::State::Browse);
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // A click on another row stores nothing more.
    QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, {},
                      s.grid()->visualRect(s.grid()->model()->index(1, 0)).center());
    QCOMPARE(s.grid()->currentIndex().row(), 1);
    // Closing again after the click must change nothing stored and show no message.
    QTest::mouseClick(s.closeButton(), Qt::LeftButton);
    QCOMPARE(s.stored("Typen", "Bezeichnung"), stored);
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void MasterTablesEditorTest::escapeDiscardsTheRowsChange_data() {
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<bool>("cellClosed"); // the cell was left before Esc
    QTest::newRow("renamed row, typing") << false << false;
    QTest::newRow("renamed row, cell left") << false << true;
    QTest::newRow("new row, typing") << true << false;
}

void MasterTablesEditorTest::escapeDiscardsTheRowsChange() {
    QFETCH(bool, newRow);
    QFETCH(bool, cellClosed);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    s.choose(QStringLiteral("Auftraggeber"));
    s.grid()->setFocus();
    if (newRow)
        s.key(Qt::Key_Insert);
    // Typing into the grid opens the cell of the current row, so without Insert this renames the
    // first client.
    s.typeText(QStringLiteral("Verworfen"));
    if (cellClosed)
        s.combo()->setFocus(); // the cell gives its text to the row, which waits unstored
    s.grid()->setFocus();
    // Escape is sent to the grid, with the cell either still open or already left.
    s.key(Qt::Key_Escape);
    QVERIFY(s.dialog()->isVisible());
    // The two names as before: the rename is undone or the new row is gone, and the dialog stays
    // open.
    QCOMPARE(s.names(), (QStringList{"Müller GmbH", "Stadtwerke"}));
    QCOMPARE(s.dm().Auftraggeber.state(), Dataset::State::Browse);
    // Nothing is left to store at closing.
    QTest::mouseClick(s.closeButton(), Qt::LeftButton);
    // Closing stores nothing, because Escape has already thrown the change away.
    QCOMPARE(s.stored("Auftraggeber", "Bezeichnung"), (QStringList{"Müller GmbH", "Stadtwerke"}));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

void MasterTablesEditorTest::chosenTableKept() {
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    s.choose(QStringLiteral("Projekttypen"));
    s.grid()->setFocus();
    // Row 1 becomes current before closing.
    s.key(Qt::Key_Down);
    QTest::mouseClick(s.closeButton(), Qt::LeftButton);
    QVERIFY(s.dialog()->isHidden());

    // Reopened on the same table with row 1 current, and the grid holds the focus.
    QVERIFY(s.open());
    QCOMPARE(s.combo()->currentText(), QStringLiteral("Projekttypen"));
    QCOMPARE(s.names(), (QStringList{"Intern", "Extern"}));
    QCOMPARE(s.grid()->currentIndex().row(), 1);
    QCOMPARE(QApplication::focusWidget(), s.grid());
}

// Enter on a row without a change, Enter or Ctrl+Delete with no table or no row, Esc with
// nothing to discard: no message, nothing stored, the dialog stays. In a table without rows the
// first key typed starts one.
void MasterTablesEditorTest::keysWithoutChangeOrRowDoNothing() {
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    // With no table chosen, Return, Ctrl+Delete and Insert leave the grid empty.
    s.grid()->setFocus();
    s.key(Qt::Key_Return);
    s.key(Qt::Key_Delete, Qt::ControlModifier);
    s.key(Qt::Key_Insert);
    QCOMPARE(s.grid()->model()->rowCount(), 0);

    s.choose(QStringLiteral("Projektstatus"));
    s.grid()->setFocus();
    // Return on a row without a change and Escape with nothing to discard leave the dataset in
    // browse state.
    s.key(Qt::Key_Return);
    s.key(Qt::Key_Escape);
    QCOMPARE(s.dm().Status.state(), Dataset::State::Browse);

    // A table without rows.
    {
        // Deletes every status row through a separate dataset; the program's Status dataset is
        // then closed and reopened so the grid has no rows.
        Dataset status(s.dm().ADOConnection1, QStringLiteral("status"));
        status.setSql(QStringLiteral("Delete From Status"));
        status.execSql();
    }
    s.dm().Status.close();
    s.dm().Status.open();
    QCOMPARE(s.grid()->model()->rowCount(), 0);
    s.grid()->setFocus();
    s.key(Qt::Key_Delete, Qt::ControlModifier);
    s.key(Qt::Key_Return);
    QVERIFY(s.dialog()->isVisible());
    QCOMPARE(s.env.dialogs().shown().size(), 0);
    QCOMPARE(s.stored("Status", "Bezeichnung"), QStringList());

    // Typing there starts the first row.
    s.typeText(QStringLiteral("offen"));
    s.key(Qt::Key_Return);
    // The typed text became the only row, shown and stored.
    QCOMPARE(s.names(), QStringList{"offen"});
    QCOMPARE(s.stored("Status", "Bezeichnung"), QStringList{"offen"});
}

// An engine that refuses the row: its error shows, the row stays as typed and in editing, and
// the dialog stays open at closing until the row is stored or discarded.
void MasterTablesEditorTest::rejectedRowStaysInEditing() {
    Started s;
    QVERIFY(s.start());
    // A temporary trigger on the program's own connection aborts any insert of "gesperrt" into
    // Status, with the message the error dialog must contain.
    s.dm().ADOConnection1.execute(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON Status WHEN NEW.Bezeichnung = 'gesperrt' "
        "BEGIN SELECT RAISE(ABORT, 'Eintrag gesperrt'); END"));
    QVERIFY(s.open());
    s.choose(QStringLiteral("Projektstatus"));
    s.addName(QStringLiteral("gesperrt"));
    s.key(Qt::Key_Return);
    QCOMPARE(s.shownKinds(), QList<Kind>{Kind::Error});
    QVERIFY(s.env.dialogs().shown().first().text.contains(QStringLiteral("Eintrag gesperrt")));
    // After the refusal the dataset is still inserting, and the grid still shows the row as typed.
    QCOMPARE(s.dm().Status.state(), Dataset::State::Insert);
    QCOMPARE(s.names(), (QStringList{"in Arbeit", "abgeschlossen", "gesperrt"}));

    // Neither moving off nor closing loses it.
    s.key(Qt::Key_Up);
    QCOMPARE(s.grid()->currentIndex().row(), 2);
    // Up and the close button together add two more dialogs, three in all, and the dialog stays
    // open.
    QTest::mouseClick(s.closeButton(), Qt::LeftButton);
    QVERIFY(s.dialog()->isVisible());
    QCOMPARE(s.env.dialogs().shown().size(), 3);

    // Renamed, it is stored.
    s.grid()->setFocus();
    // Typing replaces the refused name; Return then stores "frei" as the third row.
    s.typeText(QStringLiteral("frei"));
    s.key(Qt::Key_Return);
    QCOMPARE(s.stored("Status", "Bezeichnung"),
             (QStringList{"in Arbeit", "abgeschlossen", "frei"}));
    QTest::mouseClick(s.closeButton(), Qt::LeftButton);
    // With the row stored, the close button now closes the dialog.
    QVERIFY(s.dialog()->isHidden());
}

void MasterTablesEditorTest::renamedMeanwhileAsks_data() {
    QTest::addColumn<bool>("storeMine");
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

// Another user renamed the row while this one types a new name for it.
void MasterTablesEditorTest::renamedMeanwhileAsks() {
    QFETCH(bool, storeMine);
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    s.choose(QStringLiteral("Projektstatus"));
    {
        // A second connection to the same database renames "in Arbeit" to "laufend" after the
        // dialog has loaded its rows; it is destroyed at the end of the block.
        Connection other;
        other.setConnectionString(s.env.connectionString());
        other.open();
        other.execute(QStringLiteral(
            "update Status set Bezeichnung='laufend' where Bezeichnung='in Arbeit'"));
    }
    s.grid()->setFocus();
    // Typing replaces the first row's name, which the grid still shows as it was loaded.
    s.typeText(QStringLiteral("aktiv"));
    s.env.dialogs().scriptAnswers({storeMine ? Answer::Yes : Answer::No});
    // Return finds the row changed by the other connection and asks once, Yes or No.
    s.key(Qt::Key_Return);
    QCOMPARE(s.shownKinds(), QList<Kind>{Kind::YesNoQuestion});
    QCOMPARE(s.env.dialogs().shown().first().text,
             QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert. "
                            "Ihre Änderungen trotzdem speichern?"));
    // The grid shows the typed name whatever the answer.
    QCOMPARE(s.names(), (QStringList{"aktiv", "abgeschlossen"}));
    // Yes writes "aktiv" over "laufend" and returns to browse; No keeps the other user's "laufend"
    // stored and leaves the row in edit state with the typed name.
    QCOMPARE(s.stored("Status", "Bezeichnung"),
             (QStringList{storeMine ? "aktiv" : "laufend", "abgeschlossen"}));
    QCOMPARE(s.dm().Status.state(), storeMine ? Dataset::State::Browse : Dataset::State::Edit);
}

// "Auftraggeber…" of the overview's functions menu: the clients with their terms, modal over the
// program; a client renamed in the master tables shows under its new name.
void MasterTablesEditorTest::clientsFromTheFunctionsMenu() {
    Started s;
    QVERIFY(s.start());
    // The entry is looked up by object name in the project list's functions menu.
    auto* entry = s.window().projectList()->PMenu_Functions()->findChild<QAction*>(
        QStringLiteral("Auftraggeber1"));
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("Auftraggeber…"));
    entry->trigger();
    auto* clients = s.window().findChild<ClientDialog*>(QStringLiteral("FormAuftraggeber"));
    QVERIFY(clients);
    QVERIFY(Started::active(clients));
    QCOMPARE(QApplication::activeModalWidget(), clients);
    QCOMPARE(clients->windowTitle(), QStringLiteral("Auftraggeber"));
    QStringList names;
    // Every name in LB_Auftraggeber is collected, in the list's order.
    for (int i = 0; i < clients->LB_Auftraggeber->count(); ++i)
        names << clients->LB_Auftraggeber->item(i)->text();
    QCOMPARE(names, (QStringList{"Müller GmbH", "Stadtwerke"}));
    // The close button hides the dialog and gives the main window back, with no message shown.
    QTest::mouseClick(clients->BTN_Schliessen, Qt::LeftButton);
    QVERIFY(clients->isHidden());
    QVERIFY(Started::active(&s.window()));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

ORBENTA_TEST_MAIN(MasterTablesEditorTest)
#include "tst_mastertableseditor.moc"
