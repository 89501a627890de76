/*
 * Tests billing against a fresh database per test. The `BillingDb` fixture writes clients,
 * projects, tasks, entries and options as plain SQL, then drives `BillingService` through its
 * usual order of calls. First `statement` reads a period, then `markBilled` writes that statement,
 * and `takeBack` undoes it. Other tests check `ProjectValue` and `EffortTotals`, which keep a
 * project's `Leistungswert` in step with its entries. Each check is traced from stored minutes,
 * rounding and rates to the exact amounts in cents.
 */
#include "billing/billingservice.h"
#include "billing/money.h"
#include "billing/projectvalue.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "testsupport.h"
#include "timerec/efforttotals.h"

#include <QCoreApplication>
#include <QTest>

// Billing on a database: the rates and rounding found for each entry, the statement of a
// period, marking it billed and taking that back, invoice numbers, and the value of a project's
// time kept with the effort totals.
class TestBilling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rateOfEntry_data();
    void rateOfEntry();
    void clientRowOfName_data();
    void clientRowOfName();
    void statementHoldsBillableUnbilledEntriesOfPeriod();
    void sumsExactOverManyLines();
    void billingWritesExactlyTheStatementsEntries();
    void billingRefused();
    void numberTakenAtTheSameMoment();
    void statementChangedMeanwhileIsRefused();
    void failedBillingStoresNothing();
    void takingBackMakesEntriesBillableAgain();
    void invoiceNumberContinuesAfterHighestUsed();
    void projectValueKeptWithEffortTotals();
    void projectValueRecomputedWhenRatesChange();
};

namespace {

// Seventeen significant digits let a day number in `double` go into SQL text and read back as the
// same value, so stored dates and efforts match exactly.
QString sqlNumber(double value) {
    return QString::number(value, 'g', 17);
}
// Rates and amounts are given with a decimal comma, as the tests and `toText()` write them. An
// empty text becomes SQL `null`, which is how "no rate set" is stored.
QString sqlAmount(const QString& germanAmount) {
    return germanAmount.isEmpty()
               ? QStringLiteral("null")
               : QString(germanAmount).replace(QLatin1Char(','), QLatin1Char('.'));
}
// Dates are stored as day numbers, with the time of day as the fraction. This gives the whole day
// at midnight.
double day(int y, int m, int d) {
    return DateTimeValue::fromDate(QDate(y, m, d));
}

// A fresh database with a connection, and the rows billing reads written as plain SQL.
struct BillingDb {
    // Members are built in this order: the environment, then the data module, its connection, and
    // a service on that connection. `connection` and `service` depend on the members before them,
    // so they must stay declared after them.
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    Connection& connection = dm.ADOConnection1;
    BillingService service{connection};

    // The data module gets its database only here, after all members exist.
    BillingDb() { env.connectDataModule(dm); }

