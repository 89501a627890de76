// orbenta-bench [--engine file|postgres] [--db <folder>] [--repeat <n>] [<case> ...]
//
// Measures the data layer against SQLite alone (the database file) or libpq alone (a PostgreSQL
// server) on a large database, in the same run. Without --db it generates the database file into
// a temporary folder first. On the server engine it starts a server of its own in a temporary
// folder and copies the file's rows into a database there. Each case runs its two sides
// alternately, several times, and reports the median and the best time of each side and the
// ratio of the medians. The start-up case runs the program's first showing in a fresh process
// each time and reports its time and its peak memory, on the database and on a copy without its
// time entries. It is a measurement, not a test: the exit code does not depend on the figures.
#include "benchoutput.h"
#include "benchserver.h"
#include "billing/budgetshare.h"
#include "casesupport.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/germanorder.h"
#include "data/sqliteengine.h"
#include "data/tdm.h"
#include "generator.h"
#include "platform/orbentaerror.h"
#include "projects/projectlist.h"
#include "taskcases.h"
#include "tasks/followuplist.h"
#include "timecases.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {

// A line of /proc/self/status in MB: VmRSS (resident now) or VmHWM (the peak so far).
double memoryMB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The German order as QCollator gives it, for comparing it with the program's own.
int qcollatorCompare(void* collator, int aLength, const void* a, int bLength, const void* b) {
    return static_cast<QCollator*>(collator)->compare(
        QString::fromUtf8(static_cast<const char*>(a), aLength),
        QString::fromUtf8(static_cast<const char*>(b), bLength));
}

// What every case works on: the database through the data layer, and through SQLite alone (a
// folder with the database file) or libpq alone (a server's URI).
struct Fixture {
    Connection connection;
    sqlite3* raw = nullptr;
    PGconn* pg = nullptr;
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};

    explicit Fixture(const QString& database) {
        connection.setConnectionString(Tdm::connectionStringFor(database));
        connection.open();
        if (Connection::isServerUri(database)) {
            pg = PQconnectdb(database.toUtf8().constData());
            if (PQstatus(pg) != CONNECTION_OK) {
                const QString reason = QString::fromUtf8(PQerrorMessage(pg));
                PQfinish(pg);
                throw OrbentaError(reason);
            }
            return;
        }
        const QByteArray file = (database + QStringLiteral("ORBTData.mdb")).toUtf8();
        if (sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw OrbentaError(
                QStringLiteral("SQLite kann %1 nicht öffnen.").arg(QString::fromUtf8(file)));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        GermanOrder::registerCollation(raw);
        sqlite3_create_collation_v2(raw, "QCOLLATOR", SQLITE_UTF8, &collator, qcollatorCompare,
                                    nullptr);
    }
    ~Fixture() {
        sqlite3_close(raw);
        PQfinish(pg);
    }
};

// Both sides of a case return the number of rows they went through, so that a side that
// silently does less work shows up.
using Side = std::function<qint64(Fixture&)>;

struct Case {
    const char* name;
    const char* subjectLabel;
    const char* baselineLabel;
    double target; // the ratio subject / baseline we aim to stay below
    Side subject;
    Side baseline;
    double goalMs = 0; // the subject's median we aim to stay below, where there is one
};

// Opens a dataset on the statement and reads every field of every row as the lists show it.
qint64 datasetStep(Fixture& f, const QString& sql) {
    Dataset ds(f.connection, QStringLiteral("Bench"));
    ds.setSql(sql);
    ds.open();
    qint64 rows = 0;
    qint64 chars = 0;
    const int fields = ds.fieldCount();
    for (ds.first(); !ds.eof(); ds.next()) {
        for (int i = 0; i < fields; ++i)
            chars += ds.field(i).displayText().size();
        ++rows;
    }
    if (chars < 0) // keeps the texts from being optimised away
        say(QString());
    return rows;
}

