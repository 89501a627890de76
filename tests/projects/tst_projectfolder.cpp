/*
 * Tests how a project number and its key become a folder name and path, and checks that creating
 * project folders never reaches outside the database folder. Links that lead outside are refused
 * with an error, and the documents root is chosen from the database path and the DocPath setting.
 * snapshot records every entry below the test's root folder, so a test can show that nothing
 * outside the expected spot was created, removed or touched. errorOf turns a thrown OrbentaError
 * into its message, so refusals can be compared as plain strings.
 */
#include "platform/orbentaerror.h"
#include "projects/projectfolder.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Every entry below a folder, but those of `skipped`, with kind, size and modification time.
QStringList snapshot(const QString& folder, const QString& skipped = QString()) {
    QStringList entries;
    // Hidden and System are included so that hidden entries and special entries, such as a link
    // whose target is missing, also show up in the snapshot.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Appending '/' before the prefix test skips the folder itself as well as its contents.
        // With skipped ".../Orbenta Daten/", the entry ".../Orbenta Daten" becomes ".../Orbenta
        // Daten/" and is skipped, while a sibling ".../Orbenta Daten2/" does not match. This
        // relies on skipped ending in a separator.
        if (!skipped.isEmpty() && (info.filePath() + '/').startsWith(skipped))
            continue;
        // Path, kind, size and modification time in milliseconds together make any created,
        // removed, written or touched entry change its line.
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(info.filePath(), info.isSymLink() ? "link"
                                             : info.isDir()   ? "dir"
                                                              : "file")
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorting makes two snapshots comparable whatever order the iterator visits entries in.
    entries.sort();
    return entries;
}

// Returns the message of an OrbentaError that call throws, or an empty string when call returns
// normally; other exceptions pass through. An empty result therefore means the call succeeded.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const OrbentaError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class ProjectFolderTest : public QObject {
    Q_OBJECT

private slots:
    void folderNames_data();
    void folderNames();
    void hostileNumbersStayInside_data();
    void hostileNumbersStayInside();
    void emptyDatabaseFolderIsTheCurrentFolder();
    void links_data();
    void links();
    void linkedDatabaseFolderAndFileInTheWay();
    void documentsRoot_data();
    void documentsRoot();
};

// Each row gives a number, the project key nr and the folder name expected for them.
void ProjectFolderTest::folderNames_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("nr");
    QTest::addColumn<QString>("folder");
    // Ordinary numbers name their folder exactly as typed.
    QTest::newRow("year and counter") << "P2026-001" << 3 << "P2026-001";
    QTest::newRow("letter and number") << "A-17" << 3 << "A-17";
    QTest::newRow("year and month") << "2024-03" << 3 << "2024-03";
    QTest::newRow("blanks and umlauts") << "Umbau Bäckerei Müller" << 3 << "Umbau Bäckerei Müller";
    QTest::newRow("three points") << "..." << 3 << "...";
    QTest::newRow("point first") << ".intern" << 3 << ".intern";
    QTest::newRow("percent inside") << "Rabatt 10%" << 3 << "Rabatt 10%";
    // An empty number falls back to the key, so key 5 gives the folder "5".
    QTest::newRow("empty: the key") << "" << 5 << "5";
    // Numbers that would lead elsewhere get a name of their own, marked by a leading "%".
    QTest::newRow("point") << "." << 3 << "%.";
    QTest::newRow("two points") << ".." << 3 << "%..";
    QTest::newRow("up") << "../escape-up" << 3 << "%..%2Fescape-up";
    QTest::newRow("down and up") << "a/../../escape-mid" << 3 << "%a%2F..%2F..%2Fescape-mid";
    QTest::newRow("absolute") << "/etc/orbenta" << 3 << "%%2Fetc%2Forbenta";
    QTest::newRow("slash alone") << "/" << 3 << "%%2F";
    QTest::newRow("empty component") << "a//b" << 3 << "%a%2F%2Fb";
    QTest::newRow("trailing slash") << "A-17/" << 3 << "%A-17%2F";
    QTest::newRow("backslash") << "..\\..\\win" << 3 << "%..%5C..%5Cwin";
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << 3 << "%a%00b";
    // A leading "%" is encoded too, so no ordinary number ever meets a mapped one.
    QTest::newRow("percent first") << "%..%2Fescape-up" << 3 << "%%25..%252Fescape-up";
}

