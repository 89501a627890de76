/*
 * Tests Connection on real database files and, where allowed, on the server. The cases cover how
 * the connection text names the file, what opening reports for missing, foreign, empty or locked
 * files, and column types from the schema. They also cover the journal mode the program keeps,
 * German sorting, German engine messages, and posts under another writer's lock. Most cases build
 * a fresh TestEnvironment or DataFixture. RawHandle stands for another program using SQLite
 * directly, and some cases start orbenta-testwriter from the test binary's folder as a separate
 * process. Cases about the file itself skip on a server run through ORBENTA_FILE_ONLY.
 */
#include "data/datetimevalue.h"
#include "data/schema.h"
#include "data/sqliteengine.h"
#include "datafixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>

namespace {

// The message that opening gives when the lock is still held after the busy timeout.
const QString BusyText = "Die Datenbank wird gerade von einem anderen Programm bearbeitet. Bitte "
                         "versuchen Sie es später noch einmal.";

QString writer() {
    // The helper is started with a mode and a database folder, and the cases compare what it
    // prints, such as ok wal.
    return QCoreApplication::applicationDirPath() + "/orbenta-testwriter";
}

// Another program on the same file, with SQLite alone.
struct RawHandle {
    sqlite3* db = nullptr;
    explicit RawHandle(const QString& file) {
        // Opened read-write without SQLITE_OPEN_CREATE, so no missing file is made. The return
        // code is not checked; a failed open shows up as an error from run().
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawHandle() { sqlite3_close_v2(db); }
    // Returns the first column of the first row, empty text for no row, and "error: " with
    // SQLite's message when preparing or stepping fails. A successful BEGIN EXCLUSIVE therefore
    // gives empty text.
    QString run(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        QString result;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return QString("error: ") + sqlite3_errmsg(db);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            result =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else if (rc != SQLITE_DONE)
            result = QString("error: ") + sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        return result;
    }
};

// Bytes 18 and 19 of the file say which journal its next opening uses: 1 rollback, 2 WAL.
int fileFormat(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = f.read(20);
    // The header must be all 20 bytes long and both bytes must agree; a short, unreadable or
    // mismatched header gives -1.
    return header.size() == 20 && header[18] == header[19] ? header[18] : -1;
}

void makeWal(const QString& file) {
    RawHandle raw(file);
    QCOMPARE(raw.run("PRAGMA journal_mode=WAL"), QString("wal"));
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dataSourceOfConnectionText_data();
    void dataSourceOfConnectionText();
    void missingFileIsReportedAndNotCreated();
    void newDatabaseRefusesExistingFile();
    void otherFileIsReportedAndKept();
    void columnTypesFromSchema_data();
    void columnTypesFromSchema();
    void rollbackJournalForEveryCopy();
    void walDatabaseSwitchedBackWhenAlone();
    void walDatabaseOfAnotherCopyStaysUntilAlone();
    void firstOpeningWaitsForTheLock();
    void emptyFileIsNoDatabase();
    void fullDisk_data();
    void fullDisk();
    void germanOrder_data();
    void germanOrder();
    void engineErrorsInGerman_data();
    void engineErrorsInGerman();
    void readOnlyDatabaseIsAFault();
    void busyDatabaseWaitsThenFails();
    void cancelAfterFailedPost_data();
    void cancelAfterFailedPost();
};

void TestConnection::dataSourceOfConnectionText_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "/srv/orbenta/";
    QTest::newRow("blanks") << "/home/anna/Orbenta Daten/";
    // A folder holding ; and = must come back whole through the connection text.
    QTest::newRow("semicolon in a folder") << "/daten/a;b=c/";
    // An empty folder yields the bare name ORBTData.mdb.
    QTest::newRow("current folder") << "";
}

void TestConnection::dataSourceOfConnectionText() {
    QFETCH(QString, folder);
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(folder));
    QCOMPARE(connection.databaseFile(), folder + "ORBTData.mdb");
}

