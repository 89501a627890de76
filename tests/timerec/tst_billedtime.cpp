/*
 * Checks that time entries with a billing key can be neither edited nor deleted, and that tasks
 * and projects holding such entries are not deleted either. The billing may exist beforehand or be
 * written through a second connection while a question or the editor is open. BilledFixture
 * extends TimeFixture with the time list, one billed and one unbilled entry, and bill, which
 * writes a billing row and the entry's key. Each test builds its own fixture and acts through menu
 * actions or keys. It then compares the shown messages and re-reads the database to show that
 * nothing changed.
 */
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "platform/guarded.h"
#include "projects/deletionwindow.h"
#include "projects/projectdeletion.h"
#include "tasks/taskeditor.h"
#include "tasks/tasklist.h"
#include "timefixture.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

namespace {

// The refusal text for the fixture's billed entry; tests that bill under another number build
// their expected text by replacing the number.
const QString EntryLocked =
    QStringLiteral("Diese Zeiterfassung ist abgerechnet (Rechnung R-2026-014 vom 30.11.2026) und "
                   "kann nicht mehr geändert werden.");

// The time page's list over the fixture's project, and a way to bill entries as the billing
// does: a billing row and, in each entry, its key, number and date.
struct BilledFixture : TimeFixture {
    // Fixes the current time for as long as the fixture lives.
    FixedClock clock{QDateTime(QDate(2026, 12, 7), QTime(10, 0))};
    std::unique_ptr<TimeList> list;
    int billed = 0;   // "Abgerechnet" on "Entwurf", invoice R-2026-014 of 30.11.2026
    int unbilled = 0; // "Offen", no task

    // Returns false as soon as start fails, before anything else is built.
    bool startList() {
        if (!start())
            return false;
        // The list's panel goes into the main window's layout so it is shown, and the editor set
        // here is the one the edit action opens.
        list = std::make_unique<TimeList>(dm, &mainWindow);
        auto* layout = new QVBoxLayout(&mainWindow);
        layout->addWidget(list->panel());
        list->setEditor(form.get());
        // billed hangs on Entwurf with a quarter effort and unbilled has no task; only billed then
        // receives invoice R-2026-014.
        billed = addEntry(entwurf, 0.25, QStringLiteral("Abgerechnet"));
        unbilled = addEntry(0, 0.5, QStringLiteral("Offen"));
        bill(dm.ADOConnection1, billed, QStringLiteral("R-2026-014"), QDate(2026, 11, 30));
        // Entered last, after both entries and the billing exist; the tests then find two rows in
        // dm.Time.
        list->enter();
        return true;
    }

    // Bills the entries through that connection (another user's, or the fixture's own).
    static void bill(Connection& connection, int id, const QString& number, const QDate& date,
                     bool numberInEntry = true) {
        // An invoice number is given once: a further entry joins the billing of its number.
        Dataset billing(connection, QStringLiteral("Abrechnung"));
        billing.setSql(
            QStringLiteral("Select * From Abrechnungen where RechnungNr='%1'").arg(number));
        billing.open();
        // Only an unknown number creates a billing row, dated by the given date; a second call
        // with R-2026-014 reuses the first row and ignores its own date.
        if (billing.isEmpty()) {
            billing.append();
            billing.fieldByName(QStringLiteral("RechnungNr")).setAsString(number);
            billing.fieldByName(QStringLiteral("RechnungDatum"))
                .setAsDateTime(DateTimeValue::fromDate(date));
            billing.post();
        }
        // The key of the billing row, whether found or newly posted.
        const int key = billing.fieldByName(QStringLiteral("ID")).asInteger();

        Dataset entry(connection, QStringLiteral("Eintrag"));
        entry.setSql(QStringLiteral("Select * From PRZeiten where ID=") + QString::number(id));
        entry.open();
        entry.edit();
        // The key alone marks the entry billed; with numberInEntry false the entry's own number
        // and date stay unset, which invoiceOfTheBillingOnly relies on.
        entry.fieldByName(QStringLiteral("AbrechnungID")).setAsInteger(key);
        if (numberInEntry) {
            entry.fieldByName(QStringLiteral("RechnungNr")).setAsString(number);
            entry.fieldByName(QStringLiteral("RechnungDatum"))
                .setAsDateTime(DateTimeValue::fromDate(date));
        }
        entry.post();
    }

    // Another user's connection to the same database.
    std::unique_ptr<Connection> otherUser() {
        // Opened on the environment's connection string apart from dm.ADOConnection1, so its
        // writes reach the database without passing through any of the fixture's datasets.
        auto other = std::make_unique<Connection>();
        other->setConnectionString(env.connectionString());
        other->open();
        return other;
    }

