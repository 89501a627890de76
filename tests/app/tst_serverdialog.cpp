/*
 * Drives the server dialog against a live test server and checks what it shows, what its test
 * button reports and what OK does to the chosen database and to the stored path. Helpers split a
 * test server URI into the four typed fields, retype each line edit through key events, click
 * buttons found by object name, and read the server back either through the data layer or through
 * libpq alone. databaseOf builds a database of a named kind, which each data-driven test then
 * types into the dialog. Message and password dialogs are answered by scripts in the test
 * environment, and started programs are recorded instead of run.
 */
#include "appfixture.h"
#include "testserver.h"

#include "app/pagetoolbar.h"
#include "data/connection.h"
#include "data/pgengine.h"
#include "data/transaction.h"
#include "serverdialog/serverdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <libpq-fe.h>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

namespace {

const QString Title = QStringLiteral("Datenbankserver");

// A database of the test server as the user types it: the socket folder is the server.
struct Typed {
    // Plain strings exactly as typed into the line edits. The port is kept as text so that input
    // such as 54x can be typed and rejected.
    QString server;
    QString port;
    QString database;
    QString user;
};

// Host, port and user come from query items, and the database from the URL path without its
// leading slash. For example, a path /abc with query host=/tmp/s&port=5432 gives server /tmp/s,
// port 5432 and database abc. An absent item gives an empty string.
Typed typedFor(const QString& testUri) {
    const QUrl url(testUri);
    const QUrlQuery query(url);
    return {query.queryItemValue("host"), query.queryItemValue("port"), url.path().mid(1),
            query.queryItemValue("user")};
}

// The URI the dialog stores for it.
QString storedUri(const Typed& typed) {
    // The server is percent-encoded, so a socket folder /tmp/s becomes %2Ftmp%2Fs in the host
    // position, the same form used in fieldsShowTheServerInUse_data. The built string has no
    // password part.
    return "postgresql://" + typed.user + "@" + QUrl::toPercentEncoding(typed.server) + ":" +
           typed.port + "/" + typed.database;
}

// Finds a child by object name. A missing widget ends the whole run through qFatal instead of
// returning null, because every caller uses the result at once.
template <typename W> W* part(ServerDialog* dialog, const char* name) {
    W* widget = dialog->findChild<W*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("Der Dialog hat kein %s", name);
    return widget;
}

// Select all and Delete come before typing, so earlier text, such as what showFor filled in, is
// replaced instead of appended to.
void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void type(ServerDialog* dialog, const Typed& typed) {
    retype(part<QLineEdit>(dialog, "serverEdit"), typed.server);
    retype(part<QLineEdit>(dialog, "portEdit"), typed.port);
    retype(part<QLineEdit>(dialog, "databaseEdit"), typed.database);
    retype(part<QLineEdit>(dialog, "userEdit"), typed.user);
}

void click(ServerDialog* dialog, const char* button) {
    QTest::mouseClick(part<QPushButton>(dialog, button), Qt::LeftButton);
}

// Opens a Connection of its own and steps a statement named Probe. Returns the first column of the
// first row, or -1 when no row comes back.
qint64 number(const QString& uri, const QString& sql) {
    Connection connection;
    connection.setConnectionString(uri);
    connection.open();
    Statement statement(connection, sql, "Probe");
    return statement.step() ? statement.integer(0) : -1;
}

// Read with libpq alone: a database with other tables is none the data layer opens.
qint64 tableCount(const QString& uri) {
    // Counts the tables of the current schema with PQexec on the engine's handle. Any result that
    // does not have exactly one row gives -1.
    PgEngine engine(uri, 5000);
    engine.open(false);
    PGresult* result = PQexec(engine.handle(),
                              "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()");
    const qint64 count =
        PQntuples(result) == 1 ? QByteArray(PQgetvalue(result, 0, 0)).toLongLong() : -1;
    PQclear(result);
    return count;
}

// A database of the given kind on the test server.
QString databaseOf(const QString& kind) {
    // A fresh database is created only to obtain a well-formed URI. Its name, the word between ///
    // and ?, is then replaced by fehlt, so the URI names a database the server does not have.
    if (kind == "missing") {
        QString uri = TestServer::newDatabase(false);
        return uri.replace(QRegularExpression("///\\w+\\?"), "///fehlt?");
    }
    // newDatabase gets true for every kind except empty and foreign. The with data kind then
    // inserts one project row, and the foreign kind adds one unrelated table.
    const QString uri = TestServer::newDatabase(kind != "empty" && kind != "foreign");
    Connection connection;
    connection.setConnectionString(uri);
    connection.open();
    if (kind == "foreign")
        connection.execute("CREATE TABLE kunden (nr integer)");
    if (kind == "with data")
        connection.execute("INSERT INTO Projects (Bezeichnung) VALUES ('Schon da')");
    return uri;
}

} // namespace

class ServerDialogTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsShowTheServerInUse_data();
    void fieldsShowTheServerInUse();
    void testTellsWhatTheDatabaseHolds_data();
    void testTellsWhatTheDatabaseHolds();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void okReadiesTheDatabaseStoresItAndRestarts_data();
    void okReadiesTheDatabaseStoresItAndRestarts();
    void passwordIsAskedAndNeverStored_data();
    void passwordIsAskedAndNeverStored();
};

void ServerDialogTest::fieldsShowTheServerInUse_data() {
    QTest::addColumn<QString>("dbPath");
    QTest::addColumn<QStringList>("shown"); // server, port, database, user, SSL

    // There are three stored forms: a full server URI, a URI whose host is a percent-encoded
    // socket folder, and a plain folder path. The folder path leaves every field empty and SSL at
    // its default entry.
    QTest::newRow("server URI") << "postgresql://anna@db.example.de:5433/buero?sslmode=require"
                                << QStringList{"db.example.de", "5433", "buero", "anna",
                                               "erforderlich"};
    QTest::newRow("socket folder, SSL off")
        << "postgresql://orbenta@%2Ftmp%2Fsocket/daten?sslmode=disable"
        << QStringList{"/tmp/socket", "", "daten", "orbenta", "aus"};
    QTest::newRow("database folder")
        << "/home/anna/Orbenta/" << QStringList{"", "", "", "", "bevorzugt"};
}

void ServerDialogTest::fieldsShowTheServerInUse() {
    QFETCH(QString, dbPath);
    QFETCH(QStringList, shown);
    TestEnvironment env;
    ServerDialog dialog(nullptr);
    dialog.showFor(dbPath);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), Title);
    const QStringList seen{part<QLineEdit>(&dialog, "serverEdit")->text(),
                           part<QLineEdit>(&dialog, "portEdit")->text(),
                           part<QLineEdit>(&dialog, "databaseEdit")->text(),
                           part<QLineEdit>(&dialog, "userEdit")->text(),
                           part<QComboBox>(&dialog, "sslCombo")->currentText()};
    QCOMPARE(seen, shown);
    QCOMPARE(part<QPushButton>(&dialog, "testButton")->text(), "Verbindung &testen");
    QCOMPARE(part<QPushButton>(&dialog, "okButton")->text(), "OK");
    QCOMPARE(part<QPushButton>(&dialog, "cancelButton")->text(), "A&bbrechen");

    // Cancelled, nothing is chosen.
    QSignalSpy chosen(&dialog, &ServerDialog::serverChosen);
    click(&dialog, "cancelButton");
    QVERIFY(!dialog.isVisible());
    QCOMPARE(chosen.count(), 0);
}

void ServerDialogTest::testTellsWhatTheDatabaseHolds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");

    QTest::newRow("empty") << "empty"
                           << "Die Verbindung steht. Die Datenbank ist leer; die Tabellen von "
                              "Orbenta werden mit OK angelegt.";
    QTest::newRow("program's tables") << "tables"
                                      << "Die Verbindung steht. Die Datenbank enthält die "
                                         "Tabellen von Orbenta (Schemaversion 5), aber noch "
                                         "keine Daten.";
    QTest::newRow("program's data") << "with data"
                                    << "Die Verbindung steht. Die Datenbank enthält die Tabellen "
                                       "von Orbenta (Schemaversion 5).";
    QTest::newRow("other tables") << "foreign"
                                  << "Die Verbindung steht. Die Datenbank enthält Tabellen, die "
                                     "nicht zu Orbenta gehören.";
    QTest::newRow("no such database") << "missing"
                                      << "Die Datenbank »fehlt« gibt es auf dem Server nicht.";
}