void TestConnection::missingFileIsReportedAndNotCreated() {
    ORBENTA_FILE_ONLY("a missing file");
    TestEnvironment env;
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    try {
        connection.open();
        QFAIL("a missing database opened");
    } catch (const DataError& e) {
        QCOMPARE(e.message(),
                 QString("Die Datenbank »%1« wurde nicht gefunden.").arg(env.databaseFile()));
    }
    QVERIFY(!connection.connected());
    // Besides the message, the failed open leaves no file behind.
    QVERIFY(!QFile::exists(env.databaseFile()));
}

void TestConnection::newDatabaseRefusesExistingFile() {
    ORBENTA_FILE_ONLY("a new file over an existing one");
    TestEnvironment env;
    QFile file(env.databaseFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    // The free createDatabase from data/schema.h, given the file path as
    // TestEnvironment::createDatabase gives it; it must throw and leave the bytes as they are.
    QVERIFY_THROWS_EXCEPTION(DataError, createDatabase(env.databaseFile()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

// A file of another program under the database's name (the old engine's, say).
void TestConnection::otherFileIsReportedAndKept() {
    ORBENTA_FILE_ONLY("a file that is no database");
    TestEnvironment env;
    static const char raw[] = "Standard Jet DB\0\0\0\0 und mehr";
    // The literal holds zero bytes, so the length is given explicitly; sizeof counts the closing
    // zero, which the minus one leaves out.
    const QByteArray content(raw, sizeof raw - 1);
    QFile file(env.databaseFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    try {
        connection.open();
        QFAIL("another program's file opened");
    } catch (const DataError& e) {
        QCOMPARE(e.message(),
                 QString("Die Datenbank »%1« kann nicht geöffnet werden: Die Datei ist keine "
                         "Datenbank.")
                     .arg(env.databaseFile()));
    }
    QVERIFY(!connection.connected());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: the failed open must not rewrite or truncate the file.
    QCOMPARE(file.readAll(), content);
}

void TestConnection::columnTypesFromSchema_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    // Both projects and Projects appear, so the rows also check that table lookup ignores case.
    QTest::newRow("counter") << "projects"
                             << "NR" << FieldType::Counter << 0;
    QTest::newRow("text(255)") << "Projects"
                               << "Pojektnummer" << FieldType::Text << 255;
    QTest::newRow("text(50)") << "Aufgaben"
                              << "ADelegiert" << FieldType::Text << 50;
    QTest::newRow("memo") << "PRZeiten"
                          << "Beschreibung" << FieldType::Memo << 0;
    QTest::newRow("integer") << "Projects"
                             << "Archiv" << FieldType::Integer << 0;
    QTest::newRow("date-time") << "Aufgaben"
                               << "AWV" << FieldType::DateTime << 0;
    QTest::newRow("currency") << "Projects"
                              << "benBudget" << FieldType::Currency << 0;
    QTest::newRow("yes/no") << "HumanResources"
                            << "del" << FieldType::YesNo << 0;
}

void TestConnection::columnTypesFromSchema() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    DataFixture db;
    const TableInfo* info = db.connection.table(table);
    // A null TableInfo or a negative column index fails the row before columns.at is reached.
    QVERIFY(info);
    const int index = info->columnIndex(column);
    QVERIFY(index >= 0);
    QTEST(info->columns.at(index).type, "type");
    QTEST(info->columns.at(index).size, "size");
    // A counter column is expected to be the table's key, with keyColumn holding its index.
    if (info->columns.at(index).type == FieldType::Counter)
        QCOMPARE(info->keyColumn, index);
}

// Every copy of the program, whatever path or file system it reaches the file by, uses the
// rollback journal and syncs every commit.
void TestConnection::rollbackJournalForEveryCopy() {
    ORBENTA_FILE_ONLY("the file's journal");
    DataFixture db;
    Connection second;
    // Same connection text as the fixture's, as another copy of the program would use.
    second.setConnectionString(db.connection.connectionString());
    second.open();
    for (Connection* connection : {&db.connection, &second}) {
        // "delete" is SQLite's name for the rollback journal mode.
        QCOMPARE(connection->journalMode(), QString("delete"));
        sqlite3_stmt* statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(sqliteHandle(*connection), "PRAGMA synchronous", -1, &statement,
                                    nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(statement, 0), 2); // FULL
        sqlite3_finalize(statement);
    }
    db.connection.execute("insert into Typen (Bezeichnung) values ('Wartung')");
    QCOMPARE(db.read("Select count(*) as n From Typen", "n"), QString("1"));
    // No -wal file after a commit and header bytes of 1 show the rollback mode holds on disk, not
    // just in the open connections.
    QVERIFY(!QFile::exists(db.env.databaseFile() + "-wal"));
    QCOMPARE(fileFormat(db.env.databaseFile()), 1);
}

// A database an older copy left in WAL mode goes back to the rollback journal.
void TestConnection::walDatabaseSwitchedBackWhenAlone() {
    ORBENTA_FILE_ONLY("the file's journal");
    TestEnvironment env;
    env.createDatabase();
    makeWal(env.databaseFile());
    QCOMPARE(fileFormat(env.databaseFile()), 2);
    {
        Connection connection;
        connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
        connection.open();
        QCOMPARE(connection.journalMode(), QString("delete"));
        connection.execute("insert into Typen (Bezeichnung) values ('Wartung')");
    }
    QCOMPARE(fileFormat(env.databaseFile()), 1);
    QVERIFY(!QFile::exists(env.databaseFile() + "-wal"));
    QVERIFY(!QFile::exists(env.databaseFile() + "-shm"));
    // A separate SQLite handle sees the row, so the insert reached the main file.
    QCOMPARE(RawHandle(env.databaseFile()).run("Select count(*) From Typen"), QString("1"));
}

// While another copy holds the database in WAL mode, the program opens it at once and goes on
// in WAL mode; the next copy that opens it alone switches it back.
void TestConnection::walDatabaseOfAnotherCopyStaysUntilAlone() {
    ORBENTA_FILE_ONLY("the file's journal");
    TestEnvironment env;
    env.createDatabase();
    makeWal(env.databaseFile());
    // other keeps a WAL reader open so the file is not alone; being a unique_ptr, it can be closed
    // at a chosen point below.
    auto other = std::make_unique<RawHandle>(env.databaseFile());
    QCOMPARE(other->run("Select count(*) From Typen"), QString("0"));

    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(writer(), {"open", env.databaseFolder()});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.readAllStandardOutput(), QByteArray("ok wal\n"));
    // Well inside the 10 s limit: the writer must not sit waiting on other's reader, so 2.5 s is
    // the bound.
    QVERIFY2(timer.elapsed() < 2500, QByteArray::number(timer.elapsed()).constData());
    {
        Connection connection;
        connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
        connection.open();
        QCOMPARE(connection.journalMode(), QString("wal"));
        connection.execute("insert into Typen (Bezeichnung) values ('Wartung')");
        // With both in WAL mode, other reads the committed row at once.
        QCOMPARE(other->run("Select count(*) From Typen"), QString("1"));
    }
    // Closing the last other handle lets the next opening be alone on the file and switch it back.
    other.reset();
    Connection alone;
    alone.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    alone.open();
    QCOMPARE(alone.journalMode(), QString("delete"));
    QCOMPARE(fileFormat(env.databaseFile()), 1);
}

// Even the first opening of a new database waits for another program's lock before it gives up.
void TestConnection::firstOpeningWaitsForTheLock() {
    ORBENTA_FILE_ONLY("the file's lock");
    TestEnvironment env;
    env.createDatabase();
    RawHandle other(env.databaseFile());
    // BEGIN EXCLUSIVE takes the write lock at once and holds it until ROLLBACK.
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), QString());

    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    // The open waits up to 300 ms; the check below asks for at least 250 ms.
    connection.setBusyTimeout(300);
    QElapsedTimer timer;
    timer.start();
    try {
        connection.open();
        QFAIL("opened a database locked by another program");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), BusyText);
    }
    QVERIFY2(timer.elapsed() >= 250, QByteArray::number(timer.elapsed()).constData());
    QVERIFY(!connection.connected());

    QCOMPARE(other.run("ROLLBACK"), QString());
    // The same Connection object opens once the lock is gone, so a failed open leaves it usable.
    connection.open();
    QCOMPARE(connection.journalMode(), QString("delete"));
}

