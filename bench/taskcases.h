#pragma once

#include <QtGlobal>

class Connection;
struct sqlite3;
struct pg_conn;

// The cases of the tasks: rebuilding the follow-up list across all projects (UpdateWV), and the
// task list of a project with 1,000 tasks (showaufgaben). Each side returns the rows it went
// through; the program's side runs through the data module, on either engine; the other side
// runs the same statements with SQLite alone or libpq alone.
namespace TaskCases {

// Adds, once, the project whose task list holds 1,000 tasks; it stays in the database.
void prepare(Connection& connection);

qint64 rebuildFollowUps(Connection& connection);
qint64 rebuildFollowUpsSqlite(sqlite3* db);
qint64 rebuildFollowUpsLibpq(pg_conn* conn);

qint64 openTaskList(Connection& connection);
qint64 openTaskListSqlite(sqlite3* db);
qint64 openTaskListLibpq(pg_conn* conn);

} // namespace TaskCases