    // Reads the highest key in the table as the key of the row just inserted. This works because
    // each helper calls it straight after its own insert.
    int lastKey(const QString& table, const QString& key) {
        Statement row(connection, QStringLiteral("select max(%1) from %2").arg(key, table),
                      QStringLiteral("Test"));
        row.step();
        return int(row.integer(0));
    }
    // Gives the first column of the first row as text. With no row at all it returns a marker, so
    // a missing row differs from a row whose value is empty.
    QString value(const QString& sql) {
        Dataset query(connection, QStringLiteral("Read"));
        query.setSql(sql);
        query.open();
        return query.isEmpty() ? QStringLiteral("<keine Zeile>") : query.field(0).asString();
    }
    // `rundung` is the rounding interval in minutes, with 0 for none. `art` is the rounding kind:
    // the tests show 0 rounding up (7 → 15) and 1 rounding to the nearest interval (8 → 15, 52 →
    // 45).
    int addClient(const QString& name, const QString& rate, int rundung = 0, int art = 0,
                  bool deleted = false) {
        connection.execute(
            QStringLiteral("insert into Auftraggeber (Bezeichnung, StrasseNr, PLZ, Ort, "
                           "Stundensatz, Rundung, RundungArt, del) values ('%1', 'Hauptstr. 1', "
                           "'12345', 'Musterstadt', %2, %3, %4, %5)")
                .arg(name, sqlAmount(rate))
                .arg(rundung)
                .arg(art)
                .arg(deleted ? QStringLiteral("true") : QStringLiteral("false")));
        // Returns the new client's ID. `clientRowOfName` relies on these IDs rising in insert
        // order.
        return lastKey(QStringLiteral("Auftraggeber"), QStringLiteral("ID"));
    }
    // A project names its client by text in `Auftraggeber`, not by ID. Its number is always "P-"
    // plus its title, and an empty budget is stored as null.
    int addProject(const QString& title, const QString& client, const QString& rate,
                   const QString& budget = {}) {
        connection.execute(QStringLiteral("insert into Projects (Bezeichnung, Pojektnummer, "
                                          "Auftraggeber, Stundensatz, Budget, Archiv) values "
                                          "('%1', 'P-%1', '%2', %3, %4, 0)")
                               .arg(title, client, sqlAmount(rate), sqlAmount(budget)));
        return lastKey(QStringLiteral("Projects"), QStringLiteral("Nr"));
    }
    int addTask(int project, const QString& title, const QString& rate) {
        connection.execute(QStringLiteral("insert into Aufgaben (AProjectnr, ABezeichnung, "
                                          "AStundensatz) values (%1, '%2', %3)")
                               .arg(project)
                               .arg(title, sqlAmount(rate)));
        // An empty task rate is stored as null, so the project's or client's rate applies.
        return lastKey(QStringLiteral("Aufgaben"), QStringLiteral("Anr"));
    }
    // An entry on that day from `startMinute` after midnight lasting `seconds`.
    int addEntry(int project, int task, double date, int startMinute, qint64 seconds,
                 const QString& title = QStringLiteral("Arbeit"), bool billable = true) {
        // The start is a fraction of a day: minute 540 gives 0.375, which is 09:00. The end adds
        // `seconds / 86400`, so 7 × 60 seconds ends 420/86400 of a day later.
        const double start = startMinute / 1440.0;
        const double end = start + double(seconds) / 86400;
        // Task 0 stores null for both the task ID and the task title; otherwise the title is
        // copied from the task by subquery. A start of 0 stores no start time. The end time is
        // only the fraction of `end`, and the end date is the same as the start date. `Aufwand` is
        // the length in days.
        connection.execute(
            QStringLiteral("insert into PRZeiten (PRID, AID, ABezeichnung, Bezeichnung, "
                           "Bearbeiter, VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, Aufwand, "
                           "Abrechenbar) values (%1, %2, %3, '%4', 'Anna Schmidt', %5, %6, %5, "
                           "%7, %8, %9)")
                .arg(project)
                .arg(task == 0 ? QStringLiteral("null") : QString::number(task))
                .arg(task == 0 ? QStringLiteral("null")
                               : QStringLiteral("(select ABezeichnung from Aufgaben where Anr=%1)")
                                     .arg(task))
                .arg(title, sqlNumber(date), start == 0 ? QStringLiteral("null") : sqlNumber(start),
                     sqlNumber(end - std::floor(end)), sqlNumber((date + end) - (date + start)),
                     billable ? QStringLiteral("true") : QStringLiteral("false")));
        // The entry's own ID, compared by the tests with the IDs of statement lines.
        return lastKey(QStringLiteral("PRZeiten"), QStringLiteral("ID"));
    }
    // Writes the single options row: the VAT rate, and optionally the invoice number pattern,
    // stored as null when empty. The sender text ends in two empty lines, which `senderLines()` is
    // expected to leave out.
    void setOptions(const QString& vat, const QString& pattern = {}) {
        connection.execute(
            QStringLiteral("insert into Optionen (ARefresh, Tabstop, FarbSchema, "
                           "MwStSatz, Absender, RechnungMuster) values (0, 4, 0, "
                           "%1, 'Eva Frei\nAm Markt 2\n\n', %2)")
                .arg(sqlAmount(vat), pattern.isEmpty()
                                         ? QStringLiteral("null")
                                         : QLatin1Char('\'') + pattern + QLatin1Char('\'')));
    }
    // The entry IDs of the statement, in the order the statement lists them.
    QList<int> ids(const BillingStatement& statement) {
        QList<int> result;
        for (const BillingLine& line : statement.lines)
            result << line.entryId;
        return result;
    }
    // The six columns that billing fills, as text, in this fixed order: billing ID, invoice
    // number, invoice date, billed minutes, rate and amount. Null columns read as empty strings,
    // so an unbilled entry gives six empty values.
    QStringList billedColumns(int entry) {
        Dataset row(connection, QStringLiteral("Read"));
        row.setSql(QStringLiteral("select * from PRZeiten where ID=") + QString::number(entry));
        row.open();
        QStringList values;
        for (const char* column :
             {"AbrechnungID", "RechnungNr", "RechnungDatum", "AbrMinuten", "AbrSatz", "AbrBetrag"})
            values << row.fieldByName(QLatin1String(column)).asString();
        return values;
    }
};

} // namespace

// The most specific rate set applies; the rounding is the client's.
void TestBilling::rateOfEntry_data() {
    // An empty rate column means no rate is set at that level. `withTask` decides whether the
    // entry names the task at all.
    QTest::addColumn<QString>("taskRate");
    QTest::addColumn<QString>("projectRate");
    QTest::addColumn<QString>("clientRate");
    QTest::addColumn<bool>("withTask");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("amount");
    // 7 minutes rounded up to 15, at the task's 96: 96 × 15 / 60 = 24.
    QTest::newRow("Aufgabe") << "96"
                             << "80"
                             << "60" << true << "96"
                             << "24";
    QTest::newRow("Aufgabe ohne Satz: Projekt") << ""
                                                << "80"
                                                << "60" << true << "80"
                                                << "20";
    // Without a task on the entry, the task's rate is ignored even though it is set.
    QTest::newRow("ohne Aufgabe: Projekt") << "96"
                                           << "80"
                                           << "60" << false << "80"
                                           << "20";
    // 60,5 × 15 / 60 = 15,125, rounded half up to the cent: 15,13.
    QTest::newRow("Auftraggeber") << ""
                                  << ""
                                  << "60,5" << true << "60,5"
                                  << "15,13";
    // With no rate anywhere the line has no rate and an amount of 0, and it is counted by
    // `linesWithoutRate()`.
    QTest::newRow("nirgends") << ""
                              << ""
                              << "" << true << ""
                              << "0";
}

