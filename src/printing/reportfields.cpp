/*
 * Turns names and placeholder texts of a layout into references to connection columns, and later
 * turns those references into the text printed for a row. compileText splits a text once into
 * literal and placeholder segments, resolving each field name through resolve against the
 * connections of the context; segmentsText then joins the segments for every row, and valueText
 * formats field values the German way. Page number and count are written as PageMark and PagesMark
 * characters. Every layout error goes through fail, which throws a ReportError with the report's
 * name and the line.
 */
#include "printing/reportfields.h"

#include "data/currency.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "printing/dataconnection.h"
#include "printing/reporterror.h"

#include <QLocale>

namespace ReportText {

QString germanNumber(double value, int decimals) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // The German locale writes a decimal comma and a dot between thousands: 1234.5 with 2 decimals
    // gives "1.234,50".
    return german.toString(value, 'f', decimals);
}

QString shortestGermanNumber(double value) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // FloatingPointShortest keeps the fewest digits that read back as the same double: 1234.5
    // gives "1.234,5" and 3.0 gives "3".
    return german.toString(value, 'f', QLocale::FloatingPointShortest);
}

bool numericType(FieldType type) {
    switch (type) {
    case FieldType::Counter:
    case FieldType::Integer:
    // DateTime counts as numeric because its value is read as a double, as valueText does when it
    // hands it to DateTimeValue.
    case FieldType::DateTime:
    case FieldType::Currency:
    case FieldType::Float:
        return true;
    default:
        return false;
    }
}

double numberOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toDouble();
    return value.toDouble();
}

ReportFields::ReportFields(const ReportLayout& report, const ReportContext& context)
    : r(report), c(context) {}

void ReportFields::fail(int line, const QString& what) const {
    throw ReportError::at(r.name, line, what);
}

FieldRef ReportFields::resolve(const QString& name, int line) const {
    DataConnection* connection = m_own;
    QString field = name;
    FieldRef ref;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // With a dot after the first character, as in "Kunden.Name", the part before it names the
    // connection; a name without a dot, or with a leading dot, is taken whole as a field of the
    // own connection.
    if (dot > 0) {
        const QString connectionName = name.left(dot);
        DataConnection* other = c.connections.value(connectionName);
        if (!other)
            fail(line,
                 QStringLiteral("Die Datenverbindung »%1« gibt es nicht.").arg(connectionName));
        // Naming the own connection explicitly keeps ownRow true, so "Own.Field" prints the row
        // being printed, not the current row.
        if (other != m_own) {
            connection = other;
            ref.ownRow = false;
        }
        field = name.mid(dot + 1);
    } else if (!m_own) {
        // fail never returns, so below this point connection is never null.
        fail(line, QStringLiteral("Der Bericht hat keine Datenverbindung (data) für das Feld »%1«.")
                       .arg(name));
    }
    // A closed dataset has no fields to check: its values are empty.
    if (!connection->active())
        return ref;
    const int column = connection->columnIndex(field);
    // columnIndex ignores case, so "name" finds a column called "Name"; a missing field stops the
    // layout with the report and line.
    if (column < 0)
        fail(line, QStringLiteral("Das Feld »%1« gibt es in der Datenverbindung »%2« nicht.")
                       .arg(field, connection->name()));
    ref.connection = connection;
    ref.column = column;
    const auto columns = connection->columns();
    // The type kept in the reference later decides whether the Default format prints a DateTime
    // through DateTimeValue.
    ref.type = columns.at(column).type;
    return ref;
}

