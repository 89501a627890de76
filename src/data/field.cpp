/*
 * Gives typed access to one column, chosen by m_index, of its dataset. Reads take the dataset's
 * current row from recNo(), and the typed getters convert that one QVariant through FieldValue.
 * Every setter hands its value to the dataset's setBufferValue for the column, with no row number.
 */
#include "data/dataset.h"

// A field reads and writes the current row of its dataset.

const FieldDef& Field::def() const {
    return m_dataset->fieldDef(m_index);
}

bool Field::isNull() const {
    return m_dataset->isNull(m_dataset->recNo(), m_index);
}

QVariant Field::value() const {
    return m_dataset->value(m_dataset->recNo(), m_index);
}

QString Field::asString() const {
    return m_dataset->text(m_dataset->recNo(), m_index);
}

QString Field::displayText() const {
    return m_dataset->displayText(m_dataset->recNo(), m_index);
}

// asInteger, asDateTime, asFloat and asCurrency throw DataError when the value is a text that does
// not parse; an empty value gives zero or a default Currency.
int Field::asInteger() const {
    return FieldValue::toInteger(value());
}

double Field::asDateTime() const {
    return FieldValue::toDateTime(value());
}

double Field::asFloat() const {
    return FieldValue::toFloat(value());
}

bool Field::asBoolean() const {
    return FieldValue::toBoolean(value());
}

Currency Field::asCurrency() const {
    return FieldValue::toCurrency(value());
}

void Field::setAsString(const QString& text) {
    // An empty text is written as a null QVariant, the same value clear() writes.
    m_dataset->setBufferValue(m_index, text.isEmpty() ? QVariant() : QVariant(text));
}
void Field::setAsInteger(int value) {
    m_dataset->setBufferValue(m_index, value);
}
void Field::setAsDateTime(double value) {
    m_dataset->setBufferValue(m_index, value);
}
void Field::setAsFloat(double value) {
    m_dataset->setBufferValue(m_index, value);
}
void Field::setAsBoolean(bool value) {
    m_dataset->setBufferValue(m_index, value);
}
void Field::setAsCurrency(Currency value) {
    m_dataset->setBufferValue(m_index, QVariant::fromValue(value));
}
void Field::clear() {
    m_dataset->setBufferValue(m_index, QVariant());
}