void TestBilling::rateOfEntry() {
    QFETCH(QString, taskRate);
    QFETCH(QString, projectRate);
    QFETCH(QString, clientRate);
    QFETCH(bool, withTask);
    QFETCH(QString, rate);
    QFETCH(QString, amount);
    BillingDb db;
    // 7 minutes, rounded up to a quarter of an hour by the client.
    db.addClient("Meyer GmbH", clientRate, 15, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", projectRate);
    const int task = db.addTask(project, "Entwurf", taskRate);
    // The entry is placed at 09:00 on a day inside the statement's period.
    const int entry = db.addEntry(project, withTask ? task : 0, day(2026, 11, 3), 540, 7 * 60);

    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));
    QCOMPARE(statement.lines.size(), 1);
    const BillingLine& line = statement.lines.first();
    QCOMPARE(line.entryId, entry);
    QCOMPARE(line.roundedMinutes, 15);
    QCOMPARE(line.rate ? line.rate->toText() : QString(), rate);
    QCOMPARE(line.amount.toText(), amount);
    // Exactly the line without a rate is counted, and none otherwise.
    QCOMPARE(statement.linesWithoutRate(), rate.isEmpty() ? 1 : 0);
    // The raw effort stays as stored: seven minutes.
    QCOMPARE(EffortRounding::effortSeconds(line.effortDays), qint64(420));
    Dataset stored(db.connection, "Read");
    stored.setSql("select Aufwand from PRZeiten where ID=" + QString::number(entry));
    stored.open();
    // The line carries the stored effort unchanged, while only `roundedMinutes` holds the
    // rounding.
    QCOMPARE(stored.field(0).asDateTime(), line.effortDays);
    // Reading a statement writes nothing: the billed minutes stay null until `markBilled`.
    QCOMPARE(db.value("select AbrMinuten from PRZeiten where ID=" + QString::number(entry)),
             QString());
}

// Which row of Auftraggeber is the project's client: deleted rows count, of several the lowest
// ID not deleted, else the lowest ID.
void TestBilling::clientRowOfName_data() {
    // Each row is "rate/deleted", inserted in ID order after an unrelated client "Andere", so its
    // ID is never the lowest.
    QTest::addColumn<QStringList>("rows"); // "rate/deleted" in ID order
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("interval");
    QTest::newRow("eine Zeile") << QStringList({"70/0"}) << "70" << 1;
    QTest::newRow("gelöschte zählt") << QStringList({"70/1"}) << "70" << 1;
    QTest::newRow("niedrigste nicht gelöschte")
        << QStringList({"70/1", "80/0", "90/0"}) << "80" << 2;
    QTest::newRow("alle gelöscht: niedrigste") << QStringList({"70/1", "80/1"}) << "70" << 1;
    // With no row of that name the client is not found, yet its name is still the project's text.
    // The interval is then 0 and the line has no rate.
    QTest::newRow("keine Zeile") << QStringList() << "" << 0;
}

void TestBilling::clientRowOfName() {
    QFETCH(QStringList, rows);
    QFETCH(QString, rate);
    QFETCH(int, interval);
    BillingDb db;
    // The unrelated client has rate 999 and interval 60, so picking it by mistake would show in
    // both checks.
    db.addClient("Andere", "999", 60, 0);
    int rowNumber = 0;
    for (const QString& row : rows) {
        const QStringList parts = row.split('/');
        // The row's number as its rounding interval, to see which row was taken.
        db.addClient("Meyer GmbH", parts[0], ++rowNumber, 0, parts[1] == "1");
    }
    // The project has no rate, so the line's rate can only come from the chosen client row.
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    // One hour, so the line exists in every case and only its rate changes.
    db.addEntry(project, 0, day(2026, 11, 3), 540, 60 * 60);
    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 3), QDate(2026, 11, 3));
    QCOMPARE(statement.client.found, !rows.isEmpty());
    QCOMPARE(statement.client.name, QString("Meyer GmbH"));
    QCOMPARE(statement.client.rounding.intervalMinutes, interval);
    QCOMPARE(statement.lines.size(), 1);
    QCOMPARE(statement.lines.first().rate ? statement.lines.first().rate->toText() : QString(),
             rate);
}

// Only entries that are billable, unbilled, of this project and dated inside the period, both ends
// included, may appear. Each other entry breaks exactly one of these rules.
void TestBilling::statementHoldsBillableUnbilledEntriesOfPeriod() {
    BillingDb db;
    // VAT of 7 percent, so this statement does not use the 19 percent the other tests get with no
    // options row.
    db.setOptions("7");
    db.addClient("Meyer GmbH", "60", 0, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    const int other = db.addProject("Anbau", "Meyer GmbH", "");
    const int task = db.addTask(project, "Entwurf", "");
    db.addEntry(project, 0, day(2026, 10, 31), 600, 3600, "vorher");
    // 20:00 on the period's last day, one hour.
    const int lastDayLate = db.addEntry(project, 0, day(2026, 11, 30), 1200, 3600, "spät");
    const int firstDay = db.addEntry(project, task, day(2026, 11, 1), 480, 1800, "");
    // Midnight on the same last day, so it has no stored start time. It is listed before the 20:00
    // entry.
    const int lastDayEarly = db.addEntry(project, 0, day(2026, 11, 30), 0, 90 * 60, "früh");
    db.addEntry(project, 0, day(2026, 12, 1), 0, 3600, "danach");
    db.addEntry(project, 0, day(2026, 11, 10), 600, 3600, "intern", false);
    const int billed = db.addEntry(project, 0, day(2026, 11, 11), 600, 3600, "schon");
    // Marked as billed by writing the billing columns directly, without a billing row.
    db.connection.execute("update PRZeiten set AbrechnungID=99, RechnungNr='R-1' where ID=" +
                          QString::number(billed));
    db.addEntry(other, 0, day(2026, 11, 12), 600, 3600, "anderes Projekt");

    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));
    // Sorted by date and then by start time, not by ID or insert order.
    QCOMPARE(db.ids(statement), QList<int>({firstDay, lastDayEarly, lastDayLate}));
    // Without a title of its own the entry shows its task's.
    QCOMPARE(statement.lines[0].description, QString("Entwurf"));
    QCOMPARE(statement.lines[1].description, QString("früh"));
    QCOMPARE(statement.lines[1].person, QString("Anna Schmidt"));
    QCOMPARE(DateTimeValue::shortDateText(statement.lines[1].date), QString("30.11.2026"));
    // No rounding is set for the client, so 90 minutes stay 90.
    QCOMPARE(statement.lines[1].roundedMinutes, 90);
    QCOMPARE(statement.projectTitle, QString("Umbau"));
    QCOMPARE(statement.projectNumber, QString("P-Umbau"));
    // The address is the name, the street, then the postcode and town joined on one line.
    QCOMPARE(statement.client.addressLines(),
             QStringList({"Meyer GmbH", "Hauptstr. 1", "12345 Musterstadt"}));
    // 30 + 90 + 60 minutes = 3 hours at 60 gives 180; 7 percent of that is 12,6, so the gross is
    // 192,6.
    QCOMPARE(statement.net.toText(), "180");
    QCOMPARE(statement.vatPercent.toText(), "7");
    QCOMPARE(statement.vat.toText(), "12,6");
    QCOMPARE(statement.gross.toText(), "192,6");
    // The sender's lines come back without the trailing empty lines.
    QCOMPARE(db.service.senderLines(), QStringList({"Eva Frei", "Am Markt 2"}));

    // A period the wrong way round holds nothing.
    QVERIFY(db.service.statement(project, QDate(2026, 11, 30), QDate(2026, 11, 1)).isEmpty());
}