    void select(int id) {
        Dataset& times = dm.Time;
        // Moves dm.Time to the row whose ID matches; the check afterwards fails the test if no row
        // did.
        for (int row = 0; row < times.recordCount(); ++row) {
            if (times.value(row, times.fieldIndex(QStringLiteral("ID"))).toInt() == id)
                times.moveTo(row);
        }
        QCOMPARE(times.fieldByName(QStringLiteral("ID")).asInteger(), id);
    }
    // Fires a menu action found by object name and fails with that name when the menu lacks it.
    void trigger(QMenu* menu, const char* name) {
        QAction* action = menu->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(action, name);
        action->trigger();
    }
    QString storedTitle(int id) {
        return entry(id)->fieldByName(QStringLiteral("Bezeichnung")).asString();
    }
    // Texts of every dialog shown so far, questions included, in the order the environment
    // recorded them.
    QStringList messages() {
        QStringList texts;
        for (const MessageDialogs::Shown& shown : env.dialogs().shown())
            texts << shown.text;
        return texts;
    }
};

} // namespace

class BilledTimeTest : public QObject {
    Q_OBJECT
private slots:
    void billedEntryIsRefused_data();
    void billedEntryIsRefused();
    void invoiceOfTheBillingOnly();
    void billedMeanwhileIsRefusedInsideTheWrite_data();
    void billedMeanwhileIsRefusedInsideTheWrite();
    void unbilledEntriesStayFree();
    void taskWithBilledTimeStays_data();
    void taskWithBilledTimeStays();
    void projectWithBilledTimeStays_data();
    void projectWithBilledTimeStays();
};

// The three ways to reach an entry from the list: Return in the grid, and the edit and delete menu
// actions.
void BilledTimeTest::billedEntryIsRefused_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Enter in the list") << "enter";
    QTest::newRow("Zeiterfassung bearbeiten") << "edit";
    QTest::newRow("Zeiterfassung löschen") << "delete";
}

// However the user tries, the billed entry is neither opened nor deleted, and no question asks
// first.
void BilledTimeTest::billedEntryIsRefused() {
    QFETCH(QString, way);
    BilledFixture f;
    QVERIFY(f.startList());
    f.select(f.billed);
    // Captured before the attempt, to show afterwards that the refusal left the project total
    // alone.
    const QString total = f.projectTotal();
    if (way == "enter") {
        f.list->grid()->setFocus();
        QTest::keyClick(f.list->grid(), Qt::Key_Return);
    } else {
        f.trigger(f.list->PMenu_Time(),
                  way == "edit" ? "Zeiterfassungbearbeiten1" : "Zeiterfassunglschen1");
    }
    // Exactly one text, the lock message, of the plain message kind; a delete that asked first
    // would have shown two texts.
    QCOMPARE(f.messages(), QStringList{EntryLocked});
    QCOMPARE(f.env.dialogs().shown().first().kind, Kind::Message);
    QCOMPARE(f.env.dialogs().unexpectedQuestions(), 0);
    QVERIFY(!f.form->isVisible());
    // dm.Time stays in browse mode with both rows and the stored title is untouched, so nothing
    // began editing or deleting the entry.
    QCOMPARE(f.dm.Time.state(), Dataset::State::Browse);
    QCOMPARE(f.dm.Time.recordCount(), 2);
    QCOMPARE(f.entryCount(), 2);
    QCOMPARE(f.storedTitle(f.billed), QStringLiteral("Abgerechnet"));
    QCOMPARE(f.projectTotal(), total);
}

// An entry that holds only its billing's key is billed all the same, under the billing's number.
void BilledTimeTest::invoiceOfTheBillingOnly() {
    BilledFixture f;
    QVERIFY(f.startList());
    // With numberInEntry false the entry receives only the billing's key, while R-2026-015 and its
    // date live in the billing row alone; the message must still show them.
    f.bill(f.dm.ADOConnection1, f.unbilled, QStringLiteral("R-2026-015"), QDate(2026, 12, 1),
           false);
    f.select(f.unbilled);
    f.trigger(f.list->PMenu_Time(), "Zeiterfassungbearbeiten1");
    QCOMPARE(f.messages(),
             QStringList{QStringLiteral("Diese Zeiterfassung ist abgerechnet (Rechnung R-2026-015 "
                                        "vom 01.12.2026) und kann nicht mehr geändert werden.")});
    QVERIFY(!f.form->isVisible());
}

void BilledTimeTest::billedMeanwhileIsRefusedInsideTheWrite_data() {
    QTest::addColumn<bool>("deleting");
    QTest::newRow("saving the open editor") << false;
    QTest::newRow("deleting after the question") << true;
}

