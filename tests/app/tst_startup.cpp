/*
 * Starts the program in a test environment and checks what its startup and closing do. This covers
 * window geometry read from and written back to user settings, and finding the database in a
 * folder or on a server. It also covers the boxes and choices shown when the database is missing,
 * unreadable, too new, unreachable or protected by a password. The options row, document folders,
 * backup, minimum height, database change and help follow. Each test builds a TestEnvironment,
 * writes the fixture and stored paths it needs, and then constructs RunningProgram, which runs
 * startup before the window is shown. FILE_ONLY and SERVER_ONLY split the cases between the file
 * run and the server run of the same test program.
 */
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "backup/backupdialog.h"
#include "backup/backupservice.h"
#include "backup/backupsettings.h"
#include "data/dataset.h"
#include "data/pgengine.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "lists/listgrid.h"
#include "projects/projecteditor.h"
#include "projects/projectfilespage.h"
#include "projects/projectlist.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <optional>

using Kind = MessageDialogs::Kind;

// Registers the list of optional strings so that password_data can use it as a QTest column type.
Q_DECLARE_METATYPE(QList<std::optional<QString>>)

// Cases of one engine only; the other run of this program skips them.
#define FILE_ONLY()                                                                                \
    if (TestServer::enabled())                                                                     \
    QSKIP("a database file's case")
#define SERVER_ONLY()                                                                              \
    if (!TestServer::enabled())                                                                    \
    QSKIP("a server's case")

namespace {

// The exact title and text of the error box that startup shows when the stored path holds no
// database.
const QString MissingTitle = QStringLiteral("Falscher Datenbankpfad!");
const QString MissingText = QStringLiteral(
    "Der Datenbankpfad stimmt nicht!\nBitte wählen Sie den Datenbankpfad aus.\n\nWICHTIG: Diese "
    "Änderungen können nur mit Administrationsrechten durchgeführt werden, ansonsten werden die "
    "Änderungen nicht gespeichert.");

// An empty result means the value is not stored, and comparing it with any number then fails.
std::optional<int> stored(const char* name) {
    return SettingsStore(SettingsStore::Scope::User)
        .readInteger(OrbentaKey, QString::fromLatin1(name));
}

void storeGeometry(int left, int top, int width, int height) {
    SettingsStore user(SettingsStore::Scope::User);
    user.writeInteger(OrbentaKey, QStringLiteral("left"), left);
    user.writeInteger(OrbentaKey, QStringLiteral("top"), top);
    user.writeInteger(OrbentaKey, QStringLiteral("width"), width);
    user.writeInteger(OrbentaKey, QStringLiteral("height"), height);
}

// Names are lower-cased and sorted, so the comparison ignores letter case and write order; the
// data rows store names such as TOP, Width and WVHeight in mixed case.
QStringList storedNames() {
    QStringList names = SettingsStore(SettingsStore::Scope::User).valueNames(OrbentaKey);
    for (QString& name : names)
        name = name.toLower();
    names.sort();
    return names;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void geometryFromSettings_data();
    void geometryFromSettings();
    void geometryRoundTrip();
    void closingMaximisedKeepsNormalGeometry();
    void databaseFolder_data();
    void databaseFolder();
    void emptyDbPathUsesCurrentFolder();
    void missingDatabaseCancelled();
    void missingDatabasePicked();
    void connectionError();
    void newerDatabaseRefused();
    void serverAway_data();
    void serverAway();
    void password_data();
    void password();
    void documentsOnServer_data();
    void documentsOnServer();
    void backupOnServer();
    void options_data();
    void options();
    void minimumHeightAfterFirstShowing();
    void lowStoredHeightStandsUntilResized();
    void changeDatabaseFolder_data();
    void changeDatabaseFolder();
    void help_data();
    void help();
};

void StartupTest::geometryFromSettings_data() {
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<int>("wvHeight");

    // With nothing usable stored, the tests expect a frame of 848 by 461 at 20,20 and a panel
    // height of 150. Each stored value replaces only its own part of that frame.
    QTest::newRow("nothing stored") << QVariantMap() << QRect(20, 20, 848, 461) << false << 150;
    QTest::newRow("each value on its own")
        << QVariantMap{{QStringLiteral("TOP"), 5}, {QStringLiteral("Width"), 1000}}
        << QRect(20, 5, 1000, 461) << false << 150;
    // A left stored as text is ignored, while the height given as a number still applies.
    QTest::newRow("text instead of a number")
        << QVariantMap{{QStringLiteral("left"), QStringLiteral("300")},
                       {QStringLiteral("height"), 700}}
        << QRect(20, 20, 848, 700) << false << 150;
    QTest::newRow("all stored") << QVariantMap{{QStringLiteral("LEFT"), 100},
                                               {QStringLiteral("TOP"), 80},
                                               {QStringLiteral("WIDTH"), 900},
                                               {QStringLiteral("HEIGHT"), 700},
                                               {QStringLiteral("WVHeight"), 220},
                                               {QStringLiteral("MAX"), 0}}
                                << QRect(100, 80, 900, 700) << false << 220;
    QTest::newRow("maximised") << QVariantMap{{QStringLiteral("max"), 1},
                                              {QStringLiteral("height"), 700}}
                               << QRect(20, 20, 848, 700) << true << 150;
    // Only max equal to 1 maximises, so 2 leaves the default frame.
    QTest::newRow("max other than 1")
        << QVariantMap{{QStringLiteral("max"), 2}} << QRect(20, 20, 848, 461) << false << 150;
}

// What creation applies, before the window is shown.
void StartupTest::geometryFromSettings() {
    QFETCH(QVariantMap, settings);
    QFETCH(QRect, frame);
    QFETCH(bool, maximised);
    QFETCH(int, wvHeight);
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    SettingsStore user(SettingsStore::Scope::User);
    // String values are written as strings, so the text row really stores text and not a number.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            user.writeString(OrbentaKey, it.key(), it.value().toString());
        else
            user.writeInteger(OrbentaKey, it.key(), it.value().toInt());
    }

