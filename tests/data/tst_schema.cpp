/*
 * Tests how databases are created and upgraded, both as an SQLite file and on the server.
 * PlainSqlite opens the file with bare SQLite and no program extensions, so the tests can check
 * what any other tool sees. setBack takes a freshly made database back to an older version: it
 * runs undo statements, writes the older version number and inserts old-style rows. The test then
 * opens it through Connection, which upgrades it. Results are compared against a fresh DataFixture
 * database or checked by raw SQL. Each raw handle is closed by its scope before the program opens
 * the same file.
 */
#include "data/currency.h"
#include "data/pgengine.h"
#include "data/schema.h"
#include "data/sqliteengine.h"
#include "data/transaction.h"
#include "data/uniqueviolation.h"
#include "datafixture.h"

#include <QRegularExpression>
#include <QTest>

#include <sqlite3.h>

namespace {

// The file opened with SQLite alone, as any other tool opens it: no collation GERMAN, no now().
class PlainSqlite {
public:
    // Opens read-write without SQLITE_OPEN_CREATE, so the file must already exist; that is why the
    // upgrade tests first create an empty file with QFile. Failing to open aborts the whole test
    // run through qFatal.
    explicit PlainSqlite(const QString& file) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(file));
    }
    ~PlainSqlite() { sqlite3_close(m_db); }
    // The raw handle is exposed so the program's extensions can be registered on it, as the
    // first-schema test does.
    sqlite3* handle() const { return m_db; }

    // The first column of every row; fails the test when the engine refuses the statement.
    QStringList column(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        // On a refused statement qFail records the failure, but the caller keeps running; it gets
        // an empty list, so value() then yields an empty string.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            QTest::qFail(qPrintable(QString::fromUtf8(sqlite3_errmsg(m_db))), __FILE__, __LINE__);
            return {};
        }
        QStringList values;
        // Each row's first column is read as text; a NULL column yields an empty string, which is
        // why some queries wrap columns in ifnull.
        while (sqlite3_step(st) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return values;
    }
    // Yields the first row's value, or an empty string when the query returns no rows.
    QString value(const QString& sql) { return column(sql).value(0); }
    void exec(const QString& sql) {
        char* error = nullptr;
        // sqlite3_exec runs every statement of a semicolon-separated script in turn and stops at
        // the first that fails. The error text it allocates is released with sqlite3_free.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            QTest::qFail(error, __FILE__, __LINE__);
            sqlite3_free(error);
        }
    }

private:
    sqlite3* m_db = nullptr;
};

// The schema as the first databases had it: every text column declared COLLATE GERMAN.
QString firstSchema() {
    QString sql = schemaSql();
    // The lookahead keeps the comma or newline in place. For example, "Bezeichnung TEXT(50),"
    // becomes "Bezeichnung TEXT(50) COLLATE GERMAN,". The \b keeps the match from starting inside
    // a longer word.
    sql.replace(QRegularExpression(QStringLiteral(R"(\b(TEXT\(\d+\)|LONGTEXT)(?=,|\n))")),
                QStringLiteral("\\1 COLLATE GERMAN"));
    return sql;
}

// Sets the new database of the environment back to an older version: the statements undo what
// came later, the rows are what the older program wrote; the versions are the file's and the
// server's.
void setBack(TestEnvironment& env, const QStringList& statements, int fileVersion,
             int serverVersion, const QString& rows = {}) {
    // On the server, each statement runs alone through a Connection, and the version lives in the
    // orbenta_schema table. On the file, everything goes through bare SQLite so that no upgrade
    // runs.
    if (OrbentaTest::onServer()) {
        Connection old;
        old.setConnectionString(env.connectionString());
        old.open();
        for (const QString& statement : statements)
            old.execute(statement);
        // Updates every row of orbenta_schema to the older version.
        old.execute(QString("update orbenta_schema set version = %1").arg(serverVersion));
        if (!rows.isEmpty())
            old.execute(rows);
    } else {
        PlainSqlite old(env.databaseFile());
        // For example, statements {"DROP INDEX A", "DROP INDEX B"} with version 4 become the
        // script "DROP INDEX A;\nDROP INDEX B;\nPRAGMA user_version=4;".
        old.exec(statements.join(";\n") + QString(";\nPRAGMA user_version=%1;").arg(fileVersion));
        // The rows go in after the schema is set back, so they are stored as the older program
        // would have stored them.
        if (!rows.isEmpty())
            old.exec(rows);
    }
}

} // namespace

