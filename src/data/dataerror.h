#pragma once

#include "platform/orbentaerror.h"

// An error of the database engine or of a dataset operation, with a German text.
class DataError : public OrbentaError {
public:
    using OrbentaError::OrbentaError;
};

// Saving a row that another session changed or deleted since this one read it. Nothing of the
// save is stored; the edit stays, with everything in it.
class RowConflict : public DataError {
public:
    enum class Reason { Changed, Deleted };

    explicit RowConflict(Reason reason)
        : DataError(reason == Reason::Changed
                        ? QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                         "Benutzer geändert.")
                        : QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                         "Benutzer gelöscht.")),
          m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The server broke a write off to resolve a deadlock between writers or a conflict with another
// transaction; the same write run again can succeed. Connection::write runs it again before
// anyone sees it.
class WriteConflictError : public DataError {
public:
    using DataError::DataError;
};

// The database server could not be reached or refused the login: trying again may succeed.
class ServerUnreachable : public DataError {
public:
    using DataError::DataError;
};