    RunningProgram program(env);
    TTMSForm1& window = program.window();
    QCOMPARE(window.windowState().testFlag(Qt::WindowMaximized), maximised);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orbenta"));
    QVERIFY(env.dialogs().shown().isEmpty());
    // A maximised window's frame is not the stored rectangle, so for that row the frame check
    // waits until showNormal.
    if (!maximised) {
        QCOMPARE(window.frameGeometry(), frame);
    } else {
        // Maximised over the stored normal geometry, which a restore brings back.
        QVERIFY(program.show());
        QTRY_VERIFY(window.isMaximized());
        window.showNormal();
        QTRY_COMPARE(window.frameGeometry(), frame);
    }

    // The follow-up panel's height goes back as it came, even while the panel is hidden.
    QVERIFY(program.show());
    window.close();
    QCOMPARE(stored("WVHeight"), wvHeight);
}

// The numbers stored are the outer frame: a run that changes nothing gives them back.
void StartupTest::geometryRoundTrip() {
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    storeGeometry(100, 80, 900, 700);
    // The first run proves the stored values are applied. The second run proves that what the
    // first wrote back on close gives the same frame again.
    for (int run = 0; run < 2; ++run) {
        RunningProgram program(env);
        QVERIFY(program.show());
        QTRY_COMPARE(program.window().frameGeometry(), QRect(100, 80, 900, 700));
        program.window().close();
        QCOMPARE(stored("left"), 100);
        QCOMPARE(stored("top"), 80);
        QCOMPARE(stored("width"), 900);
        QCOMPARE(stored("height"), 700);
        QCOMPARE(stored("max"), 0);
    }
}

void StartupTest::closingMaximisedKeepsNormalGeometry() {
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    storeGeometry(100, 80, 900, 700);
    // WVHeight is stored as well, so it is among the names captured before the run and must
    // survive a maximised close unchanged.
    SettingsStore(SettingsStore::Scope::User)
        .writeInteger(OrbentaKey, QStringLiteral("WVHeight"), 180);
    const QStringList before = storedNames();
    {
        // The block ends the program, and so its closing steps, before the settings are read back.
        RunningProgram program(env);
        QVERIFY(program.show());
        program.window().showMaximized();
        QTRY_VERIFY(program.window().isMaximized());
        program.window().close();
    }
    // Only max was added; the normal geometry stays as it was.
    QStringList expected = QStringList(before) << QStringLiteral("max");
    expected.sort();
    QCOMPARE(storedNames(), expected);
    QCOMPARE(stored("max"), 1);
    QCOMPARE(stored("left"), 100);
    QCOMPARE(stored("height"), 700);
    QCOMPARE(stored("WVHeight"), 180);

    // The next run starts maximised and still restores to the stored normal frame.
    RunningProgram next(env);
    QVERIFY(next.show());
    QTRY_VERIFY(next.window().isMaximized());
    next.window().showNormal();
    QTRY_COMPARE(next.window().frameGeometry(), QRect(100, 80, 900, 700));
}

void StartupTest::databaseFolder_data() {
    QTest::addColumn<bool>("trailingSlash");
    QTest::newRow("with /") << true;
    QTest::newRow("without /") << false;
}

