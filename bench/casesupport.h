#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class Connection;
class Dataset;
class Tdm;
struct sqlite3;
struct sqlite3_stmt;

// What the program-vs-SQLite cases share: the program's side through a data module, the other
// side through statements run with SQLite alone.
namespace CaseSupport {

// The first column of the first row, 0 when there is none.
int firstKey(Connection& connection, const QString& sql);
// Adds an active project running a year from the given day; returns its key.
int addProject(Connection& connection, const QString& title, double from);
// A data module of its own on the connection's file.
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

} // namespace CaseSupport