// Prepares and steps the statement with SQLite alone; reads every column as text, or each in
// its own type (integers, reals, texts by pointer and length).
qint64 sqliteStep(Fixture& f, const char* sql, bool typed) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(f.raw, sql, -1, &st, nullptr) != SQLITE_OK)
        throw OrbentaError(QString::fromUtf8(sqlite3_errmsg(f.raw)));
    qint64 rows = 0;
    qint64 sum = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            if (!typed) {
                sqlite3_column_text(st, i);
                sum += sqlite3_column_bytes(st, i);
                continue;
            }
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, i);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT:
                sum += *sqlite3_column_text(st, i) + sqlite3_column_bytes(st, i);
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    if (sum == 42)
        say(QString());
    return rows;
}

// The overview of all projects as the list runs it, every field read as the grid shows it; with
// the column "Budget %" the query computes the share and every row's bar is worked out too.
qint64 overview(Fixture& f, bool withBudget, const QString& order = QString()) {
    Dataset ds(f.connection, QStringLiteral("Bench"));
    ds.setSql(QStringList{withBudget ? ProjectList::withBudgetShare(ProjectList::AllProjects)
                                     : ProjectList::AllProjects,
                          order});
    ds.open();
    const auto amount = [&ds](int row, int field) -> std::optional<Currency> {
        const QVariant value = ds.value(row, field);
        return value.isNull() ? std::nullopt : std::optional<Currency>(value.value<Currency>());
    };
    const int value = ds.fieldIndex(QStringLiteral("Leistungswert"));
    const int budget = ds.fieldIndex(QStringLiteral("Budget"));
    const int flat = ds.fieldIndex(QStringLiteral("Pauschalpreis"));
    qint64 chars = 0;
    const int fields = ds.fieldCount();
    for (int row = 0; row < ds.recordCount(); ++row) {
        for (int i = 0; i < fields; ++i)
            chars += ds.displayText(row, i).size();
        if (withBudget) {
            if (const auto share =
                    budgetShare(amount(row, value), amount(row, budget), amount(row, flat)))
                chars += QString::number(share->percent()).size();
        }
    }
    if (chars < 0)
        say(QString());
    return ds.recordCount();
}

// The generated projects' time given values from none to one and a half times their budget, so
// that "Budget %" shows every colour of its bar.
void spreadProjectValues(const QString& file) {
    sqlite3* db = nullptr;
    const QByteArray path = file.toUtf8();
    const bool spread =
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db,
                     "UPDATE Projects SET Leistungswert = round(Budget * ((Nr * 37) % 150) / "
                     "100.0, 2) WHERE Budget > 0",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!spread)
        say(QStringLiteral("the projects keep no value of their time"), stderr);
}

// "Budget %" in the overview of 10,000 projects, shown against hidden, and sorted by it against
// sorted by the budget; the same on either engine.
std::vector<Case> budgetCases() {
    return {
        {"budget-spalte", "with Budget %", "without", 2.0,
         [](Fixture& f) { return overview(f, true); },
         [](Fixture& f) { return overview(f, false); }},
        {"budget-sortiert", "by Budget %", "by Budget", 2.0,
         [](Fixture& f) { return overview(f, true, QStringLiteral("order by BudgetP desc")); },
         [](Fixture& f) { return overview(f, false, QStringLiteral("order by Budget desc")); }}};
}

