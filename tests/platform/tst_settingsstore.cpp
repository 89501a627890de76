/*
 * Tests SettingsStore, which keeps values under backslash-separated keys in JSON files for a user
 * scope and a machine scope. Key paths and value names match without regard to case. Each test
 * sets up its own TestEnvironment, writes files directly or through stores, then checks the bytes
 * on disk and what a newly constructed store reads back. Broken files are moved aside and reported
 * once through the static takeNotice. Failed writes must leave the old file untouched, which is
 * tested with FileSizeLimit and with runAsOrdinaryUser for permission cases.
 */
#include "testsupport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using Scope = SettingsStore::Scope;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// equal; tests use QFileInfo::exists to tell them apart.
QByteArray fileContent(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first; a failing QVERIFY here returns only from this helper, not from
// the calling test.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The value names stored on disk under the Orbenta key, as spelled there.
QStringList storedNames(const QString& file) {
    // Unparsable content yields an empty object, so the result is an empty list.
    const QJsonObject root = QJsonDocument::fromJson(fileContent(file)).object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // The key is matched without regard to case, while the value names come back exactly as
        // spelled in the file.
        if (it.key().compare(OrbentaKey, Qt::CaseInsensitive) == 0)
            return it.value().toObject().keys();
    }
    return {};
}

// Lets writes beyond a size fail as on a full disk, for root as well as for everyone else.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // process. Only the soft limit changes, and it binds root as well.
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The old limit is restored before the old handler, so no oversize write can run under the
    // default action, which would end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void namesIgnoreCaseWithoutTwins();
    void otherTypeReadsAsMissing_data();
    void otherTypeReadsAsMissing();
    void missingFileKeyAndValue();
    void corruptFileReadsAsEmpty_data();
    void corruptFileReadsAsEmpty();
    void keptFilesGetTheirOwnNames();
    void unmovableFileIsNotOverwritten();
    void leftTemporariesRemoved();
    void keyHierarchy();
    void writesReachOtherInstances();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void batchWritesOnce_data();
    void batchWritesOnce();
    void machineScopeFollowsXdgConfigDirs_data();
    void machineScopeFollowsXdgConfigDirs();
};

// Two spellings of one name, or of one key, share a single value, and the last spelling written is
// kept.
void TestSettingsStore::namesIgnoreCaseWithoutTwins() {
    TestEnvironment env;
    {
        SettingsStore store(Scope::User);
        store.writeInteger(OrbentaKey, "left", 20);
        store.writeInteger("software\\selvaner\\ORBENTA", "LEFT", 35);
        QCOMPARE(store.readInteger(OrbentaKey, "Left"), 35);
        // The name is listed as it was last spelled, "LEFT", not as it was first written.
        QCOMPARE(store.valueNames(OrbentaKey), QStringList{"LEFT"});

        // A name written with another type replaces the value too.
        store.writeString(OrbentaKey, "Max", "ja");
        // Writing an integer under the name of a string value replaces that value, so it then
        // reads as a missing string.
        store.writeInteger(OrbentaKey, "MAX", 0);
        QCOMPARE(store.readInteger(OrbentaKey, "max"), 0);
        QCOMPARE(store.readString(OrbentaKey, "max"), std::nullopt);
    }
    // The store has been destroyed at this point, so this inspects only what reached the file. The
    // list is sorted so the comparison ignores order.
    QStringList names = storedNames(env.userSettingsFile());
    names.sort();
    QCOMPARE(names, (QStringList{"LEFT", "MAX"}));

    // A new store reads the file, so these values survived on disk.
    SettingsStore reopened(Scope::User);
    QCOMPARE(reopened.readInteger(OrbentaKey, "left"), 35);
    QCOMPARE(reopened.readInteger(OrbentaKey, "Max"), 0);
}

