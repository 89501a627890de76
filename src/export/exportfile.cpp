/*
 * Turns an export into a file through QSaveFile, which writes to a temporary file and replaces the
 * target only on commit, so a cancelled or failed write is dropped with cancelWriting. formatFor
 * takes the format from a typed extension or appends the chosen one. write opens the file, lets
 * TableExport fill it and turns each failure into one German message that names the path and a
 * reason.
 */
#include "export/exportfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString reasonFor(const QSaveFile& file) {
    // The missing folder is checked first, because opening a file inside it would otherwise show
    // up only as a general open error.
    const QFileInfo folder(QFileInfo(file.fileName()).absolutePath());
    if (!folder.exists())
        return QStringLiteral("Den Ordner gibt es nicht.");
    switch (file.error()) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return QStringLiteral("In diesem Ordner darf nicht geschrieben werden.");
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError:
        return QStringLiteral("Das Schreiben ist fehlgeschlagen; vielleicht ist der Datenträger "
                              "voll.");
    case QFileDevice::RenameError:
        return QStringLiteral("Die Datei konnte nicht ersetzt werden.");
    default:
        return file.errorString();
    }
}

QString failure(const QString& path, const QString& reason) {
    return QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.\r\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString ExportFile::extensionOf(ExportFormat format) {
    return format == ExportFormat::Xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
}

ExportFormat ExportFile::formatFor(QString& path, ExportFormat chosen) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return ExportFormat::Xlsx;
    if (suffix == QLatin1String("csv"))
        return ExportFormat::Csv;
    // Any other suffix stays and the chosen one is added after it: "Bericht.txt" with Xlsx chosen
    // becomes "Bericht.txt.xlsx". "Liste.CSV" stays as typed and gives Csv whatever was chosen.
    path += QLatin1Char('.') + extensionOf(chosen);
    return chosen;
}

ExportResult ExportFile::write(const QString& path, ExportFormat format, ExportSource& source,
                               const QString& sheetName, const ExportProgress& progress) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {ExportResult::Failed, failure(path, reasonFor(file))};
    ExportResult result = format == ExportFormat::Xlsx
                              ? TableExport::writeXlsx(source, file, sheetName, progress)
                              : TableExport::writeCsv(source, file, progress);
    if (result.status != ExportResult::Written) {
        if (result.status == ExportResult::Failed)
            result.error = failure(path, file.error() != QFileDevice::NoError ? reasonFor(file)
                                                                              : result.error);
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return {ExportResult::Failed, failure(path, reasonFor(file))};
    return result;
}