void StartupTest::databaseFolder() {
    FILE_ONLY();
    QFETCH(bool, trailingSlash);
    TestEnvironment env;
    writeFixture(env);
    QString folder = env.databaseFolder();
    // chop(1) drops the trailing slash that databaseFolder() carries, so both forms of the stored
    // path are tried and must resolve to the same file.
    if (!trailingSlash)
        folder.chop(1);
    storeDbPath(folder);

    RunningProgram program(env);
    QCOMPARE(program.window().databaseFile(), env.databaseFile());
    QVERIFY(program.show());
    QVERIFY(env.dialogs().shown().isEmpty());
    QVERIFY(program.dm().ADOConnection1.connected());
    // The active projects; the archived one stays out.
    QCOMPARE(program.dm().Projekte.recordCount(), 2);
    // Focus starts in the project list's grid.
    QCOMPARE(QApplication::focusWidget(), program.window().projectList()->grid());
}

void StartupTest::emptyDbPathUsesCurrentFolder() {
    FILE_ONLY();
    TestEnvironment env;
    writeFixture(env);
    const QString previous = QDir::currentPath();
    // The current folder becomes the database folder, so the relative name ORBTData.mdb resolves
    // there. The block ends the program before the previous folder is put back.
    QVERIFY(QDir::setCurrent(env.databaseFolder()));
    {
        RunningProgram program(env);
        QCOMPARE(program.window().databaseFile(), QStringLiteral("ORBTData.mdb"));
        QVERIFY(program.show());
        QVERIFY(env.dialogs().shown().isEmpty());
        QVERIFY(env.fileDialogs().requests().isEmpty());
        QCOMPARE(program.dm().Projekte.recordCount(), 2);
    }
    QDir::setCurrent(previous);
}

void StartupTest::missingDatabaseCancelled() {
    TestEnvironment env;
    storeDbPath(env.databaseFolder()); // no database in it
    // A null QString scripts the file dialog as cancelled.
    env.fileDialogs().scriptResults({QString()});

    RunningProgram program(env);
    QCOMPARE(env.dialogs().shown().size(), 1);
    const MessageDialogs::Shown shown = env.dialogs().shown().first();
    QCOMPARE(shown.kind, Kind::Error);
    QCOMPARE(shown.title, MissingTitle);
    QCOMPARE(shown.text, MissingText);
    QCOMPARE(env.fileDialogs().requests().size(), 1);
    QCOMPARE(env.fileDialogs().requests().first().filter,
             QStringLiteral("Orbenta Datenbank|ORBTData.mdb"));
    // The picker opens in the program folder.
    QCOMPARE(env.fileDialogs().requests().first().initialFolder, program.programFolder());

    // After the cancel, showing the window leads to it closing again, while the application still
    // quits on its last window.
    program.window().show();
    QTRY_VERIFY(!program.window().isVisible());
    QVERIFY(QApplication::quitOnLastWindowClosed());
    // No further message, no connection, no minimum height; the geometry is saved.
    QCOMPARE(env.dialogs().shown().size(), 1);
    QVERIFY(!program.dm().ADOConnection1.connected());
    // Resizing to 300 is kept, so no minimum height was set on this path. The stored width shows
    // that the geometry was written on close.
    program.window().resize(848, 300);
    QCOMPARE(program.window().height(), 300);
    QVERIFY(env.shell().startedPrograms().isEmpty());
    QCOMPARE(stored("width"), 848);
}

void StartupTest::missingDatabasePicked() {
    FILE_ONLY();
    TestEnvironment env;
    writeFixture(env);
    // A folder under the root without a database. The file dialog then returns the real database
    // file.
    storeDbPath(env.rootFolder() + QStringLiteral("/leer/"));
    env.fileDialogs().scriptResults({env.databaseFile()});

    RunningProgram program(env);
    QCOMPARE(env.shell().startedPrograms().size(), 1);
    const RecordingShell::StartedProgram started = env.shell().startedPrograms().first();
    // The picked folder is handed to a separate dbpath program in the program folder, with the
    // settings key and the folder joined into one argument string.
    QCOMPARE(started.program, program.programFolder() + QStringLiteral("dbpath"));
    QCOMPARE(started.arguments,
             QStringLiteral("Software\\Selvaner\\Orbenta ") + env.databaseFolder());
    QCOMPARE(started.workingFolder, program.programFolder());
    // The picked folder serves this run, whatever dbpath makes of it.
    QCOMPARE(program.window().databaseFolder(), env.databaseFolder());
    QVERIFY(program.show());
    // The only box is the missing path error; nothing more is shown after the pick.
    QCOMPARE(env.dialogs().shown().size(), 1);
    QCOMPARE(program.dm().Projekte.recordCount(), 2);
}