// Another user bills the entry after it was checked: the write itself refuses, nothing of the
// change is stored, and the editor keeps what was typed.
void BilledTimeTest::billedMeanwhileIsRefusedInsideTheWrite() {
    QFETCH(bool, deleting);
    BilledFixture f;
    QVERIFY(f.startList());
    f.select(f.unbilled);
    const QString total = f.projectTotal();
    // The other user's billing carries R-2026-020, so the expected lock text names that number
    // instead of the one in EntryLocked.
    const QString locked = QString(EntryLocked).replace("R-2026-014", "R-2026-020");
    // Bills the unbilled entry through a second connection, after the list or the editor has
    // already checked it.
    const auto billByOther = [&f] {
        auto other = f.otherUser();
        f.bill(*other, f.unbilled, QStringLiteral("R-2026-020"), QDate(2026, 11, 30));
    };
    if (deleting) {
        // Answers the delete question with Yes and runs the billing along with the answer, so the
        // entry is billed between the question and the delete.
        f.env.dialogs().scriptAnswer(Answer::Yes, billByOther);
        f.trigger(f.list->PMenu_Time(), "Zeiterfassunglschen1");
        // The question comes first, then the lock text, and the row stays in dm.Time.
        QCOMPARE(f.messages(), (QStringList{"Soll die ausgewählte Zeiterfassung wirklich gelöscht "
                                            "werden?",
                                            locked}));
        QCOMPARE(f.dm.Time.recordCount(), 2);
    } else {
        f.trigger(f.list->PMenu_Time(), "Zeiterfassungbearbeiten1");
        QVERIFY(f.shown());
        f.typeInto("DBLUEdit1", QStringLiteral("Umbenannt"));
        // The billing lands after the editor opened and the text was typed, so only the save
        // itself can notice it.
        billByOther();
        f.save();
        QCOMPARE(f.messages(), QStringList{locked});
        // The editor stays open with the typed title; cancel then closes it.
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.text("DBLUEdit1"), QStringLiteral("Umbenannt"));
        f.cancel();
        QVERIFY(!f.form->isVisible());
    }
    QCOMPARE(f.entryCount(), 2);
    QCOMPARE(f.storedTitle(f.unbilled), QStringLiteral("Offen"));
    // The other user's number is stored while the title stays Offen, so the billing went in and
    // the edit did not.
    QCOMPARE(f.entry(f.unbilled)->fieldByName(QStringLiteral("RechnungNr")).asString(),
             QStringLiteral("R-2026-020"));
    QCOMPARE(f.projectTotal(), total);
}

// Billing one entry locks no other: the unbilled one is edited and deleted as ever.
void BilledTimeTest::unbilledEntriesStayFree() {
    BilledFixture f;
    QVERIFY(f.startList());
    f.select(f.unbilled);
    f.trigger(f.list->PMenu_Time(), "Zeiterfassungbearbeiten1");
    QVERIFY(f.shown());
    f.typeInto("DBLUEdit1", QStringLiteral("Umbenannt"));
    f.save();
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.storedTitle(f.unbilled), QStringLiteral("Umbenannt"));
    // One Yes is queued for the delete question; the count dropping from two to one shows the
    // unbilled entry was removed.
    f.env.dialogs().scriptAnswers({Answer::Yes});
    f.trigger(f.list->PMenu_Time(), "Zeiterfassunglschen1");
    QCOMPARE(f.entryCount(), 1);
    QCOMPARE(f.messages(),
             QStringList{"Soll die ausgewählte Zeiterfassung wirklich gelöscht werden?"});
}

void BilledTimeTest::taskWithBilledTimeStays_data() {
    QTest::addColumn<bool>("meanwhile");
    QTest::newRow("billed before") << false;
    QTest::newRow("billed while the question stood") << true;
}

