#pragma once

#include "data/dataerror.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class Cell;
class Connection;
class Snapshot;

// One column of a stored table, with the type the program knows it by.
enum class FieldType {
    Counter,   // key numbered by the engine, read-only
    Integer,   // 32-bit, may be empty
    Text,      // text(n): at most `size` characters, may be empty
    Memo,      // text of any length
    DateTime,  // double of days since 30.12.1899
    Currency,  // exact, four decimals
    YesNo,     // never empty, false in new rows
    Float,     // a computed value (SUM(...)), not a stored column
    Calculated // a calculated field of a dataset, computed from its row
};

struct ColumnInfo {
    QString name; // as the program spells it ("Bezeichnung")
    FieldType type = FieldType::Text;
    int size = 0; // for Text
};

struct TableInfo {
    QString name; // as the program spells it ("Projects")
    QVector<ColumnInfo> columns;
    int keyColumn = -1;                         // the counter column
    int columnIndex(const QString& name) const; // case-insensitive, -1 when missing
};

// Where a result column comes from: a stored table's column, or nothing (an expression).
struct ColumnOrigin {
    QString name;   // the result's name, in the program's spelling where it names a column
    QString table;  // the stored table, empty for an expression
    QString column; // the stored column
};

// A prepared statement of one instruction on one engine.
class EngineStatement {
public:
    virtual ~EngineStatement() = default;

    // Binds a value as a field of the given type stores it (1-based index; null binds NULL).
    virtual void bind(int index, FieldType type, const QVariant& value) = 0;
    virtual void bind(int index, qint64 value) = 0;
    // One step: true for a row, false when done; throws DataError for an engine error.
    virtual bool step() = 0;
    virtual void reset() = 0;
    // Rows written by the last statement (after its last step).
    virtual qint64 changes() const = 0;

    virtual int columnCount() = 0;
    virtual ColumnOrigin origin(int column) = 0;
    // The current row's values into cells of the snapshot, one per column.
    virtual void readRow(Snapshot& rows, Cell* cells) = 0;
    virtual void read(Snapshot& rows, Cell& cell, int column) = 0;
    // A value of the current row as a plain integer or text (schema checks, tools).
    virtual qint64 integer(int column) = 0;
    virtual QString text(int column) = 0;
    // For streaming readers: NULL, a number (an integer column reads as its number) and the
    // stored UTF-8 bytes, valid until the next step.
    virtual bool isNull(int column) = 0;
    virtual double real(int column) = 0;
    virtual QByteArrayView utf8(int column) = 0;
};

// One SQL engine under the program's connection: a database file (SqliteEngine) or a server
// (PgEngine). Everything engine-specific lives behind this: opening, the dialect of the
// statements, the schema and its upgrades, the error texts.
class Engine {
public:
    virtual ~Engine() = default;

    // Opens the database; newDatabase: the empty file just made for a new database.
    virtual void open(bool newDatabase) = 0;
    virtual void close() = 0;
    virtual bool connected() const = 0;
    // The database as the user knows it: the file, or the server and database.
    virtual QString displayName() const = 0;

    // The program's statement as the engine runs it (placeholders, now(), German order).
    virtual QString translate(const QString& sql) const = 0;
    // A table or column name as a quoted identifier of the engine.
    virtual QString quoted(const QString& name) const = 0;
    // Prepares an already translated statement.
    virtual std::unique_ptr<EngineStatement> prepare(const QString& sql,
                                                     const QString& context) = 0;
    // Runs translated statements without a result.
    virtual void run(const QString& sql, const QString& context) = 0;

    // Brings the open database up to the program's schema (one transaction), then reads the
    // stored tables' columns.
    virtual void upgradeSchema(Connection& connection) = 0;
    virtual void loadSchema() = 0;
    // The stored table's columns; nullptr for an unknown table. Case-insensitive.
    virtual const TableInfo* table(const QString& name) const = 0;

    virtual void begin(bool write) = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
    virtual bool inTransaction() const = 0;
    // Inside a write: locks the rows of the table that meet the condition (the program's SQL)
    // until the write ends, taking them in the order of the key column. An engine whose writes
    // exclude each other anyway does nothing.
    virtual void lockRows(const QString& table, const QString& keyColumn,
                          const QString& condition) = 0;

    virtual DataError error(const QString& context) const = 0;

    virtual void setBusyTimeout(int milliseconds) = 0;
    // The file's journal mode (a database file only).
    virtual QString journalMode() const { return {}; }
};
