#include "data/schema.h"

#include "data/connection.h"
#include "data/dataerror.h"
#include "data/transaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

static void initSchemaResource() {
    Q_INIT_RESOURCE(schema);
}

namespace {

qint64 integerOf(Connection& connection, const QString& sql, const QString& context) {
    Statement statement(connection, sql, context);
    return statement.step() ? statement.integer(0) : 0;
}

QString quoted(const QString& name) {
    QString text = name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// 0 to 1: the tables are made anew without the collation GERMAN, keeping every row, every key
// and the counters (a key once given is never given again), and their indexes.
void dropGermanCollation(Connection& connection, const QString& context) {
    static const QRegularExpression collation(
        QStringLiteral(R"(\s+COLLATE\s+(?:GERMAN|"GERMAN"|'GERMAN'|\[GERMAN\]|`GERMAN`)(?!\w))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    struct Table {
        QString name;
        QString sql;
    };
    std::vector<Table> tables;
    {
        Statement list(connection,
                       QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND "
                                      "name NOT LIKE 'sqlite!_%' ESCAPE '!'"),
                       context);
        while (list.step()) {
            const QString sql = list.text(1);
            if (sql.contains(collation))
                tables.push_back({list.text(0), sql});
        }
    }
    const bool counters =
        integerOf(connection,
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='sqlite_sequence'"),
                  context) > 0;
    // The rename touches nothing but the table itself.
    connection.execute(QStringLiteral("PRAGMA legacy_alter_table=ON"));
    for (const Table& table : tables) {
        const QString name = quoted(table.name);
        const QString renewed = quoted(table.name + QStringLiteral("_neu"));
        const QRegularExpressionMatch head = createTable.match(table.sql);
        if (!head.hasMatch())
            continue;
        // CREATE TABLE <name> (...): the name is the text up to the column list.
        const qsizetype columns = table.sql.indexOf(QLatin1Char('('), head.capturedEnd());
        if (columns < 0)
            continue;
        QString sql =
            QStringLiteral("CREATE TABLE ") + renewed + QLatin1Char(' ') + table.sql.mid(columns);
        sql.remove(collation);

        QStringList dependents; // indexes and triggers, made again once the table is back
        {
            Statement list(connection,
                           QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN "
                                          "('index','trigger') AND tbl_name=? AND sql IS NOT NULL"),
                           context);
            list.bind(1, FieldType::Text, table.name);
            while (list.step())
                dependents << list.text(0).remove(collation);
        }
        qint64 counter = -1;
        if (counters) {
            Statement seq(connection,
                          QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"), context);
            seq.bind(1, FieldType::Text, table.name);
            if (seq.step())
                counter = seq.integer(0);
        }

        connection.execute(sql);
        connection.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(renewed, name));
        connection.execute(QStringLiteral("DROP TABLE %1").arg(name));
        connection.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(renewed, name));
        if (counter >= 0) {
            Statement update(connection,
                             QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?) WHERE "
                                            "name=?"),
                             context);
            update.bind(1, counter);
            update.bind(2, FieldType::Text, table.name);
            update.step();
        }
        for (const QString& dependent : dependents)
            connection.execute(dependent);
    }
    connection.execute(QStringLiteral("PRAGMA legacy_alter_table=OFF"));
}

// 2 to 3: every amount from a count of ten-thousandths to the plain number of units that other
// tools read and compare; a whole amount stays an INTEGER. A REAL was read rounded to a whole
// count, and is converted so; a text was read as the amount it writes, and stays.
void amountsAsNumbers(Connection& connection, const QString& context) {
    std::vector<std::pair<QString, QString>> columns;
    {
        Statement list(connection,
                       QStringLiteral("SELECT m.name, c.name FROM sqlite_master m, "
                                      "pragma_table_info(m.name) c WHERE m.type='table' AND "
                                      "upper(c.type)='CURRENCY'"),
                       context);
        while (list.step())
            columns.emplace_back(list.text(0), list.text(1));
    }
    for (const auto& [table, column] : columns) {
        connection.execute(
            QStringLiteral("UPDATE %1 SET %2 = CASE WHEN typeof(%2)='integer' AND %2 % 10000 = 0 "
                           "THEN %2 / 10000 ELSE round(%2) / 10000.0 END WHERE typeof(%2) IN "
                           "('integer', 'real')")
                .arg(quoted(table), quoted(column)));
    }
}

