#pragma once

#include "platform/orbentaerror.h"

// An error of the database engine or of a dataset operation, with a German text.
class DataError : public OrbentaError {
public:
    using OrbentaError::OrbentaError;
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
