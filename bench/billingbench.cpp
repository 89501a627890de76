// orbenta-billingbench [--engine file|postgres] [--repeat <n>]
//
// The billing core on a project with 10,000 billable entries in one month: the statement of
// the month and the value of the project's time, each against reading the same rows with SQLite
// alone (the database file) or libpq alone (a server of its own), in the same run; medians and
// the ratio of the medians. Then marking the month billed and taking it back, once each. A
// measurement, not a test: the exit code does not depend on the figures.
#include "benchoptions.h"
#include "benchoutput.h"
#include "benchserver.h"
#include "billing/billingservice.h"
#include "billing/projectvalue.h"
#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/schema.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "platform/orbentaerror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <vector>

namespace {

// Entries per project. fill writes twice as many, alternating between the two projects.
constexpr int Entries = 10000;

// Returns the wall time of one call in milliseconds, from QElapsedTimer's nanoseconds.
double timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The month's entries of one project: four tasks with rates of their own and entries without a
// task, a client with a rate and rounding; and a second project's entries around them.
int fill(Connection& connection) {
    // Everything is written under one transaction, committed once after the last entry.
    WriteTransaction write(connection);
    connection.execute(QStringLiteral(
        "insert into Auftraggeber (Bezeichnung, Stundensatz, Rundung, RundungArt, del) "
        "values ('Meyer GmbH', 84.5, 15, 1, false)"));
    connection.execute(QStringLiteral("insert into Projects (Bezeichnung, Auftraggeber, "
                                      "Archiv) values ('Umbau', 'Meyer GmbH', 0), "
                                      "('Anbau', 'Meyer GmbH', 0)"));
    // Adds four tasks on project 1; the third has no rate of its own.
    connection.execute(QStringLiteral(
        "insert into Aufgaben (AProjectnr, ABezeichnung, AStundensatz) values (1, 'Entwurf', "
        "95), (1, 'Planung', 102.35), (1, 'Bau', null), (1, 'Abnahme', 77.77)"));
    // Prepared once and reset for each row, so all 20,000 inserts reuse one statement.
    Statement insert(connection,
                     QStringLiteral("insert into PRZeiten (PRID, AID, Bezeichnung, Bearbeiter, "
                                    "VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, Aufwand) values "
                                    "(?, ?, ?, 'Anna Schmidt', ?, ?, ?, ?, ?)"),
                     QStringLiteral("Zeiten"));
    // The month's first day in DateTimeValue's encoding, where days are whole numbers and times of
    // day are fractions of a day.
    const double first = DateTimeValue::fromDate(QDate(2026, 11, 1));
    for (int i = 0; i < 2 * Entries; ++i) {
        // Even i go to project 1 and odd i to project 2, so each project gets Entries rows.
        const int project = i % 2 + 1;
        // i / 2 advances once per pair and cycles through 30 days. For example, i = 61 gives 30 %
        // 30 = 0, the month's first day.
        const double date = first + (i / 2) % 30;
        // Start times fall between 08:00 and 12:59, in minutes as fractions of a day. For example,
        // i = 50 gives 480 + 350 % 300 = 530 minutes, which is 08:50.
        const double start = (8 * 60 + (i * 7) % 300) / 1440.0;
        // Efforts are 5 to 177 minutes plus 0 to 2 seconds, so some are not whole minutes. For
        // example, i = 4 gives 5 + 148 = 153 minutes and 1 second.
        const double effort = (5 + (i * 37) % 173) / 1440.0 + (i % 3) / 86400.0;
        insert.reset();
        insert.bind(1, project);
        // Every fifth entry (i % 5 == 4) gets NULL, meaning no task. The others get task i % 5 +
        // 1, from 1 to 4.
        insert.bind(2, FieldType::Integer, i % 5 == 4 ? QVariant() : QVariant(i % 5 + 1));
        insert.bind(3, FieldType::Text, QStringLiteral("Eintrag %1").arg(i));
        insert.bind(4, FieldType::DateTime, date);
        insert.bind(5, FieldType::DateTime, start);
        insert.bind(6, FieldType::DateTime, date);
        // The end is start plus effort on the same date, so the entry never crosses midnight: the
        // latest start plus the longest effort stays far below a day.
        insert.bind(7, FieldType::DateTime, start + effort);
        insert.bind(8, FieldType::DateTime, effort);
        insert.step();
    }
    write.commit();
    // Always returns 1, the first project's ID. main ignores the value and names project 1 itself.
    return 1;
}

// The statement's and the value's rows read with the engine alone.
struct Floor {
    sqlite3* db = nullptr;
    PGconn* pg = nullptr;
    // A half-open range: from the month's first day up to, but not including, the next month's
    // first day.
    double from = DateTimeValue::fromDate(QDate(2026, 11, 1));
    double to = DateTimeValue::fromDate(QDate(2026, 12, 1));

