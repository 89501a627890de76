/*
 * Turns a project's number text, or its key when that text is empty, into the name of a folder
 * directly below the database folder, and builds that folder's absolute path. isOrdinary decides
 * whether the text can serve as the name as it stands, and any other text goes through encoded.
 * checkedPath adds checkInside, which resolves whatever already stands at the path and throws
 * OrbentaError unless it is a folder strictly below the database folder. create runs that check
 * both before and after making the folder. documentsRoot chooses the root depending on whether the
 * database is given as a server URI.
 */
#include "projects/projectfolder.h"

#include "data/connection.h"
#include "platform/orbentaerror.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QChar Marker = u'%';

// The text is ordinary only when, used as it stands, it can name neither the folder itself, its
// parent nor a deeper level. It also must not start with Marker, the first character of every
// encoded name, so the two kinds of name never meet.
bool isOrdinary(const QString& number) {
    return !number.isEmpty() && number != QLatin1String(".") && number != QLatin1String("..") &&
           !number.startsWith(Marker) && !number.contains(u'/') && !number.contains(u'\\') &&
           !number.contains(QChar(0));
}

// Marker is put first, and Marker itself is escaped, so the mapping stays one-to-one. Example:
// "a/b%" gives "%" + "a" + "%2F" + "b" + "%25" = "%a%2Fb%25".
QString encoded(const QString& number) {
    QString text = Marker;
    for (const QChar c : number) {
        if (c == Marker)
            text += QLatin1String("%25");
        else if (c == u'/')
            text += QLatin1String("%2F");
        else if (c == u'\\')
            text += QLatin1String("%5C");
        else if (c == QChar(0))
            text += QLatin1String("%00");
        else
            text += c;
    }
    return text;
}

// cleanPath removes "." and ".." parts and any trailing separator, so the prefix test in
// checkInside compares like with like.
QString absoluteDatabaseFolder(const QString& databaseFolder) {
    return QDir::cleanPath(
        QFileInfo(databaseFolder.isEmpty() ? QStringLiteral(".") : databaseFolder)
            .absoluteFilePath());
}

// A folder reached through a link must still lie below the database folder, and never be the
// database folder itself: deleting a project removes its folder with everything in it.
void checkInside(const QString& folder, const QString& databaseFolder) {
    const QFileInfo info(folder);
    // Neither an entry nor a dangling link is there, so there is nothing to check yet.
    if (!info.exists() && !info.isSymLink())
        return;
    const QString outside =
        QStringLiteral("Der Dokumentenordner »%1« liegt nicht im Datenbankordner »%2«; er wird "
                       "nicht verwendet.")
            .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(databaseFolder));
    if (!info.exists()) // a link to nowhere
        throw OrbentaError(outside);
    if (!info.isDir())
        throw OrbentaError(
            QStringLiteral("»%1« ist kein Ordner; dort kann kein Dokumentenordner liegen.")
                .arg(QDir::toNativeSeparators(folder)));
    // Both sides are canonical, so links on either side are resolved. The trailing "/" keeps
    // "/data/db" from passing as a prefix of "/data/db2/x", and the length test turns away a
    // target equal to the base.
    QString base = QFileInfo(databaseFolder).canonicalFilePath();
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString target = info.canonicalFilePath();
    if (!target.startsWith(base) || target.size() <= base.size())
        throw OrbentaError(outside);
}

} // namespace

namespace ProjectFolder {

std::optional<QString> documentsRoot(const QString& dbPath, const QString& docPath) {
    // For a database file, the root is dbPath unchanged.
    if (!Connection::isServerUri(dbPath))
        return dbPath;
    if (docPath.trimmed().isEmpty())
        return std::nullopt;
    QString root = docPath;
    // The trailing "/" lets a folder name be appended directly.
    if (!root.endsWith(u'/'))
        root += u'/';
    return root;
}

QString noDocumentsRootText() {
    return QStringLiteral("Für die Serverdatenbank ist kein Dokumentenordner festgelegt.");
}

QString name(const QString& projektnummer, int nr) {
    // Example: an empty number with key 42 gives the name "42".
    if (projektnummer.isEmpty())
        return QString::number(nr);
    return isOrdinary(projektnummer) ? projektnummer : encoded(projektnummer);
}

QString path(const QString& databaseFolder, const QString& projektnummer, int nr) {
    QString folder = absoluteDatabaseFolder(databaseFolder);
    // cleanPath keeps the separator only for the root "/", so one is added just when it is
    // missing.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + name(projektnummer, nr);
}

QString checkedPath(const QString& databaseFolder, const QString& projektnummer, int nr) {
    const QString folder = path(databaseFolder, projektnummer, nr);
    checkInside(folder, absoluteDatabaseFolder(databaseFolder));
    return folder;
}

QString create(const QString& databaseFolder, const QString& projektnummer, int nr) {
    const QString folder = checkedPath(databaseFolder, projektnummer, nr);
    // An existing folder was already checked above, so it is returned without mkpath.
    if (QFileInfo(folder).isDir())
        return folder;
    // The name holds no separator, so only the folder itself and a missing database folder
    // come into being.
    if (!QDir().mkpath(folder))
        throw OrbentaError(QStringLiteral("Der Ordner \"%1\" konnte nicht angelegt werden.")
                               .arg(QDir::toNativeSeparators(folder)));
    // Checked again on what stands at the path now, since the first check passed over a path that
    // did not exist yet.
    checkInside(folder, absoluteDatabaseFolder(databaseFolder));
    return folder;
}

} // namespace ProjectFolder
