#pragma once

#include "data/engine.h"

#include <QString>
#include <QVariant>
#include <QVector>

// Rows the program works out itself for a report (a statement of billable time), in place of
// a dataset of the data module. Values are null when empty; otherwise a QString (Text, Memo),
// an int (Integer), a double (DateTime: days since 30.12.1899, also durations; Float) or a
// Currency (Currency). The current row of a table is its first.
struct ReportTable {
    struct Column {
        QString name;
        FieldType type = FieldType::Text;
        int size = 0;
    };

    QVector<Column> columns;
    QVector<QVector<QVariant>> rows;

    // The column's index by name, case-insensitive; -1 when there is none.
    int columnIndex(const QString& name) const;
    // Appends an empty row and returns its index.
    int addRow();
    void set(int row, const QString& column, const QVariant& value);
};
