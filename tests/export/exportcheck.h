#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>

// What a spreadsheet program sees in a workbook's first sheet, read back by openpyxl:
// "sheets", "freeze", "filter", "bold" (of the title row), "widths", "rows" (dates as
// "date:dd.mm.yyyy HH:MM", times of day as "time:HH:MM", [h]:mm durations as "minutes:N") and
// "formats" (the number formats of the rows below the titles). An empty object when it fails;
// the failure is reported to the test.
QJsonObject readWorkbook(const QString& path);

// The rows of a CSV file as written: the BOM checked and dropped, lines split at CR LF.
QString csvWithoutBom(const QString& path);