// The file is there but no database: the engine's text, and the window stays without data.
void StartupTest::connectionError() {
    TestEnvironment env;
    // 4096 bytes of x make a file that exists but is not a database. Opening it fails with the
    // engine's own text, which is only checked to be non-empty.
    QFile file(env.databaseFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    storeDbPath(env.databaseFolder());

    RunningProgram program(env);
    QVERIFY(program.show());
    QCOMPARE(env.dialogs().shown().size(), 1);
    QCOMPARE(env.dialogs().shown().first().kind, Kind::Error);
    QVERIFY(!env.dialogs().shown().first().text.isEmpty());
    QVERIFY(program.window().isVisible());
    QVERIFY(!program.dm().Projekte.active());
    QVERIFY(!program.dm().Typen.active());
    QVERIFY(!program.dm().Time.active());
    // Only the overview's tab stands, so no project page can be reached without data.
    PageToolBar* bar = program.window().AdvToolBarPager1();
    // Tab 0 is the overview, and every other tab up to PageCount is hidden.
    QVERIFY(bar->isTabVisible(0));
    for (int page = 1; page < PageToolBar::PageCount; ++page)
        QVERIFY(!bar->isTabVisible(page));
}

// A database made by a newer version of the program is not touched: the engine's text, and
// the window stays without data, on a file as on a server.
void StartupTest::newerDatabaseRefused() {
    TestEnvironment env;
    writeFixture(env);
    {
        // The schema version is raised on the server, or user_version is set on the file, so the
        // database claims a newer version. The connection closes at the end of the block, before
        // the program starts.
        Connection connection;
        connection.setConnectionString(env.connectionString());
        connection.open();
        connection.execute(TestServer::enabled()
                               ? QStringLiteral("UPDATE orbenta_schema SET version = version + 1")
                               : QStringLiteral("PRAGMA user_version=99"));
    }
    storeDatabase(env);
    // The message names the server by its display name, or the file by its full path.
    const QString name =
        TestServer::enabled() ? PgEngine::displayNameOf(env.dbPath()) : env.databaseFile();

    RunningProgram program(env);
    QVERIFY(program.show());
    QCOMPARE(env.dialogs().shown().size(), 1);
    QCOMPARE(env.dialogs().shown().first().kind, Kind::Message);
    QCOMPARE(env.dialogs().shown().first().title, QStringLiteral("Orbenta"));
    QCOMPARE(env.dialogs().shown().first().text,
             QStringLiteral("Die Datenbank »%1« stammt von einer neueren Orbenta-Version und kann "
                            "mit dieser Version nicht geöffnet werden.")
                 .arg(name));
    QVERIFY(program.window().isVisible());
    QVERIFY(!program.dm().ADOConnection1.connected());
    QVERIFY(!program.dm().Projekte.active());
}

void StartupTest::serverAway_data() {
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QString>("uriTail"); // added to the database's URI
    QTest::newRow("tried again once it is back") << true << QString();
    QTest::newRow("ended, password in the URI") << false << QStringLiteral("&password=Geheim7");
}

// A server that is away at the start is named with its reason; the user tries again or ends.
void StartupTest::serverAway() {
    SERVER_ONLY();
    QFETCH(bool, retry);
    QFETCH(QString, uriTail);
    TestEnvironment env;
    writeFixture(env);
    // The expected text is built from the URI without uriTail, so a password given in the URI must
    // not appear in the box.
    storeDbPath(env.dbPath() + uriTail);
    TestServer::stop();
    // The server is stopped before startup. With retry, the first choice retries while the server
    // is still down, and the second restarts it through its callback before retrying, which gives
    // exactly two boxes.
    if (retry) {
        env.dialogs().scriptChoice(QStringLiteral("Erneut versuchen"));
        env.dialogs().scriptChoice(QStringLiteral("Erneut versuchen"), [] { TestServer::start(); });
    } else {
        env.dialogs().scriptChoice(QStringLiteral("Beenden"));
    }

    RunningProgram program(env);
    program.window().show();
    // Started again in every row, so the following tests find the server running.
    TestServer::start();
    const QList<MessageDialogs::Shown> shown = env.dialogs().shown();
    QCOMPARE(shown.size(), retry ? 2 : 1);
    for (const MessageDialogs::Shown& box : shown) {
        QVERIFY2(box.kind == Kind::Choice, qPrintable(box.text));
        QCOMPARE(box.title, QStringLiteral("Datenbankserver nicht erreichbar"));
        QCOMPARE(box.text, QStringLiteral("Der Datenbankserver »%1« ist nicht erreichbar: Der "
                                          "Server läuft nicht.")
                               .arg(PgEngine::displayNameOf(env.dbPath())));
        QCOMPARE(box.buttons,
                 (QStringList{QStringLiteral("Erneut versuchen"), QStringLiteral("Beenden")}));
    }
    // No box was asked beyond the scripted choices.
    QCOMPARE(env.dialogs().unexpectedQuestions(), 0);
    if (retry) {
        QVERIFY(QTest::qWaitForWindowExposed(&program.window()));
        QVERIFY(program.dm().ADOConnection1.connected());
        QCOMPARE(program.dm().Projekte.recordCount(), 2);
        return;
    }
    // Ended through the closing steps: the window goes, its geometry is stored, nothing more.
    QTRY_VERIFY(!program.window().isVisible());
    QVERIFY(!program.dm().ADOConnection1.connected());
    QCOMPARE(env.dialogs().shown().size(), 1);
    QCOMPARE(stored("width"), 848);
}

void StartupTest::password_data() {
    QTest::addColumn<QList<std::optional<QString>>>("typed");
    QTest::addColumn<QStringList>("choices"); // the answers to the server's message
    QTest::addColumn<QString>("reason");      // the message's reason, if one is shown
    QTest::addColumn<bool>("opened");
    const QString password = QStringLiteral("Geheim 1");
    // Each row lists the passwords typed, in order, with nullopt for a cancelled prompt. It also
    // lists the choices made on the unreachable box that each failure brings up.
    QTest::newRow("right at once")
        << QList<std::optional<QString>>{password} << QStringList() << QString() << true;
    QTest::newRow("wrong, then right")
        << QList<std::optional<QString>>{QStringLiteral("falsch"), password}
        << QStringList{QStringLiteral("Erneut versuchen")}
        << QStringLiteral("Das Kennwort oder der Benutzername ist falsch.") << true;
    QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt}
                               << QStringList{QStringLiteral("Beenden")}
                               << QStringLiteral("Der Server verlangt ein Kennwort.") << false;
}

