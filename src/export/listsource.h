#pragma once

#include "export/tableexport.h"
#include "lists/columnlayout.h"

class Dataset;

// The rows of a list as it shows them: the columns of the layout in its order (as they stand on
// screen) with their titles, hidden ones left out, every row of the list's dataset in its order.
// The kind of each column follows its field: numbers, amounts, dates, times of day and efforts are
// exported as values; a column whose field the dataset lacks is empty.
class ListSource : public ExportSource {
public:
    ListSource(const Dataset& dataset, const ColumnLayout& layout);

    QVector<ExportColumn> columns() const override { return m_columns; }
    qint64 rowCount() const override;
    bool next() override;
    QVariant value(int column) const override;

private:
    const Dataset& m_dataset;
    QVector<ExportColumn> m_columns;
    QVector<int> m_fields; // the dataset's field of each column; -1 for none
    // An effort shown as text by a calculated field is exported as the effort it shows.
    QVector<int> m_efforts; // the stored effort field of such a column; -1 for others
    int m_row = -1;
};
