/*
 * Sets up and runs the time-recording benchmark cases, each in three forms: through the program's
 * data module, through raw SQLite and through raw libpq. prepare fills one process-wide State,
 * adding the 10,000-entry list project on the first run against a database, and opens two data
 * modules. storeEntry and openTimeList call prepare themselves. The SQLite and libpq forms only
 * read the keys in state(), so prepare must have run before them or those keys are still 0. Each
 * case returns the number of rows it went through; the store cases return 1.
 */
#include "timecases.h"

#include "casesupport.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "platform/orbentaerror.h"
#include "timerec/efforttotals.h"

#include <QDate>
#include <sqlite3.h>

#include <libpq-fe.h>

#include <memory>

namespace {

// The project is found again by this title, so the 10,000 entries are generated only once per
// database.
const QString ListProjectTitle = QStringLiteral("Zeitliste 10000");
// Entry e goes to task e % ListTasks, so each of the 10 tasks receives 1,000 entries.
constexpr int ListEntries = 10000;
constexpr int ListTasks = 10;

// The data module as the program holds it while an entry is saved: a project open, its time
// entries and its open tasks loaded.
struct State {
    std::unique_ptr<Tdm> dm;     // saving entries
    std::unique_ptr<Tdm> listDm; // the time list of the large project
    int storeProject = 0;        // a generated project of ordinary size
    int storeTask = 0;           // one of its tasks
    int listProject = 0;         // the project with 10,000 entries
};

// A function-local static, so every case and every repetition shares the same keys and open data
// modules.
State& state() {
    static State s;
    return s;
}

} // namespace

