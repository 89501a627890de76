#include "backup/backupservice.h"
#include "data/connection.h"
#include "data/databasecopy.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>

#include <sqlite3.h>

namespace {

using Status = BackupOutcome::Status;

QString helper(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Projects with long remarks, so the file has about `kilobytes` KiB.
void fill(const QString& folder, int kilobytes) {
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(folder));
    connection.open();
    connection.beginWrite();
    for (int n = 0; n < kilobytes / 2; ++n)
        connection.execute(QStringLiteral("insert into Projects (Pojektnummer, Bezeichnung, "
                                          "Beschreibung) values ('P-%1', 'Projekt %1', '%2')")
                               .arg(n)
                               .arg(QString(1800, QChar(u'a' + n % 26))));
    connection.commit();
}

QByteArray hashOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256);
}

// Every file in the folder with its content's hash.
QMap<QString, QByteArray> folderState(const QString& folder) {
    QMap<QString, QByteArray> state;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        state.insert(name, hashOf(folder + QLatin1Char('/') + name));
    return state;
}

QStringList temporaryFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// Writes over the first bytes of the page of an index nothing reads at start.
void damage(const QString& file) {
    sqlite3* db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name='ZeitenAufgabe'", -1, &st,
                       nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    const int page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "pragma page_size", -1, &st, nullptr);
    sqlite3_step(st);
    const int pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile out(file);
    QVERIFY(out.open(QIODevice::ReadWrite));
    QVERIFY(out.seek(qint64(page - 1) * pageSize));
    out.write(QByteArray(64, '\x5a'));
}

// The outcome of the next job of the service.
BackupOutcome runJob(BackupService& service, bool automatic) {
    QSignalSpy finished(&service, &BackupService::jobFinished);
    if (!(automatic ? service.startAutomaticIfDue() : service.startManual()))
        return {};
    service.waitForJob();
    return finished.isEmpty() ? BackupOutcome{} : finished.first().first().value<BackupOutcome>();
}

// A file system of the given options mounted for the test's time (CI runs as root).
class Mount {
public:
    Mount(const QString& folder, const QString& options) : m_folder(folder) {
        QDir().mkpath(folder);
        m_mounted =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               options, QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~Mount() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    bool remount(const QString& options) {
        return QProcess::execute(
                   QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("remount,") + options, m_folder}) == 0;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

class TestBackupService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartOfTheDayCopiesOnce();
    void rotationOverFourHundredDays();
    void rotationKeepsTheCounts_data();
    void rotationKeepsTheCounts();
    void damagedDatabaseIsNotCopied();
    void copyWhileAnotherProgramWrites();
    void killedCopyLeavesNoHalfFile();
    void failedCopyLeavesTheOldOnes_data();
    void failedCopyLeavesTheOldOnes();
};

void TestBackupService::firstStartOfTheDayCopiesOnce() {
    TestEnvironment env;
    env.createDatabase();
    fill(env.databaseFolder(), 200);
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(8, 15)));
    BackupService service;
    service.setDatabaseFile(env.databaseFile());

    const BackupOutcome outcome = runJob(service, true);
    QCOMPARE(int(outcome.status), int(Status::Done));
    const QString copy = env.databaseFolder() + "Sicherungen/ORBTData-2026-03-05-0815.mdb";
    QCOMPARE(outcome.file, copy);
    QCOMPARE(DatabaseCopy::integrityCheck(copy), QString());
    QVERIFY(temporaryFiles(env.databaseFolder() + "Sicherungen").isEmpty());
    // A plain database file with the rows.
    Connection connection;
    connection.setConnectionString("Data Source=" + copy);
    connection.open();
    Dataset projects(connection, "Projekte");
    projects.setSql("Select * From Projects");
    projects.open();
    QCOMPARE(projects.recordCount(), 100);

    // Later the same day: no second copy; the next day: one.
    Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(17, 0)));
    QVERIFY(!service.startAutomaticIfDue());
    Clock::setNow(QDateTime(QDate(2026, 3, 6), QTime(7, 59)));
    QCOMPARE(int(runJob(service, true).status), int(Status::Done));
    const QList<BackupCopy> copies = service.copies();
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies.first().taken, QDateTime(QDate(2026, 3, 6), QTime(7, 59)));
    // Switched off, nothing is copied.
    BackupSettings off = service.settings();
    off.automatic = false;
    service.setSettings(off);
    Clock::setNow(QDateTime(QDate(2026, 3, 7), QTime(8, 0)));
    QVERIFY(!service.startAutomaticIfDue());
}

