/*
 * Tests the orbenta-createdb command-line tool and the bench data generator. initTestCase runs the
 * tool once with --demo into a temporary folder and opens a Connection on the file it writes; the
 * demo tests then read that one shared database through Dataset queries, and the server test
 * compares its own copy against it, so initTestCase must succeed first. The refusal tests check
 * the exit code (1 when the target already holds data, 2 for bad arguments), the message on
 * standard error, and that nothing was changed or created. RawDb reads the generator's files
 * straight through SQLite to compare row counts, consistency queries and SHA-256 digests of whole
 * tables.
 */
#include "data/sqliteengine.h"
#include "testserver.h"
#include "testsupport.h"

#include "billing/billingservice.h"
#include "billing/projectvalue.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "generator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <cmath>
#include <memory>
#include <sqlite3.h>

namespace {

// The default exit code of -1 stands for a run that timed out or did not end normally, and matches
// none of the codes 0, 1 or 2 the tests expect.
struct Outcome {
    int exitCode = -1;
    QString errorOutput;
};

// The tool is looked for next to the test executable; each run may take up to two minutes before
// it counts as failed.
Outcome runCreatedb(const QStringList& arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/orbenta-createdb", arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// The tables every generated database must have; the same list drives the table checks and the
// digest comparison.
const QStringList schemaTables = {"Projects",       "Aufgaben",   "PRZeiten", "Typen",
                                  "Auftraggeber",   "Kategorien", "Prio",     "Status",
                                  "HumanResources", "Optionen"};

// Runs SQL on a raw SQLite handle: the generator's output is checked apart from the data layer.
class RawDb {
public:
    explicit RawDb(const QString& file) {
        // Read-only, so the checks cannot change the file they inspect.
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        // SqliteEngine's extensions are registered on the raw handle as well, so the checks can
        // use SQL that relies on them.
        SqliteEngine::registerExtensions(m_db);
    }
    ~RawDb() { sqlite3_close(m_db); }
    // The first column of each row as text (an empty value as ""); "-1" when the SQL fails.
    QStringList column(const QString& sql) const {
        QStringList result;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
            // "-1" turns into -1 in count(), so a broken query fails checks that expect 0 or a
            // positive count.
            return {"-1"};
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            result << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return result;
    }
    // The first column of the first row as a number; a query with no rows gives 0.
    int count(const QString& sql) const { return column(sql).value(0).toInt(); }
    // Everything in the table, in key order, as one hash.
    QByteArray digest(const QString& table) const {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        sqlite3_stmt* st = nullptr;
        // Ordering by the first column makes the hash independent of the order rows were stored
        // in.
        sqlite3_prepare_v2(m_db, ("Select * From " + table + " order by 1").toUtf8().constData(),
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = sqlite3_column_text(st, i);
                // NULL is hashed as the byte 1 so it differs from an empty string.
                hash.addData(QByteArray(text ? reinterpret_cast<const char*>(text) : "\1"));
                // A zero byte after every value keeps "ab","c" apart from "a","bc".
                hash.addData(QByteArray("\0", 1));
            }
        }
        sqlite3_finalize(st);
        return hash.result();
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

class TestCreatedb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demoHasEveryTable();
    void demoProjects();
    void demoFollowUpsAreDue();
    void demoTimeEntriesAndTotals();
    void demoMasterTablesAndOptions();
    void demoReadyToBill();
    void refusesAnExistingDatabase();
    void makesTheTablesOnAServer_data();
    void makesTheTablesOnAServer();
    void refusesAServerDatabaseWithTables();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void benchGeneratorWritesConsistentData();

private:
    // Splits the SQL at line breaks for Dataset::setSql; the caller owns the returned dataset.
    std::unique_ptr<Dataset> open(const QString& sql);

    // Holds the demo database and the bench files; all of it is removed when the test object goes
    // away.
    QTemporaryDir m_dir;
    QString m_folder;
    // The day numbers before and after the tool ran bracket the day the tool saw as today, even if
    // the run crosses midnight.
    double m_todayBefore = 0;
    double m_todayAfter = 0;
    // The connection to the demo file, shared by all demo tests.
    Connection m_connection;
};

std::unique_ptr<Dataset> TestCreatedb::open(const QString& sql) {
    auto ds = std::make_unique<Dataset>(m_connection, "Probe");
    ds->setSql(sql.split('\n'));
    ds->open();
    return ds;
}

void TestCreatedb::initTestCase() {
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/orbenta-createdb"));
    QVERIFY(m_dir.isValid());
    // The folder name contains a space and ends with a slash, and is passed to the tool as one
    // argument.
    m_folder = m_dir.path() + "/Demo Daten/";
    m_todayBefore = DateTimeValue::today();
    const Outcome outcome = runCreatedb({"--demo", m_folder});
    m_todayAfter = DateTimeValue::today();
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.errorOutput));
    QVERIFY(QFileInfo::exists(m_folder + "ORBTData.mdb"));