namespace TimeCases {

using namespace CaseSupport;

void prepare(Connection& connection) {
    State& s = state();
    // s.dm is assigned only at the end, so it marks a finished prepare; a throw before that leaves
    // it null and the next call starts over.
    if (s.dm)
        return;
    // firstKey yielding 0 is treated as "no such project" by the check below.
    s.listProject =
        firstKey(connection, QStringLiteral("Select Nr From Projects where Bezeichnung='") +
                                 ListProjectTitle + QLatin1Char('\''));
    if (s.listProject == 0) {
        // All generated tasks, entries and both total updates are committed together at
        // write.commit().
        WriteTransaction write(connection);
        // Dates are day numbers, so adding an integer moves by whole days: from + 365 is a year
        // later.
        const double from = DateTimeValue::fromDate(QDate(2024, 1, 1));
        s.listProject = addProject(connection, ListProjectTitle, from);
        std::vector<qint64> tasks;
        Statement task(connection,
                       QStringLiteral("INSERT INTO Aufgaben (AProjectnr, ABezeichnung, AVon, ABis) "
                                      "VALUES (?, ?, ?, ?) RETURNING Anr"),
                       QStringLiteral("bench"));
        // Each task's key comes back through RETURNING and is kept so the entries can point at it.
        for (int t = 0; t < ListTasks; ++t) {
            task.reset();
            task.bind(1, s.listProject);
            task.bind(2, FieldType::Text, QStringLiteral("Arbeitspaket %1").arg(t + 1));
            task.bind(3, FieldType::DateTime, from);
            task.bind(4, FieldType::DateTime, from + 365);
            tasks.push_back(insertReturningKey(task));
        }
        Statement entry(connection,
                        QStringLiteral("INSERT INTO PRZeiten (PRID, AID, ABezeichnung, "
                                       "Bezeichnung, Bearbeiter, Beschreibung, VonDatum, "
                                       "VonUhrzeit, BisDatum, BisUhrzeit, Aufwand) VALUES "
                                       "(?, ?, ?, 'Umsetzung', 'Anna Schmidt', 'Notiz', ?, "
                                       "0.375, ?, 0.6875, 0.3125)"),
                        QStringLiteral("bench"));
        for (int e = 0; e < ListEntries; ++e) {
            entry.reset();
            entry.bind(1, s.listProject);
            // For e = 23 this picks tasks[3], whose title "Arbeitspaket 4" matches the copied
            // title bound next.
            entry.bind(2, tasks[size_t(e % ListTasks)]);
            entry.bind(3, FieldType::Text,
                       QStringLiteral("Arbeitspaket %1").arg(e % ListTasks + 1));
            // Start and end share one day, cycling through the year: e = 400 gives from + 35.
            entry.bind(4, FieldType::DateTime, from + e % 365);
            entry.bind(5, FieldType::DateTime, from + e % 365);
            entry.step();
        }
        // Totals are set once after all inserts: each task sums its 1,000 entries of 0.3125,
        // giving 312.5.
        connection.execute(QStringLiteral("UPDATE Aufgaben SET AGesamtZeit=(SELECT SUM(Aufwand) "
                                          "FROM PRZeiten WHERE AID=Anr) WHERE AProjectnr=%1")
                               .arg(s.listProject));
        // The project total is stored as showtime text, here of 10,000 × 0.3125 = 3125.
        connection.execute(QStringLiteral("UPDATE Projects SET GesamtZeit='%1' WHERE Nr=%2")
                               .arg(showtime(ListEntries * 0.3125))
                               .arg(s.listProject));
        write.commit();
    }

    // Uses a project from the generated data that has a task with no aerledigt value.
    s.storeProject = firstKey(
        connection, QStringLiteral("Select AProjectnr From Aufgaben where aerledigt is null"));
    // The task is taken from the same project, so the stored entry's PRID and AID belong together.
    s.storeTask =
        firstKey(connection, QStringLiteral("Select Anr From Aufgaben where AProjectnr=") +
                                 QString::number(s.storeProject));
    if (s.storeProject == 0 || s.storeTask == 0)
        throw OrbentaError(QStringLiteral("no open task in the bench database"));

    // Two separate modules, so reopening the list's Time dataset does not disturb the one used for
    // saving.
    s.listDm = openDataModule(connection);
    s.dm = openDataModule(connection);
    const QString nr = QString::number(s.storeProject);
    s.dm->Projekte.setSql(QStringLiteral("Select * from Projects where Nr=") + nr);
    s.dm->Projekte.open();
    s.dm->Time.setSql(QStringLiteral("Select * From PRZeiten where PRID=") + nr);
    s.dm->Time.open();
}

// Appends and posts one entry through the Time dataset, then lets EffortTotals update the task and
// project totals as the program does.
qint64 storeEntry(Connection& connection) {
    prepare(connection);
    State& s = state();
    Tdm& dm = *s.dm;
    const double day = DateTimeValue::fromDate(QDate(2025, 6, 23));
    Dataset& times = dm.Time;
    times.append();
    times.fieldByName(QStringLiteral("PRID")).setAsInteger(s.storeProject);
    times.fieldByName(QStringLiteral("AID")).setAsInteger(s.storeTask);
    times.fieldByName(QStringLiteral("ABezeichnung")).setAsString(QStringLiteral("Umsetzung"));
    times.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Messung"));
    times.fieldByName(QStringLiteral("VonDatum")).setAsDateTime(day);
    times.fieldByName(QStringLiteral("BisDatum")).setAsDateTime(day);
    // Effort 0.0, so repeated calls add rows but leave every sum unchanged.
    times.fieldByName(QStringLiteral("Aufwand")).setAsDateTime(0.0);
    times.post();

    EffortTotals totals(dm);
    // The task list's re-run for the open project.
    totals.setTaskListRerun([&] {
        // The task query is closed and reopened with the open tasks of the project, so every
        // update reads them anew.
        dm.Aufgaben.close();
        dm.Aufgaben.setSql(QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                           QString::number(s.storeProject) +
                           QStringLiteral(" and aerledigt is null"));
        dm.Aufgaben.open();
    });
    totals.update({s.storeTask}, s.storeProject);
    return 1;
}

// Uses the keys prepare left in state(); the insert runs outside the transaction, as in the data
// module case.
qint64 storeEntrySqlite(sqlite3* db) {
    const State& s = state();
    const double day = DateTimeValue::fromDate(QDate(2025, 6, 23));
    Raw(db,
        "INSERT INTO PRZeiten (PRID, AID, ABezeichnung, Bezeichnung, VonDatum, BisDatum, Aufwand) "
        "VALUES (?, ?, 'Umsetzung', 'Messung', ?, ?, 0.0) RETURNING *")
        .bind(1, qint64(s.storeProject))
        .bind(2, qint64(s.storeTask))
        .bind(3, day)
        .bind(4, day)
        .run();
    // Both totals in one write, as the program stores them.
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    // BEGIN IMMEDIATE (above) takes SQLite's write lock up front; the sum then includes the entry
    // just inserted.
    const double taskTotal = Raw(db, "SELECT SUM(Aufwand) FROM PRZeiten WHERE AID=?")
                                 .bind(1, qint64(s.storeTask))
                                 .number();
    // Reads the task row before updating it, mirroring the program's statements; only the rows
    // stepped over matter.
    Raw(db, "SELECT * FROM Aufgaben WHERE Anr=?").bind(1, qint64(s.storeTask)).run();
    Raw(db, "UPDATE Aufgaben SET AGesamtZeit=? WHERE Anr=?")
        .bind(1, taskTotal)
        .bind(2, qint64(s.storeTask))
        .run();
    // The open-task list of the project is reread, as the re-run in storeEntry does.
    Raw(db, "SELECT * FROM Aufgaben WHERE AProjectnr=? AND AErledigt IS NULL")
        .bind(1, qint64(s.storeProject))
        .run();
    const double projectTotal = Raw(db, "SELECT SUM(Aufwand) FROM PRZeiten WHERE PRID=?")
                                    .bind(1, qint64(s.storeProject))
                                    .number();
    // Stored as text, the same form prepare writes; text stays alive while the statement uses its
    // pointer.
    const QByteArray text = showtime(projectTotal).toUtf8();
    Raw(db, "UPDATE Projects SET GesamtZeit=? WHERE Nr=?")
        .bind(1, text.constData())
        .bind(2, qint64(s.storeProject))
        .run();
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    return 1;
}

// Same statements for PostgreSQL, with lower-case names, since unquoted identifiers fold to lower
// case there, and $n placeholders.
qint64 storeEntryLibpq(pg_conn* conn) {
    const State& s = state();
    const double day = DateTimeValue::fromDate(QDate(2025, 6, 23));
    PgRaw(conn, "INSERT INTO przeiten (prid, aid, abezeichnung, bezeichnung, vondatum, bisdatum, "
                "aufwand) VALUES ($1, $2, 'Umsetzung', 'Messung', $3, $4, 0.0) RETURNING *")
        .bind(1, qint64(s.storeProject))
        .bind(2, qint64(s.storeTask))
        .bind(3, day)
        .bind(4, day)
        .run();
    // Both totals in one write, as the program stores them.
    PgRaw::exec(conn, "BEGIN");
    const double taskTotal = PgRaw(conn, "SELECT SUM(aufwand) FROM przeiten WHERE aid=$1")
                                 .bind(1, qint64(s.storeTask))
                                 .number();
    PgRaw(conn, "SELECT * FROM aufgaben WHERE anr=$1").bind(1, qint64(s.storeTask)).run();
    PgRaw(conn, "UPDATE aufgaben SET agesamtzeit=$1 WHERE anr=$2")
        .bind(1, taskTotal)
        .bind(2, qint64(s.storeTask))
        .run();
    PgRaw(conn, "SELECT * FROM aufgaben WHERE aprojectnr=$1 AND aerledigt IS NULL")
        .bind(1, qint64(s.storeProject))
        .run();
    const double projectTotal = PgRaw(conn, "SELECT SUM(aufwand) FROM przeiten WHERE prid=$1")
                                    .bind(1, qint64(s.storeProject))
                                    .number();
    const QByteArray text = showtime(projectTotal).toUtf8();
    PgRaw(conn, "UPDATE projects SET gesamtzeit=$1 WHERE nr=$2")
        .bind(1, text.constData())
        .bind(2, qint64(s.storeProject))
        .run();
    PgRaw::exec(conn, "COMMIT");
    return 1;
}

// showtimes: the time list's query run anew, every field of every row read as the grid shows it.
qint64 openTimeList(Connection& connection) {
    // Reruns the list query on its own module; readAll supplies the count of rows read.
    prepare(connection);
    State& s = state();
    Dataset& times = s.listDm->Time;
    times.close();
    times.setSql(QStringList{QStringLiteral("Select * From PRZeiten where PRID=") +
                                 QString::number(s.listProject),
                             QString()});
    times.open();
    times.first();
    return readAll(times);
}

// Reads listProject as prepare left it, so prepare must run first.
qint64 openTimeListSqlite(sqlite3* db) {
    return Raw(db, "SELECT * FROM PRZeiten WHERE PRID=?")
        .bind(1, qint64(state().listProject))
        .run();
}

qint64 openTimeListLibpq(pg_conn* conn) {
    return PgRaw(conn, "SELECT * FROM przeiten WHERE prid=$1")
        .bind(1, qint64(state().listProject))
        .run();
}

} // namespace TimeCases
