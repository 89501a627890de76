// orbenta-analysisbench [--engine file|postgres] [--db <folder>] [--repeat <n>]
//
// "Auswertung" of every time entry of the large benchmark database (1,000,000 entries over ten
// years, made unless --db names a folder holding one) by month and project, against the same
// grouped sum run with SQLite alone (the database file) or libpq alone (a server of its own) in
// the same run: the medians and their ratio. A measurement, not a test: the exit code does not
// depend on the figures.
#include "analysis/effortanalysis.h"
#include "benchoptions.h"
#include "benchoutput.h"
#include "benchserver.h"
#include "data/connection.h"
#include "data/pgdialect.h"
#include "data/tdm.h"
#include "generator.h"
#include "platform/orbentaerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <libpq-fe.h>
#include <vector>

namespace {

// The generator's entries lie in these ten years.
const QDate From(2016, 1, 1);
// Both ends are inclusive. Floor::run makes the upper bound exclusive by adding a day to To, while
// EffortAnalysis::compute receives From and To as they stand.
const QDate To(2025, 12, 31);

// The CPU time used by this process alone, with seconds and nanoseconds joined into milliseconds.
// For example, 2 s and 500,000 ns give 2000.5 ms.
double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall time, and the process's own CPU time beside it: on a machine shared with other work the
// wall time grows with the others' load, the CPU time hardly (the server's work is not in it).
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// The CPU time is read before the wall timer starts and again after the work returns, so both
// figures cover the same call.
Timing timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    const double cpu = cpuMilliseconds();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, cpuMilliseconds() - cpu};
}

// The same statement, run and read with the engine alone.
struct Floor {
    // main sets only one of these two handles. When pg is set, run takes the libpq path and never
    // touches db.
    sqlite3* db = nullptr;
    PGconn* pg = nullptr;
    // The statement is already in the engine's dialect. Its four parameters are the first day, the
    // day after the last, and the first and last month as yyyymm.
    QByteArray sql;
    // Counts the rows of the latest run and is reset at its start. It is printed beside the
    // floor's timing.
    qint64 rows = 0;

    void run() {
        // Dates become day numbers counted from the epoch date in the code. They are printed with
        // 17 significant digits, so the text parses back to the same double on either engine.
        const QByteArray from =
            QByteArray::number(double(QDate(1899, 12, 30).daysTo(From)), 'g', 17);
        const QByteArray to =
            QByteArray::number(double(QDate(1899, 12, 30).daysTo(To.addDays(1))), 'g', 17);
        // Months are yyyymm integers, for example year 2016 month 1 gives 201601, matching the
        // grouping the statement compares against.
        const int firstMonth = From.year() * 100 + From.month();
        const int lastMonth = To.year() * 100 + To.month();
        // volatile keeps the reads of every value from being optimised away; the sum itself is
        // never used.
        volatile double sink = 0;
        rows = 0;
        if (pg) {
            const QByteArray first = QByteArray::number(firstMonth);
            const QByteArray last = QByteArray::number(lastMonth);
            const char* values[] = {from.constData(), to.constData(), first.constData(),
                                    last.constData()};
            // All four values go in libpq's text format, with no types or lengths given, so the
            // server infers their types from the statement.
            PGresult* result =
                PQexecParams(pg, sql.constData(), 4, nullptr, values, nullptr, nullptr, 0);
            for (int r = 0; r < PQntuples(result); ++r) {
                for (int c = 0; c < PQnfields(result); ++c)
                    sink = sink + double(PQgetlength(result, r, c));
                ++rows;
            }
            PQclear(result);
            return;
        }
        sqlite3_stmt* st = nullptr;
        // The statement is prepared anew in every run, so each floor timing includes the
        // preparation.
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        // The bounds are bound as doubles parsed back from the same text the server path sends, so
        // both engines see equal values.
        sqlite3_bind_double(st, 1, from.toDouble());
        sqlite3_bind_double(st, 2, to.toDouble());
        sqlite3_bind_int(st, 3, firstMonth);
        sqlite3_bind_int(st, 4, lastMonth);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Text columns add their byte length and all other columns are read as doubles, so
                // each value is fetched once.
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sink = sink + double(sqlite3_column_bytes(st, c));
                else
                    sink = sink + sqlite3_column_double(st, c);
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
};

} // namespace

