/*
 * Runs the database copy tool as a separate process and checks what it wrote through two
 * independent views: RawFile reads the SQLite file directly, while Opened goes through the
 * program's data layer and also reaches server databases. initTestCase must first build the demo
 * database that most tests copy from. All sources and targets live in one temporary folder for the
 * whole run, and newFolder hands out fresh subfolders in it. The tests cover a round trip from
 * file to server and back, refusal of targets that hold data or of values the target cannot take,
 * duplicate invoice numbers, and bad calls.
 */
#include "testserver.h"
#include "testsupport.h"

#include "data/connection.h"
#include "data/databasetransfer.h"
#include "data/tdm.h"
#include "data/transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sqlite3.h>

namespace {

// exitCode stays -1 when the tool could not start, crashed or never ended normally, so a check for
// 0, 1 or 2 then fails.
struct Outcome {
    int exitCode = -1;
    QString output;
    QString errorOutput;
};

// Looks for the tool beside the test binary, waits without a time limit, and reads both streams
// only once the process has ended.
Outcome runTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/" + tool, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Outcome dbcopy(const QString& source, const QString& target) {
    return runTool("orbenta-dbcopy", {source, target});
}

// The file read with SQLite alone, apart from the data layer that wrote it.
class RawFile {
public:
    // Opens the fixed file name read-write without SQLITE_OPEN_CREATE, so a folder that lacks the
    // file is not given one here.
    explicit RawFile(const QString& folder) {
        sqlite3_open_v2(QFile::encodeName(folder + "/ORBTData.mdb").constData(), &m_db,
                        SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawFile() { sqlite3_close(m_db); }
    // Every row in key order, every value with its stored type.
    QByteArray digest(const QString& table) const {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, ("select * from " + table + " order by 1").toUtf8().constData(),
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                hash.addData(QByteArray::number(sqlite3_column_type(st, i)));
                const auto* text = sqlite3_column_text(st, i);
                hash.addData(QByteArray(text ? reinterpret_cast<const char*>(text) : ""));
                // The NUL ends each value, so 'ab' followed by 'c' hashes differently from 'a'
                // followed by 'bc'.
                hash.addData(QByteArray("\0", 1));
            }
        }
        sqlite3_finalize(st);
        return hash.result();
    }
    // Returns -1 only when no row comes back; a NULL result, such as max() over an empty table,
    // reads as 0.
    qint64 number(const QString& sql) const {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr);
        const qint64 value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return value;
    }
    // sqlite3_exec runs the semicolon-separated statements in turn and stops at the first failing
    // one, so true means every statement succeeded.
    bool run(const QString& sql) {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* m_db = nullptr;
};

// A database (folder or server) opened through the data layer.
class Opened {
public:
    // A server URI is used as given; a folder gets a trailing slash before the connection string
    // is built.
    explicit Opened(const QString& database) {
        connection.setConnectionString(Tdm::connectionStringFor(
            Connection::isServerUri(database) ? database : database + "/"));
        connection.open();
    }
    // Same -1 rule as RawFile::number, but the value is read through the data layer, so it works
    // on a file and on a server alike.
    qint64 number(const QString& sql) {
        Statement statement(connection, sql, "Probe");
        return statement.step() ? statement.integer(0) : -1;
    }
    Connection connection;
};

} // namespace

class TestDbcopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demoGoesToTheServerAndBackUnchanged_data();
    void demoGoesToTheServerAndBackUnchanged();
    void refusesATargetWithData_data();
    void refusesATargetWithData();
    void listsValuesTheTargetCannotTake_data();
    void listsValuesTheTargetCannotTake();
    void copiesAnInvoiceNumberHeldTwice_data();
    void copiesAnInvoiceNumberHeldTwice();
    void refusesBadArguments_data();
    void refusesBadArguments();

private:
    // Yields db1, db2 and so on, none yet created; the counter runs across all tests, so no two
    // calls in one run share a path.
    QString newFolder() { return m_dir.path() + QString("/db%1").arg(++m_folders); }

    QTemporaryDir m_dir;
    QString m_demo;
    int m_folders = 0;
};

void TestDbcopy::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_demo = m_dir.path() + "/Demo Daten";
    const Outcome created = runTool("orbenta-createdb", {"--demo", m_demo});
    QVERIFY2(created.exitCode == 0, qPrintable(created.errorOutput));
}

void TestDbcopy::demoGoesToTheServerAndBackUnchanged_data() {
    // Both kinds of server target count as empty: one without any tables and one with the
    // program's tables but no rows.
    QTest::addColumn<bool>("serverHasTables");
    QTest::newRow("empty database") << false;
    QTest::newRow("tables without rows") << true;
}

