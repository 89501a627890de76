/*
 * Lets reports read either a live Dataset or a fixed ReportTable through one interface of columns,
 * rows and values, with an optional computed memo column placed after the source's own fields. The
 * constructor sets one of the two sources, and each method branches on whether a table is set. A
 * report run is bracketed by begin() and end(). begin() installs a filter, resolves its field to a
 * column, and freezes the current row and the memo text. rows() then lists the passing rows, which
 * value(), text() and isEmpty() read by position. end() restores the earlier filter and returns a
 * moved dataset cursor to its row.
 */
#include "printing/dataconnection.h"

#include "data/dataset.h"
#include "data/fieldvalue.h"
#include "lists/memotext.h"
#include "printing/reporterror.h"

DataConnection::DataConnection(const QString& name, Dataset& dataset)
    : m_name(name), m_dataset(&dataset) {}

DataConnection::DataConnection(const QString& name, const ReportTable& table)
    : m_name(name), m_table(&table) {}

void DataConnection::setExtraColumn(const QString& name, std::function<QString()> text) {
    m_extraName = name;
    m_extraText = std::move(text);
}

bool DataConnection::active() const {
    // A table always counts as active; a dataset only when it is itself active.
    return m_table || m_dataset->active();
}

int DataConnection::fieldCount() const {
    return m_table ? int(m_table->columns.size()) : m_dataset->fieldCount();
}

int DataConnection::recordCount() const {
    return m_table ? int(m_table->rows.size()) : m_dataset->recordCount();
}

int DataConnection::sourceRow() const {
    // A table has no cursor, so its current row is the first one, or -1 when it has no rows.
    if (m_table)
        return m_table->rows.isEmpty() ? -1 : 0;
    return m_dataset->recNo();
}

QVariant DataConnection::sourceValue(int row, int column) const {
    if (!m_table)
        return m_dataset->value(row, column);
    // For a table, a row or column out of range reads as a null value.
    if (row < 0 || row >= m_table->rows.size() || column < 0 ||
        column >= m_table->rows.at(row).size())
        return {};
    return m_table->rows.at(row).at(column);
}

QVector<DataConnection::Column> DataConnection::columns() const {
    QVector<Column> list;
    if (!active())
        return list;
    if (m_table) {
        for (const ReportTable::Column& column : m_table->columns)
            list.append({column.name, column.type, column.size});
    } else {
        for (int i = 0; i < m_dataset->fieldCount(); ++i) {
            const FieldDef& def = m_dataset->fieldDef(i);
            list.append({def.name, def.type, def.size});
        }
    }
    // The extra column always takes index fieldCount(), the same index that columnIndex() and
    // isExtraColumn() use.
    if (!m_extraName.isEmpty())
        list.append({m_extraName, FieldType::Memo, ExtraColumnWidth});
    return list;
}

int DataConnection::columnIndex(const QString& name) const {
    if (!active())
        return -1;
    // A real column wins over the extra one with the same name. With fields A, B, C and an extra
    // column "Memo", columnIndex("memo") gives 3.
    const int index = m_table ? m_table->columnIndex(name) : m_dataset->fieldIndex(name);
    if (index >= 0)
        return index;
    if (!m_extraName.isEmpty() && name.compare(m_extraName, Qt::CaseInsensitive) == 0)
        return fieldCount();
    return -1;
}

bool DataConnection::isExtraColumn(int column) const {
    return !m_extraName.isEmpty() && active() && column == fieldCount();
}

void DataConnection::begin(const ReportFilter& filter, const QString& report) {
    m_savedRow = active() ? sourceRow() : -1;
    m_savedFilter = m_filter;
    m_filter = filter;
    m_filterColumn = -1;
    if (m_filter.test != ReportFilter::Test::None && active()) {
        m_filterColumn = columnIndex(m_filter.field);
        // Before it throws, begin() puts back the filter that was in force and leaves the run not
        // running.
        if (m_filterColumn < 0) {
            const ReportFilter given = m_filter;
            m_filter = m_savedFilter;
            throw ReportError::at(
                report, given.line,
                QStringLiteral("Das Feld »%1« gibt es in der Datenverbindung »%2« nicht.")
                    .arg(given.field, m_name));
        }
    }
    // What the memo shows now is what every row of this run carries.
    m_frozenExtra = m_extraText ? memoText(m_extraText()) : QString();
    m_running = true;
}

void DataConnection::end() {
    m_filter = m_savedFilter;
    m_filterColumn = -1;
    m_running = false;
    // The run reads by position; should anything have moved the cursor, it goes back.
    if (m_dataset && m_dataset->active() && m_savedRow >= 0 && m_dataset->recNo() != m_savedRow &&
        m_savedRow < m_dataset->recordCount())
        m_dataset->moveTo(m_savedRow);
}

int DataConnection::currentRow() const {
    if (!active())
        return -1;
    // During a run, the row saved by begin() is reported, so a cursor moved meanwhile does not
    // change which row a current-only section prints.
    return m_running ? m_savedRow : sourceRow();
}

bool DataConnection::passes(int row) const {
    // With no filter, or with a filter that was not resolved because the source was inactive at
    // begin(), every row passes.
    if (m_filterColumn < 0)
        return true;
    switch (m_filter.test) {
    case ReportFilter::Test::Empty:
        return isEmpty(row, m_filterColumn);
    case ReportFilter::Test::Filled:
        return !isEmpty(row, m_filterColumn);
    case ReportFilter::Test::Equals:
        // Equals compares the displayed text exactly, so case matters.
        return text(row, m_filterColumn) == m_filter.value;
    case ReportFilter::Test::None:
        break;
    }
    return true;
}

QVector<int> DataConnection::rows(bool currentOnly) const {
    QVector<int> list;
    if (!active())
        return list;
    if (currentOnly) {
        const int row = currentRow();
        // A current-only request gives at most one row, and none when there is no current row or
        // it fails the filter.
        if (row >= 0 && passes(row))
            list.append(row);
        return list;
    }
    const int count = recordCount();
    list.reserve(count);
    for (int row = 0; row < count; ++row)
        if (passes(row))
            list.append(row);
    return list;
}

QVariant DataConnection::value(int row, int column) const {
    if (isExtraColumn(column)) {
        // Outside a run, the memo text is computed afresh on each call.
        const QString text =
            m_running ? m_frozenExtra : (m_extraText ? memoText(m_extraText()) : QString());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return sourceValue(row, column);
}

QString DataConnection::text(int row, int column) const {
    if (isExtraColumn(column))
        return value(row, column).toString();
    if (m_table) {
        if (column < 0 || column >= m_table->columns.size())
            return {};
        // Table values are formatted by their column's type before memoText, like the dataset's
        // text.
        return memoText(
            FieldValue::text(m_table->columns.at(column).type, sourceValue(row, column)));
    }
    return memoText(m_dataset->text(row, column));
}

bool DataConnection::isEmpty(int row, int column) const {
    if (isExtraColumn(column))
        return value(row, column).isNull();
    const QVariant v = sourceValue(row, column);
    // Only null or an empty string counts as empty, so a zero number counts as filled.
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}