// Many lines of odd minutes and rates: each line to the cent, the sums from the rounded lines.
void TestBilling::sumsExactOverManyLines() {
    // No rounding, so each line's minutes come straight from its effort.
    BillingDb db;
    db.addClient("Meyer GmbH", "77,77", 0, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    // The first slot stands for entries without a task, which use the client's 77,77. The others
    // are task rates with up to four decimals.
    const QStringList rates = {"", "93,17", "0,3333", "101,01", "47,5"};
    QList<int> tasks = {0};
    for (int i = 1; i < rates.size(); ++i)
        tasks << db.addTask(project, "T" + QString::number(i), rates[i]);
    {
        // One transaction for all 997 inserts, committed once before the statement is read.
        WriteTransaction write(db.connection);
        // Entry `i` cycles through the five rate slots and all thirty days of November. Each lasts
        // 1 to 113 whole minutes, plus 30 seconds for every third entry.
        for (int i = 0; i < 997; ++i)
            db.addEntry(project, tasks[i % tasks.size()], day(2026, 11, 1 + i % 30), 0,
                        60 * (1 + (i * 37) % 113) + (i % 3 == 0 ? 30 : 0));
        write.commit();
    }
    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));
    QCOMPARE(statement.lines.size(), 997);

    // The same in whole cents, by hand: minutes x rate in ten-thousandths / 60, half up.
    qint64 cents = 0;
    double floatSum = 0;
    for (const BillingLine& line : statement.lines) {
        // `scaled()` holds the rate in ten-thousandths: 47,5 gives 475000.
        const qint64 rate = line.rate->scaled();
        // Minutes × rate in ten-thousandths, divided by 60 and by 100, gives cents; adding half of
        // 6000 rounds half up. For 90 minutes at 47,5: (90 × 475000 + 3000) / 6000 = 7125 cents,
        // which is 71,25.
        const qint64 lineCents = (line.roundedMinutes * rate + 3000) / 6000;
        // An amount's `scaled()` is also in ten-thousandths, so one cent is 100.
        QCOMPARE(line.amount.scaled(), lineCents * 100);
        cents += lineCents;
        floatSum += line.roundedMinutes * line.rate->toDouble() / 60;
    }
    QCOMPARE(statement.net.scaled(), cents * 100);
    // With no options row the VAT is 19 percent of the net in cents, rounded half up: 10000 cents
    // give 1900.
    QCOMPARE(statement.vat.scaled(), (cents * 19 + 50) / 100 * 100);
    QCOMPARE(statement.gross, statement.net + statement.vat);
    // What adding up the unrounded amounts in floating point would have given differs.
    QVERIFY(qRound64(floatSum * 100) != cents);
}

