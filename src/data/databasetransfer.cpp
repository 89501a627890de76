#include "data/databasetransfer.h"

#include "data/connection.h"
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
#include <limits>
#include <memory>
#include <vector>

namespace {

const QString DatabaseFileName = QStringLiteral("ORBTData.mdb");

// Rows per INSERT: few round trips to a server, far below both engines' limit of parameters.
constexpr int RowsPerInsert = 100;

// A database as given on the command line: a folder holding ORBTData.mdb, or a server's URI.
struct Location {
    explicit Location(const QString& given) {
        server = Connection::isServerUri(given);
        if (server) {
            connectionString = given.trimmed();
            return;
        }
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
    QString name;
    QStringList columns;
    QVector<FieldType> types;
    QVector<int> sizes;
    int keyColumn = -1; // index into columns
    std::unique_ptr<Snapshot> rows;
    qint64 sourceCounter = 0;
};

QString selectSql(const Connection& connection, const TablePlan& plan) {
    QStringList names;
    for (const QString& column : plan.columns)
        names << connection.quoted(column);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(names.join(QStringLiteral(", ")), connection.quoted(plan.name),
             connection.quoted(plan.columns.at(plan.keyColumn)));
}

std::unique_ptr<Snapshot> readRows(const Connection& connection, const TablePlan& plan,
                                   const QString& context) {
    auto rows = std::make_unique<Snapshot>();
    rows->reset(int(plan.columns.size()));
    Statement select(connection, selectSql(connection, plan), context);
    while (select.step())
        select.get().readRow(*rows, rows->appendUnfilled());
    return rows;
}

// The bytes of a value as the program reads it from a field of this type.
void addValue(QCryptographicHash& hash, const Snapshot& rows, const Cell& cell, FieldType type) {
    const QVariant value = rows.value(cell, type);
    if (value.isNull()) {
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
        hash.addData(QByteArray::number(value.toDouble(), 'g', 17));
        break;
    }
    hash.addData(QByteArrayView("\0", 1));
}

QByteArray digestOf(const Snapshot& rows, const QVector<FieldType>& types) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < rows.columns(); ++c)
            addValue(hash, rows, rows.cell(r, c), types.at(c));
        hash.addData(QByteArrayView("\2", 1));
    }
    return hash.result();
}

bool isWhole(double value) {
    return std::isfinite(value) && std::trunc(value) == value;
}

bool fitsInteger(double value) {
    return value >= double(std::numeric_limits<qint32>::min()) &&
           value <= double(std::numeric_limits<qint32>::max());
}

qsizetype characterCount(const QString& text) {
    return text.toUcs4().size();
}

// Why the target's column cannot take the value; empty when it can.
QString refusal(const Snapshot& rows, const Cell& cell, FieldType type, int size) {
    const Cell::Tag tag = cell.tag();
    if (tag == Cell::Null)
        return {};
    switch (type) {
    case FieldType::Counter:
    case FieldType::Integer: {
        if (tag == Cell::Text)
            return QStringLiteral("keine ganze Zahl");
        const double number = tag == Cell::Int ? double(rows.integer(cell)) : cell.real();
        if (tag == Cell::Real && !isWhole(number))
            return QStringLiteral("keine ganze Zahl");
        if (!fitsInteger(number))
            return QStringLiteral("außerhalb des Zahlenbereichs");
        return {};
    }
    case FieldType::YesNo:
        return tag == Cell::Text ? QStringLiteral("kein Ja/Nein-Wert") : QString();
    case FieldType::Currency: {
        if (tag == Cell::Text)
            return QStringLiteral("kein Betrag");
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
        if (size > 0 && tag == Cell::Text && characterCount(rows.text(cell)) > size)
            return QStringLiteral("länger als %1 Zeichen").arg(size);
        return {};
    case FieldType::Memo:
        return {};
    }
    return {};
}

QString cut(const QString& text) {
    constexpr int Limit = 60;
    return text.size() > Limit ? text.left(Limit) + QStringLiteral("…") : text;
}

// The counter of a table: the highest key it has handed out (0 for none).
qint64 counterOf(Connection& connection, const TablePlan& plan, const QString& context) {
    if (connection.onServer()) {
        Statement sequence(connection, QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                           context);
        sequence.bind(1, FieldType::Text, plan.name);
        sequence.bind(2, FieldType::Text, plan.columns.at(plan.keyColumn).toLower());
        if (!sequence.step() || sequence.get().isNull(0))
            return 0;
        Statement value(connection,
                        QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END "
                                       "FROM %1")
                            .arg(sequence.text(0)),
                        context);
        return value.step() ? value.integer(0) : 0;
    }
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
        set.bind(3, counter > 0 ? counter : 1);
        set.bind(4, FieldType::YesNo, counter > 0);
        set.step();
        return;
    }
    if (counter <= 0)
        return;
    Statement update(connection,
                     QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), context);
    update.bind(1, counter);
    update.bind(2, FieldType::Text, plan.name);
    update.step();
    if (update.changes() > 0)
        return;
    Statement insert(connection,
                     QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                     context);
    insert.bind(1, FieldType::Text, plan.name);
    insert.bind(2, counter);
    insert.step();
}

