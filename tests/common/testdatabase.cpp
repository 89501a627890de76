/*
 * Chooses the database a test environment works on and the SQL that makes changes to a table fail
 * on either engine. When TestServer::enabled() holds, createDatabase stores a server URI in
 * m_serverUri, and connectionString and dbPath then return it. Otherwise both derive their result
 * from the database folder, so either one is meaningful only after createDatabase has run.
 * blockChanges and allowChanges pick PostgreSQL or SQLite trigger syntax by onServer().
 */
#include "testserver.h"
#include "testsupport.h"

#include "data/schema.h"
#include "data/tdm.h"

QString TestEnvironment::createDatabase() {
    if (TestServer::enabled())
        m_serverUri = TestServer::newDatabase();
    else
        ::createDatabase(databaseFile());
    return m_databaseFolder;
}

QString TestEnvironment::connectionString() const {
    return m_serverUri.isEmpty() ? Tdm::connectionStringFor(m_databaseFolder) : m_serverUri;
}

QString TestEnvironment::dbPath() const {
    return m_serverUri.isEmpty() ? m_databaseFolder : m_serverUri;
}

void TestEnvironment::connectDataModule(Tdm& dm) {
    createDatabase();
    dm.ADOConnection1.setConnectionString(connectionString());
    dm.ADOConnection1.open();
}

void OrbentaTest::blockChanges(Connection& connection, const QString& table,
                               const QString& change) {
    if (onServer()) {
        connection.execute(QStringLiteral("CREATE OR REPLACE FUNCTION block() RETURNS trigger "
                                          "LANGUAGE plpgsql AS 'BEGIN RAISE EXCEPTION "
                                          "''gesperrt''; END'"));
        connection.execute(QStringLiteral("CREATE TRIGGER block BEFORE %1 ON %2 FOR EACH ROW "
                                          "EXECUTE FUNCTION block()")
                               .arg(change, table));
    } else {
        connection.execute(QStringLiteral("CREATE TRIGGER block BEFORE %1 ON %2 BEGIN SELECT "
                                          "RAISE(ABORT, 'gesperrt'); END")
                               .arg(change, table));
    }
}

void OrbentaTest::allowChanges(Connection& connection, const QString& table) {
    // A SQLite trigger name belongs to the whole database, so the file form drops it by name
    // alone. A PostgreSQL trigger belongs to its table and needs ON.
    connection.execute(onServer() ? QStringLiteral("DROP TRIGGER block ON %1").arg(table)
                                  : QStringLiteral("DROP TRIGGER block"));
}