// 3 to 4: billing, recurring tasks and the stopwatch. A column is added only where it is
// missing, so that a file that has some of them already is upgraded too.
void billingAndStopwatch(Connection& connection, const QString& context) {
    for (const AddedColumn& added : AddedColumnsOfVersion4) {
        Statement exists(connection,
                         QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE "
                                        "lower(name)=lower(?)"),
                         context);
        exists.bind(1, FieldType::Text, QString::fromLatin1(added.table));
        exists.bind(2, FieldType::Text, QString::fromLatin1(added.column));
        if (exists.step() && exists.integer(0) > 0)
            continue;
        connection.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                               .arg(QLatin1String(added.table), QLatin1String(added.column),
                                    QLatin1String(added.type)));
    }
    for (const char* table : AddedTablesOfVersion4)
        connection.execute(schemaStatementOf(QLatin1String(table))
                               .replace(QStringLiteral("CREATE TABLE "),
                                        QStringLiteral("CREATE TABLE IF NOT EXISTS ")));
    for (const char* index : AddedIndexesOfVersion4)
        connection.execute(schemaStatementOf(QLatin1String(index))
                               .replace(QStringLiteral("CREATE INDEX "),
                                        QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
}

// 4 to 5: the unique indexes, where the rows allow them.
void uniqueGuards(Connection& connection, const QString& context) {
    for (const AddedUniqueIndex& added : AddedUniqueIndexesOfVersion5) {
        if (added.keepNewestOnly) {
            connection.execute(olderDuplicatesDeletion(added));
        } else {
            Statement duplicates(connection, duplicatesQuery(added), context);
            if (duplicates.step())
                continue;
        }
        connection.execute(schemaStatementOf(QLatin1String(added.index))
                               .replace(QStringLiteral("CREATE UNIQUE INDEX "),
                                        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ")));
    }
}

} // namespace

QString entryMonthSql(bool onServer) {
    // The file's day count plus the Julian day of its day zero is the Julian day SQLite reads.
    // On the server, date_part() of a date may stand in an index (to_char() may not) and is
    // quicker than extract(), which counts in numeric.
    return onServer ? QStringLiteral("CAST(date_part('year', DATE '1899-12-30' + "
                                     "CAST(floor(VonDatum) AS integer)) * 100 + date_part('month', "
                                     "DATE '1899-12-30' + CAST(floor(VonDatum) AS integer)) AS "
                                     "integer)")
                    : QStringLiteral("CAST(strftime('%Y%m', VonDatum + 2415018.5) AS INTEGER)");
}

QString olderDuplicatesDeletion(const AddedUniqueIndex& added) {
    return QStringLiteral("DELETE FROM %1 WHERE %2 IS NOT NULL AND EXISTS (SELECT 1 FROM %1 newer "
                          "WHERE newer.%2 = %1.%2 AND newer.ID > %1.ID)")
        .arg(QLatin1String(added.table), QLatin1String(added.column));
}

QString duplicatesQuery(const AddedUniqueIndex& added) {
    return QStringLiteral("SELECT %2 FROM %1 WHERE %2 IS NOT NULL GROUP BY %2 HAVING count(*) > 1")
        .arg(QLatin1String(added.table), QLatin1String(added.column));
}

QString schemaStatementOf(const QString& name) {
    const QRegularExpression statement(
        QStringLiteral(R"(CREATE (?:TABLE|(?:UNIQUE )?INDEX) %1 [^;]*)")
            .arg(QRegularExpression::escape(name)));
    return statement.match(schemaSql()).captured(0).trimmed();
}

QString schemaSql() {
    // The resource lives in a static library: nothing would pull it in otherwise.
    initSchemaResource();
    QFile file(QStringLiteral(":/data/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Der Aufbau der Datenbank fehlt im Programm."));
    return QString::fromUtf8(file.readAll());
}

void createDatabase(const QString& file) {
    const QString sql = schemaSql();
    {
        // Created here, exclusively: an existing database is never touched.
        QFile created(file);
        if (created.exists())
            throw DataError(QStringLiteral("Die Datei »%1« gibt es schon; eine neue Datenbank "
                                           "wird nur in eine neue Datei geschrieben.")
                                .arg(file));
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DataError(QStringLiteral("Die Datenbank »%1« kann nicht angelegt werden: %2")
                                .arg(file, created.errorString()),
                            DataError::Kind::Fault);
    }
    try {
        Connection connection;
        connection.setConnectionString(QStringLiteral("Data Source=") + file);
        connection.openNew();
        WriteTransaction write(connection);
        connection.execute(sql);
        connection.execute(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
        write.commit();
    } catch (const DataError& e) {
        QFile::remove(file);
        throw DataError(QStringLiteral("Die Datenbank »%1« kann nicht angelegt werden: %2")
                            .arg(file, e.message()),
                        e.kind());
    }
}

void upgradeSchema(Connection& connection) {
    const QString context = QStringLiteral("Die Datenbank »%1« kann nicht geöffnet werden")
                                .arg(connection.databaseFile());
    const auto version = [&] {
        return integerOf(connection, QStringLiteral("PRAGMA user_version"), context);
    };
    const auto refuseNewer = [&](qint64 found) {
        if (found > SchemaVersion)
            throw DataError(QStringLiteral("Die Datenbank »%1« stammt von einer neueren "
                                           "Orbenta-Version und kann mit dieser Version nicht "
                                           "geöffnet werden.")
                                .arg(connection.databaseFile()));
    };
    const qint64 found = version();
    refuseNewer(found);
    if (found == SchemaVersion)
        return;
    if (integerOf(connection,
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"),
                  context) == 0)
        return;

    WriteTransaction write(connection);
    // Read again under the write lock: another copy of the program may have upgraded it.
    const qint64 current = version();
    refuseNewer(current);
    if (current == SchemaVersion)
        return;
    if (current < 1) {
        dropGermanCollation(connection, context);
        // The first databases had no index on the time entries: a project's time list and the
        // effort totals would read every entry.
        connection.execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS ZeitenProjekt ON PRZeiten (PRID)"));
        connection.execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS ZeitenAufgabe ON PRZeiten (AID)"));
    }
    if (current < 2)
        connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS AufgabenFaellig ON Aufgaben "
                                          "(AWV) WHERE AErledigt IS NULL"));
    if (current < 3)
        amountsAsNumbers(connection, context);
    if (current < 4)
        billingAndStopwatch(connection, context);
    if (current < 5)
        uniqueGuards(connection, context);
    if (current < 6)
        connection.execute(schemaStatementOf(QStringLiteral("ZeitenMonat"))
                               .replace(QStringLiteral("CREATE INDEX "),
                                        QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
    connection.execute(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
    write.commit();
}
