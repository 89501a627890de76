#pragma once

#include "localserver.h"

#include <QString>

// The benchmark's own PostgreSQL server (see LocalServer), with the server's usual durability:
// every commit waits for the disk, as on a team's server. It holds the database "bench", made
// with the program's tables and filled with every row of a generated database file, and a copy
// of it without the time entries.
class BenchServer {
public:
    // Starts the server and copies the file's rows into the new database. Throws OrbentaError.
    explicit BenchServer(const QString& file);

    QString uri() const { return m_server.uri(QStringLiteral("bench")); }
    QString uriWithoutEntries() const { return m_server.uri(QStringLiteral("benchohnezeiten")); }

private:
    // A new database with the program's tables and the file's rows, but those of one table.
    void makeDatabase(const QString& name, const QString& file, const QString& leftOut);

    LocalServer m_server;
};