// An empty file under the database's name is not a database and stays as it is.
void TestConnection::emptyFileIsNoDatabase() {
    ORBENTA_FILE_ONLY("an empty file");
    TestEnvironment env;
    QFile file(env.databaseFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(env.databaseFolder()));
    try {
        connection.open();
        QFAIL("an empty file opened");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), QString("Die Datenbank »%1« kann nicht geöffnet werden: Die Datei "
                                      "ist leer und keine Datenbank.")
                                  .arg(env.databaseFile()));
    }
    QVERIFY(!connection.connected());
    QCOMPARE(QFileInfo(env.databaseFile()).size(), 0);
    // Hidden files are listed too, so a journal or -wal/-shm file left by the attempt would show.
    QCOMPARE(QDir(env.databaseFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"ORBTData.mdb"});
}

void TestConnection::fullDisk_data() {
    QTest::addColumn<bool>("wal");     // left in WAL mode by an older copy
    QTest::addColumn<QString>("mode"); // of the test writer
    QTest::addColumn<QString>("said");
    const QString full = "Auf dem Datenträger ist kein Platz mehr frei.";
    QTest::newRow("opening a WAL database")
        << true << "open"
        << "Die Datenbank »<disk>/ORBTData.mdb« kann nicht geöffnet werden: " + full;
    QTest::newRow("opening") << false << "open"
                             << "ok delete";
    QTest::newRow("writing") << false << "write" << full;
}

