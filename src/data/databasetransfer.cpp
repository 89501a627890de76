/*
 * Copies every program table from one database to another, each of which is a file or a server,
 * and then checks the copy by reading it back. run opens both databases and either creates the
 * target's schema or requires that it hold no rows. It then reads the source twice in one
 * snapshot. The first pass checks each value against the target column and stops before writing if
 * any value is refused. The second pass writes the rows through TableWriter while a Tally hashes
 * them. After the commit, the target is read back and hashed the same way, and each table's result
 * feeds reportText.
 */
#include "data/databasetransfer.h"

#include "data/connection.h"
#include "data/pgdialect.h"
#include "data/pgengine.h"
#include "data/schema.h"
#include "data/snapshot.h"
#include "data/transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <libpq-fe.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

const QString DatabaseFileName = QStringLiteral("ORBTData.mdb");

// Rows per INSERT into a file: one prepared statement for many rows, far below the engine's
// limit of parameters.
constexpr int RowsPerInsert = 100;

// A database as given on the command line: a folder holding ORBTData.mdb, or a server's URI.
struct Location {
    // A server URI is kept as given, apart from surrounding whitespace. Any other text is taken as
    // a folder, so folder and file stay empty for a server.
    explicit Location(const QString& given) {
        server = Connection::isServerUri(given);
        if (server) {
            connectionString = given.trimmed();
            return;
        }
        // Resolved against the current directory, so a relative folder such as "daten" names the
        // same place for the existence check, mkpath and the connection.
        folder = QDir(given).absolutePath() + QLatin1Char('/');
        file = folder + DatabaseFileName;
        connectionString = QStringLiteral("Data Source=") + file;
    }
    bool server = false;
    QString folder;
    QString file;
    QString connectionString;
};

// One table to copy: the columns both databases have, in the target's order.
struct TablePlan {
    // Names, types and sizes are parallel lists with one entry per copied column. A source column
    // the target lacks is skipped, and a target column the source lacks is left out.
    QString name;
    QStringList columns;
    QVector<FieldType> types;
    QVector<int> sizes;
    // This is the position within columns, not within the target table. It stays -1 when the key
    // is not shared, and run rejects that case.
    int keyColumn = -1; // index into columns
    // This is the counter read from the source before copying. It can exceed the highest key
    // present, for example when the last rows were deleted.
    qint64 sourceCounter = 0;
};

QString selectSql(const Connection& connection, const TablePlan& plan) {
    QStringList names;
    for (const QString& column : plan.columns)
        names << connection.quoted(column);
    // The ORDER BY on the key is what lets Tally treat each batch's last row as its highest key.
    // It also lets the two hashes compare rows in the same order.
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(names.join(QStringLiteral(", ")), connection.quoted(plan.name),
             connection.quoted(plan.columns.at(plan.keyColumn)));
}

// The table's rows in key order, a batch at a time: a large table is never held whole.
void forEachBatch(const Connection& connection, const TablePlan& plan, const QString& context,
                  const std::function<void(const Snapshot&)>& process) {
    // A batch holds 4000 rows, so a file insert of the whole batch uses 40 full statements of 100
    // rows.
    constexpr int BatchRows = 40 * RowsPerInsert;
    Snapshot rows;
    rows.reset(int(plan.columns.size()));
    Statement select(connection, selectSql(connection, plan), context);
    // The snapshot is refilled from scratch after each full batch. A table of 9000 rows therefore
    // reaches process as 4000, 4000 and 1000, and an empty table never reaches it.
    while (select.step()) {
        select.get().readRow(rows, rows.appendUnfilled());
        if (rows.rowCount() == BatchRows) {
            process(rows);
            rows.reset(int(plan.columns.size()));
        }
    }
    if (rows.rowCount() > 0)
        process(rows);
}