// A server that wants a password gets it from the user, asked once per start and kept nowhere.
void StartupTest::password() {
    SERVER_ONLY();
    QFETCH(QList<std::optional<QString>>, typed);
    QFETCH(QStringList, choices);
    QFETCH(QString, reason);
    QFETCH(bool, opened);
    TestEnvironment env;
    const QString uri = TestServer::newDatabaseWithPassword(QStringLiteral("Geheim 1"));
    storeDbPath(uri);
    env.passwordDialog().scriptAnswers(typed);
    for (const QString& choice : choices)
        env.dialogs().scriptChoice(choice);

    RunningProgram program(env);
    program.window().show();
    const QString server = PgEngine::displayNameOf(uri);
    // One password request per scripted answer, each with the same title and a label naming the
    // server.
    QCOMPARE(env.passwordDialog().requests().size(), typed.size());
    for (const PasswordDialog::Request& request : env.passwordDialog().requests()) {
        QCOMPARE(request.title, QStringLiteral("Anmeldung am Datenbankserver"));
        QCOMPARE(request.label, QStringLiteral("Kennwort für %1:").arg(server));
    }
    QCOMPARE(env.dialogs().shown().size(), choices.size());
    if (!reason.isEmpty())
        QCOMPARE(env.dialogs().shown().first().text,
                 QStringLiteral("Der Datenbankserver »%1« ist nicht erreichbar: %2")
                     .arg(server, reason));
    QCOMPARE(program.dm().ADOConnection1.connected(), opened);
    if (!opened) {
        QTRY_VERIFY(!program.window().isVisible());
        return;
    }
    // A fresh database behind a password holds no projects.
    QCOMPARE(program.dm().Projekte.recordCount(), 0);
    // Another connection of the same run is not asked again.
    Connection other;
    other.setConnectionString(uri);
    other.open();
    QCOMPARE(env.passwordDialog().requests().size(), typed.size());
    // Nothing of it is stored.
    for (const QString& file : {env.machineSettingsFile(), env.userSettingsFile()}) {
        QFile settings(file);
        // A settings file that cannot be opened cannot hold the password, so it is skipped.
        if (settings.open(QIODevice::ReadOnly))
            QVERIFY(!settings.readAll().contains("Geheim"));
    }
}

void StartupTest::documentsOnServer_data() {
    QTest::addColumn<bool>("withDocPath");
    QTest::newRow("DocPath set") << true;
    QTest::newRow("no DocPath") << false;
}