// Each slot sets up its own database, so the tests do not depend on one another's state.
class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newDatabaseOpensInAnyTool();
    void firstDatabaseIsUpgraded();
    void amountsAreWrittenAsPlainNumbers();
    void olderAmountsBecomePlainNumbers();
    void newerDatabaseIsRefused();
    void billingColumnsAreAddedToOlderDatabase();
    void uniqueIndexesAreAddedToOlderDatabase_data();
    void uniqueIndexesAreAddedToOlderDatabase();
    void monthIndexIsAddedToOlderDatabase();
};

// A database the program made is read and queried by SQLite alone; the program still sorts
// and compares its texts German, on the file and on the server.
void TestSchema::newDatabaseOpensInAnyTool() {
    DataFixture db;
    db.connection.execute("insert into Typen (Bezeichnung) values ('Zaun'), ('Äußeres'), "
                          "('anbau'), ('x')");
    // The raw checks apply only to the file: the stored version must be current, and no table or
    // index definition may carry any collation.
    if (!OrbentaTest::onServer()) {
        PlainSqlite plain(db.env.databaseFile());
        QCOMPARE(plain.value("PRAGMA user_version"), QString::number(SchemaVersion));
        QCOMPARE(plain.value("select count(*) from sqlite_master where sql like '%COLLATE%'"),
                 QString("0"));
        QCOMPARE(plain.value("select count(*) from Typen where Bezeichnung='x'"), QString("1"));
        // Without the collation, bare SQLite compares bytes. Uppercase ASCII sorts before
        // lowercase, and the multibyte Ä sorts after both, giving Zaun, anbau, Äußeres.
        QCOMPARE(plain.column("select Bezeichnung from Typen where Bezeichnung<>'x' "
                              "order by Bezeichnung"),
                 QStringList({"Zaun", "anbau", "Äußeres"}));
    }
    Dataset typen(db.connection, "Typen");
    // The filter is written with 'X', yet the expected list leaves out 'x'. The program's
    // comparison therefore ignores case here, unlike the raw equality above.
    typen.setSql(QStringList{"Select * From Typen where Bezeichnung<>'X'", "order by Bezeichnung"});
    typen.open();
    QStringList order;
    for (typen.first(); !typen.eof(); typen.next())
        order << typen.fieldByName("Bezeichnung").asString();
    // German order puts Ä with A and ignores case, so anbau comes before Äußeres, and Zaun comes
    // last.
    QCOMPARE(order, QStringList({"anbau", "Äußeres", "Zaun"}));
}

