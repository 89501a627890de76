#pragma once

#include "data/engine.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

struct pg_conn;
struct pg_result;
class Connection;

// A database on a PostgreSQL server, reached through libpq by a URI
// "postgresql://[user@]host[:port]/dbname[?sslmode=...]". The tables are those of the database
// file, made from the same schema: counters as identity columns, date-time values as days in
// double precision, amounts as numeric(19,4), yes/no as boolean, texts with their lengths in
// the German ICU collation (case-insensitive). Names are unquoted on the server (lower case);
// results give them back in the program's spelling.
class PgEngine : public Engine {
public:
    // The channel on which each commit names the tables it wrote, for the other sessions' lists.
    static constexpr const char* ChangesChannel = "orbenta";

    PgEngine(QString uri, int busyTimeout);
    ~PgEngine() override;

    // Asked when the server wants a password: the server's name in, the password out (nothing
    // when the user cancels). Asked once per run and server; the password is never stored.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& server)>;
    static void setPasswordPrompt(PasswordPrompt prompt);

    // "host:port/dbname" (or the socket folder), never a password.
    static QString displayNameOf(const QString& uri);

    void open(bool newDatabase) override;
    void close() override;
    bool connected() const override { return m_conn != nullptr; }
    QString displayName() const override { return displayNameOf(m_uri); }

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
    // SELECT ... ORDER BY key FOR UPDATE: another writer of these rows waits until this write
    // ends, and two writers taking rows in key order never wait for each other.
    void lockRows(const QString& table, const QString& keyColumn,
                  const QString& condition) override;

    DataError error(const QString& context) const override;
    void setBusyTimeout(int milliseconds) override;
    void setStatementTimeout(int milliseconds) override;

    void listenToOthers() override;
    int notificationSocket() const override;
    QStringList takeOthersChanges() override;
    void setWatcher(std::function<void()> watcher) override { m_watcher = std::move(watcher); }
    bool lost() const override;
    void reconnect() override;

    pg_conn* handle() const { return m_conn; }

    // The program's tables on an empty database (the connection is open on it). Throws
    // DataError when the database holds tables already.
    static void createSchema(Connection& connection);
    // The statements that make the program's tables on the server, from the file's schema.
    static QString serverSchemaSql();
    // Statements written in the file's types (TEXT(50), CURRENCY, YESNO ...) in the server's.
    static QString serverSql(QString sql);

    // The stored table and column of a result column (libpq's table OID and column number);
    // nullptr when it is none of the tables read.
    const TableInfo* tableOf(unsigned oid) const;
    int columnOf(unsigned oid, int attnum) const;

    // Throws DataError for a failed result (and clears it); names in the error are spelled as
    // in the statement. ConnectionLost when the connection broke.
    void check(pg_result* result, const QString& context, const QByteArray& statement = {});
    // After a result: other sessions' changes that came in with it are kept for
    // takeOthersChanges(), and the watcher hears of them.
    void noteArrivals();

private:
    // The settings of the session, at every (re)connection.
    void setUpSession(const QString& context);
    // Takes the notifications libpq holds into m_othersChanges; true when there were some.
    bool takeNotifications();
    [[noreturn]] void throwLost(const QString& context) const;

    QString m_uri;
    int m_busyTimeout;
    int m_statementTimeout = 0;
    bool m_listening = false;
    QSet<QString> m_othersChanges;
    std::function<void()> m_watcher;
    pg_conn* m_conn = nullptr;
    QHash<QString, TableInfo> m_tables;   // by lower-case name
    QHash<unsigned, QString> m_tableOids; // OID to lower-case name
    QHash<unsigned, QHash<int, int>> m_columnsByNumber;
    DataError m_lastError{QString()};
};

// The libpq handle of a connection open on a server; nullptr on a database file.
pg_conn* pgHandle(const Connection& connection);
