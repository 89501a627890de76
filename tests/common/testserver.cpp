#include "testserver.h"

#include "data/connection.h"
#include "data/pgengine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace {

class Server {
public:
    Server() : m_dir(QStringLiteral("/tmp/orbpg-XXXXXX")) {
        if (!m_dir.isValid())
            qFatal("Der Testserver hat keinen Ordner.");
        m_root = geteuid() == 0;
        QProcess config;
        config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
        config.waitForFinished();
        m_bin = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
        if (m_bin.isEmpty())
            m_bin = QStringLiteral("/usr/lib/postgresql/15/bin");
        if (m_root) {
            const passwd* postgres = getpwnam("postgres");
            if (!postgres || chown(QFile::encodeName(m_dir.path()).constData(), postgres->pw_uid,
                                   postgres->pw_gid) != 0)
                qFatal(
                    "Der Ordner des Testservers kann nicht dem Benutzer postgres gegeben werden.");
        }
        run(QStringLiteral("initdb"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), QStringLiteral("orbenta"),
             QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
             QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
             QStringLiteral("--no-sync")});
        start();
        execute("postgres", "CREATE DATABASE orbenta_template");
        Connection connection;
        connection.setConnectionString(uri(QStringLiteral("orbenta_template")));
        try {
            connection.open();
            PgEngine::createSchema(connection);
        } catch (const DataError& e) {
            qFatal("%s", qPrintable(e.message()));
        }
    }
    ~Server() { stop(); }

    void start() {
        if (m_running)
            return;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-w"), QStringLiteral("-l"),
             m_dir.path() + QStringLiteral("/log"), QStringLiteral("-o"),
             QStringLiteral("-k %1 -c listen_addresses='' -p 5432 -c fsync=off "
                            "-c full_page_writes=off -c synchronous_commit=off")
                 .arg(m_dir.path()),
             QStringLiteral("start")});
        m_running = true;
    }
    void stop() {
        if (!m_running)
            return;
        m_running = false;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-w"), QStringLiteral("stop")});
    }

    QString uri(const QString& database) const {
        return QStringLiteral("postgresql:///%1?host=%2&port=5432&user=orbenta")
            .arg(database, m_dir.path());
    }

    QString newDatabase(bool withTables) {
        const QString name = QStringLiteral("test%1").arg(++m_databases);
        execute("postgres",
                (QStringLiteral("CREATE DATABASE ") + name +
                 (withTables ? QStringLiteral(" TEMPLATE orbenta_template") : QString()))
                    .toUtf8());
        return uri(name);
    }

    // A database only the user `kennwort` may open, and only with the given password.
    QString newDatabaseWithPassword(const QString& password) {
        if (!m_passwordUser) {
            QFile rules(dataFolder() + QStringLiteral("/pg_hba.conf"));
            if (!rules.open(QIODevice::ReadOnly))
                qFatal("pg_hba.conf des Testservers ist nicht lesbar.");
            const QByteArray trusted = rules.readAll();
            rules.close();
            if (!rules.open(QIODevice::WriteOnly | QIODevice::Truncate))
                qFatal("pg_hba.conf des Testservers ist nicht schreibbar.");
            rules.write("local all kennwort scram-sha-256\n" + trusted);
            rules.close();
            run(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), dataFolder(), QStringLiteral("reload")});
            execute("postgres", "CREATE ROLE kennwort LOGIN SUPERUSER");
            m_passwordUser = true;
        }
        execute("postgres", "ALTER ROLE kennwort PASSWORD '" +
                                QString(password).replace(u'\'', QStringLiteral("''")).toUtf8() +
                                '\'');
        QString uri = newDatabase(true);
        uri.replace(QStringLiteral("user=orbenta"), QStringLiteral("user=kennwort"));
        return uri;
    }

private:
    QString dataFolder() const { return m_dir.path() + QStringLiteral("/data"); }

    void run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString path = m_bin + QLatin1Char('/') + program;
        if (m_root)
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                      QStringLiteral("--"), path} +
                              arguments);
        else
            process.start(path, arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            qFatal("Der Testserver kann nicht gestartet werden (%s): %s", qPrintable(program),
                   process.readAll().constData());
    }

    void execute(const char* database, const QByteArray& sql) {
        PGconn* conn = PQconnectdb(uri(QString::fromLatin1(database)).toUtf8().constData());
        if (PQstatus(conn) != CONNECTION_OK)
            qFatal("Der Testserver ist nicht erreichbar: %s", PQerrorMessage(conn));
        PGresult* result = PQexec(conn, sql.constData());
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            qFatal("%s: %s", sql.constData(), PQerrorMessage(conn));
        PQclear(result);
        PQfinish(conn);
    }

    QTemporaryDir m_dir;
    QString m_bin;
    bool m_root = false;
    bool m_running = false;
    bool m_passwordUser = false;
    int m_databases = 0;
};

Server& server() {
    static Server instance;
    return instance;
}

} // namespace

bool TestServer::enabled() {
    return qEnvironmentVariable("ORBENTA_TEST_ENGINE") == QLatin1String("postgres");
}

QString TestServer::newDatabase(bool withTables) {
    return server().newDatabase(withTables);
}

QString TestServer::newDatabaseWithPassword(const QString& password) {
    return server().newDatabaseWithPassword(password);
}

void TestServer::stop() {
    server().stop();
}

void TestServer::start() {
    server().start();
}
