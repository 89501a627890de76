#pragma once

#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/messagedialogs.h"
#include "platform/orbentaapplication.h"
#include "platform/passworddialog.h"
#include "platform/settingsstore.h"
#include "platform/shellservices.h"

class Connection;
class Tdm;

#include <QList>
#include <QStringList>

#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Records what the program asks of the desktop shell instead of doing it.
class RecordingShell : public ShellServices {
public:
    struct StartedProgram {
        QString program;
        QString arguments;
        QString workingFolder;
    };

    void openDocument(const QString& path, const NotOpened& notOpened = {}) override;
    bool startProgram(const QString& program, const QString& arguments,
                      const QString& workingFolder) override;

    const QStringList& openedDocuments() const { return m_opened; }
    const QList<StartedProgram>& startedPrograms() const { return m_started; }
    void clear();

private:
    QStringList m_opened;
    QList<StartedProgram> m_started;
};

// The real desktop shell for as long as it lives, with a stand-in for xdg-open that notes the
// folder it was started in and the file it was given, and then ends with the given exit code,
// telling on stderr what xdg-open would (3: no program is set up for the file).
class StandInOpener {
public:
    explicit StandInOpener(int exitCode);
    ~StandInOpener();
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    bool ran() const;
    QString startedIn() const;
    QString openedFile() const;

private:
    QStringList noted() const;

    QTemporaryDir m_dir;
    ShellServices* m_oldShell;
    QString m_oldOpener;
};

// What one test works in: a temporary folder with an (empty) database folder and the two
// settings files, message and file dialogs answering by script with nothing recorded yet, and
// a recording shell. Everything is put back when it goes.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString rootFolder() const { return m_dir.path(); }
    // Ends in "/" and holds a blank, as folders of real users do.
    QString databaseFolder() const { return m_databaseFolder; }
    QString databaseFile() const { return m_databaseFolder + QStringLiteral("ORBTData.mdb"); }
    QString machineSettingsFile() const;
    QString userSettingsFile() const;

    // Writes a fresh ORBTData.mdb with the full schema into the database folder and returns
    // the folder. On a server run the database is a fresh one on the test program's server
    // instead (see connectionString); the folder stays, for the documents.
    QString createDatabase();
    // The connection text of the database createDatabase made: the file's, or the server
    // database's URI.
    QString connectionString() const;
    // What DBPath holds for it: the folder, or the URI.
    QString dbPath() const;
    // Writes a fresh database as createDatabase does and opens the data module's connection on it.
    void connectDataModule(Tdm& dm);

    RecordingShell& shell() { return m_shell; }
    static MessageDialogs& dialogs() { return MessageDialogs::instance(); }
    static FileDialogs& fileDialogs() { return FileDialogs::instance(); }
    static PasswordDialog& passwordDialog() { return PasswordDialog::instance(); }

private:
    QTemporaryDir m_dir;
    QString m_databaseFolder;
    QString m_serverUri;
    RecordingShell m_shell;
    QString m_oldMachineFile;
    QString m_oldUserFile;
    bool m_oldDialogsScripted;
    bool m_oldFileDialogsScripted;
    ShellServices* m_oldShell;
};

// Fixes the program's clock for as long as it lives.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& moment) { Clock::setNow(moment); }
    ~FixedClock() { Clock::setNow(QDateTime()); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

namespace OrbentaTest {
// Runs a check with the rights of an ordinary user, for tests of what happens where rights are
// missing: root may write into any folder. The check runs in a child process that, when the
// test runs as root, first becomes the user nobody; `folder` with everything in it is handed to
// that user beforehand, so the folders above it must let everyone pass (the test's temporary
// folder does, Qt's test locations under /root do not). QTest macros in the check report as
// anywhere else; false when the check failed or could not be run.
[[nodiscard]] bool runAsOrdinaryUser(const QString& folder, const std::function<void()>& check);

// True when this run's databases lie on a server (the tests' ALSO_ON_SERVER run).
bool onServer();

// Makes every change of that kind ("INSERT", "UPDATE", "DELETE") on the table fail with the
// engine's error "gesperrt", on the file and on the server, until allowChanges.
void blockChanges(Connection& connection, const QString& table, const QString& change);
void allowChanges(Connection& connection, const QString& table);

// Before any test runs: dialogs answer by script (an exception from an event handler becomes a
// recorded message, never a box waiting for a click), the settings point into a temporary
// folder, never at the machine's own, and so does everything Qt keeps in the home folder.
void prepareRun(const QString& settingsFolder);
} // namespace OrbentaTest

// Skips a case that is about the database file itself (its journal, its bytes, SQLite read
// alone) in the run on the server, saying why.
#define ORBENTA_FILE_ONLY(reason)                                                                  \
    do {                                                                                           \
        if (OrbentaTest::onServer())                                                               \
            QSKIP("only the database file: " reason);                                              \
    } while (false)

// Like QTEST_MAIN, with the program's application object.
#define ORBENTA_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv) {                                                              \
        QTest::Internal::callInitMain<TestObject>();                                               \
        OrbentaApplication app(argc, argv);                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        QTemporaryDir settingsFolder;                                                              \
        OrbentaTest::prepareRun(settingsFolder.path());                                            \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
