/*
 * Reads exported files back for the tests: readWorkbook runs a Python script on a workbook and
 * parses the JSON it prints, csvWithoutBom gives a CSV file's text after its UTF-8 byte-order
 * mark.
 */
#include "exportcheck.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

QJsonObject readWorkbook(const QString& path) {
    QProcess python;
    python.start(QStringLiteral(ORBENTA_PYTHON3), {QStringLiteral(ORBENTA_XLSXDUMP), path});
    // waitForFinished(-1) waits without a time limit; a failed run logs the script's error output
    // and returns an empty object.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QString csvWithoutBom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("<no BOM>");
    return QString::fromUtf8(bytes.mid(3));
}