// The bytes of a value as the program reads it from a field of this type.
void addValue(QCryptographicHash& hash, const Snapshot& rows, const Cell& cell, FieldType type) {
    // Hashing the value as read through the column's type, rather than the stored cell, means a
    // file and a server holding equal values give equal hashes.
    const QVariant value = rows.value(cell, type);
    if (value.isNull()) {
        // Null contributes only this byte, with no terminator. Every other value ends in a zero
        // byte, so null and empty text hash differently ("\1" against "\0").
        hash.addData(QByteArrayView("\1", 1));
        return;
    }
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        hash.addData(value.toString().toUtf8());
        break;
    case FieldType::Counter:
    case FieldType::Integer:
        hash.addData(QByteArray::number(value.toLongLong()));
        break;
    case FieldType::YesNo:
        hash.addData(value.toBool() ? QByteArrayView("1") : QByteArrayView("0"));
        break;
    case FieldType::Currency:
        hash.addData(QByteArray::number(value.value<Currency>().scaled()));
        break;
    case FieldType::DateTime:
    case FieldType::Float:
    case FieldType::Calculated:
        // Seventeen significant digits let a double be restored exactly, so two different doubles
        // never print the same.
        hash.addData(QByteArray::number(value.toDouble(), 'g', 17));
        break;
    }
    hash.addData(QByteArrayView("\0", 1));
}

// Rows and checksum of a table, over every value as the program reads it, in key order.
struct Tally {
    // Rows counts every row added. highestKey holds the key of the last row added, which is the
    // highest because the select orders by key.
    qint64 rows = 0;
    qint64 highestKey = 0;
    QCryptographicHash hash{QCryptographicHash::Sha256};

    void add(const Snapshot& batch, const TablePlan& plan) {
        for (int r = 0; r < batch.rowCount(); ++r) {
            for (int c = 0; c < batch.columns(); ++c)
                addValue(hash, batch, batch.cell(r, c), plan.types.at(c));
            // The end-of-row marker keeps row boundaries in the hash, so values cannot shift from
            // one row into the next unnoticed.
            hash.addData(QByteArrayView("\2", 1));
        }
        rows += batch.rowCount();
        if (batch.rowCount() > 0)
            highestKey = batch.integer(batch.cell(batch.rowCount() - 1, plan.keyColumn));
    }
};

bool isWhole(double value) {
    // For example, 3.0 is whole, while 3.5, infinity and NaN are not.
    return std::isfinite(value) && std::trunc(value) == value;
}

bool fitsInteger(double value) {
    // The bounds are qint32, so 2147483648 fails and -2147483648 passes.
    return value >= double(std::numeric_limits<qint32>::min()) &&
           value <= double(std::numeric_limits<qint32>::max());
}

qsizetype characterCount(const QString& text) {
    // Counts code points rather than UTF-16 units. A character outside the Basic Multilingual
    // Plane has size() 2 but counts as 1 against the column size.
    return text.toUcs4().size();
}

// Why the target's column cannot take the value; empty when it can.
QString refusal(const Snapshot& rows, const Cell& cell, FieldType type, int size) {
    const Cell::Tag tag = cell.tag();
    // Null fits every column; whether a column accepts nulls is not checked here.
    if (tag == Cell::Null)
        return {};
    switch (type) {
    case FieldType::Counter:
    case FieldType::Integer: {
        if (tag == Cell::Text)
            return QStringLiteral("keine ganze Zahl");
        // An integer cell is tested only for range. A real cell must first be whole: 7.0 passes as
        // 7, while 7.25 is refused.
        const double number = tag == Cell::Int ? double(rows.integer(cell)) : cell.real();
        if (tag == Cell::Real && !isWhole(number))
            return QStringLiteral("keine ganze Zahl");
        if (!fitsInteger(number))
            return QStringLiteral("außerhalb des Zahlenbereichs");
        return {};
    }
    case FieldType::YesNo:
        // Any number passes for a yes/no field; only text is refused.
        return tag == Cell::Text ? QStringLiteral("kein Ja/Nein-Wert") : QString();
    case FieldType::Currency: {
        if (tag == Cell::Text)
            return QStringLiteral("kein Betrag");
        // Whether the amount fits is decided by the Currency factory functions. An empty result is
        // reported as out of range.
        const auto amount = tag == Cell::Int ? Currency::fromStoredInteger(rows.integer(cell))
                                             : Currency::fromStoredReal(cell.real());
        // Every amount the program holds fits numeric(19,4) too.
        return amount ? QString() : QStringLiteral("außerhalb des Zahlenbereichs");
    }
    case FieldType::DateTime:
    case FieldType::Float:
    case FieldType::Calculated:
        return tag == Cell::Text ? QStringLiteral("keine Zahl und kein Datum") : QString();
    case FieldType::Text:
        // A size of 0 sets no limit. Non-text cells in a text column are not measured.
        if (size > 0 && tag == Cell::Text && characterCount(rows.text(cell)) > size)
            return QStringLiteral("länger als %1 Zeichen").arg(size);
        return {};
    case FieldType::Memo:
        return {};
    }
    return {};
}