// Values as an administrator might have typed them into the file.
void TestSettingsStore::otherTypeReadsAsMissing_data() {
    // Each row gives the raw JSON for DBPath and the expected results of readInteger and
    // readString; an empty optional means the value reads as missing.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<int>>("integer");
    QTest::addColumn<std::optional<QString>>("text");

    // "20" reads as an integer only, and the quoted "\"20\"" only as a string: neither type is
    // converted into the other.
    QTest::newRow("integer") << QByteArray("20") << std::optional<int>(20)
                             << std::optional<QString>();
    QTest::newRow("negative") << QByteArray("-7") << std::optional<int>(-7)
                              << std::optional<QString>();
    QTest::newRow("text") << QByteArray("\"/srv/Orbenta Daten/\"") << std::optional<int>()
                          << std::optional<QString>("/srv/Orbenta Daten/");
    QTest::newRow("digits as text")
        << QByteArray("\"20\"") << std::optional<int>() << std::optional<QString>("20");
    QTest::newRow("empty text") << QByteArray("\"\"") << std::optional<int>()
                                << std::optional<QString>("");
    QTest::newRow("fraction") << QByteArray("1.5") << std::optional<int>()
                              << std::optional<QString>();
    // 3000000000 is above 2147483647, the largest int, so it reads as missing rather than as a
    // wrapped number.
    QTest::newRow("beyond int") << QByteArray("3000000000") << std::optional<int>()
                                << std::optional<QString>();
    QTest::newRow("boolean") << QByteArray("true") << std::optional<int>()
                             << std::optional<QString>();
    QTest::newRow("null") << QByteArray("null") << std::optional<int>() << std::optional<QString>();
    QTest::newRow("list") << QByteArray("[1]") << std::optional<int>() << std::optional<QString>();
    // Far beyond any integer: read as missing, never converted.
    QTest::newRow("1e21") << QByteArray("1e21") << std::optional<int>() << std::optional<QString>();
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << std::optional<int>()
                          << std::optional<QString>();
    QTest::newRow("-1e300") << QByteArray("-1e300") << std::optional<int>()
                            << std::optional<QString>();
    QTest::newRow("1.7e308") << QByteArray("1.7e308") << std::optional<int>()
                             << std::optional<QString>();
    // These two rows are the exact bounds of int, and both must still read.
    QTest::newRow("largest int") << QByteArray("2147483647") << std::optional<int>(2147483647)
                                 << std::optional<QString>();
    QTest::newRow("smallest int") << QByteArray("-2147483648") << std::optional<int>(-2147483648)
                                  << std::optional<QString>();
}

void TestSettingsStore::otherTypeReadsAsMissing() {
    QFETCH(QByteArray, json);
    QFETCH(std::optional<int>, integer);
    QFETCH(std::optional<QString>, text);
    TestEnvironment env;
    // Each doubled backslash in the C++ source becomes an escaped backslash in the JSON, so the
    // key holds single backslashes. The key is spelled in capitals here and read through the key
    // constant.
    writeFile(env.machineSettingsFile(),
              "{\"SOFTWARE\\\\Selvaner\\\\Orbenta\": {\"DBPath\": " + json + "}}");

    const SettingsStore store(Scope::Machine);
    // "dbpath" and "DBPATH" both find the value stored as "DBPath".
    QCOMPARE(store.readInteger(OrbentaKey, "dbpath"), integer);
    QCOMPARE(store.readString(OrbentaKey, "DBPATH"), text);
}

void TestSettingsStore::missingFileKeyAndValue() {
    TestEnvironment env;
    SettingsStore store(Scope::User);
    // With no file at all, the key is absent and every read gives nullopt.
    QVERIFY(!store.keyExists(OrbentaKey));
    QCOMPARE(store.readInteger(OrbentaKey, "width"), std::nullopt);
    QCOMPARE(store.readInteger(OrbentaKey, "width").value_or(848), 848);
    QVERIFY(store.valueNames(OrbentaKey).isEmpty());
    QVERIFY(!QFile::exists(env.userSettingsFile())); // reading creates nothing

    // createKey makes the key exist while it still holds no values.
    store.createKey(OrbentaKey);
    QVERIFY(store.keyExists(OrbentaKey));
    QCOMPARE(store.readInteger(OrbentaKey, "width"), std::nullopt);
    QCOMPARE(store.readString(OrbentaKey, "width"), std::nullopt);

    // Each scope has its own file.
    QVERIFY(!SettingsStore(Scope::Machine).keyExists(OrbentaKey));
}

