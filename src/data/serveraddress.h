#pragma once

#include <QString>

// Where a database on a PostgreSQL server lies, as the user names it: server (a host name, an
// address, or the folder of the server's socket), port, database, user and the use of SSL.
// Read from and written as the URI the program keeps in DBPath,
// "postgresql://[user@]host[:port]/dbname[?sslmode=...]". No password is ever part of it.
struct ServerAddress {
    enum class Ssl { Prefer, Require, Disable };

    QString host;
    int port = 0; // 0: the server's default (5432)
    QString database;
    QString user;
    Ssl ssl = Ssl::Prefer;

    // What a URI names; the parts it leaves out stay empty. Parameters in its query (host=,
    // port=, user=, dbname=, sslmode=) count as libpq counts them. A password in it is dropped.
    static ServerAddress fromUri(const QString& uri);
    // The URI, each part percent-encoded where it needs it; "prefer", libpq's default, is left
    // out.
    QString uri() const;

    static QString sslMode(Ssl ssl);
};
