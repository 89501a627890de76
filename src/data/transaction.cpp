/*
 * `Statement` refuses a connection without an engine, has the engine prepare the text, and passes
 * each read on to the engine's statement. `WriteTransaction` begins a write when it is built and
 * rolls it back when it is destroyed unless `commit` ran. `ReadTransaction` starts a read
 * transaction only when none is open, and commits it when destroyed only if it started it.
 */
#include "data/transaction.h"

#include "data/dataerror.h"
#include "data/engine.h"

Statement::Statement(const Connection& connection, const QString& sql, const QString& context) {
    if (!connection.engine())
        throw DataError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    m_statement = connection.engine()->prepare(sql, context);
}

Statement::~Statement() = default;

int Statement::columnCount() const {
    return m_statement->columnCount();
}

bool Statement::isNull(int column) const {
    return m_statement->isNull(column);
}

double Statement::real(int column) const {
    return m_statement->real(column);
}

qint64 Statement::integer(int column) const {
    return m_statement->integer(column);
}

QByteArrayView Statement::utf8(int column) const {
    return m_statement->utf8(column);
}

WriteTransaction::WriteTransaction(Connection& connection) : m_connection(connection) {
    connection.beginWrite();
}

WriteTransaction::~WriteTransaction() {
    if (!m_done)
        m_connection.rollback();
}

void WriteTransaction::commit() {
    if (m_done)
        return;
    // The flag is set before the commit, so a commit that throws is not rolled back a second time
    // by the destructor.
    m_done = true;
    m_connection.commit();
}

ReadTransaction::ReadTransaction(const Connection& connection) : m_engine(connection.engine()) {
    // With no engine, or inside a running transaction, `m_own` stays false and the destructor does
    // nothing.
    if (!m_engine || m_engine->inTransaction())
        return;
    try {
        m_engine->begin(false);
        m_own = true;
    } catch (const DataError&) {
        // The reads go on one by one.
    }
}

ReadTransaction::~ReadTransaction() {
    if (!m_own)
        return;
    try {
        m_engine->commitTransaction();
    } catch (const DataError&) {
        // Nothing was written.
    }
}