// "kept" tells whether the broken file is moved aside. Empty files, files of blanks and a key that
// is not an object read as empty but are not kept. Files that fail to parse, or whose root is a
// list, are kept.
void TestSettingsStore::corruptFileReadsAsEmpty_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("kept"); // moved aside before the next write
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("blanks only") << QByteArray(" \n ") << false;
    // The explicit length keeps the bytes after the embedded \x00, which would otherwise end the
    // literal.
    QTest::newRow("garbage") << QByteArray("\x01\xff\x00 kein JSON", 14) << true;
    QTest::newRow("cut off") << QByteArray("{\"SOFTWARE\\\\Selvaner\\\\Orbenta\": {\"left\": 2")
                             << true;
    QTest::newRow("invalid UTF-8")
        << QByteArray("{\"SOFTWARE\\\\Selvaner\\\\Orbenta\": {\"DBPath\": \"/srv/\xfc/\"}}")
        << true;
    QTest::newRow("NUL byte") << QByteArray(
                                     "{\"SOFTWARE\\\\Selvaner\\\\Orbenta\": {\"left\": 2}}\0\n", 46)
                              << true;
    QTest::newRow("list") << QByteArray("[1, 2]") << true;
    // This file parses, so it reads as empty without being moved aside.
    QTest::newRow("key not an object")
        << QByteArray("{\"SOFTWARE\\\\Selvaner\\\\Orbenta\": 5}") << false;
}

void TestSettingsStore::corruptFileReadsAsEmpty() {
    QFETCH(QByteArray, content);
    QFETCH(bool, kept);
    TestEnvironment env;
    writeFile(env.userSettingsFile(), content);
    // The notice is static, so it is taken once here to clear anything an earlier row left behind.
    SettingsStore::takeNotice();
    // The aside name is the settings path plus ".unreadable-" and today's date as yyyy-MM-dd.
    const QString aside =
        env.userSettingsFile() + ".unreadable-" + QDate::currentDate().toString("yyyy-MM-dd");

    SettingsStore store(Scope::User);
    QCOMPARE(store.readInteger(OrbentaKey, "left"), std::nullopt);
    QVERIFY(store.valueNames(OrbentaKey).isEmpty());

    // The next write replaces the broken file with a sound one.
    store.writeInteger(OrbentaKey, "LEFT", 40);
    // A new store rereads the file, so this shows the replacement reached the disk.
    QCOMPARE(SettingsStore(Scope::User).readInteger(OrbentaKey, "left"), 40);

    // A file that cannot be parsed is kept as it was, and the user hears where, once.
    QCOMPARE(fileContent(aside), kept ? content : QByteArray());
    QCOMPARE(QFileInfo::exists(aside), kept);
    // The notice names both the broken file and its aside path.
    const QString notice = SettingsStore::takeNotice();
    if (kept) {
        QCOMPARE(notice,
                 QStringLiteral("Die Einstellungsdatei „%1“ war beschädigt und konnte nicht "
                                "gelesen werden. Sie wurde unverändert als „%2“ "
                                "aufbewahrt; Fensterposition und Spalten der Listen "
                                "beginnen wieder mit den Vorgaben.")
                     .arg(env.userSettingsFile(), aside));
    } else {
        QCOMPARE(notice, QString());
    }
    // Taking the notice clears it, so the user is told only once.
    QCOMPARE(SettingsStore::takeNotice(), QString());
}

// A second broken file on the same day does not replace the first one kept.
void TestSettingsStore::keptFilesGetTheirOwnNames() {
    TestEnvironment env;
    const QString aside =
        env.userSettingsFile() + ".unreadable-" + QDate::currentDate().toString("yyyy-MM-dd");
    // Two asides already exist for today, so the new one must be given the suffix "-3" and neither
    // old one is replaced.
    writeFile(aside, "erste");
    writeFile(aside + "-2", "zweite");
    writeFile(env.userSettingsFile(), "{\"abgeschnitten");

    // This write is what moves the broken file aside and starts a new one.
    SettingsStore(Scope::User).writeInteger(OrbentaKey, "TOP", 5);

    QCOMPARE(fileContent(aside), QByteArray("erste"));
    QCOMPARE(fileContent(aside + "-2"), QByteArray("zweite"));
    QCOMPARE(fileContent(aside + "-3"), QByteArray("{\"abgeschnitten"));
    // The notice names the path that was actually used.
    QVERIFY(SettingsStore::takeNotice().contains(aside + "-3"));
    QCOMPARE(SettingsStore(Scope::User).readInteger(OrbentaKey, "top"), 5);
    // The machine scope is only read: a broken machine file stays where it is.
    writeFile(env.machineSettingsFile(), "[\"DBPath\"]");
    QCOMPARE(SettingsStore(Scope::Machine).readString(OrbentaKey, "DBPath"), std::nullopt);
    // The broken machine file stays byte for byte, and no notice is raised for it.
    QCOMPARE(fileContent(env.machineSettingsFile()), QByteArray("[\"DBPath\"]"));
    QCOMPARE(SettingsStore::takeNotice(), QString());
}

