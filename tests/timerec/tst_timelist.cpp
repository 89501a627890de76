/*
 * Each test builds a ListFixture on top of TimeFixture, which puts the TimeList panel into the
 * main window, wires the form as its editor, hooks the task-list rerun and then enters the page.
 * Rows go into PRZeiten directly or through addEntry, and showtimes loads them into the grid. The
 * tests then drive the list through its menus, buttons, keys, header clicks and the column
 * chooser. They check grid cells, dataset state, scripted dialogs and stored totals.
 */
#include "headergestures.h"
#include "lists/columnchooser.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "timefixture.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

namespace {

// The time page's list over the fixture's project, entered as the page is.
struct ListFixture : TimeFixture {
    // Owned by the fixture and created in startList. The reruns counter is bumped by the rerun
    // hook each time a task recompute asks for the task list.
    std::unique_ptr<TimeList> list;
    int reruns = 0;

    // Returns false when the base start fails, so every test wraps it in QVERIFY. The editor and
    // the rerun hook are set before enter, so the first listing already has both in place.
    bool startList() {
        if (!start())
            return false;
        list = std::make_unique<TimeList>(dm, &mainWindow);
        auto* layout = new QVBoxLayout(&mainWindow);
        layout->addWidget(list->panel());
        list->setEditor(form.get());
        // The hook counts and also reloads the fixture's tasks, keeping the task list in step
        // while tests can assert how often it ran.
        form->effortTotals().setTaskListRerun([this] {
            ++reruns;
            loadTasks();
        });
        list->enter();
        return true;
    }
    ListGrid* grid() { return list->grid(); }
    // Grid positions are 1-based and run up to the layout size inclusive, while the layout itself
    // is indexed from 0, hence the position - 1 in the last test. A field that no column shows
    // yields -1.
    int column(const char* field) {
        for (int position = 1; position <= grid()->columnLayout().size(); ++position)
            if (grid()->fieldAt(position) == QLatin1String(field))
                return position;
        return -1;
    }
};

// Separators become "-" so an expected list also pins down where each menu is split.
QStringList captions(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class TimeListTest : public QObject {
    Q_OBJECT
private slots:
    void menuAndColumns();
    void enterEditsTheSelectedEntry();
    void emptyListDoesNothing();
    void deleteEntry_data();
    void deleteEntry();
    void deletingTheLastEntries();
    void failedTotalKeepsTheEntry();
    void addOpensANewEntry();
    void headerClickSortsUntilThePageIsEntered();
    void invoiceColumnsOnDemand();
};

void TimeListTest::menuAndColumns() {
    ListFixture f;
    QVERIFY(f.startList());
    QCOMPARE(
        captions(f.list->PMenu_Time()),
        (QStringList{"Zeiterfassung hinzufügen", "Zeiterfassung bearbeiten",
                     "Zeiterfassung löschen", "-", "Aufgabe hinzufügen", "Aufgaben öffnen", "-",
                     "Datei hinzufügen", "Dateiübersicht öffnen", "-", "Projekt schließen", "-",
                     "Drucken", "Tabelle anpassen", "Exportieren…"}));
    QCOMPARE(captions(f.list->printMenu()),
             (QStringList{"Zeiterfassungsliste", "Einzelzeiterfassung"}));

    // 05.03.2009 09:00 to 17:30 and an entry without times or effort.
    f.insert(QStringLiteral("PRZeiten"), {{QStringLiteral("PRID"), f.project},
                                          {QStringLiteral("Bezeichnung"), QStringLiteral("Mit")},
                                          {QStringLiteral("VonDatum"), f.day(2009, 3, 5)},
                                          {QStringLiteral("VonUhrzeit"), 0.375},
                                          {QStringLiteral("BisDatum"), f.day(2009, 3, 5)},
                                          {QStringLiteral("BisUhrzeit"), 17.5 / 24},
                                          {QStringLiteral("Aufwand"), 8.5 / 24}});
    f.insert(QStringLiteral("PRZeiten"), {{QStringLiteral("PRID"), f.project},
                                          {QStringLiteral("Bezeichnung"), QStringLiteral("Ohne")}});
    f.list->showtimes();
    // Times and effort are stored as fractions of a day. For example, 0.375 × 24 = 9 shows as
    // 09:00, 17.5/24 as 17:30, and an effort of 8.5/24 as 08:30. The date is shown with colons.
    QCOMPARE(f.grid()->cellText(0, f.column("VonDatum")), QStringLiteral("05:03:2009"));
    QCOMPARE(f.grid()->cellText(0, f.column("VonUhrzeit")), QStringLiteral("09:00"));
    QCOMPARE(f.grid()->cellText(0, f.column("BisUhrzeit")), QStringLiteral("17:30"));
    QCOMPARE(f.grid()->cellText(0, f.column("AufwandBez")), QStringLiteral("08:30"));
    // The row without values gives empty cells, not 00:00.
    QCOMPARE(f.grid()->cellText(1, f.column("VonUhrzeit")), QString());
    QCOMPARE(f.grid()->cellText(1, f.column("AufwandBez")), QString());
}

void TimeListTest::enterEditsTheSelectedEntry() {
    ListFixture f;
    QVERIFY(f.startList());
    f.addEntry(f.entwurf, 0.25, QStringLiteral("Erster"));
    f.addEntry(0, 0.5, QStringLiteral("Zweiter"));
    f.list->showtimes();
    f.grid()->setFocus();
    // Down moves from the first to the second row. Shift+Return then opens that row in the form,
    // where an effort of 0.5 of a day shows as 12:00.
    QTest::keyClick(f.grid(), Qt::Key_Down);
    QTest::keyClick(f.grid(), Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(f.shown());
    QCOMPARE(f.text("DBLUEdit1"), QStringLiteral("Zweiter"));
    QCOMPARE(f.effortShown(), QStringLiteral("12:00"));
    QCOMPARE(f.dm.Time.state(), Dataset::State::Edit);
    f.cancel();
    QVERIFY(!f.form->isVisible());
}

void TimeListTest::emptyListDoesNothing() {
    ListFixture f;
    QVERIFY(f.startList());
    // With no records, edit, delete and Return must not open the form, ask a question or remove
    // anything.
    QCOMPARE(f.dm.Time.recordCount(), 0);
    f.list->BTN_EditTimeClick();
    f.list->BTN_DelTimeClick();
    f.grid()->setFocus();
    QTest::keyClick(f.grid(), Qt::Key_Return);
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    QCOMPARE(f.dm.Time.recordCount(), 0);
}

void TimeListTest::deleteEntry_data() {
    // onTask decides whether the deleted entry belongs to task entwurf, and yes is the scripted
    // answer to the delete question.
    QTest::addColumn<bool>("onTask");
    QTest::addColumn<bool>("yes");
    QTest::newRow("with task") << true << true;
    QTest::newRow("without task") << false << true;
    QTest::newRow("no") << true << false;
}

void TimeListTest::deleteEntry() {
    QFETCH(bool, onTask);
    QFETCH(bool, yes);
    ListFixture f;
    QVERIFY(f.startList());
    // The first row is current when the menu action fires, so "Weg" is the entry that gets
    // deleted.
    f.addEntry(onTask ? f.entwurf : 0, 0.25, QStringLiteral("Weg"));
    f.addEntry(f.entwurf, 0.5, QStringLiteral("Bleibt"));
    f.addEntry(0, 0.125, QStringLiteral("Auch"));
    f.list->showtimes();
    // Reset after setup so that only reruns caused by the deletion are counted.
    f.reruns = 0;
    f.env.dialogs().scriptAnswers({yes ? Answer::Yes : Answer::No});
    // The action is found by object name in the grid's context menu and triggered as a user click
    // would.
    f.grid()->contextMenu()->findChild<QAction*>(QStringLiteral("Zeiterfassunglschen1"))->trigger();

    QCOMPARE(f.env.dialogs().shown().size(), 1);
    QCOMPARE(f.env.dialogs().shown().first().kind, Kind::YesNoQuestion);
    QCOMPARE(f.env.dialogs().shown().first().title, QStringLiteral("Zeiterfassung löschen?"));
    QCOMPARE(f.env.dialogs().shown().first().text,
             QStringLiteral("Soll die ausgewählte Zeiterfassung wirklich gelöscht werden?"));
    if (!yes) {
        QCOMPARE(f.entryCount(), 3);
        QCOMPARE(f.dm.Time.recordCount(), 3);
        QCOMPARE(f.reruns, 0);
        // Answering No leaves every total unset, since no recompute took place.
        QVERIFY(!f.taskTotal(f.entwurf));
        return;
    }
    QCOMPARE(f.entryCount(), 2);
    QCOMPARE(f.dm.Time.recordCount(), 2);
    QCOMPARE(f.grid()->cellText(0, f.column("Bezeichnung")), QStringLiteral("Bleibt"));
    // Only an entry with a task recomputes that task and re-runs the task list.
    QCOMPARE(f.reruns, onTask ? 1 : 0);
    if (onTask)
        QCOMPARE(*f.taskTotal(f.entwurf), 0.5);
    else
        QVERIFY(!f.taskTotal(f.entwurf));
    // Remaining effort is 0.5 + 0.125 = 0.625 of a day, which is 15 hours, so the total shows
    // 15:00.
    QCOMPARE(f.projectTotal(), QStringLiteral("15:00"));
}

// The deletion and the totals are stored together: a total the engine refuses leaves the entry
// stored and listed, and the totals as they were.
void TimeListTest::failedTotalKeepsTheEntry() {
    ListFixture f;
    QVERIFY(f.startList());
    f.addEntry(f.entwurf, 0.25, QStringLiteral("Weg"));
    f.addEntry(f.entwurf, 0.5, QStringLiteral("Bleibt"));
    f.list->showtimes();
    // Blocking UPDATE on Projects makes the total store fail inside the same write as the
    // deletion.
    OrbentaTest::blockChanges(f.dm.ADOConnection1, QStringLiteral("Projects"),
                              QStringLiteral("UPDATE"));
    f.env.dialogs().scriptAnswers({Answer::Yes});
    f.grid()->contextMenu()->findChild<QAction*>(QStringLiteral("Zeiterfassunglschen1"))->trigger();

    const auto shown = f.env.dialogs().shown();
    // Two dialogs: the delete question, then the error whose text must contain "gesperrt".
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, QStringLiteral("Orbenta"));
    QVERIFY2(shown[1].text.contains(QStringLiteral("gesperrt")), qPrintable(shown[1].text));
    QCOMPARE(f.entryCount(), 2);
    QCOMPARE(f.dm.Time.recordCount(), 2);
    // "Weg" still in row 0 shows that the deletion was rolled back together with the totals.
    QCOMPARE(f.grid()->cellText(0, f.column("Bezeichnung")), QStringLiteral("Weg"));
    QVERIFY(!f.taskTotal(f.entwurf));
    QCOMPARE(f.projectTotal(), QString());
}

// A sum over no entries stores 0: no task total to show, the project total "00:00".
void TimeListTest::deletingTheLastEntries() {
    ListFixture f;
    QVERIFY(f.startList());
    f.addEntry(f.entwurf, 0.25);
    f.addEntry(0, 0.5);
    f.list->showtimes();
    for (int i = 0; i < 2; ++i) {
        f.env.dialogs().scriptAnswers({Answer::Yes});
        // Each pass answers one question and deletes the current row, so two passes empty the
        // list.
        f.list->BTN_DelTimeClick();
    }
    QCOMPARE(f.entryCount(), 0);
    QCOMPARE(*f.taskTotal(f.entwurf), 0.0);
    QCOMPARE(f.projectTotal(), QStringLiteral("00:00"));
    // No question beyond the scripted answers was asked.
    QCOMPARE(f.env.dialogs().unexpectedQuestions(), 0);
}

void TimeListTest::addOpensANewEntry() {
    ListFixture f;
    QVERIFY(f.startList());
    f.addEntry(0, 0.5, QStringLiteral("Alt"));
    f.list->showtimes();
    f.grid()
        ->contextMenu()
        ->findChild<QAction*>(QStringLiteral("Zeiterfassunghinzufgen3"))
        ->trigger();
    QVERIFY(f.shown());
    // The add action puts the dataset into Insert before the form is shown.
    QCOMPARE(f.dm.Time.state(), Dataset::State::Insert);
    // Only the description and the two dates are typed, so the effort stays at zero and later
    // shows as 00:00.
    f.typeInto("DBLUEdit1", QStringLiteral("Neu"));
    f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
    f.typeInto("DatumBis", QStringLiteral("23.06.2009"));
    f.save();
    QVERIFY(!f.form->isVisible());
    // The new row stands after the rows listed before, without a re-run.
    QCOMPARE(f.dm.Time.recordCount(), 2);
    QCOMPARE(f.grid()->cellText(1, f.column("Bezeichnung")), QStringLiteral("Neu"));
    QCOMPARE(f.grid()->cellText(1, f.column("AufwandBez")), QStringLiteral("00:00"));
}

void TimeListTest::headerClickSortsUntilThePageIsEntered() {
    ListFixture f;
    QVERIFY(f.startList());
    f.addEntry(0, 0.5, QStringLiteral("Lang"));
    f.addEntry(0, 0.125, QStringLiteral("Kurz"));
    f.addEntry(0, 0.25, QStringLiteral("Mittel"));
    f.list->showtimes();
    // Reads Bezeichnung for every model row in display order, so it reflects any sorting the
    // header applied.
    const auto titles = [&f] {
        QStringList texts;
        for (int row = 0; row < f.grid()->model()->rowCount(); ++row)
            texts << f.grid()->cellText(row, f.column("Bezeichnung"));
        return texts;
    };
    QCOMPARE(titles(), (QStringList{"Lang", "Kurz", "Mittel"}));

    // "Zeitaufwand" sorts by the stored effort; the order stays across a reload and a new entry.
    clickHeader(f.grid(), f.column("AufwandBez"));
    // Ascending by effort: 0.125 for Kurz, 0.25 for Mittel, then 0.5 for Lang.
    QCOMPARE(titles(), (QStringList{"Kurz", "Mittel", "Lang"}));
    f.addEntry(0, 0.0625, QStringLiteral("Kürzer"));
    f.list->refresh();
    // After the refresh, the sort still holds, and the new 0.0625 entry comes first.
    QCOMPARE(titles(), (QStringList{"Kürzer", "Kurz", "Mittel", "Lang"}));

    // Entering the page again lists them as the engine gives them.
    f.list->enter();
    // The engine's order matches insertion order, so Kürzer, added last, now stands at the end.
    QCOMPARE(titles(), (QStringList{"Lang", "Kurz", "Mittel", "Kürzer"}));
}

// Whether an entry is billable and the invoice that billed it: columns the chooser offers, hidden
// until the user ticks them.
void TimeListTest::invoiceColumnsOnDemand() {
    ListFixture f;
    QVERIFY(f.startList());
    f.insert(QStringLiteral("PRZeiten"),
             {{QStringLiteral("PRID"), f.project},
              {QStringLiteral("Bezeichnung"), QStringLiteral("Abgerechnet")},
              {QStringLiteral("AbrechnungID"), 7},
              {QStringLiteral("RechnungNr"), QStringLiteral("R-2026-014")},
              {QStringLiteral("RechnungDatum"), f.day(2026, 11, 30)}});
    f.insert(QStringLiteral("PRZeiten"),
             {{QStringLiteral("PRID"), f.project},
              {QStringLiteral("Bezeichnung"), QStringLiteral("Intern")},
              {QStringLiteral("Abrechenbar"), QStringLiteral("Falsch")}});
    f.insert(QStringLiteral("PRZeiten"),
             {{QStringLiteral("PRID"), f.project},
              {QStringLiteral("Bezeichnung"), QStringLiteral("Offen")}});
    f.list->showtimes();
    ListGrid* grid = f.grid();
    const int billable = f.column("AbrechenbarBez");
    const int invoice = f.column("RechnungNr");
    const int invoiceDate = f.column("RechnungDatum");
    // The three columns sit at positions 8 to 10 and start hidden.
    QCOMPARE(QList<int>({billable, invoice, invoiceDate}), QList<int>({8, 9, 10}));
    for (const int position : {billable, invoice, invoiceDate})
        QVERIFY(grid->isColumnHidden(position));

    TForm7 chooser(&f.mainWindow);
    chooser.showFor(grid);
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    auto* entries = chooser.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    QStringList titles;
    QStringList ticked;
    for (int i = 0; i < entries->count(); ++i) {
        titles << entries->item(i)->text();
        if (entries->item(i)->checkState() == Qt::Checked)
            ticked << entries->item(i)->text();
    }
    // Chooser entry i stands for grid position i + 1, so entries 7 to 9 are the three hidden
    // columns and the first seven are the ticked, visible ones.
    QCOMPARE(titles.mid(7), (QStringList{"Abrechenbar", "Rechnung", "Rechnungsdatum"}));
    QCOMPARE(ticked, titles.mid(0, 7));

    // Ticked with the space key, one after the other.
    entries->setFocus();
    for (const int entry : {7, 8, 9}) {
        entries->setCurrentRow(entry);
        // Space toggles the current entry's tick, and each tick shows its column straight away.
        QTest::keyClick(entries, Qt::Key_Space);
        QCOMPARE(entries->item(entry)->checkState(), Qt::Checked);
    }
    for (const int position : {billable, invoice, invoiceDate})
        QVERIFY(!grid->isColumnHidden(position));
    // A stored billing id and invoice give Ja, the invoice number and a dotted date. An entry
    // stored with "Falsch" gives Nein and empty invoice cells.
    QCOMPARE(grid->cellText(0, billable), QStringLiteral("Ja"));
    QCOMPARE(grid->cellText(0, invoice), QStringLiteral("R-2026-014"));
    QCOMPARE(grid->cellText(0, invoiceDate), QStringLiteral("30.11.2026"));
    QCOMPARE(grid->cellText(1, billable), QStringLiteral("Nein"));
    QCOMPARE(grid->cellText(1, invoice), QString());
    QCOMPARE(grid->cellText(1, invoiceDate), QString());
    // A new entry is billable unless the user says otherwise.
    QCOMPARE(grid->cellText(2, billable), QStringLiteral("Ja"));

    // The layout says which are shown; taking the tick off hides the column again.
    QVERIFY(!grid->columnLayout().at(invoice - 1).hidden);
    // Entry 8 is the invoice column, so unticking it hides only that column and leaves billable
    // shown.
    entries->setCurrentRow(8);
    QTest::keyClick(entries, Qt::Key_Space);
    QVERIFY(grid->isColumnHidden(invoice));
    QVERIFY(grid->columnLayout().at(invoice - 1).hidden);
    QVERIFY(!grid->columnLayout().at(billable - 1).hidden);
}

ORBENTA_TEST_MAIN(TimeListTest)
#include "tst_timelist.moc"