    void statementRows() {
        if (pg) {
            // Uses 17 significant digits so the server parses the same doubles the SQLite path
            // binds.
            const QByteArray a = QByteArray::number(from, 'g', 17),
                             b = QByteArray::number(to, 'g', 17);
            const char* values[] = {a.constData(), b.constData()};
            // Selects project 1's billable, not yet billed entries in the range, ordered by date,
            // time and ID. coalesce sorts entries without a time as if at midnight.
            PGresult* result =
                PQexecParams(pg,
                             "select ID, AID, VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, "
                             "Bezeichnung, ABezeichnung, Bearbeiter, Aufwand from przeiten where "
                             "PRID=1 and Abrechenbar and AbrechnungID is null and VonDatum>=$1 "
                             "and VonDatum<$2 order by VonDatum, coalesce(VonUhrzeit, 0), ID",
                             2, nullptr, values, nullptr, nullptr, 0);
            readAll(result);
            return;
        }
        sqlite3_stmt* st = nullptr;
        // The same query as on the server, with ? placeholders instead of $1 and $2.
        sqlite3_prepare_v2(db,
                           "select ID, AID, VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, "
                           "Bezeichnung, ABezeichnung, Bearbeiter, Aufwand from PRZeiten where "
                           "PRID=1 and Abrechenbar and AbrechnungID is null and VonDatum>=? and "
                           "VonDatum<? order by VonDatum, coalesce(VonUhrzeit, 0), ID",
                           -1, &st, nullptr);
        sqlite3_bind_double(st, 1, from);
        sqlite3_bind_double(st, 2, to);
        step(st);
    }
    // Reads all of project 1's billable rows, billed or not, with the columns the value is
    // computed from.
    void valueRows() {
        const char* sql = "select AID, Aufwand, AbrechnungID, AbrBetrag from PRZeiten where "
                          "PRID=1 and Abrechenbar";
        if (pg) {
            readAll(PQexec(pg, sql));
            return;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        step(st);
    }
    // Fetches every column of every row (text by its byte length, all else as a double), then
    // finalises the statement.
    static void step(sqlite3_stmt* st) {
        volatile double sink = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sink = sink + double(sqlite3_column_bytes(st, c));
                else
                    sink = sink + sqlite3_column_double(st, c);
            }
        }
        sqlite3_finalize(st);
    }
    // Visits each field's length, then frees the result.
    static void readAll(PGresult* result) {
        volatile double sink = 0;
        for (int r = 0; r < PQntuples(result); ++r)
            for (int c = 0; c < PQnfields(result); ++c)
                sink = sink + double(PQgetlength(result, r, c));
        PQclear(result);
    }
};