// A task holding billed time is not deleted; the other tasks are.
void BilledTimeTest::taskWithBilledTimeStays() {
    QFETCH(bool, meanwhile);
    BilledFixture f;
    QVERIFY(f.startList());
    // An unbilled entry on Umsetzung, which the meanwhile row bills once the question is answered.
    const int later = f.addEntry(f.umsetzung, 0.1, QStringLiteral("Später"));
    TForm5 editor(f.dm, &f.mainWindow);
    TaskList tasks(f.dm, &f.mainWindow);
    tasks.setEditor(&editor);
    tasks.enter();
    // Billed before: Entwurf, which holds the billed entry from startList. Meanwhile: Umsetzung,
    // whose entry is billed only during the question.
    const int task = meanwhile ? f.umsetzung : f.entwurf;
    Dataset& rows = f.dm.Aufgaben;
    // Places dm.Aufgaben on the chosen task before the delete action is fired.
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (rows.value(row, rows.fieldIndex("Anr")).toInt() == task)
            rows.moveTo(row);
    }
    QCOMPARE(rows.fieldByName("Anr").asInteger(), task);

    if (meanwhile)
        f.env.dialogs().scriptAnswer(Answer::Yes, [&] {
            auto other = f.otherUser();
            f.bill(*other, later, QStringLiteral("R-2026-014"), QDate(2026, 11, 30));
        });
    f.trigger(tasks.PMenu_ToDos(), "Aufgabelschen1");
    const QString refused =
        QStringLiteral("Die Aufgabe '%1' enthält abgerechnete Zeiten (Rechnung R-2026-014 vom "
                       "30.11.2026) und kann nicht gelöscht werden.")
            .arg(meanwhile ? "Umsetzung" : "Entwurf");
    QCOMPARE(f.messages().last(), refused);
    // Billed before: the refusal comes without a question. Meanwhile: the question, then the
    // refusal.
    QCOMPARE(f.messages().size(), meanwhile ? 2 : 1);
    QCOMPARE(f.stored("Select * From Aufgaben where Anr=" + QString::number(task))->recordCount(),
             1);
    // The task is still stored, and dm.Aufgaben is still on it.
    QCOMPARE(rows.fieldByName("Anr").asInteger(), task);

    // A task without billed time goes as ever.
    if (!meanwhile) {
        // Umsetzung holds only unbilled time in this row, so after a Yes it is removed from the
        // database.
        for (int row = 0; row < rows.recordCount(); ++row) {
            if (rows.value(row, rows.fieldIndex("Anr")).toInt() == f.umsetzung)
                rows.moveTo(row);
        }
        f.env.dialogs().scriptAnswers({Answer::Yes});
        f.trigger(tasks.PMenu_ToDos(), "Aufgabelschen1");
        QCOMPARE(f.stored("Select * From Aufgaben where Anr=" + QString::number(f.umsetzung))
                     ->recordCount(),
                 0);
    }
}

void BilledTimeTest::projectWithBilledTimeStays_data() {
    QTest::addColumn<bool>("meanwhile");
    QTest::newRow("billed before") << false;
    QTest::newRow("billed while the question stood") << true;
}

// A project holding billed time keeps its rows and its documents.
void BilledTimeTest::projectWithBilledTimeStays() {
    QFETCH(bool, meanwhile);
    BilledFixture f;
    // start rather than startList: only the entry added here exists, so entryCount is 1 before and
    // after.
    QVERIFY(f.start());
    const int entry = f.addEntry(0, 0.5, QStringLiteral("Offen"));
    // Billed before through the fixture's connection; otherwise another user bills it once the
    // deletion question is answered.
    if (!meanwhile)
        f.bill(f.dm.ADOConnection1, entry, QStringLiteral("R-2026-014"), QDate(2026, 11, 30));
    // A documents folder under the database folder, named by the project number, which must still
    // exist afterwards.
    QVERIFY(QDir().mkpath(f.env.databaseFolder() + QString::number(f.project) + "/Verträge"));
    f.dm.setFirstShow(false);
    TPRDelete window(&f.mainWindow);
    ProjectDeletion::Parts parts;
    parts.dm = &f.dm;
    parts.window = &window;
    // documentsRoot returns the folder the Verträge folder was made under, and rerunList reopens
    // dm.Projekte.
    parts.documentsRoot = [&f] { return f.env.databaseFolder(); };
    parts.rerunList = [&f] {
        f.dm.Projekte.close();
        f.dm.Projekte.open();
    };
    ProjectDeletion deletion(parts);
    if (meanwhile)
        f.env.dialogs().scriptAnswer(Answer::Yes, [&] {
            auto other = f.otherUser();
            f.bill(*other, entry, QStringLiteral("R-2026-014"), QDate(2026, 11, 30));
        });
    runGuarded([&] { deletion.run(); });
    QCOMPARE(f.messages().last(),
             QStringLiteral("Das Projekt 'Haus 'Süd'' enthält abgerechnete Zeiten (Rechnung "
                            "R-2026-014 vom 30.11.2026) und kann nicht gelöscht werden."));
    // One message when billed before; two, question and refusal, when billed meanwhile.
    QCOMPARE(f.messages().size(), meanwhile ? 2 : 1);
    QCOMPARE(
        f.stored("Select * From Projects where Nr=" + QString::number(f.project))->recordCount(),
        1);
    // All three tasks remain, the done Abnahme included.
    QCOMPARE(f.stored("Select * From Aufgaben where AProjectnr=" + QString::number(f.project))
                 ->recordCount(),
             3);
    QCOMPARE(f.entryCount(), 1);
    // The documents folder survives, the project list still holds its one row, and the deletion
    // window is not visible.
    QVERIFY(QFileInfo(f.env.databaseFolder() + QString::number(f.project) + "/Verträge").isDir());
    QCOMPARE(f.dm.Projekte.recordCount(), 1);
    QVERIFY(!window.isVisible());
}

ORBENTA_TEST_MAIN(BilledTimeTest)
#include "tst_billedtime.moc"