// A database of the first schema is made anew on opening: every row, every key and the
// counters stay (a key once given is not given again), the indexes are back, and the
// collation is gone from the tables.
void TestSchema::firstDatabaseIsUpgraded() {
    ORBENTA_FILE_ONLY("the first schema was a file's");
    TestEnvironment env;
    {
        // Creates the empty file that PlainSqlite needs; it is closed again when the block ends.
        QFile file(env.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        PlainSqlite old(env.databaseFile());
        // Registered on the raw handle so that statements using the GERMAN collation of the first
        // schema can run.
        SqliteEngine::registerExtensions(old.handle());
        old.exec("BEGIN;\n" + firstSchema() + "\nCOMMIT;");
        // Inserting and then deleting 'Weg' uses up key 3. The later expectation of "4 Neu" shows
        // the upgrade keeps the counter and does not hand that key out again.
        old.exec("insert into Projects (Bezeichnung, Archiv) values ('Umbau', 0), ('Anbau', 0), "
                 "('Weg', 0); delete from Projects where Bezeichnung='Weg';");
        old.exec("insert into Typen (Bezeichnung) values ('Öl'), ('apfel')");
        old.exec("insert into PRZeiten (PRID, Bezeichnung) values (2, 'Planung')");
        QCOMPARE(old.value("select count(*) from sqlite_master where sql like '%COLLATE GERMAN%'"),
                 QString("12"));
        // A user_version of 0 marks the first schema.
        QCOMPARE(old.value("PRAGMA user_version"), QString("0"));
    }

    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    connection.open();
    // Opening upgrades the file. The insert afterwards gets the next key from the kept counter.
    connection.execute("insert into Projects (Bezeichnung) values ('Neu')");
    connection.close();

    PlainSqlite plain(env.databaseFile());
    QCOMPARE(plain.value("PRAGMA user_version"), QString::number(SchemaVersion));
    QCOMPARE(plain.value("select count(*) from sqlite_master where sql like '%COLLATE%'"),
             QString("0"));
    QCOMPARE(plain.column("select Nr || ' ' || Bezeichnung from Projects order by Nr"),
             QStringList({"1 Umbau", "2 Anbau", "4 Neu"}));
    // Ordered by ID, so the insertion order is checked, not a sort order.
    QCOMPARE(plain.column("select Bezeichnung from Typen order by ID"),
             QStringList({"Öl", "apfel"}));
    QCOMPARE(plain.value("select Bezeichnung from PRZeiten where PRID=2"), QString("Planung"));
    QCOMPARE(plain.column("select name from sqlite_master where type='index' order by name"),
             QStringList({"AbrechnungenNummer", "AufgabenFaellig", "AufgabenProjekt",
                          "AufgabenSerie", "AufgabenWiedervorlage", "StoppuhrBenutzer",
                          "ZeitenAbrechnung", "ZeitenAufgabe", "ZeitenMonat", "ZeitenProjekt"}));
    // The exact match on lowercase 'apfel' finds one row under plain byte comparison once the
    // collation is gone.
    QCOMPARE(plain.value("select count(*) from Typen where Bezeichnung='apfel'"), QString("1"));

    // The same columns with the same types as a new database has.
    DataFixture fresh;
    // Each column contributes "name type notnull default pk" to one string per table, so any
    // difference in type, default or key shows up as unequal text.
    for (const QString table : {"Projects", "Aufgaben", "PRZeiten", "Typen", "HumanResources"}) {
        const QString columns =
            QString("select group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || "
                    "ifnull(dflt_value, '') || ' ' || pk, ', ') from pragma_table_info('%1')")
                .arg(table);
        // Opens a raw handle on the fresh database for each table and closes it after the
        // comparison.
        PlainSqlite other(fresh.env.databaseFile());
        QCOMPARE(plain.value(columns), other.value(columns));
    }
}

// Another tool reads the program's amounts as the numbers they are, and the program reads
// another tool's numbers as the amounts they are, the same before and after a re-read.
void TestSchema::amountsAreWrittenAsPlainNumbers() {
    DataFixture db;
    Dataset projects(db.connection, "Projekte");
    projects.setSql("Select * From Projects order by Nr");
    projects.open();
    projects.append();
    // "24.000" uses the German thousands separator, and the value is shown back as "24000"; the
    // others use a decimal comma, down to four decimals.
    projects.fieldByName("Budget").setAsString("24.000");
    projects.fieldByName("benBudget").setAsString("1500,55");
    projects.fieldByName("Pauschalpreis").setAsString("-0,0001");
    projects.post();
    const auto shown = [&] {
        return QStringList{projects.fieldByName("Budget").asString(),
                           projects.fieldByName("benBudget").asString(),
                           projects.fieldByName("Pauschalpreis").asString()};
    };
    QCOMPARE(shown(), QStringList({"24000", "1500,55", "-0,0001"}));
    if (!OrbentaTest::onServer()) {
        PlainSqlite plain(db.env.databaseFile());
        // The whole amount is stored as an integer and the fractional ones as plain reals, not as
        // scaled counts.
        QCOMPARE(plain.value("select typeof(Budget) || ' ' || Budget || ' ' || benBudget || ' ' "
                             "|| Pauschalpreis from Projects"),
                 QString("integer 24000 1500.55 -0.0001"));
    }
    // The program's own query compares against plain numbers and finds the row it wrote.
    QCOMPARE(db.read("Select count(*) as n From Projects where Budget = 24000 and "
                     "benBudget = 1500.55 and Pauschalpreis = -0.0001",
                     "n"),
             QString("1"));
    // An amount written by another tool as the plain integer 1500; closing and reopening makes the
    // dataset read it fresh.
    db.connection.execute("insert into Projects (Budget) values (1500)");
    projects.close();
    projects.open();
    QCOMPARE(shown(), QStringList({"24000", "1500,55", "-0,0001"}));
    // Rows are ordered by Nr, so the last row is the one just inserted.
    projects.last();
    QCOMPARE(projects.fieldByName("Budget").asString(), QString("1500"));
    // fromScaled counts ten-thousandths: 15000000 / 10000 = 1500.
    QCOMPARE(projects.fieldByName("Budget").asCurrency(), Currency::fromScaled(15000000));
}

// Amounts that an older program stored as ten-thousandths show as before, and SQLite alone
// reads, compares and sums them as the numbers they are.
void TestSchema::olderAmountsBecomePlainNumbers() {
    ORBENTA_FILE_ONLY("older programs wrote files only");
    TestEnvironment env;
    {
        QFile file(env.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        PlainSqlite old(env.databaseFile());
        // The current schema, but marked as version 2, so the program treats the stored amounts as
        // ten-thousandths when it opens the file.
        old.exec("BEGIN;\n" + schemaSql() + "\nPRAGMA user_version=2;\nCOMMIT;");
        // 24.000; 1.500,5; 999,99; -0,25; none; a hand-made REAL, read rounded to a whole count;
        // a text, read as the amount it writes.
        old.exec("insert into Projects (Nr, Budget, benBudget, Pauschalpreis) values "
                 "(1, 240000000, 15005000, 9999900), (2, -2500, null, 15000.4), "
                 "(3, 15005000, '1.234,5', 0)");
    }

    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    connection.open();
    Dataset projects(connection, "Projekte");
    projects.setSql("Select * From Projects order by Nr");
    projects.open();
    QStringList shown;
    Currency budgets;
    for (projects.first(); !projects.eof(); projects.next()) {
        for (const char* field : {"Budget", "benBudget", "Pauschalpreis"})
            shown << projects.fieldByName(field).asString();
        // Sums the budgets as read: 24000 + (-0,25) + 1500,5 = 25500,25.
        budgets = budgets + projects.fieldByName("Budget").asCurrency();
    }
    // Row 2's REAL 15000.4 is rounded to 15000 ten-thousandths, which shows as 1,5. Row 3's text
    // '1.234,5' is read as 1234,5.
    QCOMPARE(shown, QStringList({"24000", "1500,5", "999,99", "-0,25", "", "1,5", "1500,5",
                                 "1234,5", "0"}));
    projects.close();
    connection.close();

    PlainSqlite plain(env.databaseFile());
    QCOMPARE(plain.value("PRAGMA user_version"), QString::number(SchemaVersion));
    // After the upgrade, whole amounts are stored as integers and fractional ones as reals.
    QCOMPARE(plain.column("select typeof(Budget) || ' ' || Budget from Projects order by Nr"),
             QStringList({"integer 24000", "real -0.25", "real 1500.5"}));
    QCOMPARE(plain.column("select ifnull(benBudget, '-') from Projects order by Nr"),
             QStringList({"1500.5", "-", "1.234,5"}));
    QCOMPARE(plain.column("select Pauschalpreis from Projects order by Nr"),
             QStringList({"999.99", "1.5", "0"}));
    // Budget > 1000 matches 24000 and 1500.5. The next check shows that no scaled 240000000 is
    // left behind.
    QCOMPARE(plain.column("select Nr from Projects where Budget > 1000 order by Nr"),
             QStringList({"1", "3"}));
    QCOMPARE(plain.column("select Nr from Projects where Budget > 30000"), QStringList());
    QCOMPARE(budgets.toText(), QString("25500,25"));
    // Bare SQLite's sum matches the program's total once its decimal point is shown as a comma.
    QCOMPARE(plain.value("select sum(Budget) from Projects").replace('.', ','), budgets.toText());
}

// A database of a newer program is refused and left as it is.
void TestSchema::newerDatabaseIsRefused() {
    TestEnvironment env;
    env.createDatabase();
    QString shownName = env.databaseFile();
    // The server raises its stored version by one, while the file gets SchemaVersion + 1. The
    // expected message names the server by its display name rather than by a file path.
    if (OrbentaTest::onServer()) {
        Connection newer;
        newer.setConnectionString(env.connectionString());
        newer.open();
        newer.execute("update orbenta_schema set version = version + 1");
        shownName = PgEngine::displayNameOf(env.connectionString());
    } else {
        PlainSqlite plain(env.databaseFile());
        plain.exec(QString("PRAGMA user_version=%1").arg(SchemaVersion + 1));
    }
    Connection connection;
    connection.setConnectionString(env.connectionString());
    try {
        // Opening must throw DataError; if it returns normally, the test fails.
        connection.open();
        QFAIL("a newer database opened");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), QString("Die Datenbank »%1« stammt von einer neueren "
                                      "Orbenta-Version und kann mit dieser Version nicht "
                                      "geöffnet werden.")
                                  .arg(shownName));
    }
    // After the refusal the connection stays closed, and the file's version number is left
    // untouched.
    QVERIFY(!connection.connected());
    if (!OrbentaTest::onServer()) {
        PlainSqlite plain(env.databaseFile());
        QCOMPARE(plain.value("PRAGMA user_version"), QString::number(SchemaVersion + 1));
    }
}