void TestDbcopy::demoGoesToTheServerAndBackUnchanged() {
    QFETCH(bool, serverHasTables);
    const QString server = TestServer::newDatabase(serverHasTables);
    const Outcome there = dbcopy(m_demo, server);
    QVERIFY2(there.exitCode == 0, qPrintable(there.errorOutput + there.output));
    QVERIFY2(there.output.contains("Projects: 12 Zeilen"), qPrintable(there.output));
    QVERIFY(!there.output.contains("ABWEICHUNG"));

    const QString back = newFolder();
    const Outcome home = dbcopy(server, back);
    QVERIFY2(home.exitCode == 0, qPrintable(home.errorOutput + home.output));

    const RawFile original(m_demo);
    const RawFile copy(back);
    // Equal digests of the back-copied file and the original show that every value and its storage
    // type survived the server; sqlite_sequence is added so the AUTOINCREMENT counters must come
    // back too.
    for (const QString& table : DatabaseTransfer::programTables() + QStringList{"sqlite_sequence"})
        QVERIFY2(copy.digest(table) == original.digest(table), qPrintable(table));

    // New rows get keys past the highest, on the server and in the file made from it.
    const qint64 highest = original.number("select max(Nr) from Projects");
    QVERIFY(highest > 0);
    for (const QString& database : {server, back}) {
        Opened opened(database);
        opened.connection.execute("insert into Projects (Bezeichnung) values ('Neu')");
        // The new key must be the original's stored sequence plus one, not merely above max(Nr):
        // with a stored sequence of 14 and a highest Nr of 12, the new row must get 15, so this
        // checks that the counter itself was carried over.
        QCOMPARE(opened.number("select Nr from Projects where Bezeichnung = 'Neu'"),
                 original.number("select seq from sqlite_sequence where name = 'Projects'") + 1);
        QVERIFY(opened.number("select max(Nr) from Projects") > highest);
        opened.connection.execute("insert into Aufgaben (ABezeichnung) values ('Neu')");
        QVERIFY(opened.number("select Anr from Aufgaben where ABezeichnung = 'Neu'") >
                original.number("select max(Anr) from Aufgaben"));
    }
}

void TestDbcopy::refusesATargetWithData_data() {
    QTest::addColumn<bool>("toServer");
    QTest::newRow("server") << true;
    QTest::newRow("file") << false;
}

void TestDbcopy::refusesATargetWithData() {
    QFETCH(bool, toServer);
    // A target holding a single row of one table.
    QString target;
    if (toServer) {
        target = TestServer::newDatabase();
    } else {
        target = newFolder();
        QCOMPARE(runTool("orbenta-createdb", {target}).exitCode, 0);
    }
    // One row in one table is enough to make the target count as holding data.
    Opened(target).connection.execute("insert into Status (Bezeichnung) values ('Eigener')");

    const Outcome outcome = dbcopy(m_demo, target);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errorOutput.contains("enthält schon Daten (Tabelle Status)"),
             qPrintable(outcome.errorOutput));
    QVERIFY2(outcome.errorOutput.contains("es wurde nichts geschrieben"),
             qPrintable(outcome.errorOutput));

    // Reopening shows that the refused run changed nothing: Status keeps only its own row and
    // every other program table is still empty.
    Opened after(target);
    for (const QString& table : DatabaseTransfer::programTables())
        QCOMPARE(after.number("select count(*) from " + table), table == "Status" ? 1 : 0);
}

void TestDbcopy::listsValuesTheTargetCannotTake_data() {
    QTest::addColumn<bool>("toServer");
    QTest::newRow("server") << true;
    QTest::newRow("file") << false;
}

