#pragma once

#include "data/connection.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>

// A prepared statement of one instruction, finalized whatever happens.
class Statement {
public:
    // The text is the program's: the connection translates it for its engine. Throws DataError
    // ("<context>: <engine text>") when the text is no statement, or holds more than one.
    Statement(const Connection& connection, const QString& sql, const QString& context);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    EngineStatement& get() const { return *m_statement; }
    // Binds a value as a field of the given type stores it (1-based index; null binds NULL).
    void bind(int index, FieldType type, const QVariant& value) {
        m_statement->bind(index, type, value);
    }
    void bind(int index, qint64 value) { m_statement->bind(index, value); }
    // One step: true for a row, false when done; throws DataError for an engine error.
    bool step() { return m_statement->step(); }
    void reset() { m_statement->reset(); }
    // Rows written by the statement.
    qint64 changes() const { return m_statement->changes(); }
    // A value of the current row as a plain integer or text.
    qint64 integer(int column) { return m_statement->integer(column); }
    QString text(int column) { return m_statement->text(column); }

    // The values of the row the last step reached (0-based columns).
    int columnCount() const;
    bool isNull(int column) const;
    double real(int column) const; // an integer column reads as its number
    qint64 integer(int column) const;
    // The stored UTF-8 bytes, valid until the next step.
    QByteArrayView utf8(int column) const;

private:
    std::unique_ptr<EngineStatement> m_statement;
};

// A write of one or more statements that is stored whole or not at all:
//
//     WriteTransaction write(connection);
//     connection.execute("delete from PRZeiten where PRID=7");
//     connection.execute("delete from Aufgaben where AProjectnr=7");
//     write.commit();
//
// It takes the write lock at once (BEGIN IMMEDIATE), so a busy database makes it fail at its
// start, never halfway. Inside another write it joins that one: the outer commit stores both.
// Going out of scope without commit() (an exception) rolls the whole write back.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Throws DataError when the change cannot be stored, or when an error inside already rolled
    // the write back (then nothing of it is stored).
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

// One consistent view and one lock around many small reads; does nothing inside a transaction.
class ReadTransaction {
public:
    explicit ReadTransaction(const Connection& connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Engine* m_engine;
    bool m_own = false;
};
