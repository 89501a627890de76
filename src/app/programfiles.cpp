/*
 * Finds the folder with the program's own files and the path of a helper program. The executable's
 * folder is tried first, then install paths relative to it. The relative paths are defaults that a
 * build definition can replace.
 */
#include "app/programfiles.h"

#include <QDir>
#include <QFileInfo>

#ifndef ORBENTA_BIN_TO_DATA
// Relative to the executable's folder; a build that defines the macro replaces it.
#define ORBENTA_BIN_TO_DATA "../share/orbenta"
#endif
#ifndef ORBENTA_BIN_TO_LIBEXEC
#define ORBENTA_BIN_TO_LIBEXEC "../libexec/orbenta"
#endif

namespace {

// Adds a trailing slash so a name can be appended directly: "bin" becomes "bin/", and "bin/" stays
// as it is.
QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Joins and normalises the path, e.g. "/usr/bin" with "../share/orbenta" gives
// "/usr/share/orbenta".
QString installed(const QString& executableFolder, const char* relative) {
    return QDir::cleanPath(withSlash(executableFolder) + QLatin1String(relative));
}

// A "reports" or "help" entry marks a folder that holds the program's files.
bool holdsProgramFiles(const QString& folder) {
    const QDir dir(folder);
    return dir.exists(QStringLiteral("reports")) || dir.exists(QStringLiteral("help"));
}

} // namespace

QString ProgramFiles::programFolder(const QString& executableFolder) {
    if (holdsProgramFiles(executableFolder))
        return withSlash(executableFolder);
    const QString data = installed(executableFolder, ORBENTA_BIN_TO_DATA);
    if (QFileInfo(data).isDir())
        return withSlash(data);
    return withSlash(executableFolder);
}

QString ProgramFiles::helperProgram(const QString& programFolder, const QString& executableFolder,
                                    const QString& name) {
    const QStringList candidates{
        withSlash(programFolder) + name, withSlash(executableFolder) + name,
        withSlash(installed(executableFolder, ORBENTA_BIN_TO_LIBEXEC)) + name};
    // The first executable candidate wins, in the order listed.
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    // When nothing is executable, the program folder's path is returned, so the caller still gets
    // a path.
    return candidates.first();
}
