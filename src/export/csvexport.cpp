/*
 * Turns export values into CSV text and writes them as UTF-8 with a byte order mark, with
 * semicolons between fields and CRLF line ends. The first line holds the column titles, and each
 * row of the source then gives one line. Dates are counted in days from 30.12.1899, with the time
 * of day as the fraction. Decimals use a comma. The progress callback is called every 1000 rows
 * and once at the end, and a false answer cancels.
 */
#include "export/tableexport.h"

#include <QDate>
#include <QIODevice>
#include <QTime>
#include <cmath>

namespace {

constexpr qint64 ProgressStep = 1000;

// For 2.75: day is 2 and minutes is 1080, which gives 01.01.1900 at 18:00. For -0.25: day is -1
// and minutes is 1080, which gives 29.12.1899 at 18:00. A fraction that rounds to 1440 minutes
// carries into the next day with minute 0.
QDate dateOf(double days, int* minutesOfDay = nullptr) {
    // The day part counts from 30.12.1899; the fraction forwards from midnight, also before it.
    const double day = std::floor(days);
    const qint64 minutes = std::llround((days - day) * 24 * 60);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(day) + minutes / (24 * 60));
    if (minutesOfDay)
        *minutesOfDay = int(minutes % (24 * 60));
    return date;
}

// Hours are not padded, but minutes always have two digits: -95 gives "-1:35".
QString hoursAndMinutes(qint64 minutes) {
    const QString sign = minutes < 0 ? QStringLiteral("-") : QString();
    minutes = std::abs(minutes);
    return sign + QString::number(minutes / 60) + QLatin1Char(':') +
           QString::number(minutes % 60).rightJustified(2, QLatin1Char('0'));
}

QString decimal(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // "-0.00" has 3 zeros out of 5 characters, so the sign goes, while "-10.00" (3 zeros out of 6)
    // keeps it.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 2)
        text.remove(0, 1); // -0,00
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString anyDecimal(double value) {
    // The shortest text that reads back as the value, never with an exponent.
    QString text = QString::number(value, 'f', 15);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // Binary fractions: 0.1 is 0.1000000000000000055...; keep 15 significant digits.
    const QString shortest = QString::number(value, 'g', 15);
    // The 'g' text wins unless it has an exponent: 1e20 gives "1e+20", so the fixed text
    // "100000000000000000000" is kept.
    if (!shortest.contains(QLatin1Char('e')))
        text = shortest;
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

void appendField(QString& line, const QString& text) {
    // Only a semicolon, a quote, CR or LF makes a field quoted. Inside quotes each quote is
    // doubled: a"b becomes "a""b".
    const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote) {
        line += text;
        return;
    }
    line += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            line += QLatin1Char('"');
        line += c;
    }
    line += QLatin1Char('"');
}

} // namespace

QString TableExport::csvText(ValueKind kind, const QVariant& value) {
    // A null value gives an empty field, whatever its kind.
    if (value.isNull())
        return QString();
    switch (kind) {
    case ValueKind::Text:
        return value.toString();
    case ValueKind::Integer:
        return QString::number(value.toLongLong());
    case ValueKind::Number:
        return anyDecimal(value.toDouble());
    case ValueKind::Amount:
    case ValueKind::Hours:
        return decimal(value.toDouble(), 2);
    case ValueKind::Date: {
        int minutes = 0;
        const QDate date = dateOf(value.toDouble(), &minutes);
        QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
        // The time is added only when the rounded minute of the day is not 0, so a date at
        // midnight shows just the day.
        if (minutes != 0)
            text += QLatin1Char(' ') +
                    QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm"));
        return text;
    }
    case ValueKind::TimeOfDay: {
        int minutes = 0;
        // Only the minute of the day is used, and the date part is dropped.
        dateOf(value.toDouble(), &minutes);
        return QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm"));
    }
    case ValueKind::Duration:
        // The value counts days: 1.5 is 2160 minutes, which gives "36:00".
        return hoursAndMinutes(std::llround(value.toDouble() * 24 * 60));
    }
    return QString();
}

ExportResult TableExport::writeCsv(ExportSource& source, QIODevice& device,
                                   const ExportProgress& progress) {
    const QVector<ExportColumn> columns = source.columns();
    const auto failed = [&device] {
        return ExportResult{ExportResult::Failed, device.errorString()};
    };
    QString line;
    const auto writeLine = [&] {
        line += QLatin1String("\r\n");
        const QByteArray bytes = line.toUtf8();
        line.clear();
        // A short write counts as a failure, and the device's error text is returned.
        return device.write(bytes) == bytes.size();
    };
    if (device.write("\xEF\xBB\xBF", 3) != 3)
        return failed();
    for (int c = 0; c < columns.size(); ++c) {
        if (c > 0)
            line += QLatin1Char(';');
        appendField(line, columns.at(c).title);
    }
    if (!writeLine())
        return failed();
    qint64 rows = 0;
    while (source.next()) {
        for (int c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += QLatin1Char(';');
            appendField(line, csvText(columns.at(c).kind, source.value(c)));
        }
        if (!writeLine())
            return failed();
        // Progress is only checked at every 1000th row. The call after the loop reports the total,
        // even when it is 0.
        if (++rows % ProgressStep == 0 && progress && !progress(rows))
            return {ExportResult::Cancelled, {}};
    }
    if (progress && !progress(rows))
        return {ExportResult::Cancelled, {}};
    return {};
}