// Shortens a refused value for the listing: at most 60 UTF-16 units, followed by an ellipsis when
// anything was cut.
QString cut(const QString& text) {
    constexpr int Limit = 60;
    return text.size() > Limit ? text.left(Limit) + QStringLiteral("…") : text;
}

// The counter of a table: the highest key it has handed out (0 for none).
qint64 counterOf(Connection& connection, const TablePlan& plan, const QString& context) {
    // On a server, a key column with no serial sequence gives null and counts as 0.
    if (connection.onServer()) {
        Statement sequence(connection, QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                           context);
        sequence.bind(1, FieldType::Text, plan.name);
        sequence.bind(2, FieldType::Text, plan.columns.at(plan.keyColumn).toLower());
        if (!sequence.step() || sequence.get().isNull(0))
            return 0;
        // The sequence name comes from pg_get_serial_sequence and is placed into the query as is.
        // A sequence whose is_called is false has handed out nothing yet, so it counts as 0.
        Statement value(connection,
                        QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END "
                                       "FROM %1")
                            .arg(sequence.text(0)),
                        context);
        return value.step() ? value.integer(0) : 0;
    }
    // In a file, a table with no sqlite_sequence row has never handed out a key and counts as 0.
    Statement value(connection, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"),
                    context);
    value.bind(1, FieldType::Text, plan.name);
    return value.step() ? value.integer(0) : 0;
}

// The next key the table hands out is the one after `counter`.
void setCounter(Connection& connection, const TablePlan& plan, qint64 counter,
                const QString& context) {
    if (connection.onServer()) {
        Statement set(connection,
                      QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, ?)"), context);
        set.bind(1, FieldType::Text, plan.name);
        // The column is taken as a quoted name: in the server's spelling.
        set.bind(2, FieldType::Text, plan.columns.at(plan.keyColumn).toLower());
        // setval cannot take 0. A counter of 0 therefore sets the value 1 with is_called false, so
        // the next key is 1; a counter of 57 with is_called true makes the next key 58.
        set.bind(3, counter > 0 ? counter : 1);
        set.bind(4, FieldType::YesNo, counter > 0);
        set.step();
        return;
    }
    // Without a sqlite_sequence row the file starts at the next free key, so a zero counter needs
    // no row.
    if (counter <= 0)
        return;
    Statement update(connection,
                     QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), context);
    update.bind(1, counter);
    update.bind(2, FieldType::Text, plan.name);
    update.step();
    // A table that already has a row is updated. Only a table without one gets the INSERT below.
    if (update.changes() > 0)
        return;
    Statement insert(connection,
                     QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                     context);
    insert.bind(1, FieldType::Text, plan.name);
    insert.bind(2, counter);
    insert.step();
}

// Writes a table's rows batch by batch: into a file with INSERTs of many rows, prepared once;
// onto a server through COPY, which takes the rows as one stream.
class TableWriter {
public:
    // On a server, the constructor starts the COPY at once, so the connection stays in COPY mode
    // until finish. No other statement may run on it in between, which is why run calls setCounter
    // only after finish.
    TableWriter(Connection& connection, const TablePlan& plan, const QString& context)
        : m_connection(connection), m_plan(plan), m_context(context),
          m_pg(connection.onServer() ? pgHandle(connection) : nullptr) {
        QStringList names;
        for (const QString& column : plan.columns)
            names << connection.quoted(column);
        m_columnList = names.join(QStringLiteral(", "));
        if (m_pg) {
            const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                     .arg(connection.quoted(plan.name), m_columnList);
            PGresult* started = PQexec(m_pg, copy.toUtf8().constData());
            // Any status other than COPY_IN goes to the engine's check together with the context.
            if (PQresultStatus(started) != PGRES_COPY_IN)
                engine().check(started, context);
            PQclear(started);
        }
    }

