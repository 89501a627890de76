/*
 * Connects to a server database through PgEngine with a 5000 timeout and sorts what it finds,
 * stopping at the first answer that settles it. A failed open fills reason, no table in the
 * current schema leaves Empty, and a missing orbenta_schema table means Foreign. Otherwise it
 * reads the schema version and whether any program table has a row.
 */
#include "data/serverprobe.h"

#include "data/databasetransfer.h"
#include "data/pgengine.h"

#include <QStringList>
#include <libpq-fe.h>

namespace {

// The first value of a one-row answer; empty when the statement failed.
QString answer(PGconn* conn, const QString& sql) {
    // The result is cleared on every path; a failed statement or one with no rows leaves value
    // empty.
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    QString value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
        value = QString::fromUtf8(PQgetvalue(result, 0, 0));
    PQclear(result);
    return value;
}

} // namespace

ServerProbe ServerProbe::inspect(const QString& uri) {
    ServerProbe probe;
    PgEngine engine(uri, 5000);
    try {
        engine.open(false);
    } catch (const DataError& e) {
        probe.reason = e.message();
        return probe;
    }
    probe.reached = true;
    PGconn* conn = engine.handle();
    const QString tables =
        answer(conn, QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON "
                                    "n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p') AND "
                                    "n.nspname = current_schema()"));
    // A failed count also answers empty, which toInt reads as 0, so it too reports Empty.
    if (tables.toInt() == 0)
        return probe;
    // PostgreSQL prints a true boolean as "t", so any other answer, a failed query too, counts as
    // Foreign.
    if (answer(conn, QStringLiteral("SELECT to_regclass('orbenta_schema') IS NOT NULL")) !=
        QLatin1String("t")) {
        probe.content = Content::Foreign;
        return probe;
    }
    probe.content = Content::Program;
    probe.schemaVersion =
        answer(conn, QStringLiteral("SELECT max(version) FROM orbenta_schema")).toInt();
    QStringList any;
    for (const QString& table : DatabaseTransfer::programTables())
        any << QStringLiteral("EXISTS (SELECT 1 FROM %1)").arg(table.toLower());
    // A table missing counts as data: nothing is copied over what cannot be checked.
    probe.holdsData = answer(conn, QStringLiteral("SELECT ") + any.join(QStringLiteral(" OR "))) !=
                      QLatin1String("f");
    return probe;
}