// Where the broken file cannot be moved aside, nothing replaces it.
void TestSettingsStore::unmovableFileIsNotOverwritten() {
    TestEnvironment env;
    // A root that is a list counts as a broken file that must be kept, as in
    // corruptFileReadsAsEmpty.
    writeFile(env.userSettingsFile(), "[1, 2]");
    const QString folder = QFileInfo(env.userSettingsFile()).absolutePath();
    const auto check = [&] {
        // Without write permission on the folder, the broken file cannot be renamed aside.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const auto restore = qScopeGuard([&] { // lets the folder be removed afterwards
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        SettingsStore store(Scope::User);
        // The notice is already there after construction, before any write.
        QVERIFY(SettingsStore::takeNotice().contains("bleibt unverändert"));
        try {
            // The write must throw SettingsError; reaching QFAIL means it did not.
            store.writeInteger(OrbentaKey, "LEFT", 1);
            QFAIL("the write did not fail");
        } catch (const SettingsError& e) {
            // Refused for the broken file, not merely stopped by the folder's rights.
            QVERIFY2(e.message().contains("wird nicht überschrieben"), qPrintable(e.message()));
        }
        QCOMPARE(fileContent(env.userSettingsFile()), QByteArray("[1, 2]"));
    };
    // The check runs as a user without root rights, for whom the folder's missing write permission
    // takes effect.
    QVERIFY(OrbentaTest::runAsOrdinaryUser(env.rootFolder(), check));
}

// Temporary files of a write a crash interrupted go with the next write; the file another
// running copy is writing this very moment stays, and so does everything else in the folder.
void TestSettingsStore::leftTemporariesRemoved() {
    TestEnvironment env;
    SettingsStore(Scope::User).writeInteger(OrbentaKey, "LEFT", 1);
    const QString file = env.userSettingsFile();
    // These stay. The two with short random-looking suffixes are written just now, like a file
    // another copy is still writing.
    const QStringList others{file + ".a1B2c3", file + ".unreadable-2026-01-02", file + ".bak",
                             file + ".Zz9"};
    for (const QString& other : others)
        writeFile(other, "{");
    writeFile(file + ".Xy7kQ2", "{\"halb");
    writeFile(file + ".OLDtmp", "{\"halb");
    QFile old(file + ".OLDtmp");
    QVERIFY(old.open(QIODevice::ReadWrite));
    // Backdated one hour; the test expects this file to be removed by the next write.
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                            QFileDevice::FileModificationTime));
    old.close();
    QFile crashed(file + ".Xy7kQ2");
    QVERIFY(crashed.open(QIODevice::ReadWrite));
    // Backdated two days, like a temporary file left by a crash long ago.
    QVERIFY(crashed.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                QFileDevice::FileModificationTime));
    crashed.close();

    // Only this write is expected to sweep the old temporaries.
    SettingsStore(Scope::User).writeInteger(OrbentaKey, "LEFT", 2);

    QVERIFY(!QFileInfo::exists(file + ".OLDtmp"));
    QVERIFY(!QFileInfo::exists(file + ".Xy7kQ2"));
    for (const QString& other : others)
        QVERIFY2(QFileInfo::exists(other), qPrintable(other));
    QCOMPARE(SettingsStore(Scope::User).readInteger(OrbentaKey, "left"), 2);
}

