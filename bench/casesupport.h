#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

class Connection;
class Dataset;
class Statement;
class Tdm;
struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

// What the cases share: the program's side through a data module, the other side through
// statements run with SQLite alone or libpq alone.
namespace CaseSupport {

// The first column of the first row, 0 when there is none.
int firstKey(Connection& connection, const QString& sql);
// Runs an INSERT ... RETURNING of one key, on either engine; returns the key.
qint64 insertReturningKey(Statement& insert);
// Adds an active project running a year from the given day; returns its key.
int addProject(Connection& connection, const QString& title, double from);
// A data module of its own on the connection's database.
std::unique_ptr<Tdm> openDataModule(const Connection& connection);
// Reads every field of every row as the grid shows it; returns the rows.
qint64 readAll(Dataset& data);

// Throws the database's message for a result code that is no success.
void check(sqlite3* db, int rc);

// One statement with SQLite alone: prepared, bound, stepped to the end, finalized.
struct Raw {
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    Raw(sqlite3* db, const char* sql);
    ~Raw();
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    Raw& bind(int index, qint64 value);
    Raw& bind(int index, double value);
    Raw& bind(int index, const char* text);
    // Steps every row and reads every column; returns the rows.
    qint64 run();
    // Steps once and returns the first column as a number.
    double number();
};

// One statement with libpq alone: sent with its parameters as texts (parsed and planned anew
// each time, as the program's statements are), its whole result received at once.
struct PgRaw {
    pg_conn* conn;
    QByteArray sql;
    std::vector<std::optional<QByteArray>> parameters;
    PgRaw(pg_conn* conn, const char* sql);
    PgRaw& bind(int index, qint64 value);
    PgRaw& bind(int index, double value);
    PgRaw& bind(int index, const char* text);
    // Runs it and reads every value of every row: in its own type (booleans, integers, numbers
    // parsed from their text, texts by pointer and length), or only as text. Returns the rows.
    qint64 run(bool typed = true);
    // Runs it and returns the first column of the first row as a number.
    double number();
    // Runs a statement without parameters or a result (BEGIN, COMMIT).
    static void exec(pg_conn* conn, const char* sql);

private:
    pg_result* execute();
};

} // namespace CaseSupport