// On a server the projects' documents folders lie in DocPath; without it nothing is created or
// removed on any disk, and the files page says why.
void StartupTest::documentsOnServer() {
    SERVER_ONLY();
    QFETCH(bool, withDocPath);
    StartedProgram s;
    s.keys = writeFixture(s.env);
    // The documents folder lies under the root but outside the database folder.
    const QString docs = s.env.rootFolder() + QStringLiteral("/Dokumente");
    storeDbPath(s.env.dbPath());
    if (withDocPath)
        SettingsStore(SettingsStore::Scope::Machine)
            .writeString(OrbentaKey, QStringLiteral("DocPath"), docs);
    // Constructed only after DocPath is written in machine scope, so startup already sees it.
    s.program = std::make_unique<RunningProgram>(s.env);
    QVERIFY(s.program->show());
    const QString web = docs + QStringLiteral("/P-100");
    // The database folder, where a file's documents would lie, gets nothing either way.
    const auto databaseFolderEntries = [&] {
        return QDir(s.env.databaseFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };

    s.window().navigation()->openAt(4);
    ProjectFilesPage* files = s.window().filesPage();
    auto* note = files->findChild<QLabel*>(QStringLiteral("noDocumentsRoot"));
    QVERIFY(note);
    // The note shows only without DocPath. With DocPath, the project's folder exists once the page
    // has been opened.
    QCOMPARE(note->isVisible(), !withDocPath);
    QCOMPARE(note->text(),
             QStringLiteral("Für die Serverdatenbank ist kein Dokumentenordner festgelegt."));
    QCOMPARE(files->rootFolder(), withDocPath ? web : QString());
    QCOMPARE(QFileInfo(web).isDir(), withDocPath);
    QVERIFY(databaseFolderEntries().isEmpty());
    QVERIFY(s.env.dialogs().shown().isEmpty());

    // "Datei hinzufügen" of the lists: without a folder for the files the user hears why.
    s.env.fileDialogs().scriptFileLists({QStringList()});
    files->Dateihinzufgen1Click();
    QCOMPARE(s.env.fileDialogs().requests().size(), withDocPath ? 1 : 0);
    if (!withDocPath) {
        QCOMPARE(s.env.dialogs().shown().size(), 1);
        QCOMPARE(s.env.dialogs().shown().first().text, note->text());
        s.env.dialogs().clearShown();
    }
    QVERIFY(databaseFolderEntries().isEmpty());

    // Deleting the project takes its folder in DocPath, and nothing anywhere without one.
    if (!withDocPath) {
        QVERIFY(QDir().mkpath(web));
        QVERIFY(QFile(web + QStringLiteral("/bleibt.txt")).open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QFile(web + QStringLiteral("/geht.txt")).open(QIODevice::WriteOnly));
    }
    // Yes answers the delete confirmation, and the project count drops from 2 to 1.
    s.env.dialogs().scriptAnswers({MessageDialogs::Answer::Yes});
    s.window().BTN_PRDelClick();
    QCOMPARE(s.env.dialogs().unexpectedQuestions(), 0);
    QCOMPARE(s.dm().Projekte.recordCount(), 1);
    QCOMPARE(QFileInfo::exists(web + QStringLiteral("/bleibt.txt")), !withDocPath);
    QCOMPARE(QFileInfo::exists(web), !withDocPath);
    QVERIFY(databaseFolderEntries().isEmpty());
}

// The server's own backup applies: the dialog says so, offers neither copy nor restore, and no
// automatic copy is made.
void StartupTest::backupOnServer() {
    SERVER_ONLY();
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    RunningProgram program(env);
    BackupService* service = program.window().backupService();
    // Automatic backup is switched on with a target folder, so the folder's absence after showing
    // shows that no copy was made. processEvents first lets any queued work run.
    BackupSettings settings = service->settings();
    settings.automatic = true;
    settings.folder = env.rootFolder() + QStringLiteral("/Sicherungen");
    service->setSettings(settings);
    QVERIFY(program.show());
    QCoreApplication::processEvents();
    QVERIFY(!service->busy());
    QVERIFY(!QFileInfo::exists(settings.folder));

    program.window().AdvToolBarPager1()->Datensicherung1->trigger();
    BackupDialog* dialog = program.window().backupDialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QLabel* note = dialog->findChild<QLabel*>(QStringLiteral("LB_Server"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(),
             QStringLiteral("Die Datenbank liegt auf dem Datenbankserver %1. Sichern Sie sie mit "
                            "den Mitteln des Servers (z. B. pg_dump).")
                 .arg(PgEngine::displayNameOf(env.dbPath())));
    // Both the copy button and the restore button are disabled.
    for (const char* name : {"BTN_JetztSichern", "BTN_Wiederherstellen"})
        QVERIFY(!dialog->findChild<QPushButton*>(QLatin1String(name))->isEnabled());
    QVERIFY(env.dialogs().shown().isEmpty());
    dialog->close();
}

void StartupTest::options_data() {
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<int>("refresh");
    QTest::addColumn<int>("tabStop");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QColor>("background");

    // Without an options row, refresh, tab stop and scheme read 0 and the default background
    // stays. Scheme 9 is unknown and keeps that default as well.
    QTest::newRow("no row") << false << 0 << 0 << 0 << QColor(0xBF, 0xDB, 0xFF);
    QTest::newRow("olive, 2 minutes") << true << 2 << 3 << 5 << QColor(0xEA, 0xF0, 0xCF);
    QTest::newRow("black, no refresh") << true << 0 << 8 << 1 << QColor(0x3A, 0x3A, 0x3A);
    QTest::newRow("unknown scheme keeps the design look")
        << true << 1 << 2 << 9 << QColor(0xBF, 0xDB, 0xFF);
}

void StartupTest::options() {
    QFETCH(bool, withRow);
    QFETCH(int, refresh);
    QFETCH(int, tabStop);
    QFETCH(int, scheme);
    QFETCH(QColor, background);
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    if (withRow) {
        // A separate Tdm on the same connection string appends one options row before the program
        // starts.
        Tdm fill(env.rootFolder() + QLatin1Char('/'));
        fill.ADOConnection1.setConnectionString(env.connectionString());
        fill.ADOConnection1.open();
        fill.Optionen.open();
        fill.Optionen.append();
        fill.Optionen.fieldByName(QStringLiteral("ARefresh")).setAsInteger(refresh);
        fill.Optionen.fieldByName(QStringLiteral("Tabstop")).setAsInteger(tabStop);
        fill.Optionen.fieldByName(QStringLiteral("FarbSchema")).setAsInteger(scheme);
        fill.Optionen.post();
    }

    RunningProgram program(env);
    QVERIFY(program.show());
    TTMSForm1& window = program.window();
    QCOMPARE(window.refreshMinutes(), refresh);
    QCOMPARE(window.tabStop(), tabStop);
    QCOMPARE(window.colourScheme(), scheme);
    // The options table is closed again once it has been read.
    QVERIFY(!program.dm().Optionen.active());
    // Minutes become milliseconds, so a refresh of 2 expects an interval of 120000.
    QCOMPARE(window.Timer1()->isActive(), refresh != 0);
    if (refresh != 0)
        QCOMPARE(window.Timer1()->interval(), refresh * 60000);
    // The tab stop is the editor's; the main window's own memos keep 4.
    QCOMPARE(program.editor().findChild<BoundMemo*>(QStringLiteral("DBAdvMemo1"))->tabWidthChars(),
             tabStop);
    QCOMPARE(program.find<BoundMemo>(QStringLiteral("PN_PRBemerkungenMemo"))->tabWidthChars(), 4);
    QWidget* content = program.find(QStringLiteral("contentArea"));
    QVERIFY(content);
    // The colour is sampled two pixels inside the bottom-right corner of the content area's
    // rendering.
    QCOMPARE(content->grab().toImage().pixelColor(content->width() - 2, content->height() - 2),
             background);
}

void StartupTest::minimumHeightAfterFirstShowing() {
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    storeGeometry(20, 20, 848, 700);
    RunningProgram program(env);
    TTMSForm1& window = program.window();
    // Before the first showing, a resize to 300 is not limited.
    window.resize(848, 300);
    QCOMPARE(window.height(), 300);
    window.resize(848, 700);
    QVERIFY(program.show());
    QTRY_COMPARE(window.frameGeometry().height(), 700);
    // After the first showing, shrinking to 300 stops at a frame height of 610, while growing to
    // 800 is allowed.
    window.resize(window.width(), 300);
    QTRY_COMPARE(window.frameGeometry().height(), 610);
    window.resize(window.width(), 800);
    QTRY_COMPARE(window.height(), 800);
}

void StartupTest::lowStoredHeightStandsUntilResized() {
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    RunningProgram program(env);
    TTMSForm1& window = program.window();
    QVERIFY(program.show());
    // With nothing stored, the frame starts at 461, below 610, and keeps that height. Even a first
    // resize of 20 pixels upward brings the limit into force.
    QCOMPARE(window.frameGeometry().height(), 461);
    window.resize(window.width(), window.height() + 20);
    QTRY_COMPARE(window.frameGeometry().height(), 610);
    window.resize(window.width(), 800);
    QTRY_COMPARE(window.height(), 800);
}

void StartupTest::changeDatabaseFolder_data() {
    QTest::addColumn<QString>("pick"); // in the database folder's parent; empty: cancelled
    QTest::addColumn<bool>("restart");

    QTest::newRow("cancelled") << QString() << false;
    // Paths are relative to the parent of the database folder. A name that differs only in letter
    // case counts as another folder.
    QTest::newRow("same folder") << QStringLiteral("Orbenta Daten/ORBTData.mdb") << false;
    QTest::newRow("other letter case") << QStringLiteral("orbenta daten/ORBTData.mdb") << true;
    QTest::newRow("other folder") << QStringLiteral("Neu/ORBTData.mdb") << true;
}

void StartupTest::changeDatabaseFolder() {
    QFETCH(QString, pick);
    QFETCH(bool, restart);
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    const QString parent = env.rootFolder() + QLatin1Char('/');
    // An empty pick scripts a cancelled dialog.
    env.fileDialogs().scriptResults({pick.isEmpty() ? QString() : parent + pick});

    RunningProgram program(env);
    int ended = 0;
    program.window().setProgramEnd([&] { ++ended; });
    QVERIFY(program.show());
    program.window().AdvToolBarPager1()->PM_DBPFad->trigger();

    QCOMPARE(env.fileDialogs().requests().size(), 1);
    // From a server any folder picked is another database; the choice starts in the program
    // folder.
    const bool server = TestServer::enabled();
    if (server && !pick.isEmpty())
        restart = true;
    QCOMPARE(env.fileDialogs().requests().first().initialFolder,
             server ? program.programFolder() : env.databaseFolder());
    QCOMPARE(ended, restart ? 1 : 0);
    if (!restart) {
        QVERIFY(env.shell().startedPrograms().isEmpty());
        QVERIFY(env.dialogs().shown().isEmpty());
        return;
    }
    // The argument holds the picked file's folder with a trailing slash.
    const QString folder = QFileInfo(parent + pick).path() + QLatin1Char('/');
    QCOMPARE(env.shell().startedPrograms().size(), 1);
    QCOMPARE(env.shell().startedPrograms().first().arguments,
             QStringLiteral("Software\\Selvaner\\Orbenta ") + folder);
    QCOMPARE(env.dialogs().shown().size(), 1);
    QCOMPARE(env.dialogs().shown().first().kind, Kind::Error);
    QCOMPARE(env.dialogs().shown().first().title, QStringLiteral("Neustart erforderlich!"));
    QCOMPARE(env.dialogs().shown().first().text,
             QStringLiteral("Damit die Einstellungen wirksam werden muss das Programm neu "
                            "gestartet werden.\nDas Programm wird nun geschlossen!"));
    // The program ends without its closing steps: nothing of the window is stored.
    program.window().close();
    QVERIFY(storedNames().isEmpty());
}

void StartupTest::help_data() {
    QTest::addColumn<int>("key"); // 0: the button "?"
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("projectOpen");
    QTest::addColumn<QString>("opened"); // the chapter in the program folder's help/

    // Only the Ctrl+Shift+F1 row opens a project first, and it expects projekt.html; the other
    // rows expect uebersicht.html.
    QTest::newRow("button") << 0 << 0 << false << "uebersicht.html";
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << false << "uebersicht.html";
    QTest::newRow("Ctrl+Shift+F1 on a project page")
        << int(Qt::Key_F1) << int(Qt::ControlModifier | Qt::ShiftModifier) << true
        << "projekt.html";
    QTest::newRow("Alt+F1") << int(Qt::Key_F1) << int(Qt::AltModifier) << false
                            << "uebersicht.html";
}

void StartupTest::help() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, projectOpen);
    QFETCH(QString, opened);
    TestEnvironment env;
    writeFixture(env);
    storeDatabase(env);
    RunningProgram program(env);
    const QString manual = program.programFolder() + QStringLiteral("help/");
    // The help files are placed in the program folder before the window is shown.
    placeManual(program.programFolder());
    QVERIFY(program.show());
    if (projectOpen)
        program.window().projectList()->BTN_OpenPRClick();
    if (key == 0)
        program.window().AdvToolBarPager1()->AdvGlowButton9->click();
    else
        QTest::keyClick(program.window().windowHandle(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
    // Exactly one document is opened, and it is the chapter's full path.
    QCOMPARE(env.shell().openedDocuments(), QStringList{manual + opened});
    QVERIFY(env.dialogs().shown().isEmpty());
}

ORBENTA_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
