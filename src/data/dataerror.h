#pragma once

#include "platform/orbentaerror.h"

// An error of the database engine or of a dataset operation, with a German text.
class DataError : public OrbentaError {
public:
    using OrbentaError::OrbentaError;
};

// The database server could not be reached or refused the login: trying again may succeed.
class ServerUnreachable : public DataError {
public:
    using DataError::DataError;
};

// The connection to the database server broke (the server stopped, the network went away):
// the operation stopped where it was, and connecting again may succeed.
class ConnectionLost : public DataError {
public:
    using DataError::DataError;
};