    void write(const Snapshot& rows) {
        if (m_pg)
            copyRows(rows);
        else
            insertRows(rows);
    }

    // For a file this does nothing, because every INSERT has already been stepped. For a server it
    // sends what is buffered, ends the stream and drains every result, since libpq needs that
    // before the connection can run another statement.
    void finish() {
        if (!m_pg)
            return;
        flush();
        if (PQputCopyEnd(m_pg, nullptr) != 1)
            engine().check(nullptr, m_context);
        while (PGresult* result = PQgetResult(m_pg))
            engine().check(result, m_context);
    }

private:
    PgEngine& engine() { return static_cast<PgEngine&>(*m_connection.engine()); }

    void insertRows(const Snapshot& rows) {
        const int columns = int(m_plan.columns.size());
        // A batch of 250 rows makes two full inserts and one of 50. The full statement is prepared
        // once per table. The shorter one is prepared again only when its row count changes.
        for (int first = 0; first < rows.rowCount(); first += RowsPerInsert) {
            const int count = std::min(RowsPerInsert, rows.rowCount() - first);
            std::unique_ptr<Statement>& insert = count == RowsPerInsert ? m_full : m_last;
            // Slot 1 holds the row count of the full statement and slot 0 that of the last one, so
            // a different remainder forces a new statement.
            if (!insert || count != m_preparedRows[count == RowsPerInsert]) {
                insert = std::make_unique<Statement>(m_connection, insertSql(count), m_context);
                m_preparedRows[count == RowsPerInsert] = count;
            }
            // The statement is reset before its parameters are bound again, since the same
            // prepared statement serves many batches.
            insert->reset();
            // Parameters are numbered from 1 across all rows. With 100 rows of 12 columns, the
            // numbers run from 1 to 1200.
            int index = 1;
            for (int r = first; r < first + count; ++r) {
                for (int c = 0; c < columns; ++c, ++index) {
                    const FieldType type = m_plan.types.at(c);
                    insert->bind(index, type, rows.value(rows.cell(r, c), type));
                }
            }
            insert->step();
        }
    }