void ProjectFolderTest::folderNames() {
    QFETCH(QString, number);
    QFETCH(int, nr);
    QFETCH(QString, folder);
    QCOMPARE(ProjectFolder::name(number, nr), folder);
    // path joins the root and name with exactly one separator, whether or not the root ends in
    // one.
    QCOMPARE(ProjectFolder::path("/srv/Orbenta Daten/", number, nr),
             "/srv/Orbenta Daten/" + folder);
    // The same project always finds the same folder, with or without the trailing separator.
    QCOMPARE(ProjectFolder::path("/srv/Orbenta Daten", number, nr), "/srv/Orbenta Daten/" + folder);
}

// "<root>" is replaced by the test's root folder at run time, because an absolute path into the
// temporary tree is known only then.
void ProjectFolderTest::hostileNumbersStayInside_data() {
    QTest::addColumn<QString>("number");
    QTest::newRow("point") << ".";
    QTest::newRow("two points") << "..";
    QTest::newRow("up") << "../escape-up";
    QTest::newRow("down and up") << "a/../../escape-mid";
    QTest::newRow("absolute") << "<root>/absolut";
    QTest::newRow("empty component") << "a//b";
    QTest::newRow("backslash") << "..\\escape-win";
    // The explicit length 5 keeps the NUL and the "/x" after it as part of the string.
    QTest::newRow("NUL") << QString::fromUtf16(u"..\0/x", 5);
}

void ProjectFolderTest::hostileNumbersStayInside() {
    QFETCH(QString, number);
    TestEnvironment env;
    number.replace("<root>", env.rootFolder());
    const QString database = env.databaseFolder();
    // A file beside the database folder gives the outside snapshot something that must stay
    // unchanged.
    QFile neighbour(env.rootFolder() + "/nachbar.txt");
    QVERIFY(neighbour.open(QIODevice::WriteOnly));
    neighbour.write("bleibt");
    neighbour.close();
    // Taken before create, and without the database folder, so only changes outside it are
    // compared.
    const QStringList outside = snapshot(env.rootFolder(), database);

    const QString folder = ProjectFolder::create(database, number, 7);

    // The database folder ends in a separator, so the result is simply its path followed by the
    // mapped name.
    QCOMPARE(folder, database + ProjectFolder::name(number, 7));
    QVERIFY(QFileInfo(folder).isDir());
    // Exactly one new entry appears. No intermediate folder such as "a" or ".." is made for
    // numbers with separators.
    QCOMPARE(QDir(database).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{ProjectFolder::name(number, 7)});
    QCOMPARE(snapshot(env.rootFolder(), database), outside);
    // The same project finds the same folder again.
    QCOMPARE(ProjectFolder::create(database, number, 7), folder);
}

void ProjectFolderTest::emptyDatabaseFolderIsTheCurrentFolder() {
    TestEnvironment env;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(env.databaseFolder()));
    const QString folder = ProjectFolder::create(QString(), "..", 1);
    // The previous current folder is restored before any check, so a failing check cannot leave
    // later tests running in the temporary folder.
    QDir::setCurrent(previous);
    // cleanPath drops the trailing separator, so the expected path is the database folder, "/",
    // then the mapped name "%..".
    QCOMPARE(folder, QDir::cleanPath(env.databaseFolder()) + "/%..");
    QVERIFY(QFileInfo(folder).isDir());
}

void ProjectFolderTest::links_data() {
    QTest::addColumn<QString>("target"); // relative to the test's root folder
    QTest::addColumn<bool>("allowed");
    QTest::newRow("to a folder outside") << "draussen" << false;
    QTest::newRow("to nowhere outside") << "draussen/fehlt" << false;
    // A link to the database folder itself is refused: it is not a folder inside it. "." below
    // means the root folder, the one above the database folder.
    QTest::newRow("to the database folder itself") << "Orbenta Daten" << false;
    QTest::newRow("to the folder above") << "." << false;
    QTest::newRow("to another folder inside") << "Orbenta Daten/Ablage" << true;
}