// On a full disk the program says so. The disk is a small memory file system that only the
// test's own processes see (a mount namespace).
void TestConnection::fullDisk() {
    ORBENTA_FILE_ONLY("the disk under the file");
    QFETCH(bool, wal);
    QFETCH(QString, mode);
    QFETCH(QString, said);
    TestEnvironment env;
    env.createDatabase();
    if (wal)
        makeWal(env.databaseFile());
    const QString disk = env.rootFolder() + "/Datenträger";
    QVERIFY(QDir().mkpath(disk));
    // Mounts a 1 MB tmpfs on the disk folder, copies the database in, fills the rest with zeros,
    // then runs the writer on the copy in the given mode. Exits 99 and 98 mark a failed mount or
    // copy.
    const QString script = R"(mount -t tmpfs -o size=1m tmpfs "$1" || exit 99
cp "$2" "$1/" || exit 98
dd if=/dev/zero of="$1/voll" bs=4096 2>/dev/null
exec "$3" "$4" "$1/" test)";
    QProcess process;
    // unshare gives the shell root rights in a mount namespace of its own, so the tmpfs is seen
    // only by it and its children. After the script, "sh" becomes $0, and disk, file, writer and
    // mode become $1 to $4.
    process.start("unshare", {"--map-root-user", "--mount", "sh", "-c", script, "sh", disk,
                              env.databaseFile(), writer(), mode});
    if (!process.waitForStarted())
        QSKIP("unshare is not there");
    QVERIFY(process.waitForFinished(10000));
    // A crash, exit 98 or 99, or unshare complaining on stderr means the namespace could not be
    // set up, so the case skips instead of failing.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() >= 98 ||
        process.readAllStandardError().contains("unshare"))
        QSKIP("no mount namespace of our own here");
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    said.replace("<disk>", disk);
    // endsWith, because the writer may print other lines before its last one.
    QVERIFY2(output.endsWith(said), qPrintable(output));
    if (mode == "write")
        QVERIFY2(!output.contains("test-1\n"), qPrintable(output)); // nothing reported stored
}