void ServerDialogTest::testTellsWhatTheDatabaseHolds() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    TestEnvironment env;
    const QString uri = databaseOf(kind);
    // The table count is taken first, so that clicking the test button can be shown to leave the
    // database unchanged. A missing database cannot be counted.
    const qint64 tablesBefore = kind == "missing" ? -1 : tableCount(uri);

    ServerDialog dialog(nullptr);
    QSignalSpy chosen(&dialog, &ServerDialog::serverChosen);
    dialog.showFor(env.databaseFolder());
    // showFor gets the file database folder, which, as fieldsShowTheServerInUse shows, leaves
    // every field empty for type to fill.
    type(&dialog, typedFor(uri));
    click(&dialog, "testButton");

    const QString result = part<QLabel>(&dialog, "testResult")->text();
    // For a missing database only the start and end of the result are fixed. The middle carries
    // the server's reply and is not compared.
    if (kind == "missing") {
        QVERIFY2(result.startsWith("Keine Verbindung. Der Datenbankserver"), qPrintable(result));
        QVERIFY2(result.endsWith(said), qPrintable(result));
    } else {
        QCOMPARE(result, said);
        QCOMPARE(tableCount(uri), tablesBefore);
    }
    // The test button only reports: the dialog stays open, serverChosen is not emitted and no
    // message box appears.
    QVERIFY(dialog.isVisible());
    QCOMPARE(chosen.count(), 0);
    QVERIFY(env.dialogs().shown().isEmpty());
}

void ServerDialogTest::badInputChangesNothing_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");

    // The no server row is a single space, so blank input counts as no server. In the no database
    // row the port is empty as well, yet the expected message and focus belong to the database
    // field.
    const QString noPort = "Der Port muss eine Zahl von 1 bis 65535 sein.";
    QTest::newRow("no server") << " "
                               << "5432"
                               << "orbenta"
                               << "Bitte geben Sie den Server an."
                               << "serverEdit";
    QTest::newRow("no database") << "db.example.de"
                                 << ""
                                 << ""
                                 << "Bitte geben Sie die Datenbank an."
                                 << "databaseEdit";
    // 0 and 65536 lie just outside 1 to 65535, and 54x is not a number. All three rows expect the
    // same text and focus on the port field.
    QTest::newRow("port 0") << "db.example.de"
                            << "0"
                            << "orbenta" << noPort << "portEdit";
    QTest::newRow("port too high") << "db.example.de"
                                   << "65536"
                                   << "orbenta" << noPort << "portEdit";
    QTest::newRow("port no number") << "db.example.de"
                                    << "54x"
                                    << "orbenta" << noPort << "portEdit";
}

void ServerDialogTest::badInputChangesNothing() {
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    TestEnvironment env;
    ServerDialog dialog(nullptr);
    QSignalSpy chosen(&dialog, &ServerDialog::serverChosen);
    dialog.showFor(env.databaseFolder());
    // The dialog must be the active window for setFocus, and so the focus check below, to take
    // effect.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    type(&dialog, {server, port, database, "anna"});

    // Both buttons must validate the same way. Clearing the recorded boxes before each click keeps
    // the expected count at one box per click.
    for (const char* button : {"testButton", "okButton"}) {
        env.dialogs().clearShown();
        click(&dialog, button);
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown().first().text, message);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        // An empty result label shows that no connection was attempted.
        QVERIFY(part<QLabel>(&dialog, "testResult")->text().isEmpty());
    }
    // Everything typed stays.
    QCOMPARE(part<QLineEdit>(&dialog, "serverEdit")->text(), server);
    QCOMPARE(part<QLineEdit>(&dialog, "portEdit")->text(), port);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(env.shell().startedPrograms().isEmpty());
}