void TestDbcopy::listsValuesTheTargetCannotTake() {
    QFETCH(bool, toServer);
    // Values another program wrote into the file, which the program's columns do not hold.
    const QString source = newFolder();
    QVERIFY(QDir().mkpath(source));
    QVERIFY(QFile::copy(m_demo + "/ORBTData.mdb", source + "/ORBTData.mdb"));
    qint64 project = 0, task = 0, entry = 0;
    {
        RawFile raw(source);
        project = raw.number("select min(Nr) from Projects");
        task = raw.number("select max(Anr) from Aufgaben");
        entry = raw.number("select min(ID) from PRZeiten");
        // Seventy ß pass the 50-character limit named in the expected message, which quotes only
        // the first 60 followed by an ellipsis.
        const QString longText = QString(70, QChar(u'ß'));
        // The Projects row gets three bad fields, so the tool must report every bad field of a row
        // and not stop at the first.
        QVERIFY(raw.run(QString("update Projects set TypID = 'vier' where Nr = %1;"
                                "update Projects set Gesamtkm = '%2' where Nr = %1;"
                                "update Aufgaben set AVon = 'morgen früh' where Anr = %3;"
                                "update PRZeiten set PRID = 5000000000 where ID = %4;"
                                "update Projects set Budget = 'viel' where Nr = %1;")
                            .arg(project)
                            .arg(longText)
                            .arg(task)
                            .arg(entry)));
    }

    // The server target here has no tables, so the closing check can tell whether the tool created
    // any.
    const QString target = toServer ? TestServer::newDatabase(false) : newFolder();
    const Outcome outcome = dbcopy(source, target);
    QCOMPARE(outcome.exitCode, 1);
    const QStringList expected = {
        QString("Tabelle Projects, Schlüssel %1, Feld TypID: »vier« (keine ganze Zahl)")
            .arg(project),
        QString("Tabelle Projects, Schlüssel %1, Feld Budget: »viel« (kein Betrag)").arg(project),
        QString("Tabelle Projects, Schlüssel %1, Feld Gesamtkm: »%2…« (länger als 50 Zeichen)")
            .arg(project)
            .arg(QString(60, QChar(u'ß'))),
        QString("Tabelle Aufgaben, Schlüssel %1, Feld AVon: »morgen früh« (keine Zahl und kein "
                "Datum)")
            .arg(task),
        QString("Tabelle PRZeiten, Schlüssel %1, Feld PRID: »5000000000« (außerhalb des "
                "Zahlenbereichs)")
            .arg(entry)};
    for (const QString& line : expected)
        QVERIFY2(outcome.errorOutput.contains(line), qPrintable(outcome.errorOutput));
    // Counting "Tabelle " shows that exactly the five expected lines were reported and no other
    // value was flagged.
    QCOMPARE(outcome.errorOutput.count("Tabelle "), expected.size());
    QVERIFY(outcome.errorOutput.contains("es wurde nichts geschrieben"));

    // Nothing written: the server database is as empty as before, the file never made.
    if (toServer)
        QVERIFY(!Opened(target).connection.table("Projects"));
    else
        QVERIFY(!QFileInfo::exists(target + "/ORBTData.mdb"));
}

void TestDbcopy::copiesAnInvoiceNumberHeldTwice_data() {
    QTest::addColumn<bool>("toServer");
    QTest::newRow("server") << true;
    QTest::newRow("file") << false;
}

// An older file that held an invoice number twice kept both, without the index that gives each
// number once; its copy keeps them too, and the numbers of other files keep their index.
void TestDbcopy::copiesAnInvoiceNumberHeldTwice() {
    QFETCH(bool, toServer);
    const QString source = newFolder();
    // Without --demo the create tool makes the program's tables without rows.
    QCOMPARE(runTool("orbenta-createdb", {source}).exitCode, 0);
    {
        RawFile raw(source);
        QVERIFY(raw.run("DROP INDEX AbrechnungenNummer; insert into Abrechnungen (PRID, "
                        "RechnungNr) values (1, 'R-7'), (2, 'R-7'), (3, 'R-8')"));
    }
    const QString target = toServer ? TestServer::newDatabase() : newFolder();
    const Outcome outcome = dbcopy(source, target);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.errorOutput + outcome.output));

    Opened copy(target);
    QCOMPARE(copy.number("select count(*) from Abrechnungen where RechnungNr = 'R-7'"), 2);
    // A further R-8 can still be inserted into the copy, giving a count of 2, so the copy holds no
    // rule that keeps each number once.
    copy.connection.execute("insert into Abrechnungen (PRID, RechnungNr) values (4, 'R-8')");
    QCOMPARE(copy.number("select count(*) from Abrechnungen where RechnungNr = 'R-8'"), 2);
}

void TestDbcopy::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("source only") << QStringList{m_demo};
    QTest::newRow("three") << QStringList{m_demo, m_dir.path() + "/a", m_dir.path() + "/b"};
    QTest::newRow("option") << QStringList{"--schnell", m_demo, m_dir.path() + "/a"};
}

void TestDbcopy::refusesBadArguments() {
    QFETCH(QStringList, arguments);
    const Outcome outcome = runTool("orbenta-dbcopy", arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.errorOutput.contains("Aufruf: orbenta-dbcopy <Quelle> <Ziel>"),
             qPrintable(outcome.errorOutput));
    // Path a is the target in two of the rows; its absence shows that the tool made nothing before
    // refusing the call.
    QVERIFY(!QFileInfo::exists(m_dir.path() + "/a"));
}

ORBENTA_TEST_MAIN(TestDbcopy)
#include "tst_dbcopy.moc"
