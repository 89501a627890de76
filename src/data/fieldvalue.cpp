/*
 * Converts field values between the QVariant a column holds and the texts, numbers and flags the
 * program reads and writes, in German notation (decimal comma, Wahr/Falsch). forWriting checks and
 * normalizes a value against its FieldDef before it is stored, throwing a DataError for computed
 * columns and for bad, too long or too precise input. text renders a stored value for display. The
 * to... readers convert on the way out, where an empty value yields zero, false or a default
 * Currency. The parse helpers return std::nullopt instead of throwing, and their callers turn that
 * into the German message.
 */
#include "data/fieldvalue.h"

#include "data/dataerror.h"
#include "data/datetimevalue.h"

#include <QLocale>

#include <cmath>

namespace {

// text(n) counts characters: one written as a surrogate pair (an emoji) is one, not two.
qsizetype characterCount(const QString& text) {
    // Starts from the UTF-16 length and subtracts one for each high surrogate directly followed by
    // a low one: "a😀" has size 3 and one pair, so the count is 2.
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            --count;
    }
    return count;
}

void checkTextSize(const FieldDef& def, const QString& text) {
    // The UTF-16 size is never less than the character count, so the slower count runs only when
    // the size exceeds the limit: with size 3, "a😀b" has size 4 but 3 characters and passes. Memo
    // columns and sizes of zero or less are not limited.
    if (def.type != FieldType::Text || def.size <= 0 || text.size() <= def.size ||
        characterCount(text) <= def.size)
        return;
    throw DataError(QStringLiteral("Der Text für das Feld »%1« ist zu lang (höchstens %2 Zeichen).")
                        .arg(def.name)
                        .arg(def.size));
}

} // namespace

