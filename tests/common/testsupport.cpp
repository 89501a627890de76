#include "testsupport.h"
#include "testserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

void RecordingShell::openDocument(const QString& path, const NotOpened&) {
    m_opened << path;
}

bool RecordingShell::startProgram(const QString& program, const QString& arguments,
                                  const QString& workingFolder) {
    m_started.append({program, arguments, workingFolder});
    return true;
}

void RecordingShell::clear() {
    m_opened.clear();
    m_started.clear();
}

StandInOpener::StandInOpener(int exitCode)
    : m_oldShell(&ShellServices::instance()), m_oldOpener(ShellServices::opener()) {
    const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
    QFile file(script);
    // When the open fails, nothing is written, yet the opener below still points at this path.
    if (file.open(QIODevice::WriteOnly)) {
        // Written under another name and renamed, so that a test never reads half of it.
        file.write(QStringLiteral("#!/bin/sh\n"
                                  "pwd > '%1/noted.part'\n"
                                  "printf '%s\\n' \"$1\" >> '%1/noted.part'\n"
                                  "mv '%1/noted.part' '%1/noted'\n"
                                  "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                  "exit %2\n")
                       .arg(m_dir.path())
                       .arg(exitCode)
                       .toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ShellServices::setInstance(nullptr);
    ShellServices::setOpener(script);
}

StandInOpener::~StandInOpener() {
    ShellServices::setOpener(m_oldOpener);
    ShellServices::setInstance(m_oldShell);
}

QStringList StandInOpener::noted() const {
    QFile file(m_dir.filePath(QStringLiteral("noted")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The script ends each line with a newline, so the list ends with an empty entry: started in
    // /tmp on a.txt gives {"/tmp", "a.txt", ""}. value(0) and value(1) give empty text when the
    // file is missing.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

bool StandInOpener::ran() const {
    return QFile::exists(m_dir.filePath(QStringLiteral("noted")));
}

QString StandInOpener::startedIn() const {
    return noted().value(0);
}

QString StandInOpener::openedFile() const {
    return noted().value(1);
}

namespace {

// Puts all three dialog kinds into script mode with nothing shown, requested or answered, so no
// test sees another's answers.
void resetDialogs() {
    MessageDialogs& dialogs = MessageDialogs::instance();
    dialogs.setScripted(true);
    dialogs.clearShown();
    dialogs.clearAnswers();
    FileDialogs& files = FileDialogs::instance();
    files.setScripted(true);
    files.clearRequests();
    files.clearResults();
    PasswordDialog& passwords = PasswordDialog::instance();
    passwords.setScripted(true);
    passwords.clear();
}

} // namespace

bool OrbentaTest::runAsOrdinaryUser(const QString& folder, const std::function<void()>& check) {
    // Only root needs to drop rights; for any other user the child runs the check as it is.
    const bool root = geteuid() == 0;
    const passwd* nobody = root ? getpwnam("nobody") : nullptr;
    if (root) {
        if (!nobody) {
            qWarning("There is no user nobody to run the check as.");
            return false;
        }
        const QByteArray top = QFile::encodeName(folder);
        // lchown changes links themselves, not their targets, so nothing outside folder is handed
        // over. The loop stops at the first entry that fails.
        bool handed = lchown(top.constData(), nobody->pw_uid, nobody->pw_gid) == 0;
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (handed && it.hasNext())
            handed = lchown(QFile::encodeName(it.next()).constData(), nobody->pw_uid,
                            nobody->pw_gid) == 0;
        if (!handed) {
            qWarning("%s could not be handed to the user nobody.", top.constData());
            return false;
        }
    }
    // What is still buffered would otherwise be written twice, by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        qWarning("No child process for the check.");
        return false;
    }
    if (child == 0) {
        int code = 0;
        // Extra groups are cleared first, and the gid is set before the uid because once the uid
        // is dropped the group can no longer be changed. If setuid(0) still succeeds afterwards,
        // the rights were not really dropped, and the child exits with 3.
        if (root && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                     setuid(nobody->pw_uid) != 0 || setuid(0) == 0)) {
            code = 3;
        } else {
            try {
                check();
                // A failing QTest macro only returns from check, so the result is read from
                // QTest's failure state rather than from the call.
                code = QTest::currentTestFailed() ? 1 : 0;
            } catch (...) {
                code = 2;
            }
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code); // the test's objects, its temporary folders above all, belong to the parent
    }
    int status = 0;
    // waitpid is retried while a signal interrupts it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit codes: 0 passed, 1 a QTest failure, 2 an exception from the check, 3 rights not
    // dropped. Only 2, 3 and abnormal ends get this warning, since the child's QTest macros have
    // already reported case 1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        qWarning("The check could not run to its end as an ordinary user (status %d).", status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OrbentaTest::onServer() {
    return TestServer::enabled();
}

void OrbentaTest::prepareRun(const QString& settingsFolder) {
    // Qt's own files stay out of the home folder: the file dialog's history and every other
    // setting Qt keeps go to the run's folder, caches and data to Qt's test locations.
    QStandardPaths::setTestModeEnabled(true);
    // Both formats are pointed at the same folder, since a QSettings may be made with either.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settingsFolder + QStringLiteral("/qt"));
    resetDialogs();
    SettingsStore::setLocations(settingsFolder + QStringLiteral("/machine/Orbenta.json"),
                                settingsFolder + QStringLiteral("/user/Orbenta.json"));
    // Nor does anything reach the desktop's services (a reminder on the user's own desktop):
    // the session bus is one that is not there, unless a test starts a bus of its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QStringLiteral("unix:path=%1/no-session-bus").arg(settingsFolder).toUtf8());
}

TestEnvironment::TestEnvironment()
    : m_oldMachineFile(SettingsStore::machineFile()), m_oldUserFile(SettingsStore::userFile()),
      m_oldDialogsScripted(MessageDialogs::instance().scripted()),
      m_oldFileDialogsScripted(FileDialogs::instance().scripted()),
      m_oldShell(&ShellServices::instance()) {
    m_databaseFolder = m_dir.path() + QStringLiteral("/Orbenta Daten/");
    QDir().mkpath(m_databaseFolder);
    SettingsStore::setLocations(machineSettingsFile(), userSettingsFile());
    resetDialogs();
    // The old shell was saved in the initializer list, so the destructor puts back whatever was
    // set before, even another environment's recording shell.
    ShellServices::setInstance(&m_shell);
}

TestEnvironment::~TestEnvironment() {
    ShellServices::setInstance(m_oldShell);
    SettingsStore::setLocations(m_oldMachineFile, m_oldUserFile);
    // resetDialogs turns scripting on, so the saved scripted flags are put back after it.
    resetDialogs();
    MessageDialogs::instance().setScripted(m_oldDialogsScripted);
    FileDialogs::instance().setScripted(m_oldFileDialogsScripted);
}

QString TestEnvironment::machineSettingsFile() const {
    return m_dir.path() + QStringLiteral("/machine/Orbenta.json");
}

QString TestEnvironment::userSettingsFile() const {
    return m_dir.path() + QStringLiteral("/user/Orbenta.json");
}
