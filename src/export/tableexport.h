#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class QIODevice;

// What a column of an exported table holds, and so how its cells are written.
enum class ValueKind {
    Text,
    Integer,
    Number,    // any decimals
    Amount,    // money, two decimals
    Date,      // date-time value: the date, with the time of day when there is one
    TimeOfDay, // date-time value: the time of day only
    Duration,  // date-time value used as days, written as hours and minutes
    Hours,     // decimal hours, two decimals
};

struct ExportColumn {
    QString title;
    ValueKind kind = ValueKind::Text;
};

// The rows to export, read once from the first to the last. Values are null when empty;
// otherwise a QString for Text, a number (date-time values as days since 30.12.1899) for the
// other kinds.
class ExportSource {
public:
    virtual ~ExportSource() = default;
    virtual QVector<ExportColumn> columns() const = 0;
    // The number of rows when known in advance, else -1 (for the progress shown).
    virtual qint64 rowCount() const { return -1; }
    // Moves to the next row; false after the last one.
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
};

enum class ExportFormat { Xlsx, Csv };

struct ExportResult {
    enum Status { Written, Cancelled, Failed };
    Status status = Written;
    QString error; // German, when Failed
};

// Called with the rows written so far; returning false cancels the export.
using ExportProgress = std::function<bool(qint64 rowsWritten)>;

// Writes a table as a file for German spreadsheet programs, free of any window.
namespace TableExport {

// CSV: UTF-8 with a byte order mark, ";" between fields, CR LF after each row, decimal comma
// without thousands separators, dates dd.MM.yyyy, durations h:mm; a field holding ";", '"', CR
// or LF is quoted, its quotes doubled. The first row holds the titles.
ExportResult writeCsv(ExportSource& source, QIODevice& device, const ExportProgress& progress = {});

// An Excel workbook of one sheet (named sheetName, cut to what Excel allows), written in the
// library's constant-memory mode: dates as date cells, numbers as numbers, durations as time
// values formatted [h]:mm; a bold, frozen title row with a filter; widths fitting the texts.
ExportResult writeXlsx(ExportSource& source, QIODevice& device, const QString& sheetName,
                       const ExportProgress& progress = {});

// The text a cell of the kind shows in the CSV file (for a null value an empty text).
QString csvText(ValueKind kind, const QVariant& value);

} // namespace TableExport
