#pragma once

#include "data/engine.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;
class Connection;

// The database file ORBTData.mdb, kept by SQLite. Only the data layer, the tools and tests that
// look at the file with SQLite itself include this header.
class SqliteEngine : public Engine {
public:
    explicit SqliteEngine(QString file, int busyTimeout);
    ~SqliteEngine() override;

    void open(bool newDatabase) override;
    void close() override;
    bool connected() const override { return m_db != nullptr; }
    QString displayName() const override { return m_file; }

    QString translate(const QString& sql) const override;
    QString quoted(const QString& name) const override;
    std::unique_ptr<EngineStatement> prepare(const QString& sql, const QString& context) override;
    void run(const QString& sql, const QString& context) override;
    void upgradeSchema(Connection& connection) override;
    void loadSchema() override;
    const TableInfo* table(const QString& name) const override;

    void begin(bool write) override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool inTransaction() const override;
    // A write holds the file's single write lock from its start (BEGIN IMMEDIATE): every row is
    // locked already.
    void lockRows(const QString&, const QString&, const QString&) override {}

    DataError error(const QString& context) const override;
    void setBusyTimeout(int milliseconds) override;
    QString journalMode() const override { return m_journalMode; }

    sqlite3* handle() const { return m_db; }

    // Registers the GERMAN collation and now() on any handle, so that tools writing the file
    // with SQLite alone can compare and sort texts as the program does.
    static void registerExtensions(sqlite3* db);

private:
    void exec(const char* sql, const QString& context);

    QString m_file;
    int m_busyTimeout;
    sqlite3* m_db = nullptr;
    QString m_journalMode;
    QHash<QString, TableInfo> m_tables; // by lower-case name
};

// The SQLite handle of a connection open on a database file; nullptr on a server.
sqlite3* sqliteHandle(const Connection& connection);

namespace GermanOrder {
// Registers the collation GERMAN on a handle.
void registerCollation(sqlite3* db);
} // namespace GermanOrder
