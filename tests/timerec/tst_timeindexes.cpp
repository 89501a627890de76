/*
 * Strips the PRZeiten index statements from the schema SQL, builds a database file from the rest,
 * and checks that opening it through Connection adds the indexes back. The indexes lambda opens
 * its own SQLite handle on each call, so it reads what the connection wrote once that connection
 * is closed.
 */
#include "data/connection.h"
#include "data/schema.h"
#include "data/tdm.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

class TimeIndexesTest : public QObject {
    Q_OBJECT
private slots:
    void oldDatabaseGetsThem();
};

// The first databases had no index on the time entries; opening one adds them.
void TimeIndexesTest::oldDatabaseGetsThem() {
    TestEnvironment env;
    QString sql = schemaSql();
    // The pattern removes each CREATE INDEX whose name starts with Zeiten on PRZeiten, up to its
    // semicolon, while indexes on other tables stay in the script.
    sql.remove(
        QRegularExpression(QStringLiteral(R"(CREATE INDEX Zeiten\w+ ON PRZeiten \([^;]*\);)")));
    const QByteArray file = QFile::encodeName(env.databaseFile());
    const auto indexes = [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "select name from sqlite_master where type='index' and "
                           "tbl_name='PRZeiten' order by name",
                           -1, &st, nullptr);
        QStringList names;
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return names;
    };
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // An empty list here shows the regex caught every PRZeiten index, so the check below can only
    // pass if opening created them.
    QCOMPARE(indexes(), QStringList());
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    connection.open();
    connection.close();
    // The query orders by name, so the expected names are listed alphabetically rather than in
    // schema order.
    QCOMPARE(indexes(),
             (QStringList{"ZeitenAbrechnung", "ZeitenAufgabe", "ZeitenMonat", "ZeitenProjekt"}));
}

ORBENTA_TEST_MAIN(TimeIndexesTest)
#include "tst_timeindexes.moc"