void TestSettingsStore::keyHierarchy() {
    TestEnvironment env;
    const QString grid = OrbentaKey + "\\MainGrid";
    {
        SettingsStore store(Scope::User);
        store.writeInteger(OrbentaKey, "left", 1);
        store.createKey(grid);
        store.writeInteger(grid, "left", 2);
        store.createKey(grid.toUpper()); // present already: changes nothing
        store.createKey(OrbentaKey + "\\ToDoGrid");
    }
    SettingsStore store(Scope::User);
    // Leading and trailing backslashes and the case of key paths are ignored.
    QVERIFY(store.keyExists("\\software\\selvaner\\orbenta\\maingrid\\"));
    QVERIFY(store.keyExists(OrbentaKey + "\\TODOGRID")); // empty keys are kept
    QVERIFY(store.keyExists("SOFTWARE\\Selvaner"));      // parents exist with their children
    // Keys match whole path segments only, so a prefix of a key name is not a key.
    QVERIFY(!store.keyExists("SOFTWARE\\Selvaner\\Orb"));
    QVERIFY(!store.keyExists(grid + "\\Spalte"));

    // A subkey's values are its own.
    QCOMPARE(store.readInteger(OrbentaKey, "left"), 1);
    QCOMPARE(store.readInteger(grid, "LEFT"), 2);
    QCOMPARE(store.valueNames(grid), QStringList{"left"});
    // A sibling key that was never created reads as nullopt.
    QCOMPARE(store.readInteger(OrbentaKey + "\\TimeGrid", "left"), std::nullopt);
}

void TestSettingsStore::writesReachOtherInstances() {
    TestEnvironment env;
    SettingsStore first(Scope::User);
    SettingsStore second(Scope::User);
    first.writeInteger(OrbentaKey, "WIDTH", 900);
    // second was constructed before first wrote WIDTH, so its write must merge with the file on
    // disk rather than save its own older view.
    second.writeInteger(OrbentaKey, "HEIGHT", 700); // must not drop WIDTH
    // Deleting a name that does not exist is expected to change nothing and to throw nothing.
    second.deleteValue(OrbentaKey, "nirgends");

    SettingsStore fresh(Scope::User);
    QCOMPARE(fresh.readInteger(OrbentaKey, "width"), 900);
    QCOMPARE(fresh.readInteger(OrbentaKey, "height"), 700);

    QCOMPARE(first.readInteger(OrbentaKey, "height"), std::nullopt); // a snapshot until...
    // reload rereads the file and picks up the other store's write.
    first.reload();
    QCOMPARE(first.readInteger(OrbentaKey, "height"), 700);

    // The delete finds "WIDTH" from the spelling "Width".
    fresh.deleteValue(OrbentaKey, "Width");
    QCOMPARE(SettingsStore(Scope::User).readInteger(OrbentaKey, "width"), std::nullopt);
}

// Each row names a way to make the write fail and a phrase the error message must contain.
void TestSettingsStore::failedWriteKeepsOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expectedText");
    // The file size limit is set too small for the new content, so the write fails partway.
    QTest::newRow("disk full mid-write") << "limit"
                                         << "konnte nicht geschrieben werden";
    // The folder path names a regular file, so no settings file can be created under it.
    QTest::newRow("folder is a file") << "file"
                                      << "konnte nicht geschrieben werden";
    // The folder loses its write permission while the write runs.
    QTest::newRow("folder without rights") << "rights"
                                           << "Keine Schreibberechtigung";
}

void TestSettingsStore::failedWriteKeepsOldFile() {
    QFETCH(QString, how);
    QFETCH(QString, expectedText);
    TestEnvironment env;
    QString file = env.machineSettingsFile();
    // setLocations moves the machine file under a path whose parent is a regular file, so before
    // stays empty.
    if (how == "file") {
        writeFile(env.rootFolder() + "/blockiert", "kein Ordner");
        file = env.rootFolder() + "/blockiert/Orbenta.json";
        SettingsStore::setLocations(file, env.userSettingsFile());
    } else {
        // A known value is written first so that the checks can see it survive the failed write.
        SettingsStore(Scope::Machine).writeString(OrbentaKey, "DBPath", "/alt/");
    }
    const QByteArray before = fileContent(file);
    const QString folder = QFileInfo(file).absolutePath();

    const auto check = [&] {
        SettingsStore store(Scope::Machine);
        // 200000 characters, far more than the limit of before.size() + 100 bytes allows.
        const QString big(200000, QLatin1Char('x'));
        try {
            if (how == "limit") {
                // The limit exists only inside this block and is lifted before the checks below.
                FileSizeLimit limit(before.size() + 100);
                store.writeString(OrbentaKey, "DBPath", big);
            } else if (how == "rights") {
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
                const auto restore = qScopeGuard([&] {
                    QFile::setPermissions(folder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                });
                store.writeString(OrbentaKey, "DBPath", big);
            } else {
                store.writeString(OrbentaKey, "DBPath", big);
            }
            QFAIL("the write did not fail");
        } catch (const SettingsError& e) {
            QVERIFY2(e.message().contains(expectedText), qPrintable(e.message()));
            // Every failure must carry both the specific reason and the general phrase that
            // nothing was saved.
            QVERIFY2(e.message().contains("Einstellungen wurden nicht gespeichert"),
                     qPrintable(e.message()));
        }

        // The old file must be unchanged byte for byte.
        QCOMPARE(fileContent(file), before);
        // Neither the store nor the folder keeps a trace of the failed write.
        QCOMPARE(store.readString(OrbentaKey, "DBPath"),
                 how == "file" ? std::nullopt : std::optional<QString>("/alt/"));
        // Hidden entries are listed as well, so a leftover temporary file would make this fail.
        if (how != "file")
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"Orbenta.json"});
    };
    // Runs without root rights so that the "rights" row takes effect.
    QVERIFY(OrbentaTest::runAsOrdinaryUser(env.rootFolder(), check));
}