// A project folder that is a link is used only while it leads to a folder inside.
void ProjectFolderTest::links() {
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    TestEnvironment env;
    const QString database = env.databaseFolder();
    QVERIFY(QDir().mkpath(env.rootFolder() + "/draussen"));
    QVERIFY(QDir().mkpath(database + "Ablage"));
    // The project folder "A-17" is made a link to the row's target before create runs.
    QVERIFY(QFile::link(env.rootFolder() + '/' + target, database + "A-17"));
    const QStringList before = snapshot(env.rootFolder());

    const QString error = errorOf([&] { ProjectFolder::create(database, "A-17", 1); });
    QCOMPARE(error.isEmpty(), allowed);
    if (!allowed) {
        // The message quotes the database folder twice: first as given (with separator) in front
        // of "A-17", then cleaned.
        QCOMPARE(error, QStringLiteral("Der Dokumentenordner »%1A-17« liegt nicht im "
                                       "Datenbankordner »%2«; er wird nicht verwendet.")
                            .arg(database, QDir::cleanPath(database)));
        // checkedPath refuses the same link with the same message.
        QCOMPARE(errorOf([&] { ProjectFolder::checkedPath(database, "A-17", 1); }), error);
    }
    // Nothing below the root changes, whether the link is refused or used.
    QCOMPARE(snapshot(env.rootFolder()), before);
}

// The database folder reached through a link is its own inside; a file is no folder.
void ProjectFolderTest::linkedDatabaseFolderAndFileInTheWay() {
    TestEnvironment env;
    const QString linked = env.rootFolder() + "/Verknüpfung/";
    // The link is made without the trailing separator, via cleanPath, while create gets the
    // spelling with it.
    QVERIFY(QFile::link(QDir::cleanPath(env.databaseFolder()), QDir::cleanPath(linked)));
    // The returned path keeps the spelling through the link rather than the resolved database
    // folder.
    QCOMPARE(ProjectFolder::create(linked, "A-17", 1), linked + "A-17");
    QVERIFY(QFileInfo(env.databaseFolder() + "A-17").isDir());

    // An empty file that has the same name as the number's folder.
    QFile file(env.databaseFolder() + "ORBTData.mdb");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(errorOf([&] { ProjectFolder::create(env.databaseFolder(), "ORBTData.mdb", 1); }),
             QStringLiteral("»%1ORBTData.mdb« ist kein Ordner; dort kann kein Dokumentenordner "
                            "liegen.")
                 .arg(env.databaseFolder()));
    // The file is still empty, so create neither replaced it nor wrote to it.
    QCOMPARE(QFileInfo(file.fileName()).size(), 0);
}

// root is the expected documents root, and none marks rows where no root is found.
void ProjectFolderTest::documentsRoot_data() {
    QTest::addColumn<QString>("dbPath");
    QTest::addColumn<QString>("docPath");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("none");
    const QString server = "postgresql://anna@db.example/orbenta?sslmode=require";
    // With a file database, the database folder is the root and DocPath is not used.
    QTest::newRow("file: the database folder") << "/srv/Orbenta Daten/"
                                               << "/srv/Dokumente"
                                               << "/srv/Orbenta Daten/" << false;
    QTest::newRow("file: the current folder") << ""
                                              << ""
                                              << "" << false;
    // With a server connection, DocPath is the root, with a separator appended if missing.
    QTest::newRow("server: DocPath") << server << "/srv/Dokumente"
                                     << "/srv/Dokumente/" << false;
    QTest::newRow("server: DocPath with /") << server << "/srv/Dokumente/"
                                            << "/srv/Dokumente/" << false;
    QTest::newRow("server without DocPath") << server << ""
                                            << "" << true;
    // A DocPath of blanks only counts as no DocPath.
    QTest::newRow("server, DocPath blank") << server << "  "
                                           << "" << true;
}

void ProjectFolderTest::documentsRoot() {
    QFETCH(QString, dbPath);
    QFETCH(QString, docPath);
    QFETCH(QString, root);
    QFETCH(bool, none);
    const std::optional<QString> found = ProjectFolder::documentsRoot(dbPath, docPath);
    QCOMPARE(!found.has_value(), none);
    if (found)
        QCOMPARE(*found, root);
}

ORBENTA_TEST_MAIN(ProjectFolderTest)
#include "tst_projectfolder.moc"