void ServerDialogTest::okReadiesTheDatabaseStoresItAndRestarts_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<Answer>>("answers"); // tables? copy? stored anyway?
    QTest::addColumn<QStringList>("asked");     // the start of each question, in order
    QTest::addColumn<bool>("stored");
    QTest::addColumn<qint64>("tables"); // on the server afterwards
    QTest::addColumn<qint64>("projects");

    // %1 is filled in with the typed database name when the questions are checked.
    const QString tables = "Die Datenbank »%1« ist leer. Sollen die Tabellen";
    const QString copy = "Sollen die Daten der bisherigen Datenbank";
    const qint64 all = 13; // the program's twelve tables and orbenta_schema
    // Answers are listed in the order they are asked. An empty database is first asked about
    // creating tables and then about copying. A database with only the program's tables is asked
    // about copying only. A database with data or foreign tables is asked nothing. A missing one
    // is asked once whether to store it anyway. The expected project counts are 3 after a copy, 1
    // for the single row that databaseOf inserted, and 0 for tables only; -1 skips the count.
    QTest::newRow("empty: tables and the data copied")
        << "empty" << QList<Answer>{Answer::Yes, Answer::Yes} << QStringList{tables, copy} << true
        << all << qint64(3);
    QTest::newRow("empty: tables only") << "empty" << QList<Answer>{Answer::Yes, Answer::No}
                                        << QStringList{tables, copy} << true << all << qint64(0);
    QTest::newRow("empty: left empty") << "empty" << QList<Answer>{Answer::No}
                                       << QStringList{tables} << true << qint64(0) << qint64(-1);
    QTest::newRow("program's tables: the data copied")
        << "tables" << QList<Answer>{Answer::Yes} << QStringList{copy} << true << all << qint64(3);
    QTest::newRow("program's data: taken as it is")
        << "with data" << QList<Answer>{} << QStringList{} << true << all << qint64(1);
    QTest::newRow("other tables: refused")
        << "foreign" << QList<Answer>{} << QStringList{} << false << qint64(1) << qint64(-1);
    QTest::newRow("unreachable: kept open")
        << "missing" << QList<Answer>{Answer::No} << QStringList{"Der Datenbankserver"} << false
        << qint64(-1) << qint64(-1);
    QTest::newRow("unreachable: stored anyway")
        << "missing" << QList<Answer>{Answer::Yes} << QStringList{"Der Datenbankserver"} << true
        << qint64(-1) << qint64(-1);
}

void ServerDialogTest::okReadiesTheDatabaseStoresItAndRestarts() {
    QFETCH(QString, kind);
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, stored);
    QFETCH(qint64, tables);
    QFETCH(qint64, projects);

    StartedProgram s;
    s.keys = writeFixture(s.env);
    QVERIFY(s.launch());
    int ended = 0;
    // setProgramEnd replaces the real shutdown with a counter, so the test sees that the program
    // was ended without the test process ending.
    s.window().setProgramEnd([&] { ++ended; });
    const QString uri = databaseOf(kind);
    const Typed typed = typedFor(uri);

    // The entry right after "Datenbankpfad festlegen".
    const QList<QAction*> entries = s.window().AdvToolBarPager1()->PMenu_Conf->actions();
    // The entry is found by its position after PM_DBPFad, so the check also fixes where it sits in
    // the menu.
    const qsizetype at = entries.indexOf(s.window().AdvToolBarPager1()->PM_DBPFad);
    QCOMPARE(entries.value(at + 1)->text(), "Datenbankserver verbinden…");
    entries.value(at + 1)->trigger();
    ServerDialog* dialog = s.window().serverDialog();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->isModal());
    type(dialog, typed);
    // Answers are scripted before the click, because the questions are asked inside the click
    // itself.
    s.env.dialogs().scriptAnswers(answers);
    click(dialog, "okButton");

    const QList<MessageDialogs::Shown> shown = s.env.dialogs().shown();
    QStringList questions;
    for (const MessageDialogs::Shown& box : shown) {
        if (box.kind == Kind::YesNoQuestion)
            questions << box.text;
    }
    QCOMPARE(questions.size(), asked.size());
    for (int i = 0; i < asked.size(); ++i)
        QVERIFY2(questions.at(i).startsWith(asked.at(i).arg(typed.database)),
                 qPrintable(questions.at(i)));
    // No scripted answer is left over, so no expected question went unasked.
    QCOMPARE(s.env.dialogs().pendingAnswers(), 0);

    // With two answers, the second one is the copy answer. With one answer, only the tables kind
    // was asked about copying. For example, {Yes, No} gives false, and kind tables with {Yes}
    // gives true.
    const bool copied = answers.size() >= 2 ? answers.at(1) == Answer::Yes
                                            : kind == "tables" && answers.value(0) == Answer::Yes;
    if (copied)
        QVERIFY(std::any_of(shown.begin(), shown.end(), [&](const MessageDialogs::Shown& box) {
            return box.kind == Kind::Message &&
                   box.text == "Die Daten wurden vollständig in die Datenbank »" + typed.database +
                                   "« kopiert.";
        }));
    // A database with foreign tables is refused with a message naming it, and that message is the
    // last box shown.
    if (kind == "foreign")
        QCOMPARE(shown.last().text, "Die Datenbank »" + typed.database +
                                        "« enthält Tabellen, die nicht zu Orbenta gehören. Bitte "
                                        "wählen Sie eine leere Datenbank oder eine Datenbank von "
                                        "Orbenta.");
    // A missing database has no tables or projects to count.
    if (kind != "missing") {
        QCOMPARE(tableCount(uri), tables);
        if (projects >= 0)
            QCOMPARE(number(uri, "SELECT count(*) FROM Projects"), projects);
    }

    // When nothing is stored, the dialog stays open and nothing is started or ended.
    if (!stored) {
        QVERIFY(dialog->isVisible());
        QCOMPARE(ended, 0);
        QVERIFY(s.env.shell().startedPrograms().isEmpty());
        return;
    }
    QVERIFY(!dialog->isVisible());
    // Storing goes through exactly one started program whose arguments are the settings key
    // followed by the URI from storedUri. A restart error box and one program end follow.
    QCOMPARE(s.env.shell().startedPrograms().size(), 1);
    QCOMPARE(s.env.shell().startedPrograms().first().arguments,
             "Software\\Selvaner\\Orbenta " + storedUri(typed));
    QCOMPARE(shown.last().kind, Kind::Error);
    QCOMPARE(shown.last().title, "Neustart erforderlich!");
    QCOMPARE(ended, 1);
}