// Returns 2 for unusable arguments, 1 for an OrbentaError and 0 otherwise, whatever the figures
// are.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Runs seven rounds unless --repeat says otherwise. Any option this benchmark does not take
    // prints the usage.
    const std::optional<BenchOptions> options = benchOptions(
        app.arguments().mid(1), 7, EngineOption | FolderOption,
        QStringLiteral("orbenta-analysisbench [--engine file|postgres] [--db <folder>] "
                       "[--repeat <n>]"));
    if (!options)
        return 2;
    const bool server = options->server;
    const int repeat = options->repeat;
    QString folder = options->folder;
    try {
        // The temporary directory lives for the whole try block, so a generated database lasts
        // until the figures are printed.
        QTemporaryDir work;
        // The folder is empty only without --db. A given folder already ends in a slash, so the
        // file name is appended the same way in both cases.
        if (folder.isEmpty()) {
            folder = work.path() + QLatin1Char('/');
            say(QStringLiteral("Die Benchmark-Datenbank (1.000.000 Zeiterfassungen) wird "
                               "geschrieben ..."));
            generateBenchDatabase(folder + QStringLiteral("ORBTData.mdb"));
        }
        const QString file = folder + QStringLiteral("ORBTData.mdb");
        std::unique_ptr<BenchServer> benchServer;
        Floor floor;
        Connection connection;
        // One statement text serves both sides. The analysis builds it for the chosen engine, and
        // the floor runs that same text.
        const QString statement =
            EffortAnalysis::statement(EffortInterval::Month, EffortGrouping::Project, server);
        if (server) {
            say(QStringLiteral("Die Zeilen werden auf einen eigenen Server kopiert ..."));
            // Constructing the server copies every row of the file into it before any timing
            // starts.
            benchServer = std::make_unique<BenchServer>(file);
            connection.setConnectionString(benchServer->uri());
            floor.pg = PQconnectdb(benchServer->uri().toUtf8().constData());
            // The floor runs the statement after PgDialect has converted it, so libpq receives the
            // text the server accepts.
            floor.sql = PgDialect::withParametersAndNow(statement).toUtf8();
        } else {
            connection.setConnectionString(Tdm::connectionStringFor(folder));
            // The floor opens its own read-only handle, separate from the program's connection to
            // the same file.
            sqlite3_open_v2(file.toUtf8().constData(), &floor.db, SQLITE_OPEN_READONLY, nullptr);
            floor.sql = statement.toUtf8();
        }
        connection.open();
        const EffortAnalysis analysis(connection);
        EffortFigures figures;
        std::vector<double> ours, alone, oursCpu, aloneCpu;
        // The two sides alternate within each round, so a change of load during the run falls on
        // both.
        for (int i = 0; i < repeat; ++i) {
            const Timing o = timed([&] {
                figures =
                    analysis.compute(From, To, EffortInterval::Month, EffortGrouping::Project);
            });
            const Timing f = timed([&] { floor.run(); });
            ours.push_back(o.wall);
            oursCpu.push_back(o.cpu);
            alone.push_back(f.wall);
            aloneCpu.push_back(f.cpu);
        }
        const double a = median(ours), b = median(alone);
        say(QStringLiteral("Auswertung aller Zeiterfassungen %1 bis %2 nach Monat und Projekt "
                           "(%3), Mediane aus %4 Läufen:")
                .arg(From.toString(QStringLiteral("dd.MM.yyyy")),
                     To.toString(QStringLiteral("dd.MM.yyyy")),
                     server ? QStringLiteral("Server") : QStringLiteral("Datei"))
                .arg(repeat));
        say(QStringLiteral("  Auswertung       %1 ms, CPU dieses Prozesses %2 ms  (Ziel: "
                           "höchstens 500 ms)")
                .arg(a, 0, 'f', 1)
                .arg(median(oursCpu), 0, 'f', 1));
        say(QStringLiteral("  %1 allein    %2 ms, CPU dieses Prozesses %3 ms  (%4 Zeilen)")
                .arg(server ? QStringLiteral("libpq ") : QStringLiteral("SQLite"))
                .arg(b, 0, 'f', 1)
                .arg(median(aloneCpu), 0, 'f', 1)
                .arg(floor.rows));
        // The ratio is 0 when the floor's median is 0. Otherwise, for example, 420 ms against 300
        // ms prints 1.40.
        say(QStringLiteral("  Verhältnis            %1").arg(b > 0 ? a / b : 0, 0, 'f', 2));
        say(QStringLiteral("  %1 Monate, %2 Projekte, zusammen %3 Stunden")
                .arg(figures.spans.size())
                .arg(figures.groups.size())
                .arg(EffortAnalysis::hoursText(figures.total)));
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
