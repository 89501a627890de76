/*
 * Looks up columns by name, ignoring case, and fills rows cell by cell; each new row starts with
 * one null value per column.
 */
#include "printing/reporttable.h"

int ReportTable::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ReportTable::addRow() {
    rows.append(QVector<QVariant>(columns.size()));
    return int(rows.size()) - 1;
}

void ReportTable::set(int row, const QString& column, const QVariant& value) {
    const int index = columnIndex(column);
    // An unknown column stops debug builds here; other builds drop the value.
    Q_ASSERT(index >= 0);
    if (index >= 0)
        rows[row][index] = value;
}