void TestBilling::billingWritesExactlyTheStatementsEntries() {
    // The client rounds up to quarter hours at 80.
    BillingDb db;
    db.addClient("Meyer GmbH", "80", 15, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    // 7 minutes round up to 15 at 80, giving 20.
    const int a = db.addEntry(project, 0, day(2026, 11, 2), 540, 7 * 60);
    // 50 minutes round up to 60, giving 80. Net 100, VAT 19 and gross 119.
    const int b = db.addEntry(project, 0, day(2026, 11, 3), 540, 50 * 60);
    const int later = db.addEntry(project, 0, day(2026, 12, 1), 540, 60 * 60);
    const int intern = db.addEntry(project, 0, day(2026, 11, 4), 540, 60 * 60, "intern", false);

    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));
    QCOMPARE(statement.gross.toText(), "119");
    // `markBilled` returns the new billing's ID, which is written into each billed entry.
    const int billing = db.service.markBilled(statement, "R-2026-014", QDate(2026, 11, 30));
    QVERIFY(billing > 0);

    QCOMPARE(db.billedColumns(a),
             QStringList({QString::number(billing), "R-2026-014", "30.11.2026", "15", "80", "20"}));
    QCOMPARE(db.billedColumns(b),
             QStringList({QString::number(billing), "R-2026-014", "30.11.2026", "60", "80", "80"}));
    // Entries outside the period and those not billable keep all six columns empty.
    for (const int untouched : {later, intern})
        QCOMPARE(db.billedColumns(untouched), QStringList({"", "", "", "", "", ""}));

    const QList<Billing> billings = db.service.billings(project);
    QCOMPARE(billings.size(), 1);
    QCOMPARE(billings[0].id, billing);
    QCOMPARE(billings[0].invoiceNumber, QString("R-2026-014"));
    QCOMPARE(billings[0].invoiceDate, QDate(2026, 11, 30));
    // The billing keeps the statement's period, not the dates of its first and last entries.
    QCOMPARE(billings[0].from, QDate(2026, 11, 1));
    QCOMPARE(billings[0].to, QDate(2026, 11, 30));
    QCOMPARE(billings[0].projectTitle, QString("Umbau"));
    QCOMPARE(billings[0].net.toText() + "/" + billings[0].vatPercent.toText() + "/" +
                 billings[0].vat.toText() + "/" + billings[0].gross.toText(),
             QString("100/19/19/119"));
    QCOMPARE(billings[0].entryCount, 2);
    // `billings(0)` also finds this billing, while a project number with no billings gives none.
    QCOMPARE(db.service.billings(0).size(), 1);
    QVERIFY(db.service.billings(project + 100).isEmpty());
    // The entry's invoice text joins the invoice number and invoice date.
    QCOMPARE(db.service.invoiceOfEntry(a)->text(), QString("Rechnung R-2026-014 vom 30.11.2026"));
    QVERIFY(!db.service.invoiceOfEntry(later));
    QCOMPARE(db.service.invoiceInProject(project)->invoiceNumber, QString("R-2026-014"));

    // The same period again finds nothing to bill.
    const BillingStatement again =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));
    // Once billed, the entries leave the statement for the same period.
    QVERIFY(again.isEmpty());
    // An empty statement is refused with a message, and the count below shows that no second
    // billing row was written.
    try {
        db.service.markBilled(again, "R-2026-015", QDate(2026, 11, 30));
        QFAIL("an empty statement was billed");
    } catch (const BillingRefused& e) {
        QCOMPARE(e.message(), QString("Im gewählten Zeitraum gibt es keine abrechenbaren Zeiten."));
    }
    QCOMPARE(db.value("select count(*) from Abrechnungen"), QString("1"));
}

void TestBilling::billingRefused() {
    BillingDb db;
    db.addClient("Meyer GmbH", "80", 0, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    // The other project is billed first so that "R-2026-001" is already taken.
    const int other = db.addProject("Anbau", "Meyer GmbH", "");
    db.addEntry(project, 0, day(2026, 11, 2), 540, 3600);
    db.addEntry(other, 0, day(2026, 11, 2), 540, 3600);
    db.service.markBilled(db.service.statement(other, QDate(2026, 11, 1), QDate(2026, 11, 30)),
                          "R-2026-001", QDate(2026, 11, 30));
    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));

    struct Case {
        QString number;
        QDate date;
        QString message;
    };
    // Each case is refused before anything is written: a number already used, a number of spaces
    // only, and an invalid date.
    const QList<Case> cases = {
        {"R-2026-001", QDate(2026, 11, 30),
         "Die Rechnungsnummer 'R-2026-001' ist bereits vergeben."},
        {"  ", QDate(2026, 11, 30), "Bitte geben Sie eine Rechnungsnummer ein."},
        {"R-2026-002", QDate(), "Bitte geben Sie ein gültiges Rechnungsdatum ein."},
    };
    for (const Case& refused : cases) {
        try {
            db.service.markBilled(statement, refused.number, refused.date);
            QFAIL(qPrintable("billed as " + refused.number));
        } catch (const BillingRefused& e) {
            QCOMPARE(e.message(), refused.message);
        }
    }
    // Still only the other project's billing and its single entry.
    QCOMPARE(db.value("select count(*) from Abrechnungen"), QString("1"));
    QCOMPARE(db.value("select count(*) from PRZeiten where AbrechnungID is not null"),
             QString("1"));
}

// Another session takes the same invoice number between this billing's check and its insert
// (its trigger stands in for that moment, which one thread cannot reach otherwise): the unique
// index refuses this billing with the message of a used number, and nothing of it is stored.
void TestBilling::numberTakenAtTheSameMoment() {
    BillingDb db;
    db.addClient("Meyer GmbH", "80", 0, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    db.addEntry(project, 0, day(2026, 11, 2), 540, 3600);
    // A second connection to the same database; the trigger it creates applies to every
    // connection.
    Connection other;
    other.setConnectionString(db.env.connectionString());
    other.open();
    // On a server, PostgreSQL needs a trigger function in plpgsql; the other branch writes the
    // trigger body inline. Both trigger bodies insert a row for project 0 with the same invoice
    // number.
    if (OrbentaTest::onServer()) {
        // The condition `PRID <> 0` stops the trigger's own insert from firing the trigger again.
        other.execute("CREATE FUNCTION other_billing() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                      "IF NEW.PRID <> 0 THEN INSERT INTO Abrechnungen (PRID, RechnungNr) VALUES "
                      "(0, NEW.RechnungNr); END IF; RETURN NEW; END$$");
        other.execute("CREATE TRIGGER other_billing BEFORE INSERT ON Abrechnungen FOR EACH ROW "
                      "EXECUTE FUNCTION other_billing()");
    } else {
        other.execute("CREATE TRIGGER other_billing BEFORE INSERT ON Abrechnungen WHEN NEW.PRID "
                      "<> 0 BEGIN INSERT INTO Abrechnungen (PRID, RechnungNr) VALUES (0, "
                      "NEW.RechnungNr); END");
    }
    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));
    try {
        db.service.markBilled(statement, "R-2026-007", QDate(2026, 11, 30));
        QFAIL("an invoice number was given twice");
    } catch (const BillingRefused& e) {
        QCOMPARE(e.message(), QString("Die Rechnungsnummer 'R-2026-007' ist bereits vergeben."));
    }
    // The trigger's row is gone as well, so the rejected insert and everything before it were
    // rolled back together.
    QCOMPARE(db.value("select count(*) from Abrechnungen"), QString("0"));
    QCOMPARE(db.value("select count(*) from PRZeiten where AbrechnungID is not null"),
             QString("0"));
}