// A database of the version before billing gets the billing columns and tables; the time
// entries it has count as billable, none as billed.
void TestSchema::billingColumnsAreAddedToOlderDatabase() {
    TestEnvironment env;
    env.createDatabase();
    // The statements that take the additions away again, leaving the older schema.
    QStringList older;
    // The indexes and tables added by version 4 are dropped first, before the tables are rebuilt.
    for (const char* index : AddedIndexesOfVersion4)
        older << QString("DROP INDEX %1").arg(index);
    for (const char* table : AddedTablesOfVersion4)
        older << QString("DROP TABLE %1").arg(table);
    // On the server the added columns are dropped. On the file each table that got columns is
    // made anew from its statement without them (SQLite's DROP COLUMN rewrites a table's text,
    // and the comments among the columns would take the closing bracket with it), its indexes
    // with it; the tables are empty still.
    const bool file = !OrbentaTest::onServer();
    if (!file) {
        for (const AddedColumn& added : AddedColumnsOfVersion4)
            older << QString("ALTER TABLE %1 DROP COLUMN %2").arg(added.table, added.column);
    } else {
        // Lists each table that received columns once, in order of first appearance.
        QStringList tables;
        for (const AddedColumn& added : AddedColumnsOfVersion4) {
            if (!tables.contains(added.table))
                tables << added.table;
        }
        PlainSqlite current(env.databaseFile());
        // The indexes of those tables are captured before DROP TABLE removes them, and they are
        // appended to the list last so they are made again on the rebuilt tables. Automatic
        // indexes have no sql and are left out, as are the first two entries of
        // AddedIndexesOfVersion4.
        const QStringList indexes = current.column(
            QString("select sql from sqlite_master where type='index' and sql is "
                    "not null and tbl_name in ('%1') and name not in ('%2', '%3')")
                .arg(tables.join("','"), AddedIndexesOfVersion4[0], AddedIndexesOfVersion4[1]));
        for (const QString& table : tables) {
            QStringList lines;
            const QString created =
                current.value(QString("select sql from sqlite_master where name='%1'").arg(table));
            for (const QString& line : created.split('\n')) {
                // The first word of a trimmed definition line is taken as the column name. Lines
                // for added columns and comment lines are dropped.
                const QString column = line.trimmed().section(' ', 0, 0);
                const bool added = std::any_of(
                    std::begin(AddedColumnsOfVersion4), std::end(AddedColumnsOfVersion4),
                    [&](const AddedColumn& c) { return table == c.table && column == c.column; });
                if (!added && !line.trimmed().startsWith("--"))
                    lines << line;
            }
            QString statement = lines.join('\n');
            // If the dropped column was the last one, a comma is left before the closing bracket.
            // For example, "A INTEGER,\n)" becomes "A INTEGER\n)".
            statement.replace(QRegularExpression(",\\s*\\)$"), "\n)");
            // The old table is dropped before its shortened definition is run, since both share
            // one name.
            older << "DROP TABLE " + table << statement;
        }
        older << indexes;
    }
    const QString entries = "insert into Projects (Bezeichnung, Archiv) values ('Umbau', 0); "
                            "insert into PRZeiten (PRID, Bezeichnung, Aufwand) values "
                            "(1, 'Planung', 0.25), (1, 'Bau', 0.5)";
    // The file goes back to version 3 and the server to version 2; the entries are inserted after
    // the rollback.
    setBack(env, older, 3, 2, entries);
    if (!OrbentaTest::onServer()) {
        PlainSqlite old(env.databaseFile());
        // Confirms the billing column is really gone before the program opens the file.
        QCOMPARE(old.value("select count(*) from pragma_table_info('PRZeiten') where "
                           "name='Abrechenbar'"),
                 QString("0"));
    }

    Connection connection;
    connection.setConnectionString(env.connectionString());
    connection.open();
    for (const AddedColumn& added : AddedColumnsOfVersion4) {
        // A null TableInfo means the upgrade did not create the table.
        const TableInfo* table = connection.table(added.table);
        QVERIFY(table);
        QVERIFY2(table->columnIndex(added.column) >= 0, added.column);
    }
    const TableInfo* times = connection.table("PRZeiten");
    QCOMPARE(times->columns[times->columnIndex("Abrechenbar")].type, FieldType::YesNo);
    QCOMPARE(times->columns[times->columnIndex("AbrBetrag")].type, FieldType::Currency);
    QVERIFY(connection.table("Abrechnungen"));
    QVERIFY(connection.table("Stoppuhr"));

    connection.execute("insert into PRZeiten (PRID, Bezeichnung) values (1, 'Neu')");
    Dataset stored(connection, "Zeiten");
    stored.setSql("select * from PRZeiten order by ID");
    stored.open();
    // Two entries from before the upgrade plus the one inserted after it; all three must count as
    // billable and not billed.
    QCOMPARE(stored.recordCount(), 3);
    for (stored.first(); !stored.eof(); stored.next()) {
        QCOMPARE(stored.fieldByName("Abrechenbar").asBoolean(), true);
        QVERIFY(stored.fieldByName("AbrechnungID").isNull());
        QVERIFY(stored.fieldByName("AbrBetrag").isNull());
    }
    stored.first();
    // The first entry keeps its Aufwand of 0.25 through the rebuild.
    QCOMPARE(stored.fieldByName("Aufwand").asDateTime(), 0.25);
    Dataset billings(connection, "Abrechnungen");
    billings.setSql("select * from Abrechnungen");
    billings.open();
    QVERIFY(billings.isEmpty());
    connection.close();

    if (!OrbentaTest::onServer()) {
        PlainSqlite plain(env.databaseFile());
        QCOMPARE(plain.value("PRAGMA user_version"), QString::number(SchemaVersion));
        // Both indexes exist on the upgraded file, including ZeitenAbrechnung on a rebuilt table.
        QCOMPARE(plain.column("select name from sqlite_master where name in ('ZeitenAbrechnung', "
                              "'AufgabenSerie') order by name"),
                 QStringList({"AufgabenSerie", "ZeitenAbrechnung"}));
        // The same columns with the same types as a new database has.
        DataFixture fresh;
        for (const QString table : {"Projects", "Aufgaben", "PRZeiten", "Auftraggeber", "Optionen",
                                    "Abrechnungen", "Stoppuhr"}) {
            const QString columns =
                QString("select group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || "
                        "ifnull(dflt_value, '') || ' ' || pk, ', ') from pragma_table_info('%1')")
                    .arg(table);
            PlainSqlite other(fresh.env.databaseFile());
            QCOMPARE(plain.value(columns), other.value(columns));
        }
    }
}

