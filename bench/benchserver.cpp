/*
 * Builds and fills the benchmark's PostgreSQL databases from a SQLite file. The constructor makes
 * two databases on one LocalServer: one with every table of the file and one without PRZeiten.
 * Each database first gets the program's schema from PgEngine, then the file's rows through COPY.
 * copyRows lists the file's tables with SqliteFile and streams each table's rows in COPY text,
 * built value by value by appendValue and sent in chunks. After each table it moves the key
 * sequences past the copied keys, then commits once and vacuums. Any failure throws a DataError
 * through failed.
 */
#include "benchserver.h"

#include "data/connection.h"
#include "data/dataerror.h"
#include "data/pgengine.h"

#include <QByteArray>
#include <QStringList>
#include <sqlite3.h>

#include <libpq-fe.h>
#include <memory>

namespace {

// Trailing whitespace, such as the newline libpq puts at the end of its messages, is trimmed. This
// function always throws a DataError of kind Fault.
[[noreturn]] void failed(const QString& what, const char* reason) {
    throw DataError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(reason).trimmed()),
                    DataError::Kind::Fault);
}

// A value in COPY's text format: \N for empty, backslash escapes for the characters that
// separate values and rows.
void appendValue(QByteArray& out, sqlite3_stmt* st, int column) {
    // Integers are written as they are, and floats with 17 significant digits so the double
    // survives the trip. Text and blobs share the default branch.
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        // \N is COPY's text marker for NULL.
        out += "\\N";
        return;
    case SQLITE_INTEGER:
        out += QByteArray::number(sqlite3_column_int64(st, column));
        return;
    case SQLITE_FLOAT:
        out += QByteArray::number(sqlite3_column_double(st, column), 'g', 17);
        return;
    default: {
        // Each byte up to the reported length is copied. Backslash, tab, newline and carriage
        // return become escape sequences, because otherwise they would start an escape or end a
        // value or row; for example, a tab becomes \t.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        const int length = sqlite3_column_bytes(st, column);
        for (int i = 0; i < length; ++i) {
            switch (text[i]) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += text[i];
            }
        }
    }
    }
}

// Owns a read-only handle to the file. The destructor closes it even when a later step throws.
struct SqliteFile {
    sqlite3* db = nullptr;
    explicit SqliteFile(const QString& file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            failed(file, sqlite3_errmsg(db));
    }
    ~SqliteFile() { sqlite3_close(db); }
    // Returns the first column of every row as strings; here, table and column names.
    QStringList column(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            failed(QString::fromUtf8(sql), sqlite3_errmsg(db));
        QStringList values;
        while (sqlite3_step(st) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return values;
    }
};

// Every row of every table of the file (but the one left out) through COPY, in one transaction;
// the counters then continue after the highest key, and the planner learns the tables' sizes.
void copyRows(const QString& file, PGconn* conn, const QString& leftOut) {
    SqliteFile source(file);
    // PGRES_TUPLES_OK is accepted besides the expected status, because the setval calls are
    // SELECTs that return a row.
    const auto exec = [&](const QByteArray& sql, ExecStatusType expected = PGRES_COMMAND_OK) {
        PGresult* result = PQexec(conn, sql.constData());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status != expected && status != PGRES_TUPLES_OK)
            failed(QString::fromUtf8(sql), PQerrorMessage(conn));
    };
    // One transaction covers every table, so nothing is committed unless every table copies.
    exec("BEGIN");
    // Names beginning with sqlite_ belong to SQLite itself. The ESCAPE makes the underscore
    // literal instead of a one-character wildcard.
    const QStringList tables =
        source.column("SELECT name FROM sqlite_master WHERE type='table' "
                      "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name");
    for (const QString& table : tables) {
        if (table == leftOut)
            continue;
        // The column list gives COPY the file's column order. SELECT * below returns the same
        // order, so values line up even if the server's table orders its columns differently.
        const QStringList columns = source.column(
            QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table).toUtf8());
        const QStringList keys =
            source.column(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk")
                              .arg(table)
                              .toUtf8());
        // COPY answers with PGRES_COPY_IN. From then on, only copy data may go over the connection
        // until PQputCopyEnd.
        exec(QStringLiteral("COPY %1 (%2) FROM STDIN")
                 .arg(table, columns.join(QLatin1Char(',')))
                 .toUtf8(),
             PGRES_COPY_IN);
        sqlite3_stmt* st = nullptr;
        const QByteArray select = QStringLiteral("SELECT * FROM \"%1\"").arg(table).toUtf8();
        if (sqlite3_prepare_v2(source.db, select.constData(), -1, &st, nullptr) != SQLITE_OK)
            failed(table, sqlite3_errmsg(source.db));
        // Finalises the statement however the block is left, including through failed.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalizer(st, sqlite3_finalize);
        QByteArray chunk;
        const auto send = [&] {
            if (PQputCopyData(conn, chunk.constData(), int(chunk.size())) != 1)
                failed(table, PQerrorMessage(conn));
            chunk.clear();
        };
        const int count = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < count; ++c) {
                if (c > 0)
                    chunk += '\t';
                appendValue(chunk, st, c);
            }
            chunk += '\n';
            // Data is sent in pieces of just over 1 MiB (1 << 20 bytes), which bounds memory over
            // a million rows.
            if (chunk.size() > (1 << 20))
                send();
        }
        // Sends the last, partial chunk.
        send();
        if (PQputCopyEnd(conn, nullptr) != 1)
            failed(table, PQerrorMessage(conn));
        // The first result carries COPY's outcome. The loop drains any further results so the
        // connection is free for the next command.
        PGresult* result = PQgetResult(conn);
        const bool copied = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        while ((result = PQgetResult(conn)))
            PQclear(result);
        if (!copied)
            failed(table, PQerrorMessage(conn));
        // Each key's sequence is set to the highest copied key, so later inserts continue after
        // it. HAVING skips empty tables, where max is null. The names are lower-cased to match the
        // server's unquoted identifiers.
        for (const QString& key : keys)
            exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), max(%2)) "
                                "FROM %1 HAVING max(%2) IS NOT NULL")
                     .arg(table.toLower(), key.toLower())
                     .toUtf8());
    }
    // VACUUM cannot run inside a transaction block, so it comes after COMMIT.
    exec("COMMIT");
    // A server's autovacuum does this a while after a large copy; the figures should not
    // depend on when it comes round.
    exec("VACUUM ANALYZE");
}

} // namespace

// The two databases are made in turn from the same file; the second leaves out PRZeiten.
BenchServer::BenchServer(const QString& file) {
    makeDatabase(QStringLiteral("bench"), file, QString());
    makeDatabase(QStringLiteral("benchohnezeiten"), file, QStringLiteral("PRZeiten"));
}

void BenchServer::makeDatabase(const QString& name, const QString& file, const QString& leftOut) {
    // The database is created through the server's postgres database before any connection to it
    // is opened.
    m_server.execute(QStringLiteral("postgres"), "CREATE DATABASE " + name.toUtf8());
    Connection connection;
    connection.setConnectionString(m_server.uri(name));
    connection.open();
    // The schema comes from the program, so the copied rows must fit the server's column types, or
    // COPY fails.
    PgEngine::createSchema(connection);
    copyRows(file, pgHandle(connection), leftOut);
}
