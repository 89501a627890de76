#pragma once

#include <QtGlobal>

class Connection;
struct sqlite3;
struct pg_conn;

// The cases of the time recording: storing a time entry with both effort totals, and the time
// list of a project with 10,000 entries. Each side returns the rows it went through; the
// program's side runs through the data module, on either engine; the other side runs the same
// statements with SQLite alone or libpq alone.
namespace TimeCases {

// Adds, once, the project whose time list holds 10,000 entries; it stays in the database.
void prepare(Connection& connection);

qint64 storeEntry(Connection& connection);
qint64 storeEntrySqlite(sqlite3* db);
qint64 storeEntryLibpq(pg_conn* conn);

qint64 openTimeList(Connection& connection);
qint64 openTimeListSqlite(sqlite3* db);
qint64 openTimeListLibpq(pg_conn* conn);

} // namespace TimeCases