// A start every day for 400 days, a copy by hand on the tenth: what remains is the newest 7
// days, the first copy of each of the newest 4 ISO weeks and of the newest 12 months, and the
// copy by hand.
void TestBackupService::rotationOverFourHundredDays() {
    TestEnvironment env;
    env.createDatabase();
    FixedClock clock(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    BackupService service;
    service.setDatabaseFile(env.databaseFile());
    const QDate first(2025, 1, 1);
    const int days = 400;
    for (int day = 0; day < days; ++day) {
        // Each start at another minute of the morning.
        Clock::setNow(QDateTime(first.addDays(day), QTime(8, day % 60)));
        const BackupOutcome outcome = runJob(service, true);
        QVERIFY2(outcome.status == Status::Done, qPrintable(outcome.message));
        if (day == 9) {
            Clock::setNow(QDateTime(first.addDays(day), QTime(12, 0)));
            QCOMPARE(int(runJob(service, false).status), int(Status::Done));
        }
    }

    const QDate last = first.addDays(days - 1);
    QSet<QDate> expected;
    for (int back = 0; back < 7; ++back)
        expected << last.addDays(-back);
    // The first day of each ISO week and month within the copies, newest first.
    QList<QDate> weekStarts, monthStarts;
    for (QDate d = last; d >= first; d = d.addDays(-1)) {
        if (d.dayOfWeek() == 1 || d == first)
            weekStarts << d;
        if (d.day() == 1 || d == first)
            monthStarts << d;
    }
    for (const QDate& d : weekStarts.mid(0, 4))
        expected << d;
    for (const QDate& d : monthStarts.mid(0, 12))
        expected << d;

    QSet<QString> expectedNames;
    for (const QDate& d : expected) {
        const int day = int(first.daysTo(d));
        expectedNames << BackupService::fileNameFor(QDateTime(d, QTime(8, day % 60)));
    }
    expectedNames << BackupService::fileNameFor(QDateTime(first.addDays(9), QTime(12, 0)));
    const QString folder = env.databaseFolder() + "Sicherungen";
    const QStringList names = QDir(folder).entryList({"ORBTData-*"}, QDir::Files);
    QCOMPARE(QSet<QString>(names.begin(), names.end()), expectedNames);

    // The kinds the list shows.
    QHash<QString, QString> kinds;
    for (const BackupCopy& copy : service.copies())
        kinds.insert(QFileInfo(copy.file).fileName(), backupKindText(copy.kind));
    QCOMPARE(kinds.value(BackupService::fileNameFor(QDateTime(first.addDays(9), QTime(12, 0)))),
             QString("von Hand"));
    QCOMPARE(kinds.value(BackupService::fileNameFor(QDateTime(last, QTime(8, (days - 1) % 60)))),
             QString("täglich"));
    QCOMPARE(kinds.value(BackupService::fileNameFor(QDateTime(
                 monthStarts.at(11), QTime(8, int(first.daysTo(monthStarts.at(11))) % 60)))),
             QString("monatlich"));
}

void TestBackupService::rotationKeepsTheCounts_data() {
    QTest::addColumn<int>("daily");
    QTest::addColumn<int>("weekly");
    QTest::addColumn<int>("monthly");
    QTest::addColumn<int>("kept");
    // 60 daily copies from Monday 2026-01-05 to Thursday 2026-03-05: 9 ISO weeks, 3 months.
    // The newest 7 days, the Mondays of 3 weeks before them, 1 February and 5 January (1 March,
    // a Sunday, is among the 7 days).
    QTest::newRow("defaults") << 7 << 4 << 12 << 7 + 3 + 2;
    QTest::newRow("days only") << 3 << 0 << 0 << 3;
    QTest::newRow("months only") << 0 << 0 << 2 << 2;
    QTest::newRow("nothing") << 0 << 0 << 0 << 0;
}

void TestBackupService::rotationKeepsTheCounts() {
    QFETCH(int, daily);
    QFETCH(int, weekly);
    QFETCH(int, monthly);
    QFETCH(int, kept);
    QList<BackupCopy> copies;
    for (int day = 0; day < 60; ++day) {
        BackupCopy copy;
        copy.taken = QDateTime(QDate(2026, 1, 5).addDays(day), QTime(8, 0));
        copy.file = BackupService::fileNameFor(copy.taken);
        copies << copy;
    }
    BackupCopy byHand;
    byHand.taken = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    byHand.kind = BackupKind::Manual;
    byHand.file = "by hand";
    copies << byHand;
    BackupSettings settings;
    settings.daily = daily;
    settings.weekly = weekly;
    settings.monthly = monthly;
    const QStringList removed = BackupService::rotate(copies, settings);
    QCOMPARE(60 - removed.size(), kept);
    QVERIFY(!removed.contains("by hand"));
}

// A damaged page is found before anything is copied: no copy, the old ones as they were.
void TestBackupService::damagedDatabaseIsNotCopied() {
    TestEnvironment env;
    env.createDatabase();
    fill(env.databaseFolder(), 100);
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(8, 0)));
    BackupService service;
    service.setDatabaseFile(env.databaseFile());
    QCOMPARE(int(runJob(service, true).status), int(Status::Done));
    const QString folder = env.databaseFolder() + "Sicherungen";
    const QMap<QString, QByteArray> before = folderState(folder);

    damage(env.databaseFile());
    Clock::setNow(QDateTime(QDate(2026, 3, 6), QTime(8, 0)));
    const BackupOutcome outcome = runJob(service, true);
    QCOMPARE(int(outcome.status), int(Status::Damaged));
    QVERIFY2(outcome.message.startsWith("Die Datenbank ist beschädigt: "),
             qPrintable(outcome.message));
    QVERIFY(outcome.message.size() > QString("Die Datenbank ist beschädigt: ").size());
    QCOMPARE(folderState(folder), before);
    // A copy by hand is refused the same way.
    QCOMPARE(int(runJob(service, false).status), int(Status::Damaged));
    QCOMPARE(folderState(folder), before);
}

