#include "platform/shellservices.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

ShellServices*& installed() {
    static ShellServices* shell = nullptr;
    return shell;
}

QString& openerProgram() {
    static QString program = QStringLiteral("xdg-open");
    return program;
}

// xdg-open's exit code when it found no program for the file.
constexpr int NoProgramFound = 3;

QString noProgramText(const QString& path) {
    return QStringLiteral("Für die Datei »%1« ist kein Programm eingerichtet, das sie öffnen "
                          "kann.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

void ShellServices::openDocument(const QString& path, const NotOpened& notOpened) {
    const QFileInfo file(path);
    // Not detached: only the opener's exit code tells whether the file could be opened. On
    // some desktops it waits for the program it started, so nobody waits for it here.
    auto* process = new QProcess;
    process->setProgram(openerProgram());
    // A plain path, not a URL: xdg-open would drop an #anchor from it.
    process->setArguments({file.absoluteFilePath()});
    process->setWorkingDirectory(file.absolutePath());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, path, notOpened](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (!notOpened || (status == QProcess::NormalExit && exitCode == 0))
                             return;
                         notOpened(status == QProcess::NormalExit && exitCode == NoProgramFound
                                       ? noProgramText(path)
                                       : QStringLiteral("Die Datei »%1« konnte nicht geöffnet "
                                                        "werden.")
                                             .arg(QDir::toNativeSeparators(path)));
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        if (notOpened)
            notOpened(noProgramText(path));
    }
}

bool ShellServices::startProgram(const QString& program, const QString& arguments,
                                 const QString& workingFolder) {
    // One argument, not split at blanks: a folder with blanks reaches the program whole.
    const QStringList list = arguments.isEmpty() ? QStringList() : QStringList{arguments};
    return QProcess::startDetached(program, list, workingFolder);
}

ShellServices& ShellServices::instance() {
    static ShellServices real;
    return installed() ? *installed() : real;
}

void ShellServices::setInstance(ShellServices* shell) {
    installed() = shell;
}

void ShellServices::setOpener(const QString& program) {
    openerProgram() = program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

QString ShellServices::opener() {
    return openerProgram();
}