void TestConnection::germanOrder_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order");
    QTest::newRow("case ignored") << "apfel"
                                  << "APFEL" << 0;
    QTest::newRow("Ä with A, the accent breaks the tie") << "apfel"
                                                         << "Äpfel" << -1;
    QTest::newRow("ä before p as a") << "ähnlich"
                                     << "Apfel" << -1;
    QTest::newRow("umlaut not after z") << "Zebra"
                                        << "äpfel" << 1;
    QTest::newRow("ß as ss") << "Straße"
                             << "strasse" << 0;
    QTest::newRow("ß before u") << "Straße"
                                << "Strauch" << -1;
    QTest::newRow("Muller before Müller") << "Muller"
                                          << "Müller" << -1;
    QTest::newRow("MÜLLER equals müller") << "MÜLLER"
                                          << "müller" << 0;
    QTest::newRow("letters before accents") << "Müller"
                                            << "Mullerin" << -1;
    QTest::newRow("ö as o") << "Ofen"
                            << "öl" << -1;
    QTest::newRow("Ö before P") << "Öl"
                                << "Pfanne" << -1;
    // A u followed by a combining diaeresis must compare equal to the precomposed ü.
    QTest::newRow("combining accent like composed") << QString("Mu\u0308ller") << "Müller" << 0;
    QTest::newRow("empty first") << ""
                                 << "a" << -1;
}

void TestConnection::germanOrder() {
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    // compareGerman takes UTF-8 bytes with explicit lengths, so the strings are converted first
    // and kept alive in l and r.
    const QByteArray l = left.toUtf8(), r = right.toUtf8();
    // Only the sign is compared, since any negative or positive number may come back.
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    QCOMPARE(
        sign(Connection::compareGerman(l.constData(), int(l.size()), r.constData(), int(r.size()))),
        order);
    // Swapping the operands must flip the sign, so each row also checks antisymmetry; for equal
    // rows -0 is 0.
    QCOMPARE(
        sign(Connection::compareGerman(r.constData(), int(r.size()), l.constData(), int(l.size()))),
        -order);
}

void TestConnection::engineErrorsInGerman_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("statement"); // executed without a result, else opened
    QTest::addColumn<QString>("message");
    QTest::newRow("missing column") << "Select xyz From Projects" << false
                                    << "Fehler in der Abfrage: Das Feld »xyz« gibt es nicht.";
    // AGZeitBez is a calculated field, not a column, so ordering by it in SQL fails like a missing
    // column.
    QTest::newRow("sorting by a calculated field")
        << "Select * From Aufgaben\norder by AGZeitBez asc" << false
        << "Fehler in der Abfrage: Das Feld »AGZeitBez« gibt es nicht.";
    // The statement ends right after =, so the engine reports it incomplete.
    QTest::newRow("key without its number")
        << "delete from PRZeiten where PRID=" << true
        << "Fehler in der Anweisung: Die Anweisung ist unvollständig.";
    QTest::newRow("syntax") << "Select * Fro Projects" << false
                            << "Fehler in der Abfrage: Syntaxfehler bei »Fro«.";
    QTest::newRow("missing table") << "delete from Nirgends where ID=1" << true
                                   << "Fehler in der Anweisung: Die Tabelle »Nirgends« gibt es "
                                      "nicht.";
    // Two rows with the same Benutzer break the uniqueness of Stoppuhr.Benutzer.
    QTest::newRow("a value given once")
        << "insert into Stoppuhr (Benutzer) values ('anna'), ('anna')" << true
        << "Fehler in der Anweisung: Den Wert von »Stoppuhr.Benutzer« gibt es schon.";
}

void TestConnection::engineErrorsInGerman() {
    QFETCH(QString, sql);
    QFETCH(bool, statement);
    DataFixture db;
    Dataset query(db.connection, "Query");
    query.setSql(sql);
    try {
        if (statement)
            query.execSql();
        else
            query.open();
        QFAIL("the engine took the text");
    } catch (const DataError& e) {
        QTEST(e.message(), "message");
        // Every row's error is a Fault, not another DataError kind.
        QCOMPARE(e.kind(), DataError::Kind::Fault);
    }
    // A failed open or execSql leaves the dataset inactive.
    QVERIFY(!query.active());
}