void TestSettingsStore::batchWritesOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("completed") << "completed";
    QTest::newRow("nested") << "nested";
    QTest::newRow("thrown inside") << "thrown";
    QTest::newRow("file cannot be written") << "unwritable";
}

// The values of a batch reach the file together at its end, or none of them do.
void TestSettingsStore::batchWritesOnce() {
    QFETCH(QString, how);
    TestEnvironment env;
    SettingsStore(Scope::User).writeInteger(OrbentaKey, "left", 20);
    SettingsStore(Scope::User).writeInteger(OrbentaKey, "top", 20);

    // This store is built before WVHeight is written by another store.
    SettingsStore store(Scope::User);
    // Written meanwhile by another store: the batch starts from the file as it is then.
    SettingsStore(Scope::User).writeInteger(OrbentaKey, "WVHeight", 150);
    // start already contains WVHeight, and it is the content the batch must leave alone until it
    // ends.
    const QByteArray start = fileContent(env.userSettingsFile());
    bool failed = false;
    try {
        // Held in an optional so only the "unwritable" row sets a limit. It is destroyed while the
        // exception unwinds, before the catch runs.
        std::optional<FileSizeLimit> full;
        if (how == "unwritable")
            full.emplace(start.size() + 100);
        // The writes made inside the callable are held in memory and saved together when the
        // outermost batch returns.
        store.batch([&] {
            store.writeInteger(OrbentaKey, "LEFT", 60);
            // A nested batch must not save at its own end; only the outer one writes.
            if (how == "nested")
                store.batch([&] { store.writeInteger(OrbentaKey, "WIDTH", 900); });
            else
                store.writeInteger(OrbentaKey, "WIDTH", 900);
            // Nothing is on disk before the batch ends.
            QCOMPARE(fileContent(env.userSettingsFile()), start);
            // Reads inside the batch already see its pending values.
            QCOMPARE(store.readInteger(OrbentaKey, "left"), 60);
            // The exception leaves the callable, passes out of batch, and nothing is saved.
            if (how == "thrown")
                throw SettingsError("abgebrochen");
            // The large value makes the single save at the end exceed the size limit.
            if (how == "unwritable")
                store.writeString(OrbentaKey, "Notiz", QString(200000, QLatin1Char('x')));
        });
    } catch (const SettingsError&) {
        failed = true;
    }
    // Only the thrown and unwritable rows are expected to fail.
    QCOMPARE(failed, how == "thrown" || how == "unwritable");

    const SettingsStore fresh(Scope::User);
    if (failed) {
        // After a failure the file still holds exactly the bytes from before the batch.
        QCOMPARE(fileContent(env.userSettingsFile()), start);
        QCOMPARE(store.readInteger(OrbentaKey, "left"), 20); // dropped from memory too
        QCOMPARE(store.readInteger(OrbentaKey, "width"), std::nullopt);
    } else {
        QCOMPARE(fresh.readInteger(OrbentaKey, "left"), 60);
        QCOMPARE(fresh.readInteger(OrbentaKey, "width"), 900);
        QCOMPARE(fresh.readInteger(OrbentaKey, "top"), 20);
        // WVHeight was written after the store was built, yet it survives, so the batch saved on
        // top of the file as it was then.
        QCOMPARE(fresh.readInteger(OrbentaKey, "WVHeight"), 150);
    }
}

