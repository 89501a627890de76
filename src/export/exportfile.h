#pragma once

#include "export/tableexport.h"

#include <QString>

// Writing an export to its file: under a temporary name beside it, renamed at the end, so that a
// cancelled or failed export leaves no file and an existing one untouched. Errors are German.
namespace ExportFile {

// The format a typed name asks for by its extension (.xlsx, .csv, in any case); otherwise the
// chosen one, whose extension is then appended to the path.
ExportFormat formatFor(QString& path, ExportFormat chosen);
QString extensionOf(ExportFormat format); // "xlsx", "csv"

ExportResult write(const QString& path, ExportFormat format, ExportSource& source,
                   const QString& sheetName, const ExportProgress& progress = {});

} // namespace ExportFile
