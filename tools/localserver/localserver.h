#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of this program's own: made in a temporary folder by initdb, started and
// stopped by pg_ctl (as the user postgres when the program runs as root, since initdb refuses
// root), listening on a socket in that folder only, never on a TCP port. The folder goes when
// the server does. Every failure throws OrbentaError with the tool's output.
class LocalServer {
public:
    enum class Durability {
        Full, // the server's defaults: every commit waits for the disk
        None  // no waiting for the disk at all, for tests that throw the data away
    };

    explicit LocalServer(Durability durability = Durability::Full);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    void start();
    void stop();
    bool running() const { return m_running; }

    // The URI of a database on the server, as the program's DBPath takes it.
    QString uri(const QString& database) const;
    // From now on the role gets in only with its password (scram-sha-256); the others stay
    // trusted.
    void requirePassword(const QString& role);
    // Runs statements on a database of the server (CREATE DATABASE on "postgres").
    void execute(const QString& database, const QByteArray& sql) const;

private:
    QString dataFolder() const;
    void run(const QString& program, const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QString m_bin;
    Durability m_durability;
    bool m_root = false;
    bool m_running = false;
};