namespace FieldValue {

QString numberText(double value) {
    // Zero and non-finite values both print as "0", so neither -0 nor nan or inf reaches the user.
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen significant digits hide the binary remainder of a sum such as 0.1 + 0.2, which
    // prints as "0,3"; very large or small values come out in exponent form.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

std::optional<double> parseNumber(const QString& input) {
    QString text = input.trimmed();
    // With a comma present, dots count as thousands separators: "1.234,5" becomes "1234.5".
    // Without a comma the dot is the decimal point, so "1.234" reads as 1.234.
    if (text.contains(QLatin1Char(','))) {
        text.remove(QLatin1Char('.'));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    // Once the text is in dot notation, the C locale makes the result independent of the system's
    // locale.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(const QString& input) {
    bool ok = false;
    // Base 10 only; a decimal comma or a value beyond the range of int gives std::nullopt.
    const int value = input.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> parseBoolean(const QString& input) {
    // Compared after lower-casing, so "WAHR" and "Ja" count; any other word, the empty text
    // included, gives std::nullopt.
    const QString text = input.trimmed().toLower();
    if (text == QLatin1String("wahr") || text == QLatin1String("true") ||
        text == QLatin1String("ja") || text == QLatin1String("1") || text == QLatin1String("-1"))
        return true;
    if (text == QLatin1String("falsch") || text == QLatin1String("false") ||
        text == QLatin1String("nein") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

QString booleanText(bool value) {
    return value ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
}

bool isEmpty(const QVariant& value) {
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

bool isCurrency(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<Currency>();
}

QString text(FieldType type, const QVariant& value) {
    // A YesNo column shows an empty value as "Falsch"; every other type shows an empty string.
    if (value.isNull())
        return type == FieldType::YesNo ? booleanText(false) : QString();
    if (isCurrency(value))
        return value.value<Currency>().toText();
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        return value.toString();
    case FieldType::Counter:
    case FieldType::Integer:
        return QString::number(value.toLongLong());
    case FieldType::DateTime:
        return DateTimeValue::displayText(value.toDouble());
    case FieldType::Currency:
        return Currency::fromDouble(value.toDouble()).toText();
    case FieldType::YesNo:
        return booleanText(value.toBool());
    case FieldType::Float:
    case FieldType::Calculated:
        // Float and Calculated columns fall through to the second switch, which formats by the
        // stored variant type: 2.5 shows as "2,5", and a bool as Wahr or Falsch.
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::Bool:
        return booleanText(value.toBool());
    default:
        return value.toString();
    }
}

QVariant forWriting(const FieldDef& def, const QVariant& input) {
    // Both refusals come before the input is looked at, so not even a null value can be written to
    // a Calculated or Counter column.
    if (def.type == FieldType::Calculated)
        throw DataError(
            QStringLiteral("Das Feld »%1« wird berechnet und kann nicht geändert werden.")
                .arg(def.name));
    if (def.type == FieldType::Counter)
        throw DataError(
            QStringLiteral("Das Feld »%1« wird von der Datenbank gezählt und kann nicht geändert "
                           "werden.")
                .arg(def.name));

    const bool isText = input.typeId() == QMetaType::QString;
    const QString text = isText ? input.toString() : QString();
    // Builds the error that quotes the raw text but does not throw it; it is used only in the text
    // branches, where text holds the input.
    const auto refuse = [&](const char* what) -> DataError {
        return DataError(QStringLiteral("»%1« ist %2 für das Feld »%3«.")
                             .arg(shownValue(text), QString::fromUtf8(what), def.name));
    };

    if (input.isNull())
        return def.type == FieldType::YesNo ? QVariant(false) : QVariant(); // never empty
    QVariant value;
    switch (def.type) {
    case FieldType::Text:
    case FieldType::Memo:
        // A non-text input is rendered like a Float value, so 2.5 is stored as "2,5" and a
        // Currency as its amount text; the size check then applies to Text columns only.
        value = isText ? text : FieldValue::text(FieldType::Float, input);
        checkTextSize(def, value.toString());
        break;
    case FieldType::Integer:
        if (isText) {
            const auto number = parseInteger(text);
            if (!number)
                throw refuse("keine gültige Zahl");
            value = *number;
        } else if (isCurrency(input)) {
            // std::lround rounds halves away from zero: 2.5 is stored as 3 and -2.5 as -3.
            value = int(std::lround(input.value<Currency>().toDouble()));
        } else if (input.typeId() == QMetaType::Double) {
            value = int(std::lround(input.toDouble()));
        } else {
            value = input.toInt();
        }
        break;
    case FieldType::DateTime:
    case FieldType::Float:
        if (isText) {
            const auto number = def.type == FieldType::DateTime ? DateTimeValue::parseDateTime(text)
                                                                : parseNumber(text);
            if (!number)
                throw refuse(def.type == FieldType::DateTime ? "kein gültiges Datum"
                                                             : "keine gültige Zahl");
            value = *number;
        } else if (isCurrency(input)) {
            value = input.value<Currency>().toDouble();
        } else if (std::isfinite(input.toDouble())) {
            value = input.toDouble();
        } // NaN (an invalid date) leaves the field empty, as the engine would store it
        break;
    case FieldType::Currency:
        if (isText) {
            const auto amount = Currency::fromText(text);
            if (!amount)
                throw refuse("kein gültiger Betrag");
            value = QVariant::fromValue(*amount);
        } else if (isCurrency(input)) {
            value = input;
        } else if (input.typeId() == QMetaType::Double) {
            value = QVariant::fromValue(Currency::fromDouble(input.toDouble()));
        } else {
            // Integers become whole amounts by multiplying with Currency::Scale, so 5 is stored as
            // fromScaled(5 * Scale).
            value = QVariant::fromValue(Currency::fromScaled(input.toLongLong() * Currency::Scale));
        }
        // Checked after every branch; the message shows the user's text, or the amount's own text
        // when the input was not a string.
        if (const Currency amount = value.value<Currency>(); !amount.isStorable())
            throw DataError(
                QStringLiteral("»%1« hat zu viele Stellen für das Feld »%2«: ein Betrag "
                               "mit Nachkommastellen wird bis zu 15 Stellen genau "
                               "gespeichert.")
                    .arg(shownValue(isText ? text : amount.toText()), def.name));
        break;
    case FieldType::YesNo:
        if (isText) {
            const auto flag = parseBoolean(text);
            if (!flag)
                throw refuse("kein gültiger Ja/Nein-Wert");
            value = *flag;
        } else {
            value = input.toBool();
        }
        break;
    case FieldType::Counter:
    case FieldType::Calculated:
        break;
    }
    return value;
}

int toInteger(const QVariant& v) {
    // An empty value, the empty text included, reads as 0. Any other text must parse as an integer
    // or a DataError is thrown, and doubles are rounded as in forWriting.
    if (isEmpty(v))
        return 0;
    if (isCurrency(v))
        return int(std::lround(v.value<Currency>().toDouble()));
    if (v.typeId() == QMetaType::QString) {
        if (const auto number = parseInteger(v.toString()))
            return *number;
        throw DataError(
            QStringLiteral("»%1« ist keine gültige Zahl.").arg(shownValue(v.toString())));
    }
    if (v.typeId() == QMetaType::Double)
        return int(std::lround(v.toDouble()));
    return v.toInt();
}

double toDateTime(const QVariant& v) {
    if (isEmpty(v))
        return 0;
    if (v.typeId() == QMetaType::QString) {
        if (const auto date = DateTimeValue::parseDateTime(v.toString()))
            return *date;
        throw DataError(
            QStringLiteral("»%1« ist kein gültiges Datum.").arg(shownValue(v.toString())));
    }
    // Anything that is not text, a Currency included, is read as a plain number through toFloat.
    return toFloat(v);
}

double toFloat(const QVariant& v) {
    if (isEmpty(v))
        return 0;
    if (isCurrency(v))
        return v.value<Currency>().toDouble();
    if (v.typeId() == QMetaType::QString) {
        if (const auto number = parseNumber(v.toString()))
            return *number;
        throw DataError(
            QStringLiteral("»%1« ist keine gültige Zahl.").arg(shownValue(v.toString())));
    }
    return v.toDouble();
}

bool toBoolean(const QVariant& v) {
    if (isEmpty(v))
        return false;
    if (isCurrency(v))
        return v.value<Currency>().scaled() != 0;
    // Unlike the other readers, a text that is not a known yes/no word gives false instead of
    // throwing.
    if (v.typeId() == QMetaType::QString)
        return parseBoolean(v.toString()).value_or(false);
    return v.toBool();
}

Currency toCurrency(const QVariant& v) {
    if (isEmpty(v))
        return {};
    if (isCurrency(v))
        return v.value<Currency>();
    if (v.typeId() == QMetaType::QString) {
        if (const auto amount = Currency::fromText(v.toString()))
            return *amount;
        throw DataError(
            QStringLiteral("»%1« ist kein gültiger Betrag.").arg(shownValue(v.toString())));
    }
    // Integer variants are scaled exactly; everything else, bool included, goes through a double.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return Currency::fromScaled(v.toLongLong() * Currency::Scale);
    return Currency::fromDouble(v.toDouble());
}

} // namespace FieldValue