// Program and floor alternate within each round. The medians and their ratio are printed with one
// decimal, and the ratio is 0 when the floor's median is 0.
void compare(const QString& name, int repeat, const std::function<void()>& program,
             const std::function<void()>& floor) {
    std::vector<double> ours, alone;
    for (int i = 0; i < repeat; ++i) {
        ours.push_back(timed(program));
        alone.push_back(timed(floor));
    }
    const double a = median(ours), b = median(alone);
    say(QStringLiteral("%1: %2 ms (Engine allein %3 ms), Verhältnis %4")
            .arg(name)
            .arg(a, 0, 'f', 1)
            .arg(b, 0, 'f', 1)
            .arg(b > 0 ? a / b : 0, 0, 'f', 1));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Runs eleven rounds unless --repeat says otherwise. There is no --db option, because the
    // database is always built fresh.
    const std::optional<BenchOptions> options = benchOptions(
        app.arguments().mid(1), 11, EngineOption,
        QStringLiteral("orbenta-billingbench [--engine file|postgres] [--repeat <n>]"));
    if (!options)
        return 2;
    const bool server = options->server;
    const int repeat = options->repeat;
    try {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("ORBTData.mdb"));
        // createDatabase writes the file's tables. fill then adds the rows through a connection
        // that closes at the end of the block, before any timing.
        createDatabase(file);
        {
            Connection filling;
            filling.setConnectionString(Tdm::connectionStringFor(folder.path() + QLatin1Char('/')));
            filling.open();
            fill(filling);
        }
        std::unique_ptr<BenchServer> benchServer;
        Floor floor;
        Connection connection;
        if (server) {
            // The server copy is made after fill, so it holds the same entries as the file.
            benchServer = std::make_unique<BenchServer>(file);
            connection.setConnectionString(benchServer->uri());
            floor.pg = PQconnectdb(benchServer->uri().toUtf8().constData());
        } else {
            connection.setConnectionString(
                Tdm::connectionStringFor(folder.path() + QLatin1Char('/')));
            sqlite3_open_v2(file.toUtf8().constData(), &floor.db, SQLITE_OPEN_READONLY, nullptr);
        }
        connection.open();
        say(QStringLiteral("Abrechnung, %1 Einträge eines Monats (%2), Mediane aus %3 Läufen")
                .arg(Entries)
                .arg(server ? QStringLiteral("Server") : QStringLiteral("Datei"))
                .arg(repeat));
        BillingService service(connection);
        BillingStatement statement;
        // Builds project 1's statement for the whole month that fill wrote.
        compare(
            QStringLiteral("Aufstellung des Monats"), repeat,
            [&] { statement = service.statement(1, QDate(2026, 11, 1), QDate(2026, 11, 30)); },
            [&] { floor.statementRows(); });
        say(QStringLiteral("  %1 Zeilen, netto %2, brutto %3")
                .arg(statement.lines.size())
                .arg(statement.net.toText(), statement.gross.toText()));
        Currency value;
        compare(
            QStringLiteral("Leistungswert des Projekts"), repeat,
            [&] { value = ProjectValue::compute(connection, 1); }, [&] { floor.valueRows(); });
        say(QStringLiteral("  %1").arg(value.toText()));
        int billing = 0;
        // Runs once only, because it changes the data: the statement's entries get the new
        // billing, so the next value is computed with billed entries present.
        say(QStringLiteral("Als abgerechnet markieren: %1 ms")
                .arg(timed([&] {
                         billing = service.markBilled(statement, QStringLiteral("R-2026-001"),
                                                      QDate(2026, 11, 30));
                     }),
                     0, 'f', 1));
        say(QStringLiteral("Leistungswert mit abgerechneten Zeiten: %1 ms")
                .arg(timed([&] { value = ProjectValue::compute(connection, 1); }), 0, 'f', 1));
        // Takes back the billing whose ID markBilled returned.
        say(QStringLiteral("Abrechnung zurücknehmen: %1 ms")
                .arg(timed([&] { service.takeBack(billing); }), 0, 'f', 1));
        // Floor has no destructor, so its handles are closed here by hand.
        if (floor.db)
            sqlite3_close(floor.db);
        if (floor.pg)
            PQfinish(floor.pg);
    } catch (const OrbentaError& e) {
        say(e.message());
        return 1;
    }
    return 0;
}