    m_connection.setConnectionString(Tdm::connectionStringFor(m_folder));
    m_connection.open();
}

void TestCreatedb::demoHasEveryTable() {
    for (const QString& table : schemaTables) {
        QVERIFY2(m_connection.table(table), qPrintable(table));
        QVERIFY2(open("Select * From " + table)->recordCount() > 0, qPrintable(table));
    }
}

// Twelve demo projects, one archived; each has its required fields filled, starts no later than it
// ends, and any done one stands at 100 percent.
void TestCreatedb::demoProjects() {
    auto all = open("Select * From Projects");
    QCOMPARE(all->recordCount(), 12);
    QCOMPARE(open("Select * from Projects where archiv=0")->recordCount(), 11);

    int archived = 0, done = 0, withoutNumber = 0;
    for (all->first(); !all->eof(); all->next()) {
        const QString title = all->fieldByName("Bezeichnung").asString();
        for (const char* field : {"Bezeichnung", "Typ", "Auftraggeber", "KatBez", "PrioBez",
                                  "Status", "Verantw", "Von", "Bis", "Budget", "Gesamtkm"})
            QVERIFY2(!all->fieldByName(field).isNull(), qPrintable(title + ": " + field));
        QVERIFY(all->fieldByName("Von").asDateTime() <= all->fieldByName("Bis").asDateTime());
        // The comparison adds 1 or 0.
        archived += all->fieldByName("Archiv").asInteger() == 1;
        if (!all->fieldByName("Erledigt").isNull()) {
            ++done;
            QCOMPARE(all->fieldByName("ErledigtP").asInteger(), 100);
        }
        // The column name is used as it stands in the schema.
        withoutNumber += all->fieldByName("Pojektnummer").isNull();
    }
    QCOMPARE(archived, 1);
    QVERIFY(done >= 2); // the archived one and one still active
    QCOMPARE(withoutNumber, 1);
}

// Due follow-ups are open tasks whose follow-up date is not later than now; they must include one
// dated today and one earlier, spread over at least three projects.
void TestCreatedb::demoFollowUpsAreDue() {
    auto due = open("SELECT Projects.Bezeichnung, Aufgaben.*\n"
                    "FROM Projects INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr\n"
                    "where awv<=now() and aerledigt is null");
    QVERIFY(due->recordCount() >= 3);
    bool dueToday = false, dueEarlier = false;
    QSet<QString> projects;
    for (due->first(); !due->eof(); due->next()) {
        // Flooring drops the time of day, leaving the day number to compare with today.
        const double day = std::floor(due->fieldByName("AWV").asDateTime());
        dueToday |= day >= m_todayBefore && day <= m_todayAfter;
        dueEarlier |= day < m_todayBefore;
        projects << due->fieldByName("Bezeichnung").asString();
    }
    QVERIFY(dueToday);
    QVERIFY(dueEarlier);
    QVERIFY(projects.size() >= 3);

    // Open tasks whose follow-up lies ahead and done tasks stay out of the list.
    QVERIFY(open("Select * From Aufgaben where awv>now() and aerledigt is null")->recordCount() >
            0);
    QVERIFY(open("Select * From Aufgaben where aerledigt is not null")->recordCount() > 0);
}