// The machine scope is read from the first system configuration folder that holds the file;
// a new value goes into the first folder. Relative folders do not count; without any folder
// it is /etc/xdg.
void TestSettingsStore::machineScopeFollowsXdgConfigDirs_data() {
    // An entry of "-" leaves the variable unset. holding lists the folders that get a file,
    // readFrom is empty when no listed folder holds one, and writeTo is the folder expected for
    // writing.
    QTest::addColumn<QString>("dirs"); // folders of the test as "a", "b", "c"
    QTest::addColumn<QStringList>("holding");
    QTest::addColumn<QString>("readFrom");
    QTest::addColumn<QString>("writeTo");
    QTest::newRow("first holds it") << "a:b" << QStringList{"a", "b"} << "a"
                                    << "a";
    QTest::newRow("only second holds it") << "a:b:c" << QStringList{"b", "c"} << "b"
                                          << "a";
    QTest::newRow("none holds it") << "a:b" << QStringList{} << ""
                                   << "a";
    // The relative entry and the empty one are skipped, so "b" comes first for writing, while only
    // "a" holds a file.
    QTest::newRow("relative and empty folders left out")
        << "relativ/xdg::b:a" << QStringList{"a"} << "a"
        << "b";
    // "a" holds a file but is not listed, so nothing is read from it, and writing falls back to
    // /etc/xdg.
    QTest::newRow("unset") << "-" << QStringList{"a"} << ""
                           << "/etc/xdg";
    QTest::newRow("empty") << "" << QStringList{"a"} << ""
                           << "/etc/xdg";
}

void TestSettingsStore::machineScopeFollowsXdgConfigDirs() {
    QFETCH(QString, dirs);
    QFETCH(QStringList, holding);
    QFETCH(QString, readFrom);
    QFETCH(QString, writeTo);
    TestEnvironment env;
    const QString root = env.rootFolder() + "/xdg";
    // Absolute names such as "/etc/xdg" are kept as they are; other names are placed under the
    // test's xdg folder.
    const auto folder = [&](const QString& name) {
        return name.startsWith('/') ? name : root + '/' + name;
    };
    // Each file's DBPath names its folder, so "b" gives "/b/", and the value read shows which file
    // was used.
    for (const QString& name : holding)
        writeFile(
            folder(name) + "/Selvaner/Orbenta.json",
            QString(R"({"SOFTWARE\\Selvaner\\Orbenta": {"DBPath": "/%1/"}})").arg(name).toUtf8());
    QStringList list;
    // Empty and relative entries pass through unchanged, so the variable receives them as given; a
    // dirs value of "" sets the variable to an empty string.
    for (const QString& name : dirs.split(':'))
        list << (name.isEmpty() || name.startsWith("relativ") ? name : folder(name));

    const QByteArray old = qgetenv("XDG_CONFIG_DIRS");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
    // The guard puts the variable back afterwards, and it tells an unset variable apart from an
    // empty one.
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_CONFIG_DIRS", old);
        else
            qunsetenv("XDG_CONFIG_DIRS");
    });
    if (dirs == "-")
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(list.join(':')));
    // An empty machine path makes the store use its standard lookup through XDG_CONFIG_DIRS.
    SettingsStore::setLocations(QString(), env.userSettingsFile()); // the standard machine file

    QCOMPARE(SettingsStore::machineTargetFile(), folder(writeTo) + "/Selvaner/Orbenta.json");
    if (readFrom.isEmpty()) {
        // The real /etc/xdg may hold a file, so the key is not checked in that case.
        if (writeTo != "/etc/xdg")
            QVERIFY(!SettingsStore(Scope::Machine).keyExists(OrbentaKey));
        // When no listed folder holds a file, reading and writing use the same path.
        QCOMPARE(SettingsStore::machineFile(), SettingsStore::machineTargetFile());
    } else {
        QCOMPARE(SettingsStore::machineFile(), folder(readFrom) + "/Selvaner/Orbenta.json");
        QCOMPARE(SettingsStore(Scope::Machine).readString(OrbentaKey, "DBPath"),
                 "/" + readFrom + "/");
    }
}

ORBENTA_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