const std::vector<Case>& fileCases() {
    static const std::vector<Case> list = {
        // Saving a time entry with both effort totals, and the time list of a project with
        // 10,000 entries (added to the file once).
        {"zeit-speichern", "Dataset+totals", "SQLite alone", 3.0,
         [](Fixture& f) { return TimeCases::storeEntry(f.connection); },
         [](Fixture& f) { return TimeCases::storeEntrySqlite(f.raw); }},
        {"zeitliste-10000", "showtimes", "SQLite alone", 3.0,
         [](Fixture& f) { return TimeCases::openTimeList(f.connection); },
         [](Fixture& f) { return TimeCases::openTimeListSqlite(f.raw); }},
        // The follow-up list rebuilt across all projects, and the task list of a project with
        // 1,000 tasks (added to the file once).
        {"wiedervorlagen", "UpdateWV", "SQLite alone", 3.0,
         [](Fixture& f) { return TaskCases::rebuildFollowUps(f.connection); },
         [](Fixture& f) { return TaskCases::rebuildFollowUpsSqlite(f.raw); }},
        {"aufgabenliste-1000", "showaufgaben", "SQLite alone", 3.0,
         [](Fixture& f) { return TaskCases::openTaskList(f.connection); },
         [](Fixture& f) { return TaskCases::openTaskListSqlite(f.raw); }},
        {"aufgaben-open", "Dataset open+step", "SQLite alone", 2.0,
         [](Fixture& f) { return datasetStep(f, QStringLiteral("Select * From Aufgaben")); },
         [](Fixture& f) { return sqliteStep(f, "Select * From Aufgaben", false); }},
        {"aufgaben-typed", "Dataset open+step", "SQLite typed", 2.0,
         [](Fixture& f) { return datasetStep(f, QStringLiteral("Select * From Aufgaben")); },
         [](Fixture& f) { return sqliteStep(f, "Select * From Aufgaben", true); }},
        {"zeiten-open", "Dataset open+step", "SQLite typed", 2.0,
         [](Fixture& f) { return datasetStep(f, QStringLiteral("Select * From PRZeiten")); },
         [](Fixture& f) { return sqliteStep(f, "Select * From PRZeiten", true); }},
        // The program's collation against QCollator (German, case-insensitive), both sorting
        // the task titles inside SQLite.
        {"sort-german", "own collation", "QCollator", 1.0,
         [](Fixture& f) {
             return sqliteStep(f,
                               "Select Anr, ABezeichnung From Aufgaben "
                               "order by ABezeichnung COLLATE GERMAN",
                               true);
         },
         [](Fixture& f) {
             return sqliteStep(f,
                               "Select Anr, ABezeichnung From Aufgaben "
                               "order by ABezeichnung COLLATE QCOLLATOR",
                               true);
         }},
    };
    return list;
}

// The same cases on the server: the program's side on the same statements as on the file, the
// other side the statements as the server engine says them, through libpq alone. The German
// order is the columns' own collation on the server.
const std::vector<Case>& serverCases() {
    static const std::vector<Case> list = {
        {"zeit-speichern", "Dataset+totals", "libpq alone", 3.0,
         [](Fixture& f) { return TimeCases::storeEntry(f.connection); },
         [](Fixture& f) { return TimeCases::storeEntryLibpq(f.pg); }, 20},
        {"zeitliste-10000", "showtimes", "libpq alone", 3.0,
         [](Fixture& f) { return TimeCases::openTimeList(f.connection); },
         [](Fixture& f) { return TimeCases::openTimeListLibpq(f.pg); }},
        {"wiedervorlagen", "UpdateWV", "libpq alone", 3.0,
         [](Fixture& f) { return TaskCases::rebuildFollowUps(f.connection); },
         [](Fixture& f) { return TaskCases::rebuildFollowUpsLibpq(f.pg); }},
        {"aufgabenliste-1000", "showaufgaben", "libpq alone", 3.0,
         [](Fixture& f) { return TaskCases::openTaskList(f.connection); },
         [](Fixture& f) { return TaskCases::openTaskListLibpq(f.pg); }},
        {"aufgaben-open", "Dataset open+step", "libpq alone", 3.0,
         [](Fixture& f) { return datasetStep(f, QStringLiteral("Select * From Aufgaben")); },
         [](Fixture& f) { return CaseSupport::PgRaw(f.pg, "SELECT * FROM aufgaben").run(false); }},
        {"aufgaben-typed", "Dataset open+step", "libpq typed", 3.0,
         [](Fixture& f) { return datasetStep(f, QStringLiteral("Select * From Aufgaben")); },
         [](Fixture& f) { return CaseSupport::PgRaw(f.pg, "SELECT * FROM aufgaben").run(true); }},
        {"zeiten-open", "Dataset open+step", "libpq typed", 3.0,
         [](Fixture& f) { return datasetStep(f, QStringLiteral("Select * From PRZeiten")); },
         [](Fixture& f) { return CaseSupport::PgRaw(f.pg, "SELECT * FROM przeiten").run(true); }},
        {"sort-german", "Dataset", "libpq alone", 3.0,
         [](Fixture& f) {
             return datasetStep(
                 f, QStringLiteral("Select Anr, ABezeichnung From Aufgaben order by ABezeichnung"));
         },
         [](Fixture& f) {
             return CaseSupport::PgRaw(f.pg, "SELECT anr, abezeichnung FROM aufgaben "
                                             "ORDER BY abezeichnung NULLS FIRST")
                 .run(true);
         }},
    };
    return list;
}