void TestSchema::uniqueIndexesAreAddedToOlderDatabase_data() {
    QTest::addColumn<bool>("numberTwice");
    // Two runs: in one each invoice number is unique, and in the other one number appears twice
    // before the upgrade.
    QTest::newRow("each invoice number once") << false;
    QTest::newRow("an invoice number twice") << true;
}

// A database of the version before the unique indexes: of a user's several stopwatches the
// newest stays; the invoice numbers get their index unless one is there twice already, which
// stays as it is.
void TestSchema::uniqueIndexesAreAddedToOlderDatabase() {
    QFETCH(bool, numberTwice);
    TestEnvironment env;
    env.createDatabase();
    const QStringList older = {"DROP INDEX StoppuhrBenutzer", "DROP INDEX AbrechnungenNummer"};
    // Anna has two stopwatches, the second with the later Beginn; Ben has one. The second run adds
    // a repeat of 'R-1'.
    const QString rows =
        QString("insert into Stoppuhr (Benutzer, PRID, Beginn) values ('anna', 1, 46000), "
                "('ben', 1, 46000), ('anna', 2, 46001); "
                "insert into Abrechnungen (PRID, RechnungNr) values (1, 'R-1'), (1, 'R-2')%1")
            .arg(numberTwice ? ", (2, 'R-1')" : "");
    // The file goes back to version 4 and the server to version 3.
    setBack(env, older, 4, 3, rows);

    Connection connection;
    connection.setConnectionString(env.connectionString());
    connection.open();
    const auto column = [&](const QString& sql) {
        QStringList values;
        Statement select(connection, sql, "test");
        while (select.step())
            values << select.text(0);
        return values;
    };
    // Returns true only on UniqueViolation; any other error propagates and fails the test.
    const auto refused = [&](const QString& sql) {
        try {
            Statement insert(connection, sql, "test");
            insert.step();
            return false;
        } catch (const UniqueViolation&) {
            return true;
        }
    };
    // Anna's older stopwatch, ID 1, is removed. What remains in ID order is Ben's and then Anna's
    // newer one.
    QCOMPARE(column("select Benutzer || ' ' || PRID from Stoppuhr order by ID"),
             QStringList({"ben 1", "anna 2"}));
    // A second stopwatch for Anna is refused, so the unique index on the user is in place; a new
    // user can still add one.
    QVERIFY(refused("insert into Stoppuhr (Benutzer, PRID) values ('anna', 3)"));
    QVERIFY(!refused("insert into Stoppuhr (Benutzer, PRID) values ('carla', 3)"));
    // No invoice is removed, whether or not a number repeats.
    QCOMPARE(column("select count(*) from Abrechnungen"), QStringList{numberTwice ? "3" : "2"});
    // A repeat of 'R-2' is refused only if the invoice-number index could be created.
    QCOMPARE(refused("insert into Abrechnungen (PRID, RechnungNr) values (3, 'R-2')"),
             !numberTwice);
    connection.close();

    if (!OrbentaTest::onServer()) {
        PlainSqlite plain(env.databaseFile());
        QCOMPARE(plain.value("PRAGMA user_version"), QString::number(SchemaVersion));
        // Index definitions are compared only when both indexes could be added.
        if (!numberTwice) {
            // The indexes as a new database has them.
            const QString indexes = "select group_concat(line, '; ') from (select name || ': ' "
                                    "|| sql as line from sqlite_master where type='index' and "
                                    "sql is not null order by name)";
            DataFixture fresh;
            PlainSqlite other(fresh.env.databaseFile());
            QCOMPARE(plain.value(indexes), other.value(indexes));
        }
    }
}