void writeRows(Connection& connection, const TablePlan& plan, const QString& context) {
    const Snapshot& rows = *plan.rows;
    const int columns = int(plan.columns.size());
    QStringList names;
    for (const QString& column : plan.columns)
        names << connection.quoted(column);
    const QString oneRow = QLatin1Char('(') +
                           QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) +
                           QLatin1Char(')');
    const auto insertSql = [&](int count) {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(connection.quoted(plan.name), names.join(QStringLiteral(", ")),
                 QStringList(count, oneRow).join(QLatin1Char(',')));
    };
    std::unique_ptr<Statement> full;
    for (int first = 0; first < rows.rowCount(); first += RowsPerInsert) {
        const int count = std::min(RowsPerInsert, rows.rowCount() - first);
        std::unique_ptr<Statement> last;
        Statement* insert = nullptr;
        if (count == RowsPerInsert) {
            if (!full)
                full = std::make_unique<Statement>(connection, insertSql(count), context);
            insert = full.get();
        } else {
            last = std::make_unique<Statement>(connection, insertSql(count), context);
            insert = last.get();
        }
        insert->reset();
        int index = 1;
        for (int r = first; r < first + count; ++r) {
            for (int c = 0; c < columns; ++c, ++index)
                insert->bind(index, plan.types.at(c),
                             rows.value(rows.cell(r, c), plan.types.at(c)));
        }
        insert->step();
    }
}

bool holdsRows(const Connection& connection, const QString& table, const QString& context) {
    Statement any(connection,
                  QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(connection.quoted(table)),
                  context);
    return any.step();
}

} // namespace

DatabaseTransfer::DatabaseTransfer(QString source, QString target)
    : m_source(std::move(source)), m_target(std::move(target)) {}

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
    m_refused.clear();
    m_results.clear();
    const Location from(m_source);
    const Location to(m_target);

    Connection source;
    source.setConnectionString(from.connectionString);
    source.open();
    if (!source.table(QStringLiteral("Projects")))
        throw DataError(QStringLiteral("Die Datenbank »%1« enthält keine Tabellen von Orbenta.")
                            .arg(source.databaseName()));

    // A database file that is not there yet is made here, and goes again when the copy fails.
    bool createdFile = false;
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

        WriteTransaction write(target);
        if (!target.table(QStringLiteral("Projects"))) {
            PgEngine::createSchema(target);
        } else {
            for (const QString& table : programTables()) {
                if (target.table(table) && holdsRows(target, table, writeContext))
                    throw DataError(
                        QStringLiteral("Die Datenbank »%1« enthält schon Daten (Tabelle %2). "
                                       "Kopiert wird nur in eine leere Datenbank; es wurde "
                                       "nichts geschrieben.")
                            .arg(target.databaseName(), table));
            }
        }

        // Everything is read and checked before anything is written.
        std::vector<TablePlan> plans;
        {
            ReadTransaction read(source);
            for (const QString& name : programTables()) {
                const TableInfo* in = source.table(name);
                const TableInfo* out = target.table(name);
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
                    throw DataError(
                        QStringLiteral("Die Tabelle %1 hat keinen Schlüssel.").arg(name));
                plan.rows = readRows(source, plan, readContext);
                plan.sourceCounter = counterOf(source, plan, readContext);
                const Snapshot& rows = *plan.rows;
                for (int r = 0; r < rows.rowCount(); ++r) {
                    for (int c = 0; c < rows.columns(); ++c) {
                        const Cell& cell = rows.cell(r, c);
                        const QString why = refusal(rows, cell, plan.types.at(c), plan.sizes.at(c));
                        if (why.isEmpty())
                            continue;
                        m_refused.append({name, rows.integer(rows.cell(r, plan.keyColumn)),
                                          plan.columns.at(c),
                                          cut(rows.value(cell, FieldType::Memo).toString()), why});
                    }
                }
                plans.push_back(std::move(plan));
            }
        }
        if (!m_refused.isEmpty()) {
            target.rollback();
            removeCreatedFile();
            return false;
        }

        for (const TablePlan& plan : plans) {
            writeRows(target, plan, writeContext);
            qint64 highest = 0;
            if (plan.rows->rowCount() > 0)
                highest =
                    plan.rows->integer(plan.rows->cell(plan.rows->rowCount() - 1, plan.keyColumn));
            setCounter(target, plan, std::max(highest, plan.sourceCounter), writeContext);
        }
        write.commit();

        // Read back as the program reads it, and compared.
        const QString checkContext = QStringLiteral("Die Datenbank »%1« kann nicht gelesen werden")
                                         .arg(target.databaseName());
        ReadTransaction read(target);
        for (const TablePlan& plan : plans) {
            const std::unique_ptr<Snapshot> copied = readRows(target, plan, checkContext);
            TableResult result;
            result.table = plan.name;
            result.sourceRows = plan.rows->rowCount();
            result.targetRows = copied->rowCount();
            result.sourceDigest = digestOf(*plan.rows, plan.types);
            result.targetDigest = digestOf(*copied, plan.types);
            m_results.append(result);
        }
    } catch (...) {
        removeCreatedFile();
        throw;
    }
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
    return lines.join(QLatin1Char('\n'));
}

QString DatabaseTransfer::reportText() const {
    QStringList lines;
    for (const TableResult& result : m_results) {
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