// Another user adds, changes or bills an entry of the period after the statement was read.
void TestBilling::statementChangedMeanwhileIsRefused() {
    BillingDb db;
    db.addClient("Meyer GmbH", "80", 0, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    const int entry = db.addEntry(project, 0, day(2026, 11, 2), 540, 3600);
    const QDate from(2026, 11, 1), to(2026, 11, 30);
    // The message that a refused, changed statement is expected to give.
    const QString reload = "Die abrechenbaren Zeiten wurden inzwischen von einem anderen Benutzer "
                           "geändert. Bitte laden Sie die Abrechnung neu.";

    Connection other;
    other.setConnectionString(db.env.connectionString());
    other.open();
    // A new entry in the period, a changed effort, and a changed project rate. Each one changes
    // what the statement would have billed. `%1` is the project and `%2` the entry's date.
    const QStringList changes = {
        "insert into PRZeiten (PRID, VonDatum, Aufwand, Abrechenbar) values (%1, %2, 0.5, true)",
        "update PRZeiten set Aufwand=0.25 where PRID=%1",
        "update Projects set Stundensatz=95 where Nr=%1",
    };
    for (const QString& change : changes) {
        // A fresh statement is read before each change, so only that change makes it stale.
        const BillingStatement statement = db.service.statement(project, from, to);
        // `replace` fills whichever markers a change contains, so the rate change, which has no
        // `%2`, works as well.
        other.execute(QString(change)
                          .replace("%1", QString::number(project))
                          .replace("%2", sqlNumber(day(2026, 11, 5))));
        try {
            db.service.markBilled(statement, "R-2026-001", QDate(2026, 11, 30));
            QFAIL(qPrintable("billed after: " + change));
        } catch (const BillingRefused& e) {
            QCOMPARE(e.message(), reload);
        }
        // After each refusal, no billing and no marked entry exist.
        QCOMPARE(db.value("select count(*) from Abrechnungen"), QString("0"));
        QCOMPARE(db.value("select count(*) from PRZeiten where AbrechnungID is not null"),
                 QString("0"));
    }

    // Billed by the other user meanwhile: never billed twice.
    const BillingStatement mine = db.service.statement(project, from, to);
    // The other connection reads and bills the same period itself.
    BillingService(other).markBilled(BillingService(other).statement(project, from, to),
                                     "R-2026-001", QDate(2026, 11, 30));
    try {
        db.service.markBilled(mine, "R-2026-002", QDate(2026, 11, 30));
        QFAIL("billed twice");
    } catch (const BillingRefused& e) {
        // The statement is refused as empty rather than as changed, because all its entries are
        // billed now.
        QCOMPARE(e.message(), QString("Im gewählten Zeitraum gibt es keine abrechenbaren Zeiten."));
    }
    // The entry keeps the other user's invoice number.
    QCOMPARE(db.billedColumns(entry)[1], QString("R-2026-001"));
}

// An engine error halfway through leaves neither the billing nor a marked entry behind.
void TestBilling::failedBillingStoresNothing() {
    BillingDb db;
    db.addClient("Meyer GmbH", "80", 0, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    db.addEntry(project, 0, day(2026, 11, 2), 540, 3600);
    db.addEntry(project, 0, day(2026, 11, 3), 540, 1800);
    // Stores the project's value before billing, so the check below shows that the failed billing
    // left it alone.
    ProjectValue::recomputeProject(db.connection, project);
    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 1), QDate(2026, 11, 30));
    // From here on every `UPDATE` of `PRZeiten` fails, so billing fails after its billing row is
    // inserted, while marking the entries.
    OrbentaTest::blockChanges(db.connection, "PRZeiten", "UPDATE");
    try {
        db.service.markBilled(statement, "R-2026-001", QDate(2026, 11, 30));
        QFAIL("billed although the entries could not be marked");
    } catch (const BillingRefused&) {
        // An engine error must come through as `DataError` and not be turned into a refusal.
        QFAIL("refused instead of failing");
    } catch (const DataError& e) {
        QVERIFY2(e.message().contains("gesperrt"), qPrintable(e.message()));
    }
    // Changes are allowed again before the checks and the retry that needs them.
    OrbentaTest::allowChanges(db.connection, "PRZeiten");
    QCOMPARE(db.value("select count(*) from Abrechnungen"), QString("0"));
    QCOMPARE(db.value("select count(*) from PRZeiten where AbrechnungID is not null"),
             QString("0"));
    // One hour plus half an hour at 80 is 120, unchanged.
    QCOMPARE(db.value("select Leistungswert from Projects"), QString("120"));
    // Once the entries can be written again the same statement is billed.
    db.service.markBilled(statement, "R-2026-001", QDate(2026, 11, 30));
    QCOMPARE(db.value("select count(*) from PRZeiten where AbrechnungID is not null"),
             QString("2"));
}