QVector<Segment> ReportFields::compileText(const QString& text, int line) const {
    QVector<Segment> segments;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            segments.append({Segment::Kind::Literal, literal, {}, ValueFormat::Default});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A backslash makes the next character literal, so "\{" prints a brace; a backslash as the
        // very last character is kept as it is.
        if (ch == QLatin1Char('\\') && i + 1 < text.size()) {
            literal += text.at(++i);
            continue;
        }
        if (ch != QLatin1Char('{')) {
            literal += ch;
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char('}'), i);
        // The part between the braces, trimmed: "{ Datum }" gives "Datum".
        QString name = text.mid(i + 1, end - i - 1).trimmed();
        i = end;
        flush();
        Segment s;
        // The last colon splits off a format, and colon > 0 ignores one in front: in "{A:B}" B is
        // looked up as a format and A as the name; an unknown format stops the layout.
        const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            bool known = false;
            s.format = formatNamed(name.mid(colon + 1).trimmed(), known);
            if (!known)
                fail(line, QStringLiteral("»%1« ist kein Format.").arg(name.mid(colon + 1)));
            name = name.left(colon).trimmed();
        }
        // The fixed names are checked first and case-sensitively, so an unqualified placeholder
        // "Seite", "Datum" and so on never reaches a parameter or field of that name.
        if (name == QLatin1String("Seite")) {
            s.kind = Segment::Kind::Page;
        } else if (name == QLatin1String("Seiten")) {
            s.kind = Segment::Kind::Pages;
        } else if (name == QLatin1String("Datum")) {
            s.kind = Segment::Kind::Date;
        } else if (name == QLatin1String("Uhrzeit")) {
            s.kind = Segment::Kind::Time;
        } else if (name == QLatin1String("Titel")) {
            s.kind = Segment::Kind::Title;
        } else if (c.declaredParameters.contains(name)) {
            // Only the parameter's name is kept; its value is read from the context each time
            // segmentsText runs.
            s.kind = Segment::Kind::Parameter;
            s.text = name;
        } else {
            s.kind = Segment::Kind::Field;
            s.field = resolve(name, line);
        }
        segments.append(s);
    }
    // Appends the literal text left after the last placeholder.
    flush();
    return segments;
}

QString ReportFields::valueText(const FieldRef& ref, int row, ValueFormat format) const {
    if (!ref.connection)
        return {};
    // A field of another connection always shows that connection's current row, whatever row of
    // the own connection is printed.
    if (!ref.ownRow)
        row = ref.connection->currentRow();
    // In every format an empty value, or a missing current row, gives an empty string instead of a
    // formatted zero.
    if (row < 0 || ref.connection->isEmpty(row, ref.column))
        return {};
    const QVariant v = ref.connection->value(row, ref.column);
    switch (format) {
    case ValueFormat::Default:
        // In Default format a DateTime column prints DateTimeValue's display text of its number;
        // every other type prints its text as stored.
        if (ref.type == FieldType::DateTime)
            return DateTimeValue::displayText(v.toDouble());
        return ref.connection->text(row, ref.column);
    case ValueFormat::Text:
        return ref.connection->text(row, ref.column);
    case ValueFormat::Date:
        return DateTimeValue::shortDateText(numberOf(v));
    case ValueFormat::Time:
        return DateTimeValue::formatted(numberOf(v), QStringLiteral("hh:nn"));
    case ValueFormat::DateTime:
        return DateTimeValue::formatted(numberOf(v), QStringLiteral("dd.mm.yyyy hh:nn"));
    case ValueFormat::Duration:
        return showtime(numberOf(v));
    case ValueFormat::Money:
        return germanNumber(numberOf(v), 2);
    case ValueFormat::Number:
        return shortestGermanNumber(numberOf(v));
    case ValueFormat::Percent:
        // Percent rounds to a whole number: 12.6 gives "13 %".
        return QString::number(qRound(numberOf(v))) + QStringLiteral(" %");
    }
    return {};
}

bool ReportFields::isEmpty(const FieldRef& ref, int row) const {
    if (!ref.connection)
        return true;
    if (!ref.ownRow)
        row = ref.connection->currentRow();
    // The same emptiness test as valueText uses, so both agree on which fields print nothing.
    return row < 0 || ref.connection->isEmpty(row, ref.column);
}

QString ReportFields::segmentsText(const QVector<Segment>& segments, int row) const {
    QString text;
    for (const Segment& s : segments) {
        switch (s.kind) {
        case Segment::Kind::Literal:
            text += s.text;
            break;
        case Segment::Kind::Page:
            text += PageMark;
            break;
        case Segment::Kind::Pages:
            text += PagesMark;
            break;
        case Segment::Kind::Date:
            // Date and time come from the context's print date, fixed once for the run.
            text += c.printed.date().toString(QStringLiteral("dd.MM.yyyy"));
            break;
        case Segment::Kind::Time:
            text += c.printed.time().toString(QStringLiteral("HH:mm"));
            break;
        case Segment::Kind::Title:
            text += r.title;
            break;
        case Segment::Kind::Parameter:
            // A declared parameter that was never set prints as an empty string.
            text += c.parameters.value(s.text);
            break;
        case Segment::Kind::Field:
            text += valueText(s.field, row, s.format);
            break;
        }
    }
    return text;
}

} // namespace ReportText