    QString insertSql(int count) const {
        const QString oneRow =
            QLatin1Char('(') +
            QStringList(m_plan.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
            QLatin1Char(')');
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(m_connection.quoted(m_plan.name), m_columnList,
                 QStringList(count, oneRow).join(QLatin1Char(',')));
    }

    // COPY's text format: tab between the values, a line a row, \N for empty.
    void copyRows(const Snapshot& rows) {
        for (int r = 0; r < rows.rowCount(); ++r) {
            for (int c = 0; c < rows.columns(); ++c) {
                if (c > 0)
                    m_buffer += '\t';
                appendValue(rows, rows.cell(r, c), m_plan.types.at(c));
            }
            m_buffer += '\n';
            // The buffer is sent once it reaches 262144 bytes. The check runs after each whole
            // row, so a flush may carry a little more than that.
            if (m_buffer.size() >= 1 << 18)
                flush();
        }
    }

    void appendValue(const Snapshot& rows, const Cell& cell, FieldType type) {
        const QVariant value = rows.value(cell, type);
        if (value.isNull()) {
            m_buffer += "\\N";
            return;
        }
        switch (type) {
        case FieldType::Text:
        case FieldType::Memo:
            // The value is escaped byte by byte over its UTF-8 form. Continuation bytes are never
            // ASCII, so only real backslashes, line breaks and tabs are matched.
            for (const char c : value.toString().toUtf8()) {
                switch (c) {
                case '\\':
                    m_buffer += "\\\\";
                    break;
                case '\n':
                    m_buffer += "\\n";
                    break;
                case '\r':
                    m_buffer += "\\r";
                    break;
                case '\t':
                    m_buffer += "\\t";
                    break;
                default:
                    m_buffer += c;
                }
            }
            break;
        case FieldType::Counter:
        case FieldType::Integer:
            m_buffer += QByteArray::number(value.toLongLong());
            break;
        case FieldType::YesNo:
            m_buffer += value.toBool() ? 't' : 'f';
            break;
        case FieldType::Currency: {
            const qint64 scaled = value.value<Currency>().scaled();
            // The magnitude is taken without negating scaled directly, which also covers the
            // lowest qint64. For a scale of 10000, scaled -12345 gives "-1.2345" and scaled 5
            // gives "0.0005".
            const quint64 magnitude = scaled < 0 ? quint64(-(scaled + 1)) + 1 : quint64(scaled);
            if (scaled < 0)
                m_buffer += '-';
            m_buffer += QByteArray::number(magnitude / Currency::Scale) + '.' +
                        QByteArray::number(magnitude % Currency::Scale).rightJustified(4, '0');
            break;
        }
        case FieldType::DateTime:
        case FieldType::Float:
        case FieldType::Calculated:
            m_buffer += PgDialect::numberText(value.toDouble());
            break;
        }
    }

    // The buffer is cleared whether or not the send succeeded. A failed send is handed to the
    // engine's check.
    void flush() {
        if (!m_buffer.isEmpty() &&
            PQputCopyData(m_pg, m_buffer.constData(), int(m_buffer.size())) != 1)
            engine().check(nullptr, m_context);
        m_buffer.clear();
    }

    Connection& m_connection;
    // This is a reference, so the plan must outlive the writer; run keeps its plans in a vector
    // until the end.
    const TablePlan& m_plan;
    QString m_context;
    PGconn* m_pg;
    QString m_columnList;
    QByteArray m_buffer;
    std::unique_ptr<Statement> m_full;
    std::unique_ptr<Statement> m_last;
    // Row counts of the prepared statements: index 0 for m_last, index 1 for m_full, and 0 while
    // none is prepared.
    int m_preparedRows[2] = {0, 0};
};

// Reads at most one row, which is enough to tell an empty table from a filled one.
bool holdsRows(const Connection& connection, const QString& table, const QString& context) {
    Statement any(connection,
                  QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(connection.quoted(table)),
                  context);
    return any.step();
}

} // namespace

DatabaseTransfer::DatabaseTransfer(QString source, QString target)
    : m_source(std::move(source)), m_target(std::move(target)) {}

// Table names in the order of the schema's CREATE TABLE statements. Every table is copied, checked
// and reported in this order. The list is built once per process.
QStringList DatabaseTransfer::programTables() {
    static const QStringList tables = [] {
        QStringList names;
        static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE (\w+))"));
        for (auto it = table.globalMatch(schemaSql()); it.hasNext();)
            names << it.next().captured(1);
        return names;
    }();
    return tables;
}

