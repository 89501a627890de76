/*
 * Adapts a dataset and a column layout to ExportSource. The constructor resolves each visible
 * column once into its field, its value kind and, for calculated efforts, the stored field behind
 * it. value() then reads the current row through these parallel vectors. next() moves a row cursor
 * that starts before the first record, so it must be called before the first value().
 */
#include "export/listsource.h"

#include "data/currency.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"

namespace {

ValueKind kindOf(const FieldDef& def) {
    switch (def.type) {
    case FieldType::Counter:
    case FieldType::Integer:
        return ValueKind::Integer;
    case FieldType::Float:
        return ValueKind::Number;
    case FieldType::Currency:
        return ValueKind::Amount;
    case FieldType::DateTime:
        // A DateTime field is classed by its display format: the effort-total format gives
        // Duration, a non-empty format with no 'd' in either case gives TimeOfDay, and any other
        // format, an empty one included, gives Date.
        if (def.displayFormat == DateTimeValue::EffortTotalFormat)
            return ValueKind::Duration;
        // A format without a day shows the time of day ("HH:mm").
        if (!def.displayFormat.isEmpty() &&
            !def.displayFormat.contains(QLatin1Char('d'), Qt::CaseInsensitive))
            return ValueKind::TimeOfDay;
        return ValueKind::Date;
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::YesNo:
    case FieldType::Calculated:
        return ValueKind::Text;
    }
    return ValueKind::Text;
}

} // namespace

ListSource::ListSource(const Dataset& dataset, const ColumnLayout& layout) : m_dataset(dataset) {
    for (const GridColumn& column : layout) {
        // The list as it shows itself: a column the user has not chosen to show is not there.
        if (column.hidden)
            continue;
        const int field = column.field.isEmpty() ? -1 : dataset.fieldIndex(column.field);
        ValueKind kind = field < 0 ? ValueKind::Text : kindOf(dataset.fieldDef(field));
        int effort = -1;
        // A calculated field whose source is a DateTime field becomes a Duration column that reads
        // the source's number; any other calculated field stays text.
        if (field >= 0 && dataset.fieldDef(field).type == FieldType::Calculated) {
            const int source = dataset.fieldIndex(dataset.fieldDef(field).sourceField);
            if (source >= 0 && dataset.fieldDef(source).type == FieldType::DateTime) {
                effort = source;
                kind = ValueKind::Duration;
            }
        }
        // The three vectors grow together, so index c in each describes export column c.
        m_fields.append(field);
        m_efforts.append(effort);
        m_columns.append({column.title, kind});
    }
}

qint64 ListSource::rowCount() const {
    return m_dataset.active() ? m_dataset.recordCount() : 0;
}

bool ListSource::next() {
    // With 3 records the cursor goes -1, 0, 1, 2, and the fourth call returns false. An inactive
    // dataset yields no rows.
    if (!m_dataset.active() || m_row + 1 >= m_dataset.recordCount())
        return false;
    ++m_row;
    return true;
}

QVariant ListSource::value(int column) const {
    const int field = m_fields.at(column);
    if (field < 0)
        return {};
    const ExportColumn& c = m_columns.at(column);
    if (const int effort = m_efforts.at(column); effort >= 0) {
        // Empty where the list shows nothing.
        if (m_dataset.displayText(m_row, field).isEmpty())
            return {};
        return m_dataset.value(m_row, effort);
    }
    if (c.kind == ValueKind::Text) {
        // As the list shows it: calculated fields, yes/no as "Wahr"/"Falsch".
        const QString text = m_dataset.displayText(m_row, field);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    const QVariant value = m_dataset.value(m_row, field);
    if (value.isNull())
        return {};
    if (c.kind == ValueKind::Amount)
        return value.value<Currency>().toDouble();
    return value;
}
