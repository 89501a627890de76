#pragma once

#include "data/dataerror.h"
#include "data/engine.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// The connection to the database, in place of the Jet engine. It accepts the connection text
// "Provider=...;Data Source=<folder>ORBTData.mdb;Persist Security Info=False" and opens the file
// named by Data Source with SQLite, or a server's URI "postgresql://[user@]host[:port]/dbname"
// and opens that database on a PostgreSQL server. Either way it brings an older database up to
// the program's schema first (see upgradeSchema), gives what the program's SQL relies on (now(),
// German case-insensitive text order) and knows each column's type from the schema.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionString(const QString& text);
    QString connectionString() const { return m_connectionString; }
    QString databaseFile() const;
    // True for a server's URI ("postgresql://..."), false for a database file.
    static bool isServerUri(const QString& text);
    bool onServer() const { return isServerUri(m_connectionString); }
    // The database as the user knows it: the file, or the server and its database.
    QString databaseName() const;

    // Throws DataError with a German text when the file is missing or cannot be opened.
    // An empty file is no database: open() refuses it and leaves it as it is.
    void open();
    // Opens the empty file just made for a new database (createDatabase), which open() refuses.
    void openNew();
    void close();
    bool connected() const;
    // The engine the connection runs on while it is open (nullptr when closed).
    Engine* engine() const { return m_engine.get(); }

    // Runs statements without a result ("delete from PRZeiten where PRID=7") in one write
    // transaction (or in the one running). Texts compare and sort German. Throws DataError.
    void execute(const QString& sql);
    // The program's statement as the engine runs it: the texts it compares or sorts by get the
    // German order, and the dialect of the engine (placeholders, now()).
    QString translate(const QString& sql) const;
    // A table or column name as a quoted identifier of the engine.
    QString quoted(const QString& name) const;

    // The stored table's columns; nullptr for an unknown table. Case-insensitive.
    const TableInfo* table(const QString& name) const;

    // Write transactions take the write lock at their start (BEGIN IMMEDIATE), so a write never
    // fails halfway on a busy database; a busy database is waited for a few seconds and then
    // reported with a clear German text.
    // They nest: an inner write joins the outer one, and a rollback inside rolls back the whole,
    // after which the outer levels can neither write nor commit (DataError). WriteTransaction is
    // the guard to use around them.
    void beginWrite();
    void commit();
    void rollback();
    bool inWrite() const { return m_writeDepth > 0; }

    // Runs `work` as one write (or inside the one running). When the server breaks the write
    // off to resolve a deadlock or a conflict with another writer (WriteConflictError), the
    // whole write runs again, up to three times in all, before that error is reported; the
    // datasets that posted inside it are back in their edit by then (whenRolledBack).
    void write(const std::function<void()>& work);
    // Inside a write: locks the rows of the table that meet the condition ("Nr=7",
    // "Anr in (3,5)") until the write ends, in the order of the table's key, so that another
    // writer of them waits for this one to end. Writers that lock rows of several tables take
    // them in one order everywhere: Projects, then Aufgaben. On a database file every write
    // holds the single write lock from its start, so there is nothing to do.
    void lockRows(const QString& table, const QString& condition);
    // While a write runs: what to put back should it be rolled back rather than committed (a
    // dataset takes back the row it posted inside it). Run at the rollback, the latest first.
    void whenRolledBack(std::function<void()> undo);

    // Throws DataError for the last engine error, with the statement's context.
    [[noreturn]] void throwError(const QString& context) const;
    // The same error as a value, so that a rollback can run before it is thrown.
    DataError error(const QString& context) const;

    // How long a write waits for another program's lock (5 s unless set; tests shorten it).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeout; }
    // The journal mode at open (SQLite only, else empty): "delete", or "wal" while another copy
    // held a file an older copy had left in WAL mode.
    QString journalMode() const;

    // German case-insensitive order of two UTF-8 texts (<0, 0, >0), as the GERMAN collation.
    static int compareGerman(const char* a, int aLength, const char* b, int bLength);

private:
    void openEngine(bool newDatabase);

    QString m_connectionString;
    std::unique_ptr<Engine> m_engine;
    int m_busyTimeout = 5000;
    int m_writeDepth = 0;
    bool m_writeFailed = false; // rolled back inside; the outer levels are still to end
    std::vector<std::function<void()>> m_undos;
    void undoWrite();
};
