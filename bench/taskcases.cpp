/*
 * Runs the benchmark cases of the follow-up list and the task list, each once through the
 * program's data module and once as the same statement through plain SQLite or libpq. prepare adds
 * the 1,000-task project if the database lacks it and opens the data module; both are kept in one
 * process-wide State. The data-module sides call prepare themselves, but the raw sides read
 * state().listProject directly, so they need a prepare run earlier in the process. Every case
 * returns the count that readAll or run produces.
 */
#include "taskcases.h"

#include "casesupport.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "data/sqliteengine.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "tasks/followuplist.h"
#include "tasks/tasklist.h"

#include <QDate>
#include <sqlite3.h>

#include <libpq-fe.h>

#include <memory>

namespace {

// The title is the lookup key: prepare finds an existing list project by this exact name and adds
// no second one.
const QString ListProjectTitle = QStringLiteral("Aufgabenliste 1000");
constexpr int ListTasks = 1000;

struct State {
    std::unique_ptr<Tdm> dm;
    int listProject = 0; // the project with 1,000 tasks
};

// A function-local static: a single State for the whole process, created on the first call.
State& state() {
    static State s;
    return s;
}

} // namespace

namespace TaskCases {

using namespace CaseSupport;

void prepare(Connection& connection) {
    State& s = state();
    // Once the data module exists, prepare returns at once, even when called with another
    // connection.
    if (s.dm)
        return;
    s.listProject =
        firstKey(connection, QStringLiteral("Select Nr From Projects where Bezeichnung='") +
                                 ListProjectTitle + QLatin1Char('\''));
    // A key of 0 is taken as no such project.
    if (s.listProject == 0) {
        // The project and all 1,000 tasks are written in one transaction and committed together.
        WriteTransaction write(connection);
        const double from = DateTimeValue::fromDate(QDate(2024, 1, 1));
        s.listProject = addProject(connection, ListProjectTitle, from);
        // Two in three open, one in ten due for follow-up.
        Statement task(connection,
                       QStringLiteral("INSERT INTO Aufgaben (AProjectnr, ABezeichnung, "
                                      "ADelegiert, APrioBez, AVon, ABis, AWV, AErledigt, "
                                      "AErledigtP, AVermerk, ABeschreibung, AGesamtZeit) "
                                      "VALUES (?, ?, 'Anna Schmidt', 'hoch', ?, ?, ?, ?, ?, "
                                      "'Vermerk', 'Bemerkungen zur Aufgabe', ?)"),
                       QStringLiteral("bench"));
        for (int t = 0; t < ListTasks; ++t) {
            const bool done = t % 3 == 0;
            task.reset();
            task.bind(1, s.listProject);
            task.bind(2, FieldType::Text, QStringLiteral("Arbeitspaket %1").arg(t + 1));
            // Start dates repeat every 300 tasks (t = 305 starts 5 days after from), each task
            // ending 30 days after its start.
            task.bind(3, FieldType::DateTime, from + t % 300);
            task.bind(4, FieldType::DateTime, from + t % 300 + 30);
            // Follow-up date 7 days after the start for t % 10 == 1, such as t = 11: one task in
            // ten.
            task.bind(5, FieldType::DateTime,
                      t % 10 == 1 ? QVariant(from + t % 300 + 7) : QVariant());
            task.bind(6, FieldType::DateTime, done ? QVariant(from + t % 300 + 20) : QVariant());
            // Done tasks (t % 3 == 0) get 100 percent and a completion date 20 days after the
            // start; open ones get (t % 10) * 10, so t = 7 gives 70.
            task.bind(7, FieldType::Integer, done ? 100 : (t % 10) * 10);
            // Every fourth task has a total of 0.5 + t % 7 days, t = 4 giving 4.5; the others have
            // none.
            task.bind(8, FieldType::DateTime, t % 4 == 0 ? QVariant(0.5 + t % 7) : QVariant());
            task.step();
        }
        write.commit();
    }
    // Opened only after the data exists.
    s.dm = openDataModule(connection);
}

// UpdateWV: the follow-up query run anew in its default order, every row read.
qint64 rebuildFollowUps(Connection& connection) {
    prepare(connection);
    Dataset& followUps = state().dm->AWV;
    followUps.close();
    followUps.setSql(FollowUpList::queryFor(QString()));
    followUps.open();
    return readAll(followUps);
}

qint64 rebuildFollowUpsSqlite(sqlite3* db) {
    // The ORDER BY needs the GERMAN collation, which plain SQLite does not have; it is registered
    // on db before the statement is run.
    SqliteEngine::registerExtensions(db);
    return Raw(db, "SELECT Projects.Bezeichnung, Aufgaben.* FROM Projects "
                   "INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr "
                   "WHERE awv<=? AND aerledigt IS NULL "
                   "ORDER BY Bezeichnung COLLATE GERMAN")
        .bind(1, DateTimeValue::now())
        .run();
}

// The statement as the server engine says it: the German order is the column's own.
qint64 rebuildFollowUpsLibpq(pg_conn* conn) {
    return PgRaw(conn, "SELECT projects.bezeichnung, aufgaben.* FROM projects "
                       "INNER JOIN aufgaben ON projects.nr = aufgaben.aprojectnr "
                       "WHERE awv<=$1 AND aerledigt IS NULL "
                       "ORDER BY bezeichnung NULLS FIRST")
        .bind(1, DateTimeValue::now())
        .run();
}

// showaufgaben on entering the page: the open tasks of the project, every row read.
qint64 openTaskList(Connection& connection) {
    prepare(connection);
    State& s = state();
    Dataset& tasks = s.dm->Aufgaben;
    tasks.close();
    // Reopened with the open-tasks query of the list project.
    tasks.setSql(QStringList{TaskList::openTasksOf(s.listProject), QString()});
    tasks.open();
    tasks.first();
    return readAll(tasks);
}

qint64 openTaskListSqlite(sqlite3* db) {
    // Uses the project key from state; 0 if prepare has not run in this process.
    return Raw(db, "SELECT * FROM Aufgaben WHERE AProjectnr=? AND aerledigt IS NULL")
        .bind(1, qint64(state().listProject))
        .run();
}

qint64 openTaskListLibpq(pg_conn* conn) {
    return PgRaw(conn, "SELECT * FROM aufgaben WHERE aprojectnr=$1 AND aerledigt IS NULL")
        .bind(1, qint64(state().listProject))
        .run();
}

} // namespace TaskCases
