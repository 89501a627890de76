#include "testsupport.h"

#include "data/serveraddress.h"

using Ssl = ServerAddress::Ssl;
Q_DECLARE_METATYPE(ServerAddress::Ssl)

class TestServerAddress : public QObject {
    Q_OBJECT

private slots:
    void readsTheUri_data();
    void readsTheUri();
    void writesTheUri_data();
    void writesTheUri();
};

void TestServerAddress::readsTheUri_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<Ssl>("ssl");

    QTest::newRow("all parts") << "postgresql://anna@db.example.de:5433/buero?sslmode=require"
                               << "db.example.de" << 5433 << "buero"
                               << "anna" << Ssl::Require;
    QTest::newRow("host and database only") << "postgresql://server/orbenta"
                                            << "server" << 0 << "orbenta"
                                            << "" << Ssl::Prefer;
    QTest::newRow("short scheme, ssl off") << "postgres://server/orbenta?sslmode=disable"
                                           << "server" << 0 << "orbenta"
                                           << "" << Ssl::Disable;
    QTest::newRow("password dropped") << "postgresql://anna:geheim@server/orbenta"
                                      << "server" << 0 << "orbenta"
                                      << "anna" << Ssl::Prefer;
    QTest::newRow("percent-encoded socket folder and names")
        << "postgresql://J%C3%B6rg%40buero@%2Ftmp%2Fsocket%20x:5432/Daten%202024"
        << "/tmp/socket x" << 5432 << "Daten 2024"
        << "Jörg@buero" << Ssl::Prefer;
    QTest::newRow("parameters in the query")
        << "postgresql:///db7?host=/tmp/orbpg-1&port=5432&user=orbenta"
        << "/tmp/orbpg-1" << 5432 << "db7"
        << "orbenta" << Ssl::Prefer;
    QTest::newRow("IPv6 address") << "postgresql://[::1]:6000/orbenta?sslmode=verify-full"
                                  << "::1" << 6000 << "orbenta"
                                  << "" << Ssl::Require;
    QTest::newRow("no URI") << "/home/anna/Orbenta/"
                            << "" << 0 << ""
                            << "" << Ssl::Prefer;
}

void TestServerAddress::readsTheUri() {
    QFETCH(QString, uri);
    const ServerAddress address = ServerAddress::fromUri(uri);
    QTEST(address.host, "host");
    QTEST(address.port, "port");
    QTEST(address.database, "database");
    QTEST(address.user, "user");
    QTEST(address.ssl, "ssl");
}

void TestServerAddress::writesTheUri_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<Ssl>("ssl");
    QTest::addColumn<QString>("uri");

    QTest::newRow("all parts") << "db.example.de" << 5433 << "buero"
                               << "anna" << Ssl::Require
                               << "postgresql://anna@db.example.de:5433/buero?sslmode=require";
    QTest::newRow("defaults left out") << "server" << 0 << "orbenta"
                                       << "" << Ssl::Prefer << "postgresql://server/orbenta";
    QTest::newRow("ssl off") << "server" << 0 << "orbenta"
                             << "" << Ssl::Disable << "postgresql://server/orbenta?sslmode=disable";
    QTest::newRow("encoded where needed")
        << "/tmp/socket x" << 5432 << "Daten/2024?"
        << "Jörg@buero" << Ssl::Prefer
        << "postgresql://J%C3%B6rg%40buero@%2Ftmp%2Fsocket%20x:5432/Daten%2F2024%3F";
    QTest::newRow("IPv6 address") << "::1" << 6000 << "orbenta"
                                  << "" << Ssl::Prefer << "postgresql://[::1]:6000/orbenta";
}

void TestServerAddress::writesTheUri() {
    ServerAddress address;
    QFETCH(QString, uri);
    QFETCH(QString, host);
    address.host = host;
    QFETCH(int, port);
    address.port = port;
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(Ssl, ssl);
    address.database = database;
    address.user = user;
    address.ssl = ssl;
    QCOMPARE(address.uri(), uri);
    // Read back, it names the same.
    const ServerAddress again = ServerAddress::fromUri(address.uri());
    QCOMPARE(again.host, host);
    QCOMPARE(again.port, address.port);
    QCOMPARE(again.database, database);
    QCOMPARE(again.user, user);
    QCOMPARE(again.ssl, ssl);
}

ORBENTA_TEST_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