// Another program commits all the while: the copy is sound and holds the state after one of its
// commits, every change up to it and none half.
void TestBackupService::copyWhileAnotherProgramWrites() {
    TestEnvironment env;
    env.createDatabase();
    QProcess writer;
    writer.start(helper("orbenta-testwriter"), {"write", env.databaseFolder(), "w"});
    QVERIFY(writer.waitForStarted());
    QByteArray output;
    while (output.count("\nw-") < 20 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(5000);
        output += writer.readAllStandardOutput();
    }
    BackupService service;
    service.setDatabaseFile(env.databaseFile());
    QList<BackupOutcome> outcomes;
    for (int minute = 0; minute < 5; ++minute) {
        FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(8, minute)));
        outcomes << service.makeCopy(BackupKind::Manual, false);
    }
    writer.kill();
    writer.waitForFinished();
    for (const BackupOutcome& outcome : outcomes) {
        QVERIFY2(outcome.status == Status::Done, qPrintable(outcome.message));
        QCOMPARE(DatabaseCopy::integrityCheck(outcome.file), QString());
        Connection copy;
        copy.setConnectionString("Data Source=" + outcome.file);
        copy.open();
        Dataset rows(copy, "Projekte");
        rows.setSql("Select Pojektnummer, Beschreibung From Projects order by Nr");
        rows.open();
        const int count = rows.recordCount();
        QVERIFY(count >= 20);
        // Commit n adds "w-n" and rewrites the first row's text to its own length and letter.
        for (int row = 0; row < count; ++row)
            QCOMPARE(rows.text(row, 0), QString("w-%1").arg(row + 1));
        const int n = count;
        const QString filler(500 + (n * 7919) % 3000, QChar(u'a' + n % 26));
        QCOMPARE(rows.text(0, 1), filler.left(n % 4000));
    }
}