bool DatabaseTransfer::run() {
    // Both lists are emptied first, so refusedText and reportText only ever describe the latest
    // run.
    m_refused.clear();
    m_results.clear();
    const Location from(m_source);
    const Location to(m_target);

    Connection source;
    source.setConnectionString(from.connectionString);
    source.open();
    // A source without the Projects table is not taken as a database of this program.
    if (!source.table(QStringLiteral("Projects")))
        throw DataError(QStringLiteral("Die Datenbank »%1« enthält keine Tabellen von Orbenta.")
                            .arg(source.databaseName()));

    // A database file that is not there yet is made here, and goes again when the copy fails.
    bool createdFile = false;
    // A file is created only when none exists. Otherwise removeCreatedFile would delete a file
    // that this run did not make.
    if (!to.server && !QFileInfo::exists(to.file)) {
        if (!QDir().mkpath(to.folder))
            throw DataError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                                .arg(QDir::toNativeSeparators(to.folder)));
        createDatabase(to.file);
        createdFile = true;
    }
    Connection target;
    const auto removeCreatedFile = [&] {
        if (!createdFile)
            return;
        // The target is closed before the file and its journal are removed, so no open handle
        // keeps them.
        target.close();
        for (const QString& suffix : {QString(), QStringLiteral("-journal")})
            QFile::remove(to.file + suffix);
    };
    try {
        target.setConnectionString(to.connectionString);
        target.open();
        const QString readContext = QStringLiteral("Die Datenbank »%1« kann nicht gelesen werden")
                                        .arg(source.databaseName());
        const QString writeContext =
            QStringLiteral("In die Datenbank »%1« kann nicht geschrieben werden")
                .arg(target.databaseName());

        // Everything written to the target, including dropped indexes and a new schema, happens
        // inside this transaction. A refusal or an exception therefore leaves the target as it
        // was.
        WriteTransaction write(target);
        if (!target.table(QStringLiteral("Projects"))) {
            PgEngine::createSchema(target);
        } else {
            // An existing schema is accepted only if every program table it has is empty. Tables
            // that are absent are reported later, when the plans are made.
            for (const QString& table : programTables()) {
                if (target.table(table) && holdsRows(target, table, writeContext))
                    throw DataError(
                        QStringLiteral("Die Datenbank »%1« enthält schon Daten (Tabelle %2). "
                                       "Kopiert wird nur in eine leere Datenbank; es wurde "
                                       "nichts geschrieben.")
                            .arg(target.databaseName(), table));
            }
        }

        // Everything is read and checked before anything is written; the source is read in one
        // snapshot, so the rows written are those checked.
        ReadTransaction read(source);
        // PostgreSQL accepts SET TRANSACTION only before the transaction's first query, so it must
        // precede every read below. That keeps the checking pass and the copying pass on the same
        // rows.
        if (source.onServer())
            source.engine()->run(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"),
                                 readContext);
        // A database that already held an invoice number twice went on without the index that
        // gives each number once; its copy goes without it as well, or it could not be written.
        for (const AddedUniqueIndex& unique : AddedUniqueIndexesOfVersion5) {
            // Indexes marked keepNewestOnly are skipped here.
            if (unique.keepNewestOnly)
                continue;
            Statement duplicates(source, duplicatesQuery(unique), readContext);
            if (duplicates.step())
                target.execute(
                    QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(unique.index)));
        }
        std::vector<TablePlan> plans;
        for (const QString& name : programTables()) {
            const TableInfo* in = source.table(name);
            const TableInfo* out = target.table(name);
            // The message names the database that lacks the table: the target if the source has
            // it, else the source.
            if (!in || !out)
                throw DataError(QStringLiteral("Die Tabelle %1 fehlt in der Datenbank »%2«.")
                                    .arg(name, (in ? target : source).databaseName()));
            TablePlan plan;
            plan.name = name;
            for (int c = 0; c < out->columns.size(); ++c) {
                const ColumnInfo& column = out->columns.at(c);
                if (in->columnIndex(column.name) < 0)
                    continue;
                if (c == out->keyColumn)
                    plan.keyColumn = int(plan.columns.size());
                plan.columns << column.name;
                plan.types << column.type;
                plan.sizes << column.size;
            }
            if (plan.keyColumn < 0)
                throw DataError(QStringLiteral("Die Tabelle %1 hat keinen Schlüssel.").arg(name));
            // The counter is read inside the snapshot, before any rows. Both passes read the same
            // state, so the counter matches the rows copied.
            plan.sourceCounter = counterOf(source, plan, readContext);
            // The first pass writes nothing. It collects every value that does not fit, across all
            // tables, so the user sees the whole list at once.
            forEachBatch(source, plan, readContext, [&](const Snapshot& rows) {
                for (int r = 0; r < rows.rowCount(); ++r) {
                    for (int c = 0; c < rows.columns(); ++c) {
                        const Cell& cell = rows.cell(r, c);
                        const QString why = refusal(rows, cell, plan.types.at(c), plan.sizes.at(c));
                        if (why.isEmpty())
                            continue;
                        // The refused value is read as memo text so that any cell, numeric or not,
                        // can be shown in the listing.
                        m_refused.append({name, rows.integer(rows.cell(r, plan.keyColumn)),
                                          plan.columns.at(c),
                                          cut(rows.value(cell, FieldType::Memo).toString()), why});
                    }
                }
            });
            plans.push_back(std::move(plan));
        }
        // Any refusal stops the run before the first row is written. The caller then shows
        // refusedText.
        if (!m_refused.isEmpty()) {
            target.rollback();
            removeCreatedFile();
            return false;
        }

        std::vector<std::unique_ptr<Tally>> copiedFrom;
        for (const TablePlan& plan : plans) {
            auto tally = std::make_unique<Tally>();
            TableWriter writer(target, plan, writeContext);
            // The second pass reads the same snapshot again. Each batch is hashed as it is read
            // and written, so the tally covers exactly the rows sent.
            forEachBatch(source, plan, readContext, [&](const Snapshot& rows) {
                tally->add(rows, plan);
                writer.write(rows);
            });
            writer.finish();
            // The larger of the two keeps deleted keys from being handed out again. With keys up
            // to 40 and a source counter of 57, the next key is 58; with keys up to 60 and a
            // counter of 57, the next key is 61.
            setCounter(target, plan, std::max(tally->highestKey, plan.sourceCounter), writeContext);
            copiedFrom.push_back(std::move(tally));
        }
        // The check after the commit reads what other connections would see, rather than the
        // writing transaction's own view.
        write.commit();

        // Read back as the program reads it, and compared.
        const QString checkContext = QStringLiteral("Die Datenbank »%1« kann nicht gelesen werden")
                                         .arg(target.databaseName());
        ReadTransaction check(target);
        for (size_t t = 0; t < plans.size(); ++t) {
            Tally copied;
            // The target is read with the same plan, so column order, types and key order match
            // the source's tally.
            forEachBatch(target, plans[t], checkContext,
                         [&](const Snapshot& rows) { copied.add(rows, plans[t]); });
            TableResult result;
            result.table = plans[t].name;
            result.sourceRows = copiedFrom[t]->rows;
            result.targetRows = copied.rows;
            result.sourceDigest = copiedFrom[t]->hash.result();
            result.targetDigest = copied.hash.result();
            m_results.append(result);
        }
    } catch (...) {
        // This also runs when reading back after the commit fails, so a file made by this run is
        // removed in that case too.
        removeCreatedFile();
        throw;
    }
    // A mismatch returns false, but the rows are already committed. reportText shows which tables
    // differ.
    for (const TableResult& result : std::as_const(m_results)) {
        if (!result.matches())
            return false;
    }
    return true;
}