// Every entry's Aufwand equals its end date plus end time minus its start date plus start time, in
// days; for example 09:00 to 11:00 on one day gives 2/24. Entries with a task, with task 0 and
// with no task must all occur.
void TestCreatedb::demoTimeEntriesAndTotals() {
    auto entries = open("Select * From PRZeiten");
    int withTask = 0, withZero = 0, withEmpty = 0;
    for (entries->first(); !entries->eof(); entries->next()) {
        const Field aid = entries->fieldByName("AID");
        if (aid.isNull())
            ++withEmpty;
        else if (aid.asInteger() == 0)
            ++withZero;
        else
            ++withTask;
        const double effort = (entries->fieldByName("BisDatum").asDateTime() +
                               entries->fieldByName("BisUhrzeit").asDateTime()) -
                              (entries->fieldByName("VonDatum").asDateTime() +
                               entries->fieldByName("VonUhrzeit").asDateTime());
        QCOMPARE(entries->fieldByName("Aufwand").asDateTime(), effort);
        QVERIFY(effort > 0);
    }
    QVERIFY(withTask > 0);
    QVERIFY(withZero > 0);
    QVERIFY(withEmpty > 0);

    // An entry whose task was deleted keeps the title it copied.
    QVERIFY(open("Select * From PRZeiten where AID > 0 and AID not in (Select Anr From Aufgaben)")
                ->recordCount() > 0);

    // -1 when SUM gives NULL, that is when no entry matches, so "no entries" is told apart from a
    // zero sum.
    auto sumOf = [&](const QString& condition) {
        auto sum = open("Select SUM(Aufwand) as summeaufwand from PRZeiten where " + condition);
        const Field field = sum->fieldByName("summeaufwand");
        return field.isNull() ? -1.0 : field.asFloat();
    };
    auto tasks = open("Select * From Aufgaben");
    int tasksWithTotal = 0;
    for (tasks->first(); !tasks->eof(); tasks->next()) {
        const double sum = sumOf("AID=" + tasks->fieldByName("Anr").asString());
        const Field total = tasks->fieldByName("AGesamtZeit");
        // A task without entries must have no total at all; one with entries must hold their sum
        // within 1e-9, as floating sums may differ in the last bits.
        if (sum < 0) {
            QVERIFY(total.isNull());
        } else {
            QVERIFY(qAbs(total.asDateTime() - sum) < 1e-9);
            ++tasksWithTotal;
        }
    }
    QVERIFY(tasksWithTotal > 10);

    auto projects = open("Select * From Projects");
    for (projects->first(); !projects->eof(); projects->next()) {
        const double sum = sumOf("PRID=" + projects->fieldByName("Nr").asString());
        QVERIFY(sum > 0);
        // Every project has time, and its shown total is the sum formatted by showtime, compared
        // as text.
        QCOMPARE(projects->fieldByName("GesamtZeit").asString(), showtime(sum));
    }
}

void TestCreatedb::demoMasterTablesAndOptions() {
    // Each master table holds exactly one deleted row and at least three shown ones.
    for (const QString table :
         {"Typen", "Auftraggeber", "Kategorien", "Prio", "Status", "HumanResources"}) {
        const int all = open("Select * From " + table)->recordCount();
        const int shown = open("Select * From " + table + " where not del")->recordCount();
        QVERIFY2(shown >= 3 && shown == all - 1, qPrintable(table));
    }
    auto types = open("Select * From Typen where zuord=1");
    // Every type is marked with zuord=1.
    QCOMPARE(types->recordCount(), open("Select * From Typen")->recordCount());

    auto options = open("Select * From Optionen");
    // Options is a single row with these settings.
    QCOMPARE(options->recordCount(), 1);
    QCOMPARE(options->fieldByName("ARefresh").asInteger(), 0);
    QCOMPARE(options->fieldByName("Tabstop").asInteger(), 4);
    QCOMPARE(options->fieldByName("FarbSchema").asInteger(), 0);
}