void ServerDialogTest::passwordIsAskedAndNeverStored_data() {
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QString>("said"); // the end of the result

    // The right password gives the result for a database with tables but no data. A wrong or
    // cancelled password gives the unreachable reason, and an empty optional scripts the cancel.
    QTest::newRow("right") << std::optional<QString>("Geheim 1")
                           << "(Schemaversion 5), aber noch keine Daten.";
    QTest::newRow("wrong")
        << std::optional<QString>("falsch")
        << "ist nicht erreichbar: Das Kennwort oder der Benutzername ist falsch.";
    QTest::newRow("cancelled") << std::optional<QString>()
                               << "ist nicht erreichbar: Der Server verlangt ein Kennwort.";
}

// The test asks for the password as the start does; OK stores the URI without it.
void ServerDialogTest::passwordIsAskedAndNeverStored() {
    QFETCH(std::optional<QString>, typed);
    QFETCH(QString, said);
    StartedProgram s;
    s.keys = writeFixture(s.env);
    QVERIFY(s.launch());
    int ended = 0;
    s.window().setProgramEnd([&] { ++ended; });
    // A fresh database that requires this password. The typed fields carry no password, so the
    // password can only come from the password dialog.
    const Typed target = typedFor(TestServer::newDatabaseWithPassword("Geheim 1"));

    s.window().AdvToolBarPager1()->PM_DBServer->trigger();
    ServerDialog* dialog = s.window().serverDialog();
    QVERIFY(dialog);
    type(dialog, target);
    // Only one answer is scripted, so the test click must ask exactly once, with that title.
    s.env.passwordDialog().scriptAnswers({typed});
    click(dialog, "testButton");
    QCOMPARE(s.env.passwordDialog().requests().size(), 1);
    QCOMPARE(s.env.passwordDialog().requests().first().title, "Anmeldung am Datenbankserver");
    const QString result = part<QLabel>(dialog, "testResult")->text();
    QVERIFY2(result.endsWith(said), qPrintable(result));
    // Only a successful login goes on to the OK part.
    if (!typed || *typed != "Geheim 1")
        return;

    // Not asked again in this run; the copy of the file database is declined.
    s.env.dialogs().scriptAnswers({Answer::No});
    click(dialog, "okButton");
    // The request count stays at 1, so the password from the test click is reused within this run.
    QCOMPARE(s.env.passwordDialog().requests().size(), 1);
    QCOMPARE(ended, 1);
    QCOMPARE(s.env.shell().startedPrograms().size(), 1);
    const QString stored = s.env.shell().startedPrograms().first().arguments;
    QCOMPARE(stored, "Software\\Selvaner\\Orbenta " + storedUri(target));
    QVERIFY(!stored.contains("Geheim"));
}

ORBENTA_TEST_MAIN(ServerDialogTest)
#include "tst_serverdialog.moc"