void TestBilling::takingBackMakesEntriesBillableAgain() {
    BillingDb db;
    // Rounding kind 1 goes to the nearest quarter hour.
    db.addClient("Meyer GmbH", "80", 15, 1);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    const int other = db.addProject("Anbau", "Meyer GmbH", "");
    // 8 minutes are nearer 15 than 0, so they round to 15.
    const int a = db.addEntry(project, 0, day(2026, 11, 2), 540, 8 * 60);
    // 52 minutes are nearer 45 than 60, so they round to 45.
    const int b = db.addEntry(project, 0, day(2026, 11, 3), 540, 52 * 60);
    const int otherEntry = db.addEntry(other, 0, day(2026, 11, 3), 540, 60 * 60);
    // The raw efforts of all entries in ID order, compared after taking back.
    const QString efforts = "select Aufwand from PRZeiten order by ID";
    const QString effortBefore = db.value(efforts);
    const QDate from(2026, 11, 1), to(2026, 11, 30);

    const BillingStatement before = db.service.statement(project, from, to);
    const int billing = db.service.markBilled(before, "R-2026-001", QDate(2026, 11, 30));
    db.service.markBilled(db.service.statement(other, from, to), "R-2026-002", QDate(2026, 11, 30));
    // `billings()` without a project lists the billings of all projects.
    QCOMPARE(db.service.billings().size(), 2);

    // Clears all six billing columns of this billing's entries and removes its billing row. The
    // other project's billing stays.
    db.service.takeBack(billing);
    for (const int entry : {a, b})
        QCOMPARE(db.billedColumns(entry), QStringList({"", "", "", "", "", ""}));
    QCOMPARE(db.billedColumns(otherEntry)[1], QString("R-2026-002"));
    QCOMPARE(db.service.billings().size(), 1);
    QCOMPARE(db.service.billings().first().invoiceNumber, QString("R-2026-002"));

    const BillingStatement after = db.service.statement(project, from, to);
    QCOMPARE(db.ids(after), QList<int>({a, b}));
    QCOMPARE(after.lines[0].roundedMinutes, 15);
    QCOMPARE(after.lines[1].roundedMinutes, 45);
    // The same entries, rounded the same way, give the same gross as before billing.
    QCOMPARE(after.gross, before.gross);
    QCOMPARE(db.value(efforts), effortBefore);

    // A second take-back of the same billing is refused with its own message.
    try {
        db.service.takeBack(billing);
        QFAIL("taken back twice");
    } catch (const BillingRefused& e) {
        QCOMPARE(e.message(), QString("Diese Abrechnung gibt es nicht mehr; sie wurde "
                                      "inzwischen zurückgenommen."));
    }
    // Billed again under the number given back.
    QCOMPARE(db.service.proposeInvoiceNumber(QDate(2026, 12, 1)), QString("R-2026-003"));
    // The freed number can be given again.
    db.service.markBilled(after, "R-2026-001", QDate(2026, 12, 1));
    QCOMPARE(db.billedColumns(a)[1], QString("R-2026-001"));
}

void TestBilling::invoiceNumberContinuesAfterHighestUsed() {
    BillingDb db;
    // With no options row the proposal has the form "R-" followed by the year and a three-digit
    // counter.
    QCOMPARE(db.service.proposeInvoiceNumber(QDate(2026, 11, 30)), QString("R-2026-001"));
    // `{JJJJ}` is filled with the year and `{NNNN}` with a four-digit counter.
    db.setOptions("19", "AB-{JJJJ}/{NNNN}");
    QCOMPARE(db.service.invoicePattern(), QString("AB-{JJJJ}/{NNNN}"));
    db.addClient("Meyer GmbH", "80", 0, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "");
    for (const int d : {2, 3, 4})
        db.addEntry(project, 0, day(2026, 11, d), 540, 3600);
    // Bills the single entry of November's day `d`, which is its own one-day period.
    const auto bill = [&](int d, const QString& number) {
        db.service.markBilled(db.service.statement(project, QDate(2026, 11, d), QDate(2026, 11, d)),
                              number, QDate(2026, 11, 30));
    };
    bill(2, "AB-2026/0013");
    // Numbers are used out of order here, so each year keeps its own highest number.
    bill(3, "AB-2025/0040");
    // The invoice date's year picks the counter: 2026 continues after 0013, 2025 after 0040, and
    // 2027, with no number used yet, starts at 0001.
    QCOMPARE(db.service.proposeInvoiceNumber(QDate(2026, 11, 30)), QString("AB-2026/0014"));
    QCOMPARE(db.service.proposeInvoiceNumber(QDate(2025, 12, 30)), QString("AB-2025/0041"));
    QCOMPARE(db.service.proposeInvoiceNumber(QDate(2027, 1, 2)), QString("AB-2027/0001"));
}