// A new user bills last month's hours at once: the clients have their rates (some round), the
// options say how statements look, several projects hold billable time of last month, the value
// of every project's time is as the program keeps it, and one project has used more than three
// quarters of its budget.
void TestCreatedb::demoReadyToBill() {
    // Every client still in use has an hourly rate, so no statement line lacks one.
    QCOMPARE(
        open("Select * From Auftraggeber where not del and Stundensatz is null")->recordCount(), 0);
    QVERIFY(open("Select * From Auftraggeber where Rundung > 0")->recordCount() >= 2);

    BillingService billing(m_connection);
    // The VAT rate is 19 percent, in the scaled form Currency keeps.
    QCOMPARE(billing.vatPercent(), Currency::fromScaled(19 * Currency::Scale));
    QVERIFY(billing.senderLines().size() >= 3);
    QCOMPARE(billing.invoicePattern(), QStringLiteral("R-{JJJJ}-{NNN}"));

    const QDate today = DateTimeValue::toDate(m_todayAfter);
    // The whole of last month, from today after the run: first is day 1 of the month before, and
    // last adds that month's length minus one, so a 31-day month gives first.addDays(30).
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    const QDate last = first.addDays(first.daysInMonth() - 1);
    int ready = 0;
    int overThreeQuarters = 0;
    auto projects = open("Select * From Projects");
    for (projects->first(); !projects->eof(); projects->next()) {
        const int nr = projects->fieldByName("Nr").asInteger();
        const BillingStatement statement = billing.statement(nr, first, last);
        if (!statement.isEmpty()) {
            ++ready;
            QVERIFY(statement.net.scaled() > 0);
            QCOMPARE(statement.linesWithoutRate(), 0);
        }
        // The stored value must equal what ProjectValue::compute works out from the entries now.
        const Currency value = projects->fieldByName("Leistungswert").asCurrency();
        QCOMPARE(value, ProjectValue::compute(m_connection, nr));
        const auto optional = [&](const char* column) -> std::optional<Currency> {
            Field field = projects->fieldByName(QLatin1String(column));
            return field.isNull() ? std::nullopt : std::optional(field.asCurrency());
        };
        // Budget and flat price are passed as absent when NULL; a project counts only when a
        // percentage comes back and it is 75 or more.
        const auto used = BudgetUse::percent(
            value, BudgetUse::measure(optional("Budget"), optional("Pauschalpreis")));
        overThreeQuarters += used && *used >= 75;
    }
    QVERIFY2(ready >= 3, qPrintable(QString::number(ready)));
    QVERIFY(overThreeQuarters >= 1);
    // Some of last month's time is not billable.
    QVERIFY(open("Select * From PRZeiten where not Abrechenbar")->recordCount() >= 1);
}

// Both the plain and the --demo call must stop with exit code 1, name the file in the message, and
// leave the Projects table byte for byte as before.
void TestCreatedb::refusesAnExistingDatabase() {
    const QString file = m_folder + "ORBTData.mdb";
    const QByteArray before = RawDb(file).digest("Projects");
    for (const QStringList& arguments : {QStringList{m_folder}, QStringList{"--demo", m_folder}}) {
        const Outcome outcome = runCreatedb(arguments);
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.errorOutput.contains("ORBTData.mdb"), qPrintable(outcome.errorOutput));
    }
    QCOMPARE(RawDb(file).digest("Projects"), before);
}

void TestCreatedb::makesTheTablesOnAServer_data() {
    QTest::addColumn<bool>("demo");
    QTest::newRow("empty tables") << false;
    QTest::newRow("demo data") << true;
}

// The tool run against a fresh, empty server database: without --demo every table ends up empty,
// with it every table holds as many rows as in the demo file.
void TestCreatedb::makesTheTablesOnAServer() {
    QFETCH(bool, demo);
    // The argument false asks TestServer for a database without tables.
    const QString uri = TestServer::newDatabase(false);
    const Outcome outcome = runCreatedb(demo ? QStringList{"--demo", uri} : QStringList{uri});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.errorOutput));

    Connection server;
    server.setConnectionString(uri);
    server.open();
    // Steps through a Statement on either connection and collects the first column's text.
    const auto column = [](Connection& connection, const QString& sql) {
        QStringList values;
        Statement statement(connection, sql, "Probe");
        while (statement.step())
            values << statement.text(0);
        return values;
    };
    for (const QString& table : schemaTables) {
        QVERIFY2(server.table(table), qPrintable(table));
        const QString count = "select count(*) from " + table;
        QCOMPARE(column(server, count), demo ? column(m_connection, count) : QStringList{"0"});
    }
    // The same demo data as in the file, under the same keys.
    if (demo)
        QCOMPARE(column(server, "select Bezeichnung from Projects order by Nr"),
                 column(m_connection, "select Bezeichnung from Projects order by Nr"));
}

