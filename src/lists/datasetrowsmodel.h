#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QScopedValueRollback>

class Dataset;

// A table model over the rows of a dataset, kept in step with the dataset's row signals: a row
// inserted, removed or changed is passed on as such, a new result resets the model. What the
// columns show is the subclass's business.
class DatasetRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    Dataset* dataset() const { return m_dataset; }
    // While rows come and go: a view then moves its current row by itself, which is no move of
    // the dataset's cursor (the dataset has placed it already).
    bool changingRows() const { return m_changingRows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    // Runs change between the begin and the end of a model reset.
    template <typename F> void resetModel(F change) {
        QScopedValueRollback<bool> changing(m_changingRows, true);
        beginResetModel();
        change();
        endResetModel();
    }
    // Within a reset: follows another dataset (or none) and takes its row count.
    void bind(Dataset* dataset);
    // Within a reset for a new result: reads what the columns need from the dataset.
    virtual void readFields() = 0;

private:
    void resetFromDataset();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);

    QPointer<Dataset> m_dataset;
    int m_rowCount = 0; // as the views know it, kept in step with the signals
    bool m_changingRows = false;
};
