/*
 * Builds the path of the manual folder inside the program folder and hands a chapter file to the
 * desktop shell. open checks that the file exists before handing it on. A German message names the
 * folder when the file is missing, and names the folder and file when the shell cannot open it.
 */
#include "help/manual.h"

#include "platform/messagedialogs.h"
#include "platform/shellservices.h"

#include <QDir>
#include <QFileInfo>

// Example: "C:/App" and "C:/App/" both give "C:/App/help/". An empty program folder gives "help/",
// which resolves against the current directory.
QString Manual::folder(const QString& programFolder) {
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("help/");
}

void Manual::open(const QString& programFolder, const QString& chapter) {
    const QString manual = folder(programFolder);
    // cleanPath drops the trailing slash and toNativeSeparators gives backslashes on Windows, so
    // the messages show the folder in the system's own form.
    const QString shownFolder = QDir::toNativeSeparators(QDir::cleanPath(manual));
    if (!QFileInfo(manual + chapter).isFile()) {
        MessageDialogs::instance().message(
            QStringLiteral("Das Handbuch wurde nicht gefunden. Es gehört in den Ordner „%1“.")
                .arg(shownFolder));
        return;
    }
    // A chapter is a file of its own: the opener drops the #anchor of a file URL.
    ShellServices::instance().openDocument(manual + chapter, [shownFolder,
                                                              chapter](const QString&) {
        MessageDialogs::instance().message(
            QStringLiteral("Das Handbuch konnte nicht im Browser geöffnet werden.\n\nSie finden "
                           "es im Ordner „%1“, dieses Kapitel in der Datei „%2“.")
                .arg(shownFolder, chapter));
    });
}