// The value of the project's time follows every save and deletion of its entries, in the
// same write as the effort totals, and shows in the open project's row at once.
void TestBilling::projectValueKeptWithEffortTotals() {
    BillingDb db;
    // The client rounds up to quarter hours at 60, with a budget of 1000 on the project.
    db.addClient("Meyer GmbH", "60", 15, 0);
    const int project = db.addProject("Umbau", "Meyer GmbH", "", "1000");
    const int task = db.addTask(project, "Entwurf", "120");
    // The project is open in the data module, so the test can check that its loaded row updates
    // without a reload.
    db.dm.Projekte.setSql("Select * from Projects where Nr=" + QString::number(project));
    db.dm.Projekte.open();
    // `EffortTotals` works on this data module's datasets.
    EffortTotals totals(db.dm);
    Dataset& times = db.dm.Time;
    times.close();
    times.setSql("Select * From PRZeiten where PRID=" + QString::number(project));
    times.open();
    // Appends an entry to the open times dataset and saves it through `totals.store`. That call
    // gets the write to run, the affected task IDs and the project. It returns the new entry's ID.
    const auto save = [&](int aid, double effortDays, bool billable) {
        times.append();
        times.fieldByName("PRID").setAsInteger(project);
        if (aid != 0)
            times.fieldByName("AID").setAsInteger(aid);
        times.fieldByName("VonDatum").setAsDateTime(day(2026, 11, 2));
        times.fieldByName("Aufwand").setAsDateTime(effortDays);
        times.fieldByName("Abrechenbar").setAsBoolean(billable);
        totals.store([&] { times.post(); }, {aid}, project);
        return times.fieldByName("ID").asInteger();
    };
    const auto stored = [&] {
        return db.value("select Leistungswert from Projects where Nr=" + QString::number(project));
    };

    // 7 minutes round up to 15 at the task's 120, giving 30. The total time shows the raw 00:07.
    save(task, 7.0 / 1440, true); // 15 minutes at 120
    QCOMPARE(stored(), QString("30"));
    QCOMPARE(db.dm.Projekte.fieldByName("Leistungswert").asString(), QString("30"));
    QCOMPARE(db.dm.Projekte.fieldByName("GesamtZeit").asString(), QString("00:07"));
    // One hour at the client's 60 adds 60, for 90.
    const int hour = save(0, 1.0 / 24, true); // an hour at 60
    QCOMPARE(stored(), QString("90"));
    // Not billable adds no value, but its two hours count in the total time: 00:07 + 1:00 + 2:00 =
    // 03:07.
    save(0, 2.0 / 24, false); // not billable: no value
    QCOMPARE(stored(), QString("90"));
    QCOMPARE(db.dm.Projekte.fieldByName("GesamtZeit").asString(), QString("03:07"));

    // Billed at 60; then the client's rate rises: the billed hour keeps its amount.
    const BillingStatement statement =
        db.service.statement(project, QDate(2026, 11, 2), QDate(2026, 11, 2));
    // 30 + 60 = 90 net, plus 19 percent of 90 = 17,1, gives 107,1.
    QCOMPARE(statement.gross.toText(), "107,1");
    db.service.markBilled(statement, "R-1", QDate(2026, 11, 30));
    // A new rate written directly in SQL changes no stored value until `recomputeClient` runs.
    db.connection.execute("update Auftraggeber set Stundensatz=100");
    ProjectValue::recomputeClient(db.connection, "Meyer GmbH");
    // All entries billed so far keep their billed amounts, so the value stays 90.
    QCOMPARE(stored(), QString("90"));
    QCOMPARE(ProjectValue::compute(db.connection, project).toText(), "90");

    // Unbilled, so the new client rate applies: 30 minutes at 100 add 50.
    const int later = save(0, 0.5 / 24, true); // half an hour at 100
    QCOMPARE(stored(), QString("140"));
    // Moves the dataset onto the entry just saved, so that entry is the one deleted.
    times.moveTo(times.recordCount() - 1);
    QCOMPARE(times.fieldByName("ID").asInteger(), later);
    // A deletion passes no task IDs. The value drops back by that entry's 50.
    totals.store([&] { times.deleteRecord(); }, {}, project);
    QCOMPARE(stored(), QString("90"));
    QVERIFY(hour > 0);
}

// Changing a rate or rounding and calling the matching recompute changes only the projects that
// use it.
void TestBilling::projectValueRecomputedWhenRatesChange() {
    BillingDb db;
    // Both clients round nothing.
    db.addClient("Meyer GmbH", "60", 0, 0);
    db.addClient("Schulz", "50", 0, 0);
    const int umbau = db.addProject("Umbau", "Meyer GmbH", "");
    const int anbau = db.addProject("Anbau", "Meyer GmbH", "");
    const int fremd = db.addProject("Fremd", "Schulz", "");
    const int task = db.addTask(umbau, "Entwurf", "");
    // The task has no rate, so both Umbau entries use the client's 60: 20 + 40 minutes make 60.
    db.addEntry(umbau, task, day(2026, 11, 2), 540, 20 * 60);
    db.addEntry(umbau, 0, day(2026, 11, 2), 600, 40 * 60);
    db.addEntry(anbau, 0, day(2026, 11, 2), 540, 30 * 60);
    db.addEntry(fremd, 0, day(2026, 11, 2), 540, 60 * 60);
    const auto stored = [&](int project) {
        return db.value("select Leistungswert from Projects where Nr=" + QString::number(project));
    };
    for (const int project : {umbau, anbau, fremd})
        ProjectValue::recomputeProject(db.connection, project);
    // Anbau: 30 minutes at 60 give 30. Fremd: one hour at 50 gives 50.
    QCOMPARE(stored(umbau) + "/" + stored(anbau) + "/" + stored(fremd), QString("60/30/50"));

    // The client's rounding to whole hours, upwards: for its projects only.
    db.connection.execute("update Auftraggeber set Rundung=60, RundungArt=0 where ID=1");
    ProjectValue::recomputeClient(db.connection, "Meyer GmbH");
    // 20 and 40 minutes each round up to 60, giving 120 for Umbau; Anbau's 30 round to 60. The
    // other client's project keeps 50.
    QCOMPARE(stored(umbau) + "/" + stored(anbau) + "/" + stored(fremd), QString("120/60/50"));

    // A rate on the task: its project alone.
    db.connection.execute("update Aufgaben set AStundensatz=90");
    // The task's 20 minutes, rounded up to an hour, now bill at 90 and the other entry stays at
    // 60: 150. Anbau keeps 60.
    ProjectValue::recomputeTask(db.connection, task);
    QCOMPARE(stored(umbau) + "/" + stored(anbau), QString("150/60"));
}

ORBENTA_TEST_MAIN(TestBilling)
#include "tst_billing.moc"