// A server database that already has tables is refused with exit code 1 and the message, and its
// Projects table stays empty.
void TestCreatedb::refusesAServerDatabaseWithTables() {
    const QString uri = TestServer::newDatabase(true);
    const Outcome outcome = runCreatedb({"--demo", uri});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errorOutput.contains("enthält schon Tabellen"),
             qPrintable(outcome.errorOutput));
    Connection server;
    server.setConnectionString(uri);
    server.open();
    Statement count(server, "select count(*) from Projects", "Probe");
    QVERIFY(count.step());
    QCOMPARE(count.integer(0), 0);
}

// No arguments, a missing folder, an unknown option and two folders each give exit code 2 with the
// usage line.
void TestCreatedb::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no folder") << QStringList{"--demo"};
    QTest::newRow("unknown option") << QStringList{"--muster", m_dir.path() + "/a"};
    QTest::newRow("two folders") << QStringList{m_dir.path() + "/a", m_dir.path() + "/b"};
}

void TestCreatedb::refusesBadArguments() {
    QFETCH(QStringList, arguments);
    const Outcome outcome = runCreatedb(arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.errorOutput.contains("Aufruf: orbenta-createdb"),
             qPrintable(outcome.errorOutput));
    // No database file may appear in the folder named in the arguments.
    QVERIFY(!QFileInfo::exists(m_dir.path() + "/a/ORBTData.mdb"));
}

// Two bench databases of the same size are generated and must hold the requested row counts, keep
// every reference and total consistent, and match table for table.
void TestCreatedb::benchGeneratorWritesConsistentData() {
    const BenchSize size{10, 100, 1000};
    const QString first = m_dir.path() + "/bench1.mdb";
    const QString second = m_dir.path() + "/bench2.mdb";
    generateBenchDatabase(first, size);
    generateBenchDatabase(second, size);

    const RawDb db(first);
    QCOMPARE(db.count("select count(*) from Projects"), 10);
    QCOMPARE(db.count("select count(*) from Aufgaben"), 100);
    QCOMPARE(db.count("select count(*) from PRZeiten"), 1000);
    // Every task belongs to a project, every entry to a project and, if to a task, to one of
    // that project.
    QCOMPARE(db.count("select count(*) from Aufgaben where AProjectnr not in "
                      "(select Nr from Projects)"),
             0);
    // Counts entries whose project is missing, or whose task is missing, belongs to another
    // project or bears another title.
    QCOMPARE(db.count("select count(*) from PRZeiten z left join Aufgaben a on a.Anr = z.AID "
                      "where z.PRID not in (select Nr from Projects) "
                      "or (z.AID > 0 and (a.Anr is null or a.AProjectnr <> z.PRID "
                      "or a.ABezeichnung <> z.ABezeichnung))"),
             0);
    QVERIFY(db.count("select count(*) from PRZeiten where AID > 0") > 0);
    QVERIFY(db.count("select count(*) from PRZeiten where AID = 0 or AID is null") > 0);
    // The same effort rule as the demo data, checked on every row at once.
    QCOMPARE(db.count("select count(*) from PRZeiten where Aufwand <> "
                      "(BisDatum + BisUhrzeit) - (VonDatum + VonUhrzeit) or Aufwand <= 0"),
             0);
    // Counts tasks whose total is NULL while they have entries (or set while they have none), or
    // that differ from their entries' sum by more than 1e-9.
    QCOMPARE(db.count("select count(*) from Aufgaben a where "
                      "(AGesamtZeit is null) <> (not exists (select 1 from PRZeiten where AID = "
                      "a.Anr)) or abs(coalesce(AGesamtZeit, 0) - coalesce((select sum(Aufwand) "
                      "from PRZeiten where AID = a.Anr), 0)) > 1e-9"),
             0);
    const QStringList totals = db.column("select GesamtZeit from Projects order by Nr");
    const QStringList sums =
        db.column("select coalesce((select sum(Aufwand) from PRZeiten where PRID = p.Nr), 0) "
                  "from Projects p order by Nr");
    QCOMPARE(totals.size(), 10);
    for (int i = 0; i < totals.size(); ++i)
        QCOMPARE(totals.at(i), showtime(sums.at(i).toDouble()));

    // The same seed writes the same content.
    const RawDb again(second);
    for (const QString& table : schemaTables)
        QVERIFY2(db.digest(table) == again.digest(table), qPrintable(table));
}

ORBENTA_TEST_MAIN(TestCreatedb)
#include "tst_createdb.moc"
