/*
 * Keeps one PostgreSQL server for the whole test program and hands out databases on it. The server
 * lives in a function-local static Server, so the first TestServer call builds it and every later
 * call reuses it. Its constructor also builds orbenta_template with the full schema, which
 * newDatabase copies from. Any OrbentaError from the server ends the program through qFatal
 * instead of reaching a test.
 */
#include "testserver.h"

#include "data/connection.h"
#include "data/pgengine.h"
#include "localserver.h"
#include "platform/orbentaerror.h"

#include <QtGlobal>

#include <memory>

namespace {

class Server {
public:
    Server() {
        try {
            // The tests throw their data away: no commit waits for the disk.
            m_server = std::make_unique<LocalServer>(LocalServer::Durability::None);
            m_server->execute(QStringLiteral("postgres"), "CREATE DATABASE orbenta_template");
            Connection connection;
            connection.setConnectionString(m_server->uri(QStringLiteral("orbenta_template")));
            connection.open();
            PgEngine::createSchema(connection);
        } catch (const OrbentaError& e) {
            qFatal("Der Testserver kann nicht gestartet werden: %s", qPrintable(e.message()));
        }
    }

    void start() {
        checked([this] { m_server->start(); });
    }
    void stop() {
        checked([this] { m_server->stop(); });
    }

    QString newDatabase(bool withTables) {
        // Names count up from one for each program run (test1, test2, …), so each database asked
        // for is a new one. The counter rises before the CREATE runs.
        const QString name = QStringLiteral("test%1").arg(++m_databases);
        checked([&] {
            m_server->execute(
                QStringLiteral("postgres"),
                (QStringLiteral("CREATE DATABASE ") + name +
                 (withTables ? QStringLiteral(" TEMPLATE orbenta_template") : QString()))
                    .toUtf8());
        });
        return m_server->uri(name);
    }

    // A database only the user `kennwort` may open, and only with the given password.
    QString newDatabaseWithPassword(const QString& password) {
        checked([&] {
            // The role and the password rule are set up on the first call only; later calls just
            // change the role's password.
            if (!m_passwordUser) {
                m_server->requirePassword(QStringLiteral("kennwort"));
                m_server->execute(QStringLiteral("postgres"),
                                  "CREATE ROLE kennwort LOGIN SUPERUSER");
                m_passwordUser = true;
            }
            m_server->execute(QStringLiteral("postgres"),
                              "ALTER ROLE kennwort PASSWORD '" +
                                  QString(password).replace(u'\'', QStringLiteral("''")).toUtf8() +
                                  '\'');
        });
        QString uri = newDatabase(true);
        // newDatabase's URI names the user orbenta. Replacing that part makes the client log in as
        // kennwort, the role that requirePassword was applied to.
        uri.replace(QStringLiteral("user=orbenta"), QStringLiteral("user=kennwort"));
        return uri;
    }

private:
    template <typename F> static void checked(F&& step) {
        try {
            step();
        } catch (const OrbentaError& e) {
            qFatal("%s", qPrintable(e.message()));
        }
    }

    std::unique_ptr<LocalServer> m_server;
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