const std::vector<Case>& cases(bool onServer) {
    static const std::vector<Case> file = [] {
        std::vector<Case> all = fileCases();
        for (Case& c : budgetCases())
            all.push_back(c);
        return all;
    }();
    static const std::vector<Case> server = [] {
        std::vector<Case> all = serverCases();
        for (Case& c : budgetCases())
            all.push_back(c);
        return all;
    }();
    return onServer ? server : file;
}

double milliseconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

QString figures(const std::vector<double>& times) {
    return QStringLiteral("%1 ms (best %2)")
        .arg(median(times), 0, 'f', 0)
        .arg(*std::min_element(times.begin(), times.end()), 0, 'f', 0);
}

void runCase(const Case& c, Fixture& f, int repeat) {
    // One round each first, so that both sides find the file in the page cache.
    qint64 subjectRows = c.subject(f);
    qint64 baselineRows = c.baseline(f);
    std::vector<double> subject, baseline;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        subjectRows = c.subject(f);
        subject.push_back(milliseconds(timer));
        timer.restart();
        baselineRows = c.baseline(f);
        baseline.push_back(milliseconds(timer));
    }
    const double ratio = median(baseline) > 0 ? median(subject) / median(baseline) : 0;
    say(QStringLiteral("%1 (%2 rows): %3: %4, %5: %6, ratio %7 (target <= %8%9)")
            .arg(QLatin1String(c.name))
            .arg(subjectRows)
            .arg(QLatin1String(c.subjectLabel), figures(subject), QLatin1String(c.baselineLabel),
                 figures(baseline))
            .arg(ratio, 0, 'f', 2)
            .arg(c.target, 0, 'f', 1)
            .arg(c.goalMs > 0 ? QStringLiteral(", %1 ms").arg(c.goalMs) : QString()));
    if (subjectRows != baselineRows)
        say(QStringLiteral("%1: the sides read different row counts (%2 and %3)")
                .arg(QLatin1String(c.name))
                .arg(subjectRows)
                .arg(baselineRows),
            stderr);
}

// What a large dataset holds while open, and what stays after closing and reopening it.
void runMemory(Fixture& f) {
    const double before = memoryMB("VmRSS");
    Dataset ds(f.connection, QStringLiteral("Bench"));
    ds.setSql(QStringLiteral("Select * From PRZeiten"));
    ds.open();
    const int rows = ds.recordCount();
    const double open = memoryMB("VmRSS");
    ds.close();
    const double closed = memoryMB("VmRSS");
    ds.open();
    ds.close();
    ds.open();
    const double reopened = memoryMB("VmRSS");
    ds.close();
    say(QStringLiteral("memory (%1 rows): open +%2 MB, closed +%3 MB, reopened twice +%4 MB")
            .arg(rows)
            .arg(open - before, 0, 'f', 0)
            .arg(closed - before, 0, 'f', 0)
            .arg(reopened - before, 0, 'f', 0));
}