// A database of the version before the index on the entries' month gets it, and a search by
// month through entryMonthSql finds it there.
void TestSchema::monthIndexIsAddedToOlderDatabase() {
    TestEnvironment env;
    env.createDatabase();
    const bool server = OrbentaTest::onServer();
    // The file goes back to version 5 and the server to version 4.
    setBack(env, {"DROP INDEX ZeitenMonat"}, 5, 4);

    Connection connection;
    connection.setConnectionString(env.connectionString());
    connection.open();
    // Discourages PostgreSQL's sequential scans, so that the planner uses the index even on a
    // near-empty table.
    if (server)
        connection.execute("SET enable_seqscan = off");
    Statement plan(connection,
                   QString("%1 select PRID from PRZeiten where %2 between 202601 and 202612")
                       .arg(server ? "EXPLAIN" : "EXPLAIN QUERY PLAN", entryMonthSql(server)),
                   "test");
    QStringList steps;
    // Bare SQLite's EXPLAIN QUERY PLAN puts its description in the fourth column, while
    // PostgreSQL's EXPLAIN returns a single column.
    while (plan.step())
        steps << plan.text(server ? 0 : 3);
    // PostgreSQL folds unquoted identifiers to lower case, so the server plan names the index in
    // lower case.
    QVERIFY2(steps.join('\n').contains(server ? "zeitenmonat" : "ZeitenMonat"),
             qPrintable(steps.join('\n')));
    connection.close();

    if (!server) {
        PlainSqlite plain(env.databaseFile());
        QCOMPARE(plain.value("PRAGMA user_version"), QString::number(SchemaVersion));
        const QString index = "select sql from sqlite_master where name='ZeitenMonat'";
        DataFixture fresh;
        PlainSqlite other(fresh.env.databaseFile());
        // The added index must have the same definition text as on a fresh database.
        QCOMPARE(plain.value(index), other.value(index));
    }
}

ORBENTA_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
