// Several sessions on one server: each hears of the others' commits, and one whose connection
// broke says so, is made again, and keeps no row in memory that was never stored.
#include "data/dataerror.h"
#include "data/pgengine.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "testserver.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>

#include <libpq-fe.h>

namespace {

// A data module of the program on a server database, as one user's copy has it.
struct Session {
    Tdm dm{QStringLiteral("/opt/orbenta/")};
    explicit Session(const QString& uri) {
        dm.ADOConnection1.setFollowingOthers(true);
        dm.ADOConnection1.setConnectionString(uri);
        dm.ADOConnection1.open();
    }
    Connection& connection() { return dm.ADOConnection1; }
};

int addProject(Dataset& projects, const QString& title) {
    projects.append();
    projects.fieldByName(QStringLiteral("Bezeichnung")).setAsString(title);
    projects.post();
    return projects.fieldByName(QStringLiteral("Nr")).asInteger();
}

int storedCount(Connection& connection, const QString& where) {
    Statement count(connection, QStringLiteral("SELECT count(*) FROM Projects WHERE ") + where,
                    QString());
    return count.step() ? int(count.integer(0)) : -1;
}

// Ends the session's connection from the server's side, as a server going away does.
void cutOff(Connection& victim, Connection& other) {
    const int pid = PQbackendPID(pgHandle(victim));
    other.execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
}

} // namespace

class TestServerSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void othersCommitsAreTold();
    void ownCommitsAreNotTold();
    void lostConnectionIsMadeAgain();
    void statementRunningTooLongIsGivenUp();
    void rowPostedInCutOffWriteGoesBackToEditing_data();
    void rowPostedInCutOffWriteGoesBackToEditing();
    void totalWrittenInCutOffWriteIsTakenBack();
};

// A commit of one session reaches the other as the tables it wrote, one signal for the commit.
void TestServerSession::othersCommitsAreTold() {
    const QString uri = TestServer::newDatabase();
    Session anna(uri);
    Session bernd(uri);
    QSignalSpy told(&anna.connection(), &Connection::othersChanged);

    Dataset& projects = bernd.dm.Projekte;
    projects.open();
    {
        WriteTransaction write(bernd.connection());
        const int nr = addProject(projects, QStringLiteral("Neubau"));
        bernd.connection().execute(
            QStringLiteral("INSERT INTO Aufgaben (AProjectnr, ABezeichnung) VALUES (%1, 'Plan')")
                .arg(nr));
        write.commit();
    }
    QTRY_COMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toStringList(),
             (QStringList{QStringLiteral("Aufgaben"), QStringLiteral("Projects")}));

    // A later commit comes as well, also when it arrives while the session reads.
    bernd.connection().execute(QStringLiteral("UPDATE Projects SET ErledigtP=10"));
    QCOMPARE(storedCount(anna.connection(), QStringLiteral("ErledigtP=10")), 1);
    QTRY_COMPARE(told.count(), 2);
    QCOMPARE(told.at(1).at(0).toStringList(), QStringList{QStringLiteral("Projects")});
}

// Its own commits a session's lists show already.
void TestServerSession::ownCommitsAreNotTold() {
    const QString uri = TestServer::newDatabase();
    Session anna(uri);
    Session bernd(uri);
    QSignalSpy annaTold(&anna.connection(), &Connection::othersChanged);
    QSignalSpy berndTold(&bernd.connection(), &Connection::othersChanged);

    anna.dm.Projekte.open();
    addProject(anna.dm.Projekte, QStringLiteral("Eigenes"));
    QTRY_COMPARE(berndTold.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(annaTold.count(), 0);
}

// The server stopped and started again: the session says its connection broke, is made again
// on request, and then reads, writes and hears the others as before.
void TestServerSession::lostConnectionIsMadeAgain() {
    const QString uri = TestServer::newDatabase();
    Session anna(uri);
    anna.dm.Projekte.open();
    addProject(anna.dm.Projekte, QStringLiteral("Vorher"));

    TestServer::stop();
    anna.dm.Projekte.close();
    try {
        anna.dm.Projekte.open();
        QFAIL("Die Abfrage lief ohne Server.");
    } catch (const ConnectionLost& e) {
        QVERIFY2(e.message().endsWith(
                     QStringLiteral("Die Verbindung zum Datenbankserver wurde unterbrochen.")),
                 qPrintable(e.message()));
    }
    QVERIFY(anna.connection().lost());
    // While the server is away the attempt fails with its reason, and nothing changes.
    QVERIFY_THROWS_EXCEPTION(ConnectionLost, anna.connection().reconnect());
    QVERIFY(anna.connection().lost());

    TestServer::start();
    QSignalSpy reconnected(&anna.connection(), &Connection::reconnected);
    anna.connection().reconnect();
    QCOMPARE(reconnected.count(), 1);
    QVERIFY(!anna.connection().lost());
    anna.dm.Projekte.open();
    QCOMPARE(anna.dm.Projekte.recordCount(), 1);
    addProject(anna.dm.Projekte, QStringLiteral("Nachher"));
    QCOMPARE(storedCount(anna.connection(), QStringLiteral("true")), 2);

    // Listening goes on on the new connection.
    QSignalSpy told(&anna.connection(), &Connection::othersChanged);
    Session bernd(uri);
    bernd.connection().execute(QStringLiteral("UPDATE Projects SET ErledigtP=5"));
    QTRY_COMPARE(told.count(), 1);
}

// A statement that runs past the time-out is given up with a German text; the connection stays.
void TestServerSession::statementRunningTooLongIsGivenUp() {
    Session anna(TestServer::newDatabase());
    anna.connection().setBusyTimeout(50);
    anna.connection().setStatementTimeout(100);
    try {
        anna.connection().execute(QStringLiteral("SELECT pg_sleep(60)"));
        QFAIL("Die Anweisung lief über die Zeit.");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), QStringLiteral("Fehler in der Anweisung: Der Datenbankserver hat die "
                                             "Anweisung abgebrochen, weil sie zu lange dauerte."));
    }
    QVERIFY(!anna.connection().lost());
    QCOMPARE(storedCount(anna.connection(), QStringLiteral("true")), 0);
}

