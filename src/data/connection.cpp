/*
 * Opens one database engine, chosen from the connection text, and tracks nested write transactions
 * over it. A text starting with a PostgreSQL scheme gets PgEngine; any other gets SQLite on the
 * file named by Data Source. openEngine opens the engine, upgrades and then loads the schema, and
 * closes again on any failure. beginWrite, commit and rollback share m_writeDepth, m_writeFailed
 * and m_undos. Only the outermost level begins or commits on the engine, and a rollback at any
 * depth rolls the engine back at once. write() retries a whole outermost write on
 * WriteConflictError.
 */
#include "data/connection.h"

#include "data/germanorder.h"
#include "data/pgengine.h"
#include "data/sqliteengine.h"
#include "data/transaction.h"

#include <QRegularExpression>

// Linear search; returns the first case-insensitive match, or -1 when no column has that name.
int TableInfo::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Connection::compareGerman(const char* a, int aLength, const char* b, int bLength) {
    return GermanOrder::compare(a, aLength, b, bLength);
}

Connection::Connection() = default;

Connection::~Connection() {
    close();
}

void Connection::setConnectionString(const QString& text) {
    m_connectionString = text;
}

// Only the scheme prefix is checked, after trimming. Every other text is taken as a file
// connection.
bool Connection::isServerUri(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Connection::databaseFile() const {
    static const QRegularExpression key(QStringLiteral(R"((?:^|;)\s*Data Source\s*=)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // A folder may contain ';' and '=': the value ends only where a key of such texts begins.
    static const QRegularExpression nextKey(
        QStringLiteral(R"(;\s*(?:Provider|Persist Security Info|User ID|Password|Mode|)"
                       R"(Extended Properties|Jet OLEDB:[^=;]*)\s*=)"),
        QRegularExpression::CaseInsensitiveOption);
    // Example: "Provider=X;Data Source=C:\a;b=c\ORBTData.mdb;Persist Security Info=False". The
    // value starts after "Data Source=" and ends at ";Persist Security Info=", giving
    // "C:\a;b=c\ORBTData.mdb".
    const QRegularExpressionMatch found = key.match(m_connectionString);
    if (!found.hasMatch())
        return {};
    const int start = found.capturedEnd();
    const QRegularExpressionMatch next = nextKey.match(m_connectionString, start);
    const int end = next.hasMatch() ? next.capturedStart() : m_connectionString.size();
    QString value = m_connectionString.mid(start, end - start).trimmed();
    // With no known key after it, a trailing ';' would otherwise stay in the path. One pair of
    // surrounding quotes is then removed.
    if (value.endsWith(QLatin1Char(';')))
        value.chop(1);
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString Connection::databaseName() const {
    // While open, the engine names itself. When closed, the name is derived from the text alone.
    if (m_engine)
        return m_engine->displayName();
    return onServer() ? PgEngine::displayNameOf(m_connectionString.trimmed()) : databaseFile();
}

void Connection::open() {
    openEngine(false);
}

void Connection::openNew() {
    openEngine(true);
}

void Connection::openEngine(bool newDatabase) {
    // An open connection is left as it is, even by openNew().
    if (connected())
        return;
    if (onServer()) {
        m_engine = std::make_unique<PgEngine>(m_connectionString.trimmed(), m_busyTimeout);
    } else {
        const QString file = databaseFile();
        if (file.isEmpty())
            throw DataError(
                QStringLiteral("In der Verbindung ist keine Datenbankdatei angegeben."));
        m_engine = std::make_unique<SqliteEngine>(file, m_busyTimeout);
    }
    // Any failure in open, upgrade or load closes the engine and resets the write state, then
    // rethrows the same error. Loading follows the upgrade, so table() reports the upgraded
    // columns.
    try {
        m_engine->open(newDatabase);
        m_engine->upgradeSchema(*this);
        m_engine->loadSchema();
    } catch (...) {
        close();
        throw;
    }
}

bool Connection::connected() const {
    return m_engine && m_engine->connected();
}

void Connection::close() {
    if (!m_engine)
        return;
    // Closing mid-write discards the pending undo callbacks without running them.
    m_engine->close();
    m_engine.reset();
    m_writeDepth = 0;
    m_writeFailed = false;
    m_undos.clear();
}

void Connection::setBusyTimeout(int milliseconds) {
    // The timeout is stored so a later open uses it, and an open engine gets it at once.
    m_busyTimeout = milliseconds;
    if (m_engine)
        m_engine->setBusyTimeout(milliseconds);
}

QString Connection::journalMode() const {
    return m_engine ? m_engine->journalMode() : QString();
}

const TableInfo* Connection::table(const QString& name) const {
    return m_engine ? m_engine->table(name) : nullptr;
}

void Connection::execute(const QString& sql) {
    WriteTransaction write(*this);
    m_engine->run(translate(sql), QStringLiteral("Fehler in der Anweisung"));
    write.commit();
}

QString Connection::translate(const QString& sql) const {
    return m_engine ? m_engine->translate(sql) : sql;
}

QString Connection::quoted(const QString& name) const {
    if (m_engine)
        return m_engine->quoted(name);
    // When closed, names get standard SQL quoting with doubled inner quotes: a"b becomes "a""b".
    QString text = name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

namespace {

DataError rolledBack() {
    return DataError(QStringLiteral("Die Änderung wurde nach einem Fehler zurückgenommen und "
                                    "nicht gespeichert."));
}

} // namespace

void Connection::beginWrite() {
    if (!connected())
        throw DataError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    // Only the outermost level begins on the engine and clears the failure flag. A nested call
    // just counts up, unless an inner rollback already ended the write.
    if (m_writeDepth == 0) {
        m_engine->begin(true);
        m_writeFailed = false;
    } else if (m_writeFailed) {
        // The write this one would join is gone: running on alone would store half of it.
        throw rolledBack();
    }
    ++m_writeDepth;
}

void Connection::commit() {
    if (m_writeDepth == 0)
        return;
    --m_writeDepth;
    // Trace: at depth 2, an inner rollback leaves depth 1 and failed set. The outer commit then
    // goes to 0, clears the flag and throws rolledBack.
    if (m_writeFailed) {
        if (m_writeDepth == 0)
            m_writeFailed = false;
        throw rolledBack();
    }
    if (m_writeDepth > 0)
        return;
    try {
        // The depth is already 0 here. A failed engine commit runs the undo callbacks and
        // rethrows.
        m_engine->commitTransaction();
    } catch (...) {
        // The engine rolled the write back.
        undoWrite();
        throw;
    }
    m_undos.clear();
}

void Connection::rollback() {
    // Rolls back the whole write, also when called inside a nested one: the outer levels can
    // neither write nor commit any more, and learn so when they try.
    if (m_writeDepth == 0)
        return;
    // Only the first rollback touches the engine. At depth 3 the first call rolls back and leaves
    // 2 with the write failed; the next calls count down to 0, where the flag clears.
    if (!m_writeFailed && m_engine) {
        m_engine->rollbackTransaction();
        undoWrite();
    }
    m_writeFailed = --m_writeDepth > 0;
}

void Connection::undoWrite() {
    std::vector<std::function<void()>> undos;
    // Swapping first leaves m_undos empty while the callbacks run.
    undos.swap(m_undos);
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) {
        // Runs from destructors too: a fault here must not end the program.
        try {
            (*undo)();
        } catch (...) {
        }
    }
}

void Connection::whenRolledBack(std::function<void()> undo) {
    // Undos offered outside a write, or after it failed, are dropped because nothing would run
    // them.
    if (m_writeDepth > 0 && !m_writeFailed)
        m_undos.push_back(std::move(undo));
}

void Connection::write(const std::function<void()>& work) {
    // Taken before the transaction begins. A nested write cannot rerun alone, so it rethrows to
    // the outermost. Attempts 1 and 2 retry; the third error is rethrown.
    const bool outermost = m_writeDepth == 0;
    for (int attempt = 1;; ++attempt) {
        try {
            WriteTransaction write(*this);
            work();
            write.commit();
            return;
        } catch (const WriteConflictError&) {
            // Only the whole write can run again.
            if (!outermost || attempt == 3)
                throw;
        }
    }
}

void Connection::lockRows(const QString& table, const QString& condition) {
    if (m_writeDepth == 0)
        throw DataError(QStringLiteral("Datensätze lassen sich nur beim Schreiben sperren."));
    const TableInfo* info = this->table(table);
    // Locking goes by the table's key column, so a table without one cannot lock.
    if (!info || info->keyColumn < 0)
        throw DataError(QStringLiteral("Die Tabelle »%1« hat keinen Schlüssel.").arg(table));
    m_engine->lockRows(table, info->columns.at(info->keyColumn).name, condition);
}

DataError Connection::error(const QString& context) const {
    // When closed, there is no engine error to report, so only the context is given, as a Fault.
    if (!m_engine)
        return DataError(context, DataError::Kind::Fault);
    return m_engine->error(context);
}

void Connection::throwError(const QString& context) const {
    throw error(context);
}
