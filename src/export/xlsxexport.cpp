/*
 * Writes an ExportSource as an xlsx workbook with libxlsxwriter, which only writes to a named
 * file. writeXlsx creates a temporary file and builds the workbook there in constant-memory mode,
 * one row at a time as the source yields them. It then copies the finished file to the device.
 * Column widths are gathered with widthOf while writing and set once the rows are done, and the
 * Workbook wrapper closes the library's workbook on every way out.
 */
#include "export/tableexport.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryFile>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace {

// Progress is reported every 1000 rows and once more after the last row.
constexpr qint64 ProgressStep = 1000;
// Widths are capped at 60 characters, so a long text cannot make its column wider than that.
constexpr double MaxColumnWidth = 60;
// 01.03.1900: from here on a date-time value is the day number Excel gives the date.
constexpr double FirstTrueExcelDate = 61;

// Excel's rules for a sheet name: at most 31 characters, none of []:*?/\ .
QString sheetNameFrom(const QString& name) {
    QString sheet = name;
    for (const QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        sheet.replace(c, QLatin1Char(' '));
    // "Q1/Q2 [neu]" becomes "Q1 Q2  neu" after replacing and trimming. A name with nothing left
    // falls back to "Tabelle1".
    sheet = sheet.trimmed().left(31);
    return sheet.isEmpty() ? QStringLiteral("Tabelle1") : sheet;
}

// The width a column's cells need, in characters, about as the CSV text shows them; numbers
// are measured without making their text, which would cost more than writing them.
double widthOf(ValueKind kind, const QVariant& value) {
    if (value.isNull())
        return 0;
    const auto digits = [](double number) {
        const double magnitude = std::abs(number);
        // Counts the integer digits, plus one for a minus sign: -1234.5 gives 4 + 1 = 5, and any
        // magnitude below 10 gives 1.
        return (magnitude < 10 ? 1 : std::floor(std::log10(magnitude)) + 1) + (number < 0 ? 1 : 0);
    };
    switch (kind) {
    case ValueKind::Text: {
        // A text of several lines is as wide as its longest line.
        const QString text = value.toString();
        qsizetype widest = 0;
        for (const auto line : QStringView(text).split(QLatin1Char('\n')))
            widest = std::max(widest, line.size());
        return double(widest);
    }
    case ValueKind::Integer:
        return digits(value.toDouble());
    case ValueKind::Number:
        return digits(value.toDouble()) + 4;
    case ValueKind::Amount:
        return digits(value.toDouble()) * 4 / 3 + 3; // with thousands separators
    case ValueKind::Hours:
        return digits(value.toDouble()) + 3;
    case ValueKind::Duration:
        // Measured in hours: 1.5 days is 36 hours, which is 2 digits plus 3 for ":mm", 5 in all.
        return digits(value.toDouble() * 24) + 3;
    case ValueKind::Date:
        // 16 fits "dd.mm.yyyy hh:mm", the longer of the two date formats.
        return 16;
    case ValueKind::TimeOfDay:
        return 5;
    }
    return 0;
}

class Workbook {
public:
    explicit Workbook(const QByteArray& path) {
        lxw_workbook_options options{};
        // In constant-memory mode the library flushes each row when the next one begins, so rows
        // must be written in ascending order, as the loop does. zip64 lets the file exceed the
        // plain zip size limits.
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        m_workbook = workbook_new_opt(path.constData(), &options);
    }
    ~Workbook() {
        // An early return, such as a cancel, still closes the workbook here.
        if (m_workbook)
            workbook_close(m_workbook);
    }
    lxw_workbook* get() const { return m_workbook; }
    // Closing writes the file; an error is the library's text.
    QString close() {
        const lxw_error error = workbook_close(m_workbook);
        // Cleared so that the destructor does not close the workbook a second time.
        m_workbook = nullptr;
        return error == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(error));
    }
    lxw_format* format(const char* numberFormat) {
        lxw_format* format = workbook_add_format(m_workbook);
        if (numberFormat)
            format_set_num_format(format, numberFormat);
        return format;
    }

private:
    lxw_workbook* m_workbook = nullptr;
};

} // namespace