void TestServerSession::rowPostedInCutOffWriteGoesBackToEditing_data() {
    QTest::addColumn<bool>("serverStopped"); // else the server ended the session alone
    QTest::addColumn<bool>("inserting");
    QTest::newRow("new row, server stopped") << true << true;
    QTest::newRow("new row, session ended") << false << true;
    QTest::newRow("changed row, session ended") << false << false;
}

// An editor's row posted inside a write that is cut off before its commit: no list shows it as
// stored; the row is being edited again with everything typed, and saves once the server is
// back, exactly once.
void TestServerSession::rowPostedInCutOffWriteGoesBackToEditing() {
    QFETCH(bool, serverStopped);
    QFETCH(bool, inserting);
    const QString uri = TestServer::newDatabase();
    Session anna(uri);
    Session bernd(uri);
    Dataset& projects = anna.dm.Projekte;
    projects.setSql(QStringLiteral("Select * From Projects"));
    projects.open();
    addProject(projects, QStringLiteral("Bestand"));
    addProject(projects, QStringLiteral("Zweites"));
    projects.first();

    // The editor's save: the row, then a second statement of the same write.
    if (inserting)
        projects.append();
    else
        projects.edit();
    projects.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Getippt"));
    const int rows = projects.recordCount();
    const int row = projects.recNo();
    try {
        WriteTransaction write(anna.connection());
        projects.post();
        QCOMPARE(projects.state(), Dataset::State::Browse);
        if (serverStopped)
            TestServer::stop();
        else
            cutOff(anna.connection(), bernd.connection());
        anna.connection().execute(QStringLiteral("UPDATE Projects SET ErledigtP=1"));
        write.commit();
        QFAIL("Die Änderung wurde ohne Verbindung gespeichert.");
    } catch (const ConnectionLost&) {
    }
    QCOMPARE(projects.state(), inserting ? Dataset::State::Insert : Dataset::State::Edit);
    QCOMPARE(projects.recordCount(), rows);
    QCOMPARE(projects.recNo(), row);
    QCOMPARE(projects.fieldByName(QStringLiteral("Bezeichnung")).asString(),
             QStringLiteral("Getippt"));
    // The other rows show what is stored.
    QCOMPARE(projects.text(1, projects.fieldIndex(QStringLiteral("Bezeichnung"))),
             QStringLiteral("Zweites"));

    if (serverStopped) {
        TestServer::start();
        bernd.connection().reconnect();
    }
    anna.connection().reconnect();
    QCOMPARE(storedCount(bernd.connection(), QStringLiteral("Bezeichnung='Getippt'")), 0);
    QCOMPARE(storedCount(bernd.connection(), QStringLiteral("ErledigtP=1")), 0);
    projects.post();
    QCOMPARE(storedCount(bernd.connection(), QStringLiteral("Bezeichnung='Getippt'")), 1);
    QCOMPARE(storedCount(bernd.connection(), QStringLiteral("true")), inserting ? 3 : 2);
}

// A value written along with a save (a total) inside the cut-off write goes back to the one
// stored, and the row is not left being edited.
void TestServerSession::totalWrittenInCutOffWriteIsTakenBack() {
    const QString uri = TestServer::newDatabase();
    Session anna(uri);
    Session bernd(uri);
    Dataset& projects = anna.dm.Projekte;
    projects.open();
    addProject(projects, QStringLiteral("Summe"));
    try {
        WriteTransaction write(anna.connection());
        projects.edit();
        projects.fieldByName(QStringLiteral("GesamtZeit")).setAsString(QStringLiteral("12:30"));
        projects.post();
        cutOff(anna.connection(), bernd.connection());
        anna.connection().execute(QStringLiteral("UPDATE Projects SET ErledigtP=1"));
        write.commit();
        QFAIL("Die Änderung wurde ohne Verbindung gespeichert.");
    } catch (const ConnectionLost&) {
    }
    QCOMPARE(projects.state(), Dataset::State::Browse);
    QCOMPARE(projects.recordCount(), 1);
    QVERIFY(projects.fieldByName(QStringLiteral("GesamtZeit")).isNull());
}

ORBENTA_TEST_MAIN(TestServerSession)
#include "tst_serversession.moc"