// The data side of the main window's first showing, up to a filled overview: the connection,
// the options, the project list with its follow-ups, the master datasets and the time entries
// (on no project yet), and the rows a list shows first.
void startupChild(const QString& database, const QElapsedTimer& sinceStart) {
    Tdm dm(QDir::currentPath() + QLatin1Char('/'));
    dm.ADOConnection1.setConnectionString(Tdm::connectionStringFor(database));
    dm.ADOConnection1.open();
    dm.Optionen.open();
    dm.Optionen.first();
    dm.Optionen.close();
    // The texts the lists run at the first showing: the active projects in the engine's order,
    // the follow-ups in their default order.
    dm.Projekte.setSql(QStringList{ProjectList::ActiveProjects, QString()});
    dm.Projekte.open();
    dm.AWV.setSql(FollowUpList::queryFor(QString()));
    dm.AWV.open();
    for (Dataset* master :
         {&dm.Typen, &dm.Auftraggeber, &dm.Kategorien, &dm.Prioquery, &dm.Status, &dm.Verantw})
        master->open();
    dm.openTimeWithoutProject();
    qint64 chars = 0;
    for (Dataset* list : {&dm.Projekte, &dm.AWV}) {
        for (int row = 0; row < std::min(list->recordCount(), 60); ++row) {
            for (int field = 0; field < list->fieldCount(); ++field)
                chars += list->displayText(row, field).size();
        }
    }
    if (chars < 0)
        say(QString());
    std::printf("%.1f %.1f %d %d %d\n", milliseconds(sinceStart), memoryMB("VmHWM"),
                dm.Projekte.recordCount(), dm.AWV.recordCount(), dm.Time.recordCount());
}

const QString FileStartupGoal = QStringLiteral("<= 500 ms, 200 MB");
const QString ServerStartupGoal = QStringLiteral("<= 1000 ms");

void runStartup(const QString& database, int repeat, const QString& label, const QString& goal) {
    std::vector<double> times, peaks;
    QString counts;
    for (int i = 0; i < repeat + 1; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--startup-child"), database});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            say(QStringLiteral("startup: the child failed: %1")
                    .arg(QString::fromUtf8(child.readAllStandardError())),
                stderr);
            return;
        }
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput())
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (out.size() < 5)
            return;
        if (i == 0) // the first run warms the page cache
            continue;
        times.push_back(out.at(0).toDouble());
        peaks.push_back(out.at(1).toDouble());
        counts = QStringLiteral("%1 projects listed, %2 follow-ups, %3 time entries held")
                     .arg(out.at(2), out.at(3), out.at(4).trimmed());
    }
    say(QStringLiteral("%1 (%2): %3, peak memory %4 MB (goal %5)")
            .arg(label, counts, figures(times))
            .arg(median(peaks), 0, 'f', 0)
            .arg(goal));
}

// The same start on a copy of the database without its time entries: the two figures differ
// only by noise as long as start-up does not read the entries.
void runStartupWithoutEntries(const QString& folder, int repeat) {
    QTemporaryDir copy;
    const QString file = copy.path() + QStringLiteral("/ORBTData.mdb");
    if (!copy.isValid() || !QFile::copy(folder + QStringLiteral("ORBTData.mdb"), file)) {
        say(QStringLiteral("startup: no copy of the database"), stderr);
        return;
    }
    sqlite3* db = nullptr;
    const QByteArray path = file.toUtf8();
    const bool emptied =
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "DELETE FROM PRZeiten; VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!emptied) {
        say(QStringLiteral("startup: the copy keeps its time entries"), stderr);
        return;
    }
    runStartup(copy.path() + QLatin1Char('/'), repeat,
               QStringLiteral("startup without time entries"), FileStartupGoal);
}

QStringList caseNames() {
    QStringList names;
    for (const Case& c : cases(false))
        names << QLatin1String(c.name);
    names << QStringLiteral("memory") << QStringLiteral("startup");
    return names;
}