QString DatabaseTransfer::refusedText() const {
    QStringList lines;
    lines << QStringLiteral("Diese Werte passen nicht in die Felder der Zieldatenbank; es wurde "
                            "nichts geschrieben:");
    for (const RefusedValue& refused : m_refused)
        lines << QStringLiteral("  Tabelle %1, Schlüssel %2, Feld %3: »%4« (%5)")
                     .arg(refused.table)
                     .arg(refused.key)
                     .arg(refused.column, refused.value, refused.reason);
    // The first line says nothing was written, followed by one line per refused value.
    return lines.join(QLatin1Char('\n'));
}

QString DatabaseTransfer::reportText() const {
    QStringList lines;
    for (const TableResult& result : m_results) {
        // The report shows the first 16 hex digits, which is 8 bytes of each digest.
        const QString digest = QString::fromLatin1(result.sourceDigest.toHex().left(16));
        if (result.matches())
            lines << QStringLiteral("%1: %2 Zeilen, Prüfsumme %3, stimmt überein")
                         .arg(result.table)
                         .arg(result.sourceRows)
                         .arg(digest);
        else
            lines << QStringLiteral("%1: ABWEICHUNG – Quelle %2 Zeilen (Prüfsumme %3), Ziel %4 "
                                    "Zeilen (Prüfsumme %5)")
                         .arg(result.table)
                         .arg(result.sourceRows)
                         .arg(digest)
                         .arg(result.targetRows)
                         .arg(QString::fromLatin1(result.targetDigest.toHex().left(16)));
    }
    return lines.join(QLatin1Char('\n'));
}
