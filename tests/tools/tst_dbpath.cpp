/*
 * Runs the dbpath tool, which stores a database folder under a fixed settings key, as a separate
 * process and reads the stored settings back through SettingsStore. Each test sets up its own
 * TestEnvironment. Most tests pass --settings-file so that the tool writes the environment's
 * machine settings file, while the last test leaves it out and sets XDG_CONFIG_DIRS instead. Exit
 * code 0 means the folder was stored, 1 a failed write and 2 a bad call.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

struct Outcome {
    int exitCode = -1;
    QString errorOutput;
};

// Gives up after 30 seconds; a timeout, a failed start or a crash leaves exit code -1. Only the
// last test passes its own environment.
Outcome
runDbpath(const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationDirPath() + "/dbpath", arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestDbpath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void storesTheFolder_data();
    void storesTheFolder();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void saysWhyNothingWasStored();
    void writesIntoTheFirstSystemFolder();
};

void TestDbpath::initTestCase() {
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/dbpath"));
}

void TestDbpath::storesTheFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    // Whether the key and folder arrive as one argument or split at blanks, the same folder with
    // its blank and trailing slash must come out; the key is matched regardless of case, and
    // non-ASCII folder text is kept.
    QTest::newRow("one argument") << QStringList{"Software\\Selvaner\\Orbenta /srv/Orbenta Daten/"}
                                  << "/srv/Orbenta Daten/";
    QTest::newRow("split at blanks")
        << QStringList{"Software\\Selvaner\\Orbenta", "/srv/Orbenta", "Daten/"}
        << "/srv/Orbenta Daten/";
    QTest::newRow("key in other case")
        << QStringList{"SOFTWARE\\selvaner\\ORBENTA /Ä ö/"} << "/Ä ö/";
}

void TestDbpath::storesTheFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    TestEnvironment env;
    // An old entry under the lower-case name dbpath and an unrelated value are stored before the
    // run.
    SettingsStore(SettingsStore::Scope::Machine).writeString(OrbentaKey, "dbpath", "/alt/");
    SettingsStore(SettingsStore::Scope::Machine).writeInteger(OrbentaKey, "Sonstiges", 7);

    const Outcome outcome =
        runDbpath(QStringList{"--settings-file", env.machineSettingsFile()} + arguments);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.errorOutput));

    const SettingsStore store(SettingsStore::Scope::Machine);
    QCOMPARE(store.readString(OrbentaKey, "DBPath"), folder);
    QCOMPARE(store.readInteger(OrbentaKey, "Sonstiges"), 7);
    // Only DBPath and Sonstiges remain, so the tool replaced the old lower-case entry rather than
    // adding a second name, and left the other value alone.
    QCOMPARE(store.valueNames(OrbentaKey), (QStringList{"DBPath", "Sonstiges"}));
}

void TestDbpath::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("key without folder") << QStringList{"Software\\Selvaner\\Orbenta"};
    // A blank after the key with nothing behind it counts as no folder, and a key that merely
    // begins like the expected one is refused.
    QTest::newRow("key and blank only") << QStringList{"Software\\Selvaner\\Orbenta "};
    QTest::newRow("other key") << QStringList{"Software\\Selvaner\\Orbentas /srv/"};
    QTest::newRow("folder only") << QStringList{"/srv/Orbenta Daten/"};
}

void TestDbpath::refusesBadArguments() {
    QFETCH(QStringList, arguments);
    TestEnvironment env;
    const Outcome outcome =
        runDbpath(QStringList{"--settings-file", env.machineSettingsFile()} + arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.errorOutput.contains("Aufruf: dbpath"), qPrintable(outcome.errorOutput));
    // A refused call must not even create the settings file.
    QVERIFY(!QFile::exists(env.machineSettingsFile()));

    // A --settings-file without its value is itself a bad call.
    QCOMPARE(runDbpath({"--settings-file"}).exitCode, 2);
}

void TestDbpath::saysWhyNothingWasStored() {
    TestEnvironment env;
    // A file where the folder should be stops every writer, root included.
    QFile blocker(env.rootFolder() + "/etc");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The settings path runs through the blocker file, so its folder cannot be made; the message
    // must begin with the fixed sentence and name the path.
    const Outcome outcome = runDbpath({"--settings-file", blocker.fileName() + "/Orbenta.json",
                                       "Software\\Selvaner\\Orbenta /srv/Orbenta Daten/"});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errorOutput.startsWith("Der Datenbankpfad wurde nicht gespeichert. "),
             qPrintable(outcome.errorOutput));
    QVERIFY2(outcome.errorOutput.contains("/etc/Orbenta.json"), qPrintable(outcome.errorOutput));
}

// Without a settings file given, the folder goes into the first folder of XDG_CONFIG_DIRS,
// which the program reads before the others; a later folder's file stays as it is.
void TestDbpath::writesIntoTheFirstSystemFolder() {
    TestEnvironment env;
    const QString first = env.rootFolder() + "/xdg eins";
    const QString second = env.rootFolder() + "/xdg zwei";
    const QString later = second + "/Selvaner/Orbenta.json";
    QVERIFY(QDir().mkpath(QFileInfo(later).absolutePath()));
    QFile file(later);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"SOFTWARE\\Selvaner\\Orbenta": {"DBPath": "/alt/"}})");
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_DIRS", first + ":" + second);

    const Outcome outcome =
        runDbpath({"Software\\Selvaner\\Orbenta /srv/Orbenta Daten/"}, environment);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.errorOutput));

    // Each setLocations call points the machine store at one file, so the first read sees the file
    // the tool created in the first folder and the second read sees the later file untouched.
    SettingsStore::setLocations(first + "/Selvaner/Orbenta.json", env.userSettingsFile());
    QCOMPARE(SettingsStore(SettingsStore::Scope::Machine).readString(OrbentaKey, "DBPath"),
             "/srv/Orbenta Daten/");
    SettingsStore::setLocations(later, env.userSettingsFile());
    QCOMPARE(SettingsStore(SettingsStore::Scope::Machine).readString(OrbentaKey, "DBPath"),
             "/alt/");
}

ORBENTA_TEST_MAIN(TestDbpath)
#include "tst_dbpath.moc"
