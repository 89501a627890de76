#pragma once

#include <QString>

// A PostgreSQL server of the test program's own, for the runs on the server engine
// (ORBENTA_TEST_ENGINE=postgres, set by the tests' ALSO_ON_SERVER flag). It is made in a
// temporary folder at its first use (initdb and pg_ctl, as the user postgres when the tests run
// as root), listens on a socket in that folder only, and is stopped when the program ends. A
// server that cannot be started fails the program.
namespace TestServer {

// True when this run's databases lie on the server.
bool enabled();
// A fresh database made from a template with the program's tables (or an empty one); its URI.
// Any test program may ask for one, also when its own databases are files: a test of copying
// between both engines starts the server this way in every run.
QString newDatabase(bool withTables = true);
// A fresh database with the program's tables that asks for the given password: its URI names
// a user the server lets in with that password only.
QString newDatabaseWithPassword(const QString& password);
// Stops and starts the server again (a server that is away).
void stop();
void start();

} // namespace TestServer