int usage() {
    say(QStringLiteral("usage: orbenta-bench [--engine file|postgres] [--db <folder>] "
                       "[--repeat <n>] [<case> ...]\n"
                       "cases: %1")
            .arg(caseNames().join(QStringLiteral(", "))),
        stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCoreApplication app(argc, argv);
    QString folder;
    bool onServer = false;
    int repeat = 5;
    QStringList wanted;
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--startup-child")) {
        try {
            startupChild(args.at(1), sinceStart);
        } catch (const OrbentaError& e) {
            say(e.message(), stderr);
            return 1;
        }
        return 0;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--engine") && i + 1 < args.size()) {
            const QString engine = args.at(++i);
            if (engine != QLatin1String("file") && engine != QLatin1String("postgres"))
                return usage();
            onServer = engine == QLatin1String("postgres");
        } else if (arg == QLatin1String("--db") && i + 1 < args.size()) {
            folder = QDir(args.at(++i)).absolutePath() + QLatin1Char('/');
        } else if (arg == QLatin1String("--repeat") && i + 1 < args.size()) {
            bool ok = false;
            repeat = args.at(++i).toInt(&ok);
            if (!ok || repeat < 1)
                return usage();
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return usage();
        } else {
            wanted << arg;
        }
    }
    for (const QString& name : wanted) {
        if (!caseNames().contains(name))
            return usage();
    }
    const auto runs = [&](const QString& name) {
        return wanted.isEmpty() || wanted.contains(name);
    };

    try {
        QTemporaryDir temporary;
        if (folder.isEmpty()) {
            if (!temporary.isValid())
                throw OrbentaError(QStringLiteral("no temporary folder"));
            folder = temporary.path() + QLatin1Char('/');
            const BenchSize size;
            say(QStringLiteral("Generating %1 projects, %2 tasks, %3 time entries in %4 ...")
                    .arg(size.projects)
                    .arg(size.tasks)
                    .arg(size.entries)
                    .arg(folder));
            QElapsedTimer timer;
            timer.start();
            generateBenchDatabase(folder + QStringLiteral("ORBTData.mdb"), size);
            spreadProjectValues(folder + QStringLiteral("ORBTData.mdb"));
            say(QStringLiteral("Generated in %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        } else if (!QFileInfo::exists(folder + QStringLiteral("ORBTData.mdb"))) {
            say(QStringLiteral("%1ORBTData.mdb does not exist").arg(folder), stderr);
            return 1;
        }

        // The file's rows on a server of the bench's own.
        std::unique_ptr<BenchServer> server;
        QString database = folder;
        if (onServer) {
            say(QStringLiteral(
                "Starting a PostgreSQL server and copying the database into it ..."));
            QElapsedTimer timer;
            timer.start();
            server = std::make_unique<BenchServer>(folder + QStringLiteral("ORBTData.mdb"));
            database = server->uri();
            say(QStringLiteral("Copied to %1 in %2 s")
                    .arg(database)
                    .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        }

        // Measured first, before this process has grown.
        if (runs(QStringLiteral("memory"))) {
            Fixture fixture(database);
            runMemory(fixture);
        }
        {
            Fixture fixture(database);
            for (const Case& c : cases(onServer)) {
                if (runs(QLatin1String(c.name)))
                    runCase(c, fixture, repeat);
            }
        }
        if (runs(QStringLiteral("startup"))) {
            if (server) {
                runStartup(database, repeat, QStringLiteral("startup"), ServerStartupGoal);
                runStartup(server->uriWithoutEntries(), repeat,
                           QStringLiteral("startup without time entries"), ServerStartupGoal);
            } else {
                runStartup(folder, repeat, QStringLiteral("startup"), FileStartupGoal);
                runStartupWithoutEntries(folder, repeat);
            }
        }
    } catch (const OrbentaError& e) {
        say(e.message(), stderr);
        return 1;
    }
    return 0;
}