// A program killed while it copies: the older copies stay whole and readable, and no file under
// a copy's name is half written; the next copy clears what the killed one left.
void TestBackupService::killedCopyLeavesNoHalfFile() {
    TestEnvironment env;
    env.createDatabase();
    fill(env.databaseFolder(), 8000);
    const QString folder = env.databaseFolder() + "Sicherungen";
    {
        FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(8, 0)));
        BackupService service;
        service.setDatabaseFile(env.databaseFile());
        QCOMPARE(int(runJob(service, true).status), int(Status::Done));
    }
    const QMap<QString, QByteArray> older = folderState(folder);
    int killsDuringCopy = 0;
    for (int run = 0; run < 12; ++run) {
        QProcess copier;
        copier.start(helper("orbenta-testbackup"),
                     {env.databaseFile(), env.machineSettingsFile(), env.userSettingsFile()});
        QVERIFY(copier.waitForStarted());
        // Killed in the first, second or third copy of its run: while it checks the database, or
        // once its temporary file stands.
        const int wanted = 1 + run % 3;
        QByteArray output;
        while (output.count('+') < wanted && copier.state() == QProcess::Running) {
            copier.waitForReadyRead(5000);
            output += copier.readAllStandardOutput();
        }
        if (run % 2 == 1) {
            QFileSystemWatcher watcher({folder});
            QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
            while (temporaryFiles(folder).isEmpty() && copier.state() == QProcess::Running)
                changed.wait(5000);
        }
        QVERIFY(copier.state() == QProcess::Running);
        copier.kill();
        QVERIFY(copier.waitForFinished());
        killsDuringCopy += temporaryFiles(folder).isEmpty() ? 0 : 1;

        for (const QString& name : QDir(folder).entryList({"ORBTData-*.mdb"}, QDir::Files)) {
            const QString file = folder + "/" + name;
            QVERIFY2(DatabaseCopy::integrityCheck(file).isEmpty(), qPrintable(name));
            if (older.contains(name))
                QCOMPARE(hashOf(file), older.value(name));
        }
    }
    qInfo("%d of 12 kills in the middle of a copy", killsDuringCopy);
    QVERIFY(killsDuringCopy > 0);
    FixedClock clock(QDateTime(QDate(2026, 3, 6), QTime(8, 0)));
    BackupService service;
    service.setDatabaseFile(env.databaseFile());
    QCOMPARE(int(runJob(service, true).status), int(Status::Done));
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void TestBackupService::failedCopyLeavesTheOldOnes_data() {
    QTest::addColumn<QString>("mountOptions");   // empty: no file system of its own
    QTest::addColumn<QString>("afterFirstCopy"); // remount with these, or "remove"
    QTest::addColumn<QString>("message");
    QTest::newRow("full disk") << "size=2m"
                               << ""
                               << "Auf dem Datenträger ist kein Platz mehr frei.";
    QTest::newRow("read-only folder")
        << "size=8m"
        << "ro"
        << "In den Sicherungsordner »%1« kann nicht geschrieben werden.";
    QTest::newRow("missing folder") << ""
                                    << "remove"
                                    << "Der Sicherungsordner »%1« ist nicht vorhanden.";
}

// A 2 MiB file system that one copy fills, a folder turned read-only, a folder gone: the
// message, the old copies untouched, no temporary file.
void TestBackupService::failedCopyLeavesTheOldOnes() {
    QFETCH(QString, mountOptions);
    QFETCH(QString, afterFirstCopy);
    QFETCH(QString, message);
    TestEnvironment env;
    env.createDatabase();
    fill(env.databaseFolder(), 1200);
    const QString folder = env.rootFolder() + "/Sicherungsordner";
    QDir().mkpath(folder);
    std::unique_ptr<Mount> mount;
    if (!mountOptions.isEmpty()) {
        mount = std::make_unique<Mount>(folder, mountOptions);
        QVERIFY2(mount->mounted(), "mount -t tmpfs needs root");
    }
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(8, 0)));
    BackupService service;
    service.setDatabaseFile(env.databaseFile());
    BackupSettings settings = service.settings();
    settings.folder = folder;
    service.setSettings(settings);
    QCOMPARE(int(runJob(service, true).status), int(Status::Done));
    const QMap<QString, QByteArray> before = folderState(folder);
    QCOMPARE(before.size(), 1);
    if (afterFirstCopy == "remove") {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (!afterFirstCopy.isEmpty()) {
        QVERIFY(mount->remount(afterFirstCopy));
    }

    Clock::setNow(QDateTime(QDate(2026, 3, 6), QTime(8, 0)));
    const BackupOutcome outcome = runJob(service, true);
    QCOMPARE(int(outcome.status), int(Status::Failed));
    if (message.contains("%1"))
        message = message.arg(folder);
    QVERIFY2(outcome.message.contains(message), qPrintable(outcome.message));
    if (afterFirstCopy != "remove") {
        QCOMPARE(folderState(folder), before);
        QVERIFY(temporaryFiles(folder).isEmpty());
    }
    // Tried once today: the next start of the day does not try, nor tell, again.
    QVERIFY(!service.startAutomaticIfDue());
}

ORBENTA_TEST_MAIN(TestBackupService)
#include "tst_backupservice.moc"