ExportResult TableExport::writeXlsx(ExportSource& source, QIODevice& device,
                                    const QString& sheetName, const ExportProgress& progress) {
    // The library writes to a named file: the workbook is made in a temporary one and then
    // copied to the device.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orbenta-export-XXXXXX.xlsx"));
    if (!file.open())
        return {ExportResult::Failed, file.errorString()};
    // Closed but kept, because the library opens the file by its name; QTemporaryFile removes it
    // when the function returns.
    file.close();

    const QVector<ExportColumn> columns = source.columns();
    QVector<double> widths(columns.size());
    {
        Workbook workbook(QFile::encodeName(file.fileName()));
        if (!workbook.get())
            return {ExportResult::Failed,
                    QStringLiteral("Die Arbeitsmappe kann nicht angelegt werden.")};
        lxw_worksheet* sheet =
            workbook_add_worksheet(workbook.get(), sheetNameFrom(sheetName).toUtf8().constData());
        lxw_format* title = workbook.format(nullptr);
        format_set_bold(title);
        lxw_format* wrapped = workbook.format(nullptr);
        format_set_text_wrap(wrapped);
        lxw_format* date = workbook.format("dd.mm.yyyy");
        lxw_format* dateTime = workbook.format("dd.mm.yyyy hh:mm");
        lxw_format* timeOfDay = workbook.format("hh:mm");
        lxw_format* duration = workbook.format("[h]:mm");
        lxw_format* twoPlaces = workbook.format("0.00");
        lxw_format* amount = workbook.format("#,##0.00");

        for (int c = 0; c < columns.size(); ++c) {
            const QByteArray text = columns.at(c).title.toUtf8();
            worksheet_write_string(sheet, 0, lxw_col_t(c), text.constData(), title);
            // The title's width plus 3 leaves room for the filter button; data widths can only
            // raise it.
            widths[c] = double(columns.at(c).title.size()) + 3; // room for the filter button
        }

        // Row 0 holds the titles, and row is raised before each data row. After the loop it is
        // therefore the last data row's index, which sets the filter's range.
        lxw_row_t row = 0;
        while (source.next()) {
            ++row;
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant value = source.value(c);
                // A null value leaves the cell empty and does not count toward the width.
                if (value.isNull())
                    continue;
                const ValueKind kind = columns.at(c).kind;
                const auto col = lxw_col_t(c);
                switch (kind) {
                case ValueKind::Text: {
                    // A line break inside an Excel cell is LF alone.
                    QString text = value.toString();
                    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                    worksheet_write_string(sheet, row, col, text.toUtf8().constData(),
                                           text.contains(QLatin1Char('\n')) ? wrapped : nullptr);
                    break;
                }
                case ValueKind::Integer:
                case ValueKind::Number:
                    worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
                    break;
                case ValueKind::Amount:
                    worksheet_write_number(sheet, row, col, value.toDouble(), amount);
                    break;
                case ValueKind::Hours:
                    worksheet_write_number(sheet, row, col, value.toDouble(), twoPlaces);
                    break;
                case ValueKind::Date: {
                    const double days = value.toDouble();
                    // Day numbers below 61 are written as their CSV text instead of as a date
                    // cell.
                    if (days < FirstTrueExcelDate) {
                        // Excel counts 1900 as a leap year and knows no earlier dates.
                        const QByteArray text = TableExport::csvText(kind, value).toUtf8();
                        worksheet_write_string(sheet, row, col, text.constData(), nullptr);
                        break;
                    }
                    // Any fraction beyond rounding noise selects the date-and-time format, so
                    // 45000.5 shows its time and 45000 does not.
                    const bool withTime = std::abs(days - std::round(days)) > 1e-9;
                    worksheet_write_number(sheet, row, col, days, withTime ? dateTime : date);
                    break;
                }
                case ValueKind::TimeOfDay: {
                    const double days = value.toDouble();
                    // Only the fraction is kept, so 45000.75 is written as 0.75 and shown as
                    // 18:00.
                    worksheet_write_number(sheet, row, col, days - std::floor(days), timeOfDay);
                    break;
                }
                case ValueKind::Duration:
                    // The whole day count is kept; [h]:mm shows 1.5 as 36:00 instead of wrapping
                    // at 24 hours.
                    worksheet_write_number(sheet, row, col, value.toDouble(), duration);
                    break;
                }
                widths[c] = std::max(widths[c], widthOf(kind, value) + 1);
            }
            if (row % ProgressStep == 0 && progress && !progress(qint64(row)))
                return {ExportResult::Cancelled, {}};
        }
        // The final call reports the full count even when it is not a multiple of 1000, and it can
        // still cancel.
        if (progress && !progress(qint64(row)))
            return {ExportResult::Cancelled, {}};

        for (int c = 0; c < columns.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                 std::min(widths[c], MaxColumnWidth), nullptr);
        // Freezing one row keeps the titles in view while scrolling.
        worksheet_freeze_panes(sheet, 1, 0);
        // Skipped when there are no columns, where the last column index would wrap around.
        if (!columns.isEmpty())
            worksheet_autofilter(sheet, 0, 0, row, lxw_col_t(columns.size() - 1));
        const QString error = workbook.close();
        if (!error.isEmpty())
            return {ExportResult::Failed, error};
    }

    // The workbook's scope has ended, so the file is closed and fully written before it is read
    // back.
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return {ExportResult::Failed, written.errorString()};
    while (!written.atEnd()) {
        // Copied in 1 MiB chunks so the whole file is never held in memory. A short write to the
        // device fails the export.
        const QByteArray chunk = written.read(1 << 20);
        if (chunk.isEmpty() && written.error() != QFileDevice::NoError)
            return {ExportResult::Failed, written.errorString()};
        if (device.write(chunk) != chunk.size())
            return {ExportResult::Failed, device.errorString()};
    }
    return {};
}
