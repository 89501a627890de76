/*
 * Checks whether a path stays inside a folder once links are followed, and turns a folder name
 * typed by the user into a path below a parent within a root. resolved canonicalises the deepest
 * existing ancestor and re-appends the missing tail, so even a path that does not exist yet can be
 * compared with the folder's canonical path in liesInside. subFolder rejects unsafe names before
 * that check, and checkEntryName checks a single entry name. Errors are thrown as OrbentaError
 * with a German message for the user.
 */
#include "projects/documentpaths.h"

#include "platform/orbentaerror.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// A dangling link counts as present, so resolved stops there and canonicalFilePath then yields
// empty.
bool exists(const QFileInfo& info) {
    return info.exists() || info.isSymLink();
}

// The path as the disk resolves it: the deepest part that exists, links followed, with the
// parts that do not exist yet appended. Empty when a link there leads nowhere.
QString resolved(const QString& path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!exists(QFileInfo(existing))) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        // No parent left to climb to: the path cannot be resolved.
        if (slash <= 0)
            return QString();
        // Example: for /p/a/b where only /p exists, missing becomes [a, b] and the result is the
        // canonical /p followed by /a/b.
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    for (const QString& part : missing)
        canonical += u'/' + part;
    return canonical;
}

} // namespace

namespace DocumentPaths {

bool liesInside(const QString& folder, const QString& path) {
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString target = resolved(path);
    if (base.isEmpty() || target.isEmpty())
        return false;
    // The added slash keeps a sibling such as /docs2 from counting as inside /docs; base ends in a
    // slash only for a file system root like /.
    return target == base || target.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

QString subFolder(const QString& root, const QString& parent, const QString& name) {
    const auto refuse = [&name] {
        throw OrbentaError(QStringLiteral("Der Ordnername »%1« ist nicht möglich: ein neuer Ordner "
                                          "muss im Projektordner liegen.\nBitte geben Sie einen "
                                          "Namen ohne »..« und ohne führendes »\\« oder »/« ein.")
                               .arg(shownValue(name)));
    };
    QString text = name;
    // Backslashes count as separators on every platform, so a\..\b is refused just like a/../b.
    text.replace(u'\\', u'/');
    if (text.contains(QChar(0)))
        throw OrbentaError(QStringLiteral("Ein Ordnername darf kein Nullzeichen enthalten."));
    if (text.startsWith(u'/'))
        refuse();
    const QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
    // Only an empty name gets here with no parts, because a leading slash was refused above.
    if (parts.isEmpty())
        return QString();
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            refuse();
    }
    const QString folder = QDir::cleanPath(parent + u'/' + parts.join(u'/'));
    // The parent is checked too, so a parent outside the root is refused even with a harmless
    // name; the folder check catches a link inside the parent that leads out.
    if (!liesInside(root, parent) || !liesInside(root, folder))
        refuse();
    return folder;
}

void checkEntryName(const QString& name) {
    if (name.isEmpty())
        throw OrbentaError(QStringLiteral("Bitte geben Sie einen Namen ein."));
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(QChar(0)))
        throw OrbentaError(QStringLiteral("Der Name »%1« ist nicht möglich: er darf weder »/« "
                                          "noch »\\« enthalten und nicht ».« oder »..« lauten.")
                               .arg(shownValue(name)));
}

} // namespace DocumentPaths