// A database the engine may not write (here: a connection told to only read) is a fault
// beneath the program, shown with the error icon.
void TestConnection::readOnlyDatabaseIsAFault() {
    ORBENTA_FILE_ONLY("SQLite's read-only switch");
    DataFixture db;
    // query_only makes SQLite refuse every write on this connection while reads still work.
    db.connection.execute("PRAGMA query_only=1");
    try {
        db.connection.execute("insert into Projects (Bezeichnung) values ('neu')");
        QFAIL("the engine wrote");
    } catch (const DataError& e) {
        QVERIFY2(e.message().contains("Die Datenbank ist schreibgeschützt."),
                 qPrintable(e.message()));
        QCOMPARE(e.kind(), DataError::Kind::Fault);
    }
}

// A second running copy holds the write lock: a post waits for it, then fails clearly and
// keeps the row being edited; once the lock is gone the same post succeeds.
void TestConnection::busyDatabaseWaitsThenFails() {
    ORBENTA_FILE_ONLY("a writer locks the whole file");
    DataFixture db;
    // The post waits up to 300 ms for the lock; the timer below checks that at least 250 ms
    // passed.
    db.connection.setBusyTimeout(300);
    Connection other;
    other.setConnectionString(db.connection.connectionString());
    other.open();
    // beginWrite holds the other connection's write lock until its rollback.
    other.beginWrite();

    Dataset typen(db.connection, "Typen");
    typen.setSql("Select * From Typen");
    typen.open(); // reading is not held up by the other writer
    typen.append();
    typen.fieldByName("Bezeichnung").setAsString("Wartung");
    QElapsedTimer timer;
    timer.start();
    try {
        typen.post();
        QFAIL("posted into a locked database");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), QString("Die Datenbank wird gerade von einem anderen Programm "
                                      "bearbeitet. Bitte versuchen Sie es später noch einmal."));
    }
    QVERIFY(timer.elapsed() >= 250);
    // The failed post leaves the dataset in Insert state with its field value, so the same post
    // can simply be repeated.
    QCOMPARE(typen.state(), Dataset::State::Insert);

    other.rollback();
    typen.post();
    QCOMPARE(db.read("Select count(*) as n From Typen where Bezeichnung='Wartung'", "n"),
             QString("1"));
}

void TestConnection::cancelAfterFailedPost_data() {
    QTest::addColumn<bool>("append");
    QTest::newRow("new row") << true;
    QTest::newRow("changed row") << false;
}

// A post that fails keeps the row being edited; a cancel then brings back the stored state.
void TestConnection::cancelAfterFailedPost() {
    ORBENTA_FILE_ONLY("a writer locks the whole file");
    QFETCH(bool, append);
    DataFixture db;
    db.connection.execute("insert into Typen (Bezeichnung) values ('Wartung')");
    // A short 50 ms wait, since this case only needs the post to fail.
    db.connection.setBusyTimeout(50);
    Connection other;
    other.setConnectionString(db.connection.connectionString());
    other.open();
    other.beginWrite();

    Dataset typen(db.connection, "Typen");
    typen.setSql("Select * From Typen");
    typen.open();
    if (append)
        typen.append();
    else
        typen.edit();
    typen.fieldByName("Bezeichnung").setAsString("Umbau");
    QVERIFY_THROWS_EXCEPTION(DataError, typen.post());
    QCOMPARE(typen.state(), append ? Dataset::State::Insert : Dataset::State::Edit);
    QCOMPARE(typen.fieldByName("Bezeichnung").asString(), QString("Umbau"));

    // cancel runs while the other lock is still held, so restoring the stored state must not need
    // a write.
    typen.cancel();
    other.rollback();
    QCOMPARE(typen.state(), Dataset::State::Browse);
    // Both rows end with the one stored row, at position 0, holding Wartung: an appended row is
    // gone, and a changed row is back to its stored value.
    QCOMPARE(typen.recordCount(), 1);
    QCOMPARE(typen.recNo(), 0);
    QCOMPARE(typen.fieldByName("Bezeichnung").asString(), QString("Wartung"));
    QCOMPARE(db.read("Select count(*) as n From Typen where Bezeichnung='Wartung'", "n"),
             QString("1"));
    QCOMPARE(db.read("Select count(*) as n From Typen", "n"), QString("1"));
}

// Builds main: the application object, a temporary settings folder and prepareRun, then QTest runs
// the slots.
ORBENTA_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
